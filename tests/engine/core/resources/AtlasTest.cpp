// Atlas descriptions, the format word tables, page names, and how trimmed sprites fit their
// rectangles and quads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/base/ZStringTable.h"
#include "engine/core/resources/VyAtlas.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "framework/system/KSystem.h"

namespace {

// Matching is exact: capitals, a longer spelling, a trailing space, an empty text and null all
// give -1. The codes run from 0 to 5 and both directions must agree.
TEST(AtlasWords, FormatCodesAndExtensions) {
    const struct {
        const char *text;
        int code;
    } cases[] = {{"dds", 0},  {"pvr", 1},   {"png", 2}, {"pkm", 3},   {"tga", 4},   {"jpg", 5},
                 {"PNG", -1}, {"jpeg", -1}, {"", -1},   {"png ", -1}, {nullptr, -1}};
    for (const auto &c : cases) {
        EXPECT_EQ(VyAtlas::formatFromExtension(c.text), c.code) << (c.text ? c.text : "(null)");
        if (c.code >= 0) {
            const char *extension = VyAtlas::extensionFromFormat(c.code);
            EXPECT_STREQ(extension, c.text);
            // Compares pointers, not letters. The returned extension must be the one copy kept by
            // the string table.
            EXPECT_EQ(extension, ZStringTable::instance().find(c.text));  // interned
        }
    }
    // These two codes lie just outside the range at either end, and must give null rather than
    // read beyond the table.
    EXPECT_EQ(VyAtlas::extensionFromFormat(-1), nullptr);
    EXPECT_EQ(VyAtlas::extensionFromFormat(6), nullptr);
}

// A sprite line reads name=x,y,width,height,page, with left, top, right and bottom margins after
// an optional colon. Settings such as pages and scale do not become sprites, and the line without
// an equals sign is skipped, so eight lines leave four sprites. The text uses CRLF line ends,
// which must not leak into names or numbers.
TEST(AtlasWords, DescriptionLines) {
    VyAtlas atlas(nullptr);
    atlas.parse("pages=2\r\n"
                "format=png,dds\r\n"
                "scale=0.5\r\n"
                "a line without an equals sign\r\n"
                "plain=1,2,3,4,1\r\n"
                "trimmed=10,20,30,40,2:2,3,4,5\r\n"
                "short=7,8\r\n"
                "spaced=1, 2, 3, 4, 1\r\n");
    EXPECT_EQ(atlas.pageCount, 2);
    ASSERT_NE(atlas.pageFormats, nullptr);
    EXPECT_EQ(atlas.pageFormats[0], VyAtlas::kPng);
    EXPECT_EQ(atlas.pageFormats[1], VyAtlas::kDds);
    EXPECT_FLOAT_EQ(atlas.scale, 0.5f);
    ASSERT_EQ(atlas.sprites.count(), 4);

    // The full size is the stored size plus the margins on both sides: for the trimmed sprite 30 +
    // 2 + 4 = 36 wide and 40 + 3 + 5 = 48 high.
    struct Expected {
        const char *name;
        int x, y, fullWidth, fullHeight, page, left, top, right, bottom;
    } expected[] = {
        {"plain", 1, 2, 3, 4, 1, 0, 0, 0, 0},
        {"trimmed", 10, 20, 36, 48, 2, 2, 3, 4, 5},
        {"short", 7, 8, 0, 0, 0, 0, 0, 0, 0},  // missing numbers read as 0
        {"spaced", 1, 2, 3, 4, 1, 0, 0, 0, 0},
    };
    // Sprites keep the order of their lines, so the index alone pairs them with the expected rows.
    for (int i = 0; i < 4; i++) {
        const VyAtlasTextureInfo *s = atlas.sprites[i];
        const Expected &e = expected[i];
        // The name is the interned pointer, so a plain copy of the text would fail here.
        EXPECT_EQ(s->name, ZStringTable::instance().find(e.name)) << e.name;
        EXPECT_EQ(s->atlas, &atlas);
        EXPECT_EQ(s->x, e.x) << e.name;
        EXPECT_EQ(s->y, e.y) << e.name;
        EXPECT_EQ(s->fullWidth, e.fullWidth) << e.name;
        EXPECT_EQ(s->fullHeight, e.fullHeight) << e.name;
        EXPECT_EQ(s->page, e.page) << e.name;
        EXPECT_EQ(s->left, e.left) << e.name;
        EXPECT_EQ(s->top, e.top) << e.name;
        EXPECT_EQ(s->right, e.right) << e.name;
        EXPECT_EQ(s->bottom, e.bottom) << e.name;
    }
}

TEST(AtlasWords, SpriteNumbersOutOfRangeDropTheLine) {
    // A width near INT_MAX plus margins used to overflow the sum of the full width.
    VyAtlas atlas(nullptr);
    // The first sum is 2147483600 + 100 + 100 = 2147483800, which is 153 above the largest int;
    // the negative one is 152 below the smallest. The wide margins do not even fit an int by
    // themselves. Such lines are dropped whole rather than clamped, so the last sprite moves up to
    // index 0, with a full width of 3 + 1 + 1 = 5.
    atlas.parse("pages=1\n"
                "huge=0,0,2147483600,4,1:100,0,100,0\n"
                "wide margins=0,0,4,4,1:99999999999,0,99999999999,0\n"
                "negative=0,0,-2147483600,4,1:-100,0,-100,0\n"
                "kept=1,2,3,4,1:1,1,1,1\n");
    ASSERT_EQ(atlas.sprites.count(), 1);
    EXPECT_EQ(atlas.sprites[0]->name, ZStringTable::instance().find("kept"));
    EXPECT_EQ(atlas.sprites[0]->fullWidth, 5);
}

TEST(AtlasWords, PageFormatsAndCounts) {
    // The pages line creates the table, filled with code 0, and a later format line overwrites it.
    // With three pages and png,jpg, page one gets 2, page two gets 5, and page three repeats the
    // 5. Order matters, because a format line that comes too early finds no table to fill.
    const struct {
        const char *text;
        int pageCount;
        std::vector<int> formats;  // empty: no table
        float scale;
    } cases[] = {
        {"pages=3\nformat=png", 3, {2, 2, 2}, 1.0f},  // the last item repeats
        {"pages=3\nformat=png,jpg", 3, {2, 5, 5}, 1.0f},
        {"pages=2\nformat=png,jpg,tga", 2, {2, 5}, 1.0f},  // extra items are ignored
        {"format=png\npages=2", 2, {0, 0}, 1.0f},          // a format line before the pages sets nothing
        {"pages=2", 2, {0, 0}, 1.0f},                      // dds by default
        {"pages=1\nformat=webp", 1, {-1}, 1.0f},           // unknown: no code
        {"pages=-3", -3, {}, 1.0f},
        {"pages=0\nformat=png", 0, {}, 1.0f},
        {"pages=123456789", 0, {}, 1.0f},    // damaged: no pages
        {"pages=1\nscale=0", 1, {0}, 1.0f},  // a scale of 0 would divide by zero
        {"pages=1\nscale=2.5", 1, {0}, 2.5f},
    };
    for (const auto &c : cases) {
        VyAtlas atlas(nullptr);
        atlas.parse(c.text);
        // A negative count is kept as written while an absurdly large one becomes 0. The count
        // alone therefore does not tell whether a table exists.
        EXPECT_EQ(atlas.pageCount, c.pageCount) << c.text;
        EXPECT_FLOAT_EQ(atlas.scale, c.scale) << c.text;
        // Null is the mark for no table, so code that indexes pageFormats has to test the pointer
        // first.
        if (c.formats.empty()) {
            EXPECT_EQ(atlas.pageFormats, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(atlas.pageFormats, nullptr) << c.text;
        for (size_t i = 0; i < c.formats.size(); i++) EXPECT_EQ(atlas.pageFormats[i], c.formats[i]) << c.text;
    }
}

TEST(AtlasWords, PageTexturesAreNamedFromOne) {
    VyResourceManager manager(nullptr);
    // Registers the texture kinds before getPages asks the manager for textures.
    VyTexture::registerKinds(manager);
    VyAtlas atlas(nullptr);
    atlas.name = ZStringTable::instance().intern("ui");
    atlas.parse("pages=3\nformat=png,dds,webp\n");
    // Builds each name from the atlas name, a two-digit page number starting at 01 and the
    // extension of that page's format. Index 0 of pages is therefore the file ending in _01.
    atlas.getPages(&manager);
    ASSERT_EQ(atlas.pages.count(), 3);
    EXPECT_STREQ(atlas.pages[0]->name(), "data/atlas/ui_01.png");
    EXPECT_STREQ(atlas.pages[1]->name(), "data/atlas/ui_02.dds");
    // The empty slot stays in the array. The count remains 3, so the page numbers written in
    // sprite lines keep their places.
    EXPECT_EQ(atlas.pages[2], nullptr);        // an unknown format has no page file
    EXPECT_EQ(atlas.pages[0]->useCount(), 0);  // got, not acquired

    // Takes the number as sprite lines give it, counted from one: 1 is index 0, while 0 and
    // anything above the page count have no texture.
    EXPECT_EQ(atlas.pageTexture(0), nullptr);
    EXPECT_EQ(atlas.pageTexture(1), atlas.pages[0]);
    EXPECT_EQ(atlas.pageTexture(4), nullptr);

    VyAtlas plain(nullptr);
    plain.name = ZStringTable::instance().intern("plain");
    plain.parse("pages=1\n");
    plain.getPages(&manager);
    EXPECT_STREQ(plain.pages[0]->name(), "data/atlas/plain_01.dds");
}

TEST(AtlasWords, SpritesAreFoundInAtlasOrderThenLineOrder) {
    ZArray<VyAtlas *, 0> atlases;
    // append hands back the stored pointer, so the atlas can be filled after it was added. The
    // array holds plain pointers, and deleteAtlases below both frees them and empties it.
    auto *first = atlases.append(new VyAtlas(nullptr));
    auto *second = atlases.append(new VyAtlas(nullptr));
    first->parse("pages=1\nalpha=1,0,0,0,1\n");
    second->parse("pages=1\nbeta=2,0,0,0,1\nalpha=3,0,0,0,1\nbeta=4,0,0,0,1\n");
    // alpha is in both atlases and the first atlas wins with x = 1. beta appears twice in the
    // second one, where the earlier line wins with x = 2.
    EXPECT_EQ(VyAtlas::findTextureInfo(atlases, "alpha")->x, 1);
    EXPECT_EQ(VyAtlas::findTextureInfo(atlases, "beta")->x, 2);
    // A name that is in no atlas gives null, as does a null name, so callers must check before
    // they read the result.
    EXPECT_EQ(VyAtlas::findTextureInfo(atlases, "atlas sprite never named"), nullptr);
    EXPECT_EQ(VyAtlas::findTextureInfo(atlases, nullptr), nullptr);
    VyAtlases::deleteAtlases(atlases);
    EXPECT_EQ(atlases.count(), 0);
}

// ---- trimmed sprites ------------------------------------------------------------------------

class TrimmedSprite : public ::testing::Test {
protected:
    // The sprite gets its information directly, without a manager or a page. The rectangle
    // arithmetic needs nothing more.
    void SetUp() override {
        atlas.parse("pages=1\nbox=10,20,30,40,1:2,3,4,5\nuntrimmed=50,60,8,8,1\n");
        sprite.info = atlas.sprites[0];
    }
    // Writes the corners as x, y pairs in the order top left, top right, bottom right, bottom
    // left. The expected arrays follow the same order.
    static void quadOf(float x1, float y1, float x2, float y2, float q[8]) {
        const float corners[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
        std::memcpy(q, corners, sizeof corners);
    }

    // Declared before the sprite, whose info points into it, so it is also destroyed after the
    // sprite.
    VyAtlas atlas{nullptr};
    VyAtlasTexture sprite;
};

TEST_F(TrimmedSprite, TheWholeSpriteLandsInsideItsMargins) {
    // 30 x 40 stored pixels with margins 2, 3, 4, 5: a 36 x 48 sprite.
    EXPECT_EQ(sprite.info->fullWidth, 36);
    EXPECT_EQ(sprite.info->fullHeight, 48);

    // Given as left, top, right, bottom in pixels of the full sprite, margins included.
    // adjustRects rewrites both arrays in place: the quad shrinks to the stored part, from 2 to 36
    // - 4 = 32 across and from 3 to 48 - 5 = 43 down.
    float source[4] = {0, 0, 36, 48};
    float quad[8];
    quadOf(0, 0, 36, 48, quad);
    ASSERT_TRUE(sprite.adjustRects(source, quad));
    const float expectedQuad[8] = {2, 3, 32, 3, 32, 43, 2, 43};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(quad[i], expectedQuad[i]) << i;
    // On the page the stored part begins at 10, 20 and is 30 x 40, hence 40 and 60 as its far
    // edges.
    const float expectedSource[4] = {10, 20, 40, 60};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(source[i], expectedSource[i]) << i;

    // The quad form does the same (without the page position, which drawQuad adds).
    float s[8], d[8];
    quadOf(0, 0, 36, 48, s);
    quadOf(0, 0, 36, 48, d);
    ASSERT_TRUE(sprite.trimQuad(s, d));
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(d[i], expectedQuad[i]) << i;
    // Relative to the stored part, so it starts at 0, 0 instead of 10, 20.
    const float expectedQuadSource[8] = {0, 0, 30, 0, 30, 40, 0, 40};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(s[i], expectedQuadSource[i]) << i;
}

TEST_F(TrimmedSprite, AtHalfScaleTheMarginsCountTwice) {
    // Margins are divided by the scale: 2, 3, 4 and 5 become 4, 6, 8 and 10. In the 18 x 24 quad
    // the left and top edges land on 4 and 6, the right on 18 - 8 = 10 and the bottom on 24 - 10 =
    // 14.
    atlas.scale = 0.5f;
    float source[4] = {0, 0, 36, 48};
    float quad[8];
    quadOf(0, 0, 18, 24, quad);
    ASSERT_TRUE(sprite.adjustRects(source, quad));
    const float expectedQuad[8] = {4, 6, 10, 6, 10, 14, 4, 14};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(quad[i], expectedQuad[i]) << i;
}

TEST_F(TrimmedSprite, PartsOfTheSpriteClipTheirEdgesByShare) {
    // The left half of the sprite drawn twice as large: the left, top and bottom edges lie in
    // margins, the right one in the stored part.
    float source[4] = {0, 0, 18, 48};
    float quad[8];
    // The quad is 36 x 96 for a source of 18 x 48, so a margin pixel covers two target pixels.
    // Left moves to 100 + 2 * 2 = 104, top to 100 + 3 * 2 = 106 and bottom to 196 - 5 * 2 = 186.
    // The right edge cuts through stored pixels and stays at 136.
    quadOf(100, 100, 136, 196, quad);
    ASSERT_TRUE(sprite.adjustRects(source, quad));
    const float expectedQuad[8] = {104, 106, 136, 106, 136, 186, 104, 186};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(quad[i], expectedQuad[i]) << i;
    // Of the 18 source columns the first two are margin, which leaves 16: from 10 to 26 on the
    // page, and from 0 to 16 in the quad form below.
    const float expectedSource[4] = {10, 20, 26, 60};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(source[i], expectedSource[i]) << i;

    float s[8], d[8];
    quadOf(0, 0, 18, 48, s);
    quadOf(100, 100, 136, 196, d);
    ASSERT_TRUE(sprite.trimQuad(s, d));
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(d[i], expectedQuad[i]) << i;
    const float expectedQuadSource[8] = {0, 0, 16, 0, 16, 40, 0, 40};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(s[i], expectedQuadSource[i]) << i;
}

TEST_F(TrimmedSprite, RectanglesInsideAMarginShowNothing) {
    // The stored part covers 2 to 32 across and 3 to 43 down. Each rectangle ends before that
    // range or starts after it in one direction, so nothing is left to draw.
    const float rects[][4] = {
        {0, 0, 1.5f, 48},  // left margin
        {33, 0, 36, 48},   // right margin
        {0, 0, 36, 2},     // top margin
        {0, 44, 36, 48},   // bottom margin
    };
    for (const auto &r : rects) {
        float source[4] = {r[0], r[1], r[2], r[3]};
        float quad[8];
        quadOf(0, 0, 10, 10, quad);
        // False tells the caller to skip drawing. The arrays are not checked afterwards, so their
        // content should not be relied on in that case.
        EXPECT_FALSE(sprite.adjustRects(source, quad)) << r[0] << "," << r[1];
        float s[8], d[8];
        quadOf(r[0], r[1], r[2], r[3], s);
        quadOf(0, 0, 10, 10, d);
        EXPECT_FALSE(sprite.trimQuad(s, d)) << r[0] << "," << r[1];
    }
}

TEST_F(TrimmedSprite, UntrimmedSpritesAndMissingInformation) {
    VyAtlasTexture untrimmed;
    // Without margins just the page position is added: 1, 2, 7, 8 plus 50, 60 gives 51, 62, 57,
    // 68, and the quad keeps its corners.
    untrimmed.info = atlas.sprites[1];
    float source[4] = {1, 2, 7, 8};
    float quad[8];
    quadOf(0, 0, 6, 6, quad);
    ASSERT_TRUE(untrimmed.adjustRects(source, quad));
    EXPECT_FLOAT_EQ(source[0], 51);
    EXPECT_FLOAT_EQ(source[1], 62);
    EXPECT_FLOAT_EQ(source[2], 57);
    EXPECT_FLOAT_EQ(source[3], 68);
    EXPECT_FLOAT_EQ(quad[2], 6);

    VyAtlasTexture unknown;
    // A sprite without information has no place on a page, so the answer is false.
    EXPECT_FALSE(unknown.adjustRects(source, quad));

    VyTexture plain;
    float untouched[4] = {1, 2, 3, 4};
    // An ordinary texture has no margins or page offset; it answers true and leaves the rectangle
    // as it was.
    EXPECT_TRUE(plain.adjustRects(untouched, quad));
    EXPECT_FLOAT_EQ(untouched[2], 3);
}

// ---- atlas sprites as resources -------------------------------------------------------------

TEST(AtlasSprites, SpritesHoldTheirPageWhileLoaded) {
    VyResourceManager manager(nullptr);
    VyTexture::registerKinds(manager);
    ZArray<VyAtlas *, 0> atlases;
    // Acquiring a sprite searches these atlases by name, so they are handed over before the first
    // acquire. The manager receives the address of the array, and atlases appended afterwards are
    // found too.
    manager.setAtlases(&atlases);
    auto *atlas = atlases.append(new VyAtlas(nullptr));
    atlas->name = ZStringTable::instance().intern("held");
    // The first two sprites share page 1. The third gives no page, which reads as 0, and the last
    // asks for page 7 of 2.
    atlas->parse("pages=2\nformat=png\none=0,0,4,4,1\ntwo=4,0,4,4,1\nnopage=0,0,4,4\nfar=0,0,4,4,7\n");
    atlas->getPages(&manager);
    VyTexture *page = atlas->pages[0];

    VyAtlasTexture *one = VyAtlasTexture::get(manager, "one");
    VyAtlasTexture *two = VyAtlasTexture::get(manager, "two");
    manager.acquire(one);
    manager.acquire(two);
    EXPECT_EQ(one->info, atlas->sprites[0]);
    EXPECT_EQ(one->page, page);
    // Each loaded sprite holds one use of its page, so the shared page counts 2 and drops by one
    // with each release. It may go only when the last of them is released.
    EXPECT_EQ(page->useCount(), 2);
    EXPECT_FLOAT_EQ(two->pageX, 4);
    EXPECT_FLOAT_EQ(two->width, 4);

    manager.release(one);
    EXPECT_EQ(page->useCount(), 1);
    // Release also clears the information, so a sprite must be acquired again before its rectangle
    // can be used.
    EXPECT_EQ(one->info, nullptr);
    manager.release(two);
    EXPECT_EQ(page->useCount(), 0);

    // A line without a page and one past the pages load no picture and touch no page.
    for (const char *name : {"nopage", "far"}) {
        VyAtlasTexture *sprite = VyAtlasTexture::get(manager, name);
        manager.acquire(sprite);
        // The line was found, so information is present even though no page is. These two states
        // are separate, and code must not take one for the other.
        ASSERT_NE(sprite->info, nullptr) << name;
        EXPECT_EQ(sprite->page, nullptr) << name;
        EXPECT_EQ(sprite->graphic, nullptr) << name;
        float source[4] = {0, 0, 4, 4};
        float quad[8] = {0, 0, 4, 0, 4, 4, 0, 4};
        // Still true, because the arithmetic needs only the information. Whether there is
        // something to draw shows in the missing graphic, and drawQuad must return quietly then.
        EXPECT_TRUE(sprite->adjustRects(source, quad));
        const float corners[8] = {0, 0, 4, 0, 4, 4, 0, 4};
        sprite->drawQuad(nullptr, corners, corners);  // nothing to draw with
        manager.release(sprite);
        EXPECT_EQ(sprite->info, nullptr) << name;
    }
    // Only the sprite without a page number is logged. The number past the end passes without this
    // message.
    EXPECT_NE(std::strstr(KSystem::memoryLog(), "No AtlasInfo for texture: nopage"), nullptr);
    EXPECT_EQ(std::strstr(KSystem::memoryLog(), "No AtlasInfo for texture: far"), nullptr);
    EXPECT_EQ(page->useCount(), 0);

    // A name no atlas has stays without information.
    VyAtlasTexture *stray = VyAtlasTexture::get(manager, "stray");
    // Acquiring an unknown name does not fail hard. The sprite just stays empty, and the release
    // must still be matched and harmless.
    manager.acquire(stray);
    EXPECT_EQ(stray->info, nullptr);
    manager.release(stray);
    // All sprites were released above, so none of them still points into the atlases being freed.
    VyAtlases::deleteAtlases(atlases);
}

TEST(AtlasSprites, TheEngineChoosesBetweenSpriteAndFile) {
    VyResourceManager manager(nullptr);
    VyTexture::registerKinds(manager);
    ZArray<VyAtlas *, 0> atlases;
    auto *atlas = atlases.append(new VyAtlas(nullptr));
    atlas->parse("pages=1\nchoice/a.png=0,0,4,4,1\nchoice/listed.png=0,0,4,4,1\n");
    std::filesystem::create_directories("choice");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next line loads the list.
    std::ofstream("choice/textures.cfg") << "choice/listed.png=file\n";
    VyConfiguration *list = manager.getConfiguration("choice/textures.cfg", true);

    // With both flags true and the name in an atlas, the sprite is chosen. Only the kinds are
    // compared and nothing is acquired, so the pictures need not exist.
    VyTexture *a = VyAtlases::getTexture(&manager, atlases, true, list, "choice/a.png", true);
    EXPECT_EQ(a->kind(), kVyResourceAtlasTexture);
    // The same name as before, now with the last flag false. The manager must keep the sprite and
    // the file texture apart by kind, or it would hand back the sprite made above.
    EXPECT_EQ(VyAtlases::getTexture(&manager, atlases, true, list, "choice/a.png", false)->kind(), kVyResourceTexture);
    EXPECT_EQ(VyAtlases::getTexture(&manager, atlases, false, list, "choice/b.png", true)->kind(), kVyResourceTexture);
    // This name is in the atlas too, but its line in the list says file, and the list wins.
    EXPECT_EQ(VyAtlases::getTexture(&manager, atlases, true, list, "choice/listed.png", true)->kind(),
              kVyResourceTexture);
    // Both flags allow a sprite, yet no atlas has the name, so it falls back to a file texture.
    EXPECT_EQ(VyAtlases::getTexture(&manager, atlases, true, list, "choice/elsewhere.png", true)->kind(),
              kVyResourceTexture);
    VyAtlases::deleteAtlases(atlases);
}

}  // namespace
