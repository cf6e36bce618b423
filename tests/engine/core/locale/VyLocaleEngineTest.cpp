// The engine's side: glyph sets into the character set, fonts.cfg into font resources, fonts in
// use, localised texts, and a localised text drawn headless with a font made by the font tool.

#include "LocaleTestFolder.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyFont.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/locale/VyLocalization.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/engine/VyResourceManager.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/system/KSystem.h"
#include "framework/text/KTrueText.h"
#include "framework/window/KWindowD3D9.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using locale_test::writeFile;

// The drawing test also uses this size for its pixel buffer and its bounds, so the window and the
// read-back must agree on it.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// One hidden window for the test program, made after the game folder was entered.
KWindowD3D9 *window() { return testWindow(kWidth, kHeight); }

// Puts the test font where the generator expects the files of font `number`, for example
// font_1.ktext and font_1_0.png. The page is a png, so a test using it must set
// textures.atlas_format=png, or the font looks for another extension.
void copyTestFont(int number) {
    namespace fs = std::filesystem;
    const std::string base = "data/texts/font_" + std::to_string(number);
    fs::copy_file(LOCALE_TEST_FONT ".ktext", base + ".ktext", fs::copy_options::overwrite_existing);
    fs::copy_file(LOCALE_TEST_FONT "_0.png", base + "_0.png", fs::copy_options::overwrite_existing);
}

// Gives each test an empty data folder and an engine with the resources and locale modules
// attached but not started. A test then calls just the locale steps it is about, or start for the
// whole sequence.
class LocaleEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { locale_test::enterGameFolder(); }

    // Wiping the folder keeps a Localization.cfg, Localization.xml or font copied by one test from
    // reaching the next. Tests add their own files after this and before the step that reads them.
    void SetUp() override {
        std::filesystem::remove_all("data");
        std::filesystem::create_directories("data/texts");
    }

    // Writes both files before making the engine, so a test passes the complete configuration
    // here. An empty string still creates the file; a test that needs it missing removes it
    // afterwards.
    void start(const std::string &gameCfg, const std::string &fontsCfg) {
        writeFile("data/game.cfg", gameCfg);
        writeFile("data/texts/fonts.cfg", fontsCfg);
        game = std::make_unique<VyGame>();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        modules.push_back(std::make_unique<VyLocale>());
        engine = std::make_unique<VyEngine>(game.get(), std::move(modules));
        ASSERT_NE(engine->resourceManager(), nullptr);
        // Called by hand because the engine's own start-up isn't run here; the font page extension
        // depends on the chosen format.
        engine->selectTextureFormat();
    }

    // The engine was given a plain pointer to the game, so it goes first. Calling this twice does
    // no harm, as resetting an empty unique_ptr does nothing.
    void TearDown() override {
        engine.reset();
        game.reset();
    }

    VyLocale &locale() { return *engine->module<VyLocale>(); }

    std::unique_ptr<VyGame> game;
    std::unique_ptr<VyEngine> engine;
};

TEST_F(LocaleEngine, AttachingRegistersTheFontKind) {
    start("", "");
    EXPECT_TRUE(engine->resourceManager()->isKindRegistered(kVyResourceFont));
    EXPECT_STREQ(locale().moduleName(), "locale");
}

// The module's start reads the fonts and takes none into use; a module that draws with fonts named
// in game.cfg takes those (a key not set is font 0, which is font 1), and they stay until the stop.
TEST_F(LocaleEngine, StartReadsTheFontsAndModulesTakeTheirConfiguredOnesIntoUse) {
    start("hud.inventory.font=3\nhud.tooltip.font=2\ntextures.atlas_format=png\n", "A\nB\nC\n");
    locale().start(*engine);
    ASSERT_EQ(locale().fonts.count(), 4);
    // Slot 0 is never filled, so three fonts make a table of four and the loop starts at 1.
    for (int slot = 1; slot <= 3; slot++) EXPECT_EQ(locale().fonts[slot]->useCount(), 0) << "font " << slot;
    ASSERT_NE(locale().localization(), nullptr) << "the text table was read";

    // Two of the keys are set, to 3 and 2. The other two are not, so both fall to font 1, which
    // ends with two uses.
    VyLocale::useConfiguredFonts(
        *engine, {"hud.inventory.font", "hud.tooltip.font", "hud.ho.inventory_font", "hud.ho_riddle.inventory_font"});
    EXPECT_EQ(locale().fonts[1]->useCount(), 2);
    EXPECT_EQ(locale().fonts[2]->useCount(), 1);
    EXPECT_EQ(locale().fonts[3]->useCount(), 1);

    locale().stop(*engine);
    EXPECT_EQ(locale().fonts.count(), 0);
    EXPECT_EQ(locale().localization(), nullptr);
}

TEST_F(LocaleEngine, FontsCfgFillsTheFontTable) {
    start("font.use_atlas=0\ntextures.atlas_format=png\n", "Title=24/4\nBody\n=1\n");
    locale().runFontGenerator(*engine);

    ASSERT_EQ(locale().fonts.count(), 4);
    EXPECT_EQ(locale().fonts[0], nullptr);
    VyFont *title = locale().fonts[1];
    VyFont *body = locale().fonts[2];
    ASSERT_NE(title, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(locale().fonts[3], title);  // the alias uses font 1's resource

    EXPECT_EQ(title->kind(), kVyResourceFont);
    EXPECT_STREQ(title->path(), "data/texts/font_1.ktext");
    EXPECT_STREQ(title->pagePath, "data/texts/font_1_0.png");
    EXPECT_STREQ(title->faceName, "Title");
    EXPECT_EQ(title->size, 24);
    EXPECT_EQ(title->lineSpacing, 4);
    EXPECT_EQ(title->useAtlas, 0);
    EXPECT_EQ(title->useCount(), 0);  // not acquired by the generator
    // The record is complete, but the face is loaded only once the font is taken into use.
    EXPECT_EQ(title->face, nullptr);

    EXPECT_STREQ(body->path(), "data/texts/font_2.ktext");
    EXPECT_EQ(body->size, 10);
    // The resource manager finds the font by its path, and must return the same object the table
    // holds.
    EXPECT_EQ(VyFont::get(*engine->resourceManager(), "data/texts/font_2.ktext"), body);
}

TEST_F(LocaleEngine, PagePictureExtensionFollowsTheTextureFormat) {
    // Without a format the page is a dds. The format name is read regardless of case, pvrt uses a
    // tga page, and font.use_atlas defaults to 1, with other non-zero values such as 7 stored as
    // 1.
    struct {
        const char *format;
        const char *page;
        int useAtlas;
    } cases[] = {
        {"", "data/texts/font_1_0.dds", 1},
        {"textures.atlas_format=PNG\n", "data/texts/font_1_0.png", 1},
        {"textures.atlas_format=tga\n", "data/texts/font_1_0.tga", 1},
        {"textures.atlas_format=pvrt\nfont.use_atlas=7\n", "data/texts/font_1_0.tga", 1},
    };
    for (const auto &c : cases) {
        start(c.format, "Sans");
        locale().runFontGenerator(*engine);
        ASSERT_EQ(locale().fonts.count(), 2) << c.format;
        EXPECT_STREQ(locale().fonts[1]->pagePath, c.page);
        EXPECT_EQ(locale().fonts[1]->useAtlas, c.useAtlas);
        // Ends this round's engine and game before the next start replaces them. The framework's
        // own call after the test then finds both pointers already empty.
        TearDown();
    }
}

TEST_F(LocaleEngine, MissingFontsCfgLeavesTheTableAsItWas) {
    start("", "Sans");
    // start has written the file, but the generator opens it only when run, so removing it in
    // between is enough.
    std::filesystem::remove("data/texts/fonts.cfg");
    locale().runFontGenerator(*engine);
    EXPECT_EQ(locale().fonts.count(), 0);
    EXPECT_EQ(locale().getFontFace(1), nullptr);
    locale().setFontInUse(*engine, 1, true);  // nothing to acquire
}

TEST_F(LocaleEngine, FontsInUseLoadAndUnloadTheirFaces) {
    // The window comes before any font is used, because loading a face also loads its page picture
    // as a texture, which needs a graphics context.
    ASSERT_NE(window(), nullptr) << "no OpenGL window";
    copyTestFont(1);
    // Slot 1 is Sans, slot 2 is Broken, whose files were not copied, and slot 3 is an alias of
    // slot 1.
    start("textures.atlas_format=png\n", "Sans=16/3\nBroken\n=1\n");
    locale().runFontGenerator(*engine);

    EXPECT_EQ(locale().getFontFace(1), nullptr);  // not in use yet
    locale().setFontInUse(*engine, 3, true);      // the alias acquires font 1
    KTrueText *face = locale().getFontFace(1);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(locale().getFontFace(3), face);
    EXPECT_EQ(locale().getFontFace(0), face);  // 0 means 1
    EXPECT_GT(face->getHeight(), 0);
    EXPECT_GT(face->getGlyphCount(), 90);
    EXPECT_FLOAT_EQ(face->getLineSpacing(), 3.0f);
    EXPECT_NE(face->getPage(0), nullptr);

    // A font whose files are missing stays without a face, without harm.
    locale().setFontInUse(*engine, 2, true);
    EXPECT_EQ(locale().getFontFace(2), nullptr);
    EXPECT_EQ(locale().getFontFace(4), nullptr);
    EXPECT_EQ(locale().getFontFace(-1), nullptr);

    // Uses through an alias and through the font itself share one count: 1 from slot 3, 2 after
    // this line, 1 after slot 3 lets go, and 0 after slot 1 does, which unloads the face.
    locale().setFontInUse(*engine, 1, true);
    locale().setFontInUse(*engine, 3, false);
    EXPECT_EQ(locale().getFontFace(1), face);  // still one use left
    locale().setFontInUse(*engine, 1, false);
    EXPECT_EQ(locale().getFontFace(1), nullptr);
    EXPECT_EQ(locale().fonts[1]->useCount(), 0);
}

TEST_F(LocaleEngine, GlyphSetsBuildTheCharacterSet) {
    writeFile("data/texts/Localization.cfg", "characters1=AB\ncharacters2=\xE2\x82\xAC\n");
    start("localization.charset=1\n", "");
    // Both settings are static and may be left over from another test, so they start at the
    // opposite values; otherwise the checks below could pass without loadGlyphSets doing anything.
    KTextFace::currentEncoding = KTextFace::kEncodingAnsi;
    KTrueText::lineBreakMode = 0;

    locale().loadGlyphSets(*engine);
    EXPECT_EQ(KTextFace::currentEncoding, KTextFace::kEncodingUtf8);
    EXPECT_EQ(KTrueText::lineBreakMode, 1);
    ASSERT_NE(locale().localization(), nullptr);
    EXPECT_EQ(locale().localization()->glyphSetCount(), 2);
    const std::vector<uint32_t> &set = KTrueText::characterSet();
    // binary_search needs ascending order, so this also relies on the character set being sorted.
    // The bytes E2 82 AC in the second glyph set are the UTF-8 form of 0x20AC.
    EXPECT_TRUE(std::binary_search(set.begin(), set.end(), 0x20ACu));
    EXPECT_TRUE(std::binary_search(set.begin(), set.end(), uint32_t('A')));
}

TEST_F(LocaleEngine, TextsComeFromTheTableUntilTheEngineGoes) {
    writeFile("data/texts/Localization.xml",
              "<LOCALIZATION><TEXT><TEXT_KEY>hello</TEXT_KEY><TEXT_VALUE>Caf\xC3\xA9</TEXT_VALUE></TEXT>"
              "</LOCALIZATION>");
    start("", "");
    EXPECT_EQ(locale().getLocalizedText("hello", 1), nullptr);  // not read yet
    locale().loadLocalization();
    EXPECT_STREQ(locale().getLocalizedText("hello", 1), "Caf\xC3\xA9");
    // The second argument picks the encoding of the result: 1 gives UTF-8, where é is the two
    // bytes C3 A9, and 0 gives a single-byte form, where it is E9.
    EXPECT_STREQ(locale().getLocalizedText("hello", 0), "Caf\xE9");
    EXPECT_EQ(locale().getLocalizedText("missing", 1), nullptr);

    locale().stop(*engine);
    EXPECT_EQ(locale().localization(), nullptr);
    EXPECT_EQ(locale().getLocalizedText("hello", 1), nullptr);
}

// A localised text drawn with the tool-made font lands where the font's measures say it does.
TEST_F(LocaleEngine, DrawsALocalisedTextHeadless) {
    ASSERT_NE(window(), nullptr) << "no OpenGL window";
    copyTestFont(1);
    writeFile("data/texts/Localization.xml",
              "<Workbook><Worksheet><Table>"
              "<Row><Cell><Data>price</Data></Cell><Cell><Data>Tea 5\xE2\x82\xAC caf\xC3\xA9</Data></Cell></Row>"
              "</Table></Worksheet></Workbook>");
    // Lists every character of the text to be drawn, so that none is missing from the character
    // set.
    writeFile("data/texts/Localization.cfg", "characters1=Tea 5\xE2\x82\xAC caf\xC3\xA9\n");
    start("textures.atlas_format=png\n", "Sans\n");

    locale().loadGlyphSets(*engine);
    locale().runFontGenerator(*engine);
    locale().setFontInUse(*engine, 1, true);
    locale().loadLocalization();

    KTrueText *face = locale().getFontFace(1);
    ASSERT_NE(face, nullptr);
    // The text is requested in the face's own encoding, so that its bytes are read the way the
    // face decodes them.
    const char *text = locale().getLocalizedText("price", face->getEncoding());
    ASSERT_STREQ(text, "Tea 5\xE2\x82\xAC caf\xC3\xA9");
    const int width = static_cast<int>(face->getStringWidth(text));
    EXPECT_GT(width, 40);
    // Drawing starts at x = 10, so this keeps the end of the text at least 10 pixels from the
    // right edge, where clipping can't hide an overrun.
    EXPECT_LT(width, kWidth - 20);

    window()->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // With the view at the origin and zoom 1, text coordinates are window pixels, which the bounds
    // below depend on.
    window()->setWorldView(0, 0, 0, 1, true);
    face->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    const int x = 10, y = 40;
    face->drawString(text, x, y);

    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0);
    KGraphicD3D9 reader;
    ASSERT_TRUE(reader.readBackBufferPixels(0, 0, kWidth, kHeight, pixels.data()));
    int lit = 0, litOutside = 0;
    // Both start at impossible values: if nothing is drawn, left stays 160 and right stays -1, and
    // the last two checks fail as well.
    int left = kWidth, right = -1;
    for (int row = 0; row < kHeight; row++) {
        for (int column = 0; column < kWidth; column++) {
            const uint32_t p = pixels[size_t(row) * kWidth + size_t(column)];
            // Bits 8 to 15 hold green whether red or blue comes first, and the text is white on
            // black, so one channel is enough. Values under 128 are faint smoothed edges and are
            // ignored.
            if (((p >> 8) & 0xFF) < 128) continue;
            // The measured box is widened by two pixels on each side for glyph edges: columns 8 to
            // width + 12, rows 38 to height + 41.
            const bool inside =
                row >= y - 2 && row < y + face->getHeight() + 2 && column >= x - 2 && column <= x + width + 2;
            if (!inside) {
                litOutside++;
                continue;
            }
            lit++;
            left = std::min(left, column);
            right = std::max(right, column);
        }
    }
    EXPECT_GT(lit, 60);
    EXPECT_EQ(litOutside, 0);
    EXPECT_LE(left, x + 3);            // the text starts at the pen
    EXPECT_GE(right, x + width - 12);  // and reaches its measured end ("é" is drawn, not skipped)
}

}  // namespace
