// Atlas pages and regions: the texture hook, region geometry and texture coordinates, and damaged text.
#include "SpineTestSkeleton.h"

#include <cmath>

namespace {

// Reads atlas text through SpAtlas::create and createFromFile and checks the pages, the regions
// and the error text. TestHooks stands in for texture loading and file reading: it notes each
// texture path asked for, counts disposals and supplies the texture size that coordinates are
// divided by. The hooks are declared before the atlas so that they outlive it, since destroying an
// atlas calls back to dispose its textures. The last two tests feed in damaged text, which must
// either fail with an error or give regions that can be used.
TEST(SpAtlas, PagesGetTheirTextureFromTheHookBeforeRegionsAreMeasured) {
    TestHooks hooks;
    std::string error;
    auto atlas = SpAtlas::create(kTestAtlas, "anim/", &hooks, error);
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->pages().size(), 1u);
    const SpAtlasPage &page = *atlas->pages()[0];
    EXPECT_EQ(page.name, "sheet.png");
    EXPECT_EQ(hooks.created, std::vector<std::string>{"anim/sheet.png"});
    // The address of hooks.created serves as a recognisable mark: finding it here shows that the
    // page kept what the hook gave it.
    EXPECT_EQ(page.rendererObject, &hooks.created);
    // The texture's size wins over the size written in the file.
    EXPECT_EQ(page.width, 128);
    EXPECT_EQ(page.height, 64);

    const SpAtlasRegion *box = atlas->findRegion("box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->page, &page);
    EXPECT_FLOAT_EQ(box->u, 0);
    EXPECT_FLOAT_EQ(box->v, 0);
    // Divided by the texture's 128, not the 64 in the file, which would give twice the value.
    EXPECT_FLOAT_EQ(box->u2, 20.0f / 128);
    EXPECT_FLOAT_EQ(box->v2, 10.0f / 64);
    EXPECT_FALSE(atlas->findRegion("nothing"));
    // The atlas has one page, so destroying it must dispose exactly one texture.
    atlas.reset();
    EXPECT_EQ(hooks.disposed, 1);
}

TEST(SpAtlas, RegionFields) {
    std::string error;
    // Without hooks the page keeps the file's size (64 x 64).
    auto atlas = SpAtlas::create(kTestAtlas, "", nullptr, error);
    ASSERT_TRUE(atlas) << error;
    struct Case {
        const char *name;
        bool rotate;
        // Width and height are those of the upright picture even when it is stored turned. The
        // original size and offsets differ only for "small", which keeps 10 x 4 pixels out of 20 x
        // 10.
        int x, y, width, height, originalWidth, originalHeight, offsetX, offsetY;
        // Corners divided by the page's 64. For the turned "box_red" the sides swap: u2 is (20 +
        // 10) / 64 and v2 is (0 + 20) / 64.
        float u, v, u2, v2;
    };
    const Case cases[] = {
        {"box", false, 0, 0, 20, 10, 20, 10, 0, 0, 0, 0, 20 / 64.0f, 10 / 64.0f},
        // Stored turned: covers 10 x 20 pixels of the page.
        {"box_red", true, 20, 0, 20, 10, 20, 10, 0, 0, 20 / 64.0f, 0, 30 / 64.0f, 20 / 64.0f},
        {"small", false, 0, 48, 10, 4, 20, 10, 5, 3, 0, 48 / 64.0f, 10 / 64.0f, 52 / 64.0f},
        {"quad", false, 32, 32, 16, 16, 16, 16, 0, 0, 0.5f, 0.5f, 0.75f, 0.75f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SpAtlasRegion *r = atlas->findRegion(c.name);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->rotate, c.rotate);
        EXPECT_EQ(r->x, c.x);
        EXPECT_EQ(r->y, c.y);
        EXPECT_EQ(r->width, c.width);
        EXPECT_EQ(r->height, c.height);
        EXPECT_EQ(r->originalWidth, c.originalWidth);
        EXPECT_EQ(r->originalHeight, c.originalHeight);
        EXPECT_EQ(r->offsetX, c.offsetX);
        EXPECT_EQ(r->offsetY, c.offsetY);
        EXPECT_EQ(r->index, -1);
        EXPECT_FLOAT_EQ(r->u, c.u);
        EXPECT_FLOAT_EQ(r->v, c.v);
        EXPECT_FLOAT_EQ(r->u2, c.u2);
        EXPECT_FLOAT_EQ(r->v2, c.v2);
    }
}

TEST(SpAtlas, SeveralPagesAndDefaults) {
    TestHooks hooks;
    hooks.textureWidth = 0;  // a texture that failed to load
    hooks.textureHeight = 0;
    std::string error;
    // A blank line ends a page, and the next line with text names a new one. Neither page gives a
    // size, so with a texture size of 0 there is nothing to divide by.
    auto atlas = SpAtlas::create("one.png\na\n  xy: 1, 2\n  size: 3, 4\n\n\ntwo.png\nb\n  size: 5, 6\n  index: 7\n",
                                 "dir/", &hooks, error);
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->pages().size(), 2u);
    EXPECT_EQ(hooks.created, (std::vector<std::string>{"dir/one.png", "dir/two.png"}));
    const SpAtlasRegion *b = atlas->findRegion("b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->page, atlas->pages()[1].get());
    EXPECT_EQ(b->index, 7);
    // No "orig": the packed size; no page size: coordinates stay 0 rather than dividing by 0.
    EXPECT_EQ(b->originalWidth, 5);
    EXPECT_EQ(b->originalHeight, 6);
    EXPECT_EQ(b->u2, 0.0f);
}

TEST(SpAtlas, CreateFromFileReadsThroughTheHook) {
    TestHooks hooks;
    hooks.files["data/spine/hero/hero.atlas"] = kTestAtlas;
    std::string error;
    auto atlas = SpAtlas::createFromFile("data/spine/hero/hero.atlas", hooks, error);
    ASSERT_TRUE(atlas) << error;
    // The atlas file's own directory is put in front of the page name.
    EXPECT_EQ(hooks.created, std::vector<std::string>{"data/spine/hero/sheet.png"});

    EXPECT_FALSE(SpAtlas::createFromFile("data/spine/none/none.atlas", hooks, error));
    EXPECT_EQ(error, "Unable to read atlas file: data/spine/none/none.atlas");
}

TEST(SpAtlas, DamagedTextFails) {
    using namespace std::literals;
    // The views carry their length, so the last case keeps its embedded zero byte; as a plain C
    // string it would stop there.
    const std::string_view cases[] = {
        ""sv,
        "\n\n  \n"sv,
        "p.png\nsize: 64\n"sv,
        "p.png\nsize: -1, 4\n"sv,
        "p.png\nr\n  xy: 1\n"sv,
        "p.png\nr\n  xy: 1, b\n"sv,
        "p.png\nr\n  xy: 1, 2, 3\n"sv,
        "p.png\nr\n  size: 4, -4\n"sv,
        "p.png\nr\n  size: 99999999, 1\n"sv,
        "p.png\nr\n  rotate: maybe\n"sv,
        "p.png\nr\n  index: x\n"sv,
        "p.png\nr\n  split: 1, 2\n"sv,
        "p.png\nr\n  orig: 1,\n"sv,
        "p.png\nr\0\n  xy: 1, 2\n"sv,
    };
    for (std::string_view text : cases) {
        SCOPED_TRACE(std::string(text));
        TestHooks hooks;
        std::string error;
        auto atlas = SpAtlas::create(text, "", &hooks, error);
        EXPECT_FALSE(atlas);
        EXPECT_FALSE(error.empty());
        // Every page whose texture was made is disposed with the failed atlas.
        EXPECT_GE(hooks.disposed, int(hooks.created.size()));
    }
}

// Every prefix and every byte changed: no crash, and whatever loads is usable.
TEST(SpAtlas, DamageSweepLoadsOrFailsCleanly) {
    const std::string good = kTestAtlas;
    // Each text gets new hooks and a new error string, so nothing left by one damaged text can
    // hide the result of the next.
    auto check = [](const std::string &text) {
        TestHooks hooks;
        std::string error;
        auto atlas = SpAtlas::create(text, "", &hooks, error);
        if (!atlas) {
            EXPECT_FALSE(error.empty());
            return;
        }
        for (const auto &region : atlas->regions()) {
            // A failed ASSERT leaves only this lambda, so the sweep goes on with the next text.
            ASSERT_TRUE(region->page);
            // Damage can reach the sizes that coordinates are divided by, and a division by 0
            // would show up here as an infinity or NaN.
            EXPECT_TRUE(std::isfinite(region->u) && std::isfinite(region->v2));
        }
    };
    // Stops one short of the full length, so the undamaged text is not among the prefixes.
    for (size_t n = 0; n < good.size(); ++n) check(good.substr(0, n));
    for (size_t i = 0; i < good.size(); ++i) {
        // Line breaks and separators change the structure, '-' and '9' change the numbers, and the
        // zero byte tests text that does not end where a C string would.
        for (char replacement : {'\n', ':', ',', '-', '9', '\0'}) {
            std::string damaged = good;
            damaged[i] = replacement;
            check(damaged);
        }
    }
}

}  // namespace
