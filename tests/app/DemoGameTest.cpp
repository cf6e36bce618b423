#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoGameFiles.h"
#include "DemoTitle.h"
#include "app/VyProgramModules.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/app/VySplashScreen.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/locale/VyFont.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VySpineAtlasResource.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRecords.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KSystem.h"
#include "framework/text/KTrueText.h"
#include "framework/window/KWindow.h"

namespace fs = std::filesystem;

namespace {

// What the engine start holds once the program's modules have started: the fonts of fonts.cfg,
// loaded from the pack, and the texts of the staged language. Checked by a module put after the
// program's list, which also ends the game once the first location is shown.
bool s_startChecked = false;
// The main content's scene list and its main scene once its fade-in ended.
std::string s_contentSeen;

// Characters of the demo's glyph sets that the face draws with the replacement glyph.
std::vector<uint32_t> charactersWithoutGlyph(const KTrueText &face) {
    std::vector<uint32_t> missing;
    for (uint32_t c : demo_files::glyphSetCharacters()) {
        const KTrueTextGlyph *glyph = face.getGlyph(face.findGlyph(c));
        if (!glyph || uint32_t(glyph->codePoint) != c) missing.push_back(c);
    }
    return missing;
}

void checkFonts(VyEngine &engine, VyLocale &locale) {
    // The framework's character set was built from the pack's glyph sets.
    const std::vector<uint32_t> &characterSet = KTrueText::characterSet();
    for (uint32_t c : demo_files::glyphSetCharacters())
        EXPECT_TRUE(std::binary_search(characterSet.begin(), characterSet.end(), c)) << "U+" << std::hex << c;

    struct {
        int slot;
        const char *faceName;
        int size;
        int lineSpacing;
    } const expected[] = {
        {1, "DejaVuSerif", 28, 2},
        {2, "DejaVuSans", 18, 0},
    };
    ASSERT_EQ(locale.fonts.count(), 3) << "two fonts in data/texts/fonts.cfg";
    for (const auto &e : expected) {
        const VyFont *font = locale.fonts[e.slot];
        ASSERT_NE(font, nullptr) << e.slot;
        EXPECT_STREQ(font->faceName, e.faceName);
        EXPECT_EQ(font->size, e.size);
        EXPECT_EQ(font->lineSpacing, e.lineSpacing);
        EXPECT_EQ(font->pagePath, "data/texts/font_" + std::to_string(e.slot) + "_0.png");

        // Both are in use from the start (font 1 by the HUD's default, font 2 for tooltips),
        // so both were loaded from data.pak.
        KTrueText *face = locale.getFontFace(e.slot);
        ASSERT_NE(face, nullptr) << "font " << e.slot << " was not loaded";
        EXPECT_NE(face->getPage(0), nullptr) << e.slot;
        EXPECT_GT(face->getHeight(), e.size / 2) << e.slot;
        EXPECT_FLOAT_EQ(face->getLineSpacing(), float(e.lineSpacing));
        EXPECT_EQ(charactersWithoutGlyph(*face), std::vector<uint32_t>{}) << "font " << e.slot;
    }
    EXPECT_NE(locale.getFontFace(1), locale.getFontFace(2));
    EXPECT_EQ(locale.getFontFace(0), locale.getFontFace(1));
}

void checkTexts(VyLocale &locale) {
    const auto texts = demo_files::languageTexts(VY_DEMO_LANGUAGE);
    ASSERT_FALSE(texts.empty());
    for (const auto &[key, text] : texts) {
        const char *found = locale.getLocalizedText(key.c_str(), KTextFace::kEncodingUtf8);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(std::string(found), text) << key;
    }
    EXPECT_EQ(locale.getLocalizedText("no_such_text", KTextFace::kEncodingUtf8), nullptr);
}

// The localised text of intro_lantern (it starts with an accented capital) drawn white on black
// with the small font 2 leaves ink where the font's measures put it, and nowhere else.
void checkDrawing(VyEngine &engine, VyLocale &locale) {
    KWindow *window = engine.host() ? engine.host()->hostWindow() : nullptr;
    KTrueText *face = locale.getFontFace(2);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(face, nullptr);
    const char *text = locale.getLocalizedText("intro_lantern", face->getEncoding());
    ASSERT_NE(text, nullptr);
    const std::vector<uint32_t> characters = demo_files::codePoints(text);
    ASSERT_FALSE(characters.empty());
    EXPECT_GT(characters[0], 0x7Fu) << "the text starts with an accented capital";

    const int x = 40, y = 100;
    const float width = face->getStringWidth(text);
    ASSERT_GT(width, 100.0f);
    ASSERT_LT(x + width, float(window->getGameWidth())) << "the text fits on one line of the screen";
    window->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    window->setWorldView(0, 0, 0, 1.0f, true);
    face->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    face->drawString(text, x, y);

    // The back buffer may be larger or smaller than the game: game pixels are scaled to it.
    const int bufferWidth = window->getWindowWidth(), bufferHeight = window->getWindowHeight();
    ASSERT_GT(bufferWidth, 0);
    ASSERT_GT(bufferHeight, 0);
    const float sx = float(bufferWidth) / float(window->getGameWidth());
    const float sy = float(bufferHeight) / float(window->getGameHeight());
    std::vector<uint32_t> pixels(size_t(bufferWidth) * size_t(bufferHeight), 0);
    std::unique_ptr<KGraphic> reader(KGraphic::create());
    ASSERT_TRUE(reader->readBackBufferPixels(0, 0, bufferWidth, bufferHeight, pixels.data()));

    int ink = 0, inkOutside = 0, left = bufferWidth, right = -1;
    const float boxLeft = (x - 2) * sx, boxRight = (x + width + 2) * sx;
    const float boxTop = (y - 2) * sy, boxBottom = (y + face->getHeight() + 2) * sy;
    for (int row = 0; row < bufferHeight; row++) {
        for (int column = 0; column < bufferWidth; column++) {
            const uint32_t p = pixels[size_t(row) * size_t(bufferWidth) + size_t(column)];
            if (((p >> 8) & 0xFF) < 128) continue;
            if (column < boxLeft || column > boxRight || row < boxTop || row > boxBottom) {
                inkOutside++;
                continue;
            }
            ink++;
            left = std::min(left, column);
            right = std::max(right, column);
        }
    }
    EXPECT_GT(ink, int(width * sx)) << "the text left too little ink";
    EXPECT_EQ(inkOutside, 0);
    EXPECT_LE(left, (x + 4) * sx) << "the accented capital at the pen was drawn";
    EXPECT_GE(right, (x + width - 16) * sx) << "the text reaches its measured end";
}

// The workshop's songbird, seen when the location shows: "loaded, playing <animation>, page drawn".
std::string s_songbird;

void checkSongbird(VyScene &scene) {
    ZSceneElement *bird = scene.findElement("songbird");
    SpineAnimation *animation =
        bird && bird->attachments().spineEnabled ? bird->attachments().spineAnimation.get() : nullptr;
    if (!animation || !animation->loaded) return;
    s_songbird = "loaded";
    const SpTrackEntry *entry = animation->state ? animation->state->getCurrent(0) : nullptr;
    if (entry && entry->animation) s_songbird += ", playing " + entry->animation->name;
    const VyTexture *page = VySpineAtlasResource::pageTexture(*animation->atlas->pages().front());
    if (page && page->graphic) s_songbird += ", page drawn";
}

// The first location drawn once more through the content onto a cleared back buffer: the share
// of pixels that are not black. Set VY_SAVE_FRAME to a file name to keep the frame as a picture.
int s_litPermille = -1;

void drawFirstLocation(VyEngine &engine, VyContent &content) {
    KWindow *window = engine.host() ? engine.host()->hostWindow() : nullptr;
    if (!window) return;
    window->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    window->setWorldView(0, 0, 0, 1.0f, true);
    content.draw();
    engine.unbindTexture();
    const int width = window->getWindowWidth(), height = window->getWindowHeight();
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    std::unique_ptr<KGraphic> reader(KGraphic::create());
    if (!reader->readBackBufferPixels(0, 0, width, height, pixels.data())) return;
    size_t lit = 0;
    for (uint32_t p : pixels) lit += (p & 0xFFFFFF) != 0;
    s_litPermille = int(lit * 1000 / pixels.size());
    if (const char *file = std::getenv("VY_SAVE_FRAME")) {
        for (uint32_t &p : pixels) p |= 0xFF000000u;
        // With its opaque alpha: the encoders read opaque pictures with red in the low byte.
        const std::vector<uint8_t> png = encodePicture(pixels.data(), width, height, true, KImage::kFilePng);
        writeFile(file, std::string_view(reinterpret_cast<const char *>(png.data()), png.size()));
    }
}

// The name typed into the title menu's name plate, as a tick hands it over (a blank and an accent
// are not letters or digits), and kept as the profile's name once Enter was pressed; and what the
// HUD's hint button finds in the workshop.
std::string s_nameKept;
std::string s_hinted;

void checkName(VyContent &content, VyScene &title) {
    ZSceneElement *plate = title.findElement("KUIEdit_profile_name");
    s_nameKept = "(no plate)";
    if (!plate || !plate->textInput()) return;
    plate->textInput()->setText("");
    plate->textInput()->focused = true;
    for (uint32_t c : {uint32_t('A'), uint32_t('n'), uint32_t(' '), uint32_t(0xE9), uint32_t('a'), uint32_t(13)})
        plate->textInput()->take({VyInputSnapshot::Stroke::kCharacter, c});
    plate->textInput()->update();
    const ZValue *name = content.rootScene()->variable("##profile_name_01");
    s_nameKept = name && name->isText() ? name->text : "(none)";
}

void checkHint(VyContent &content) {
    content.stack().layer(VyContent::Layer::Hud)->script().function("engine_request_hint")->call(true, 0);
    const ZValue *hinted = content.stack().layer(VyContent::Layer::Hud)->variable("#hint_element");
    s_hinted = hinted->type == ZValueType::Element ? static_cast<ZSceneElement *>(hinted->object)->name() : "(none)";
}

class StartChecker final : public VyEngineModule {
public:
    const char *moduleName() const override { return "start checker"; }
    void start(VyEngine &engine) override {
        VyLocale *locale = engine.module<VyLocale>();
        ASSERT_NE(locale, nullptr);
        s_startChecked = true;
        checkFonts(engine, *locale);
        checkTexts(*locale);
        checkDrawing(engine, *locale);
    }
    // The game ends once the content shows its start-up scene, fully faded in, and the scene's
    // script timer has run (or after a thousand frames, whatever the content did).
    void frame(VyEngine &engine) override {
        auto *content = dynamic_cast<VyContent *>(engine.packages().current());
        VyScene *main = content ? content->mainScene() : nullptr;
        // The name is typed on the title menu, once it shows, before the start button is passed.
        if (main && s_nameKept.empty() && content->transitionState() == VySceneTransition::kIdle &&
            main == content->findScene("title"))
            checkName(*content, *main);
        if (main && !passDemoTitle(*content) && content->transitionState() == VySceneTransition::kIdle &&
            main->variable("#clock_awake")->numberOr0() == 1.0f) {
            s_contentSeen = std::string(content->contentName()) + ":";
            for (const auto &scene : content->stack().scenes())
                s_contentSeen += std::string(" ") + scene->identity().fullName;
            s_contentSeen += std::string(", main ") + main->identity().fullName;
            s_contentSeen +=
                ", started " + std::to_string(int(content->rootScene()->variable("##started")->numberOr0()));
            checkSongbird(*main);
            const char *music = content->music().current() ? content->soundName(content->music().current()) : nullptr;
            s_contentSeen += std::string(", music ") + (music ? music : "none");
            drawFirstLocation(engine, *content);
            checkHint(*content);
            engine.runState().quitRequested = true;
        }
        if (++m_frames > 1000) engine.runState().quitRequested = true;
    }

private:
    int m_frames = 0;
};

// The program's list, with the checker after it.
VyEngineModuleList checkedProgramModules() {
    VyEngineModuleList modules = vyProgramModules();
    modules.push_back(std::make_unique<StartChecker>());
    return modules;
}

// Plays the drawer: from the workshop the content switches to it; once it shows, the checker asks
// the HUD's hint button's question and clicks each listed object still to find (through the
// engine's input, the pointer held where the object lies), one click every 20 frames; the frame is
// drawn while a found object's name is being struck out in the list, and the game ends once the
// drawer finished.
struct DrawerRun {
    bool switched = false;
    bool shown = false;
    std::string hinted;       // the hint's element when the drawer showed
    bool hintListed = false;  // it was an object of the list, still to find
    int clicks = 0;
    int listedAtStart = 0;
    bool finished = false;
    float doneFlag = 0.0f;
    bool frameDrawn = false;
    bool backInWorkshop = false;
};
DrawerRun s_drawer;

class DrawerPlayer final : public VyEngineModule {
public:
    const char *moduleName() const override { return "drawer player"; }
    void frame(VyEngine &engine) override {
        engine.input().takeOverPointer();
        if (++m_frames > 3000) engine.runState().quitRequested = true;
        auto *content = dynamic_cast<VyContent *>(engine.packages().current());
        VyScene *main = content ? content->mainScene() : nullptr;
        if (!main || passDemoTitle(*content) || content->transitionState() != VySceneTransition::kIdle) return;
        auto *drawer = dynamic_cast<VySceneHo *>(content->findScene(VyEngine::intern("ho_drawer")));
        if (!drawer) {
            engine.runState().quitRequested = true;
            return;
        }
        if (drawer->finished) {
            s_drawer.finished = true;
            s_drawer.doneFlag = drawer->variable("#drawer_done")->numberOr0();
            s_drawer.backInWorkshop = main != drawer;
            // Once back in the workshop, the game ends.
            if (s_drawer.backInWorkshop) engine.runState().quitRequested = true;
            return;
        }
        if (main != drawer) {
            // The key test opens the drawer the player's way; here the content switches to it.
            if (!s_drawer.switched) content->stack().transition().gotoScene(drawer, nullptr);
            s_drawer.switched = true;
            return;
        }
        if (!s_drawer.shown) {
            s_drawer.shown = true;
            s_drawer.listedAtStart = static_cast<int>(drawer->items.size());
            content->stack().layer(VyContent::Layer::Hud)->script().function("engine_request_hint")->call(true, 0);
            const ZValue *hinted = content->stack().layer(VyContent::Layer::Hud)->variable("#hint_element");
            auto *e = hinted->type == ZValueType::Element ? static_cast<ZSceneElement *>(hinted->object) : nullptr;
            s_drawer.hinted = e ? e->name() : "(none)";
            const VySceneElementHoInfo *hintedRecord = hoRecord(e);
            s_drawer.hintListed = e && e->scene() == drawer && hintedRecord && hintedRecord->item &&
                                  !hintedRecord->found && hintedRecord->item->slot < drawer->slotCount;
        }
        // The frame: while a name is half struck out.
        if (!s_drawer.frameDrawn)
            for (ZSceneElement *element : drawer->elements())
                if (const VySceneElementHoInfo *record = hoRecord(element); record && record->strikeProgress > 60.0f) {
                    drawFirstLocation(engine, *content);
                    s_drawer.frameDrawn = true;
                    break;
                }
        if (m_frames % 20 != 0) return;
        for (ZSceneElement *element : drawer->elements()) {
            VySceneElementHoInfo *record = hoRecord(element);
            if (!record || !record->item || record->found || !element->isVisible() ||
                record->item->slot >= drawer->slotCount)
                continue;
            engine.input().placePointer(roundToInt(element->quad().x.numberOr0()),
                                        roundToInt(element->quad().y.numberOr0()));
            engine.input().press(0, false);
            s_drawer.clicks++;
            return;
        }
    }

private:
    int m_frames = 0;
};

// Opens the workbench's drawer with the brass key: once the workshop is awake the pointer goes
// down to the bar (which slides in), a click takes the key, the pointer moves onto the bench and a
// click there uses the key, which leads into the drawer.
struct KeyRun {
    bool held = false;
    bool usedOnBench = false;
    float unlocked = 0.0f;
    bool keyUsed = false;
    std::string reached;
};
KeyRun s_key;

class KeyPlayer final : public VyEngineModule {
public:
    const char *moduleName() const override { return "key player"; }
    void frame(VyEngine &engine) override {
        engine.input().takeOverPointer();
        if (++m_frames > 5000) engine.runState().quitRequested = true;
        auto *content = dynamic_cast<VyContent *>(engine.packages().current());
        VyScene *main = content ? content->mainScene() : nullptr;
        VyInventory *inventory = content ? VyInventory::of(*content) : nullptr;
        if (!main || !inventory || passDemoTitle(*content) || content->transitionState() != VySceneTransition::kIdle)
            return;
        VyInventoryItem *key = inventory->findItem("brass_key");
        if (std::string_view(main->identity().fullName) != "workshop") {
            s_key.reached = main->identity().fullName;
            if (VyScene *workshop = content->findScene(VyEngine::intern("workshop")))
                s_key.unlocked = workshop->variable("#drawer_unlocked")->numberOr0();
            s_key.keyUsed = key && key->getCount() == 0;
            engine.runState().quitRequested = true;
            return;
        }
        if (!key || main->variable("#clock_awake")->numberOr0() != 1.0f || m_frames % 10 != 0) return;
        if (!s_key.held) {
            engine.input().placePointer(roundToInt(key->centreX()), roundToInt(key->centreY()));
            if (inventory->heldItem() == key) s_key.held = true;
            else if (inventory->slideState == VyInventory::kShown) engine.input().press(0, false);
            return;
        }
        ZSceneElement *bench = main->findElement("workbench");
        if (!bench || s_key.usedOnBench) return;
        engine.input().placePointer(roundToInt(bench->quad().x.numberOr0()), roundToInt(bench->quad().y.numberOr0()));
        if (++m_onBench < 3) return;
        engine.input().press(0, false);
        s_key.usedOnBench = true;
    }

private:
    int m_frames = 0;
    int m_onBench = 0;
};

}  // namespace

// The demo game as the build made it, played headless: the window opens, the splash pictures
// come from data.pak (the test holds the skip input so that each one is cut short), the engine
// starts with its fonts and texts from data.pak, loads its main content and fades into the
// start-up location, and the game ends normally with its options saved.
TEST(DemoGame, PlaysHeadlessIntoItsFirstLocation) {
    const fs::path demo = VY_DEMO_GAME_DIR;
    ASSERT_TRUE(fs::exists(demo / "game.xml")) << demo;
    ASSERT_TRUE(fs::exists(demo / "data.pak")) << demo;
    const fs::path folder = gameFolder();
    fs::copy_file(demo / "game.xml", folder / "game.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(demo / "data.pak", folder / "data.pak", fs::copy_options::overwrite_existing);
    ASSERT_FALSE(fs::exists(folder / "data")) << "everything must come from data.pak";

    VySplashScreen::setSkipInput([] { return true; });
    const int exitCode = gameMain(&checkedProgramModules);
    VySplashScreen::setSkipInput(nullptr);

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(VySplashScreen::pictureIndex(), VySplashScreen::kPictureCount) << "the splash ran to its end";
    const std::string log(KSystem::memoryLog(), size_t(KSystem::memoryLogSize()));
    if (log.find("game window successfully created") == std::string::npos) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_TRUE(s_startChecked) << "the engine start read no texts";
    EXPECT_EQ(log.find("Loading error"), std::string::npos) << log;
    EXPECT_EQ(s_contentSeen, "adventure: game images pointers workshop workshop_zz_clock hud pause options ho_drawer "
                             "loft tower clockworks mg_lock match3_gems mg_untangle zuma bubbleshooter, main workshop, "
                             "started 1, music data/music/workshop@")
        << log;
    EXPECT_GT(s_litPermille, 5) << "the workshop (its lantern and gears) was drawn";
    // The songbird hops when the workshop opens, then sits and pecks.
    EXPECT_TRUE(s_songbird == "loaded, playing hop, page drawn" || s_songbird == "loaded, playing idle, page drawn")
        << s_songbird;
    EXPECT_EQ(log.find("Spine:"), std::string::npos) << log;
    EXPECT_EQ(s_nameKept, "Ana") << "the name plate keeps what was typed as the profile's name";
    // The hint points at one of the workshop's open tasks: the lantern, the workbench (the key in
    // the bar fits it) or the wall clock.
    EXPECT_TRUE(s_hinted == "lantern" || s_hinted == "workbench" || s_hinted == "zz_clock") << s_hinted;
    EXPECT_NE(log.find("Game: state path is " + (folder / "userdata" / "Velmor" / "ClockmakersLantern").string()),
              std::string::npos);

    // The glyph sets were read from the pack: one log line per set with its character count.
    const std::vector<std::string> sets = demo_files::glyphSets();
    ASSERT_FALSE(sets.empty());
    for (size_t n = 0; n < sets.size(); n++) {
        const std::string line = "Number of characters #" + std::to_string(n + 1) + ": " +
                                 std::to_string(demo_files::codePoints(sets[n]).size());
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(log.find("Resource: cannot"), std::string::npos) << log;

    const std::string options = readTextFile(folder / "userdata" / "Velmor" / "ClockmakersLantern" / "options.cfg");
    EXPECT_EQ(options.rfind("fullscreen=1\nhardware_cursor=0\nmusic=0.750\n", 0), 0u) << options;
}

// Plays the built demo in a fresh game folder with the program's modules and the given player
// after them, the splash skipped; the game must end normally. Gives the log of the run.
template <class Player>
std::string playDemoWith() {
    const fs::path demo = VY_DEMO_GAME_DIR;
    const fs::path folder = gameFolder();
    fs::copy_file(demo / "game.xml", folder / "game.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(demo / "data.pak", folder / "data.pak", fs::copy_options::overwrite_existing);

    VySplashScreen::setSkipInput([] { return true; });
    const int exitCode = gameMain([] {
        VyEngineModuleList modules = vyProgramModules();
        modules.push_back(std::make_unique<Player>());
        return modules;
    });
    VySplashScreen::setSkipInput(nullptr);
    EXPECT_EQ(exitCode, 0);
    return std::string(KSystem::memoryLog(), size_t(KSystem::memoryLogSize()));
}

// The demo's hidden-object drawer, reached from the workshop, played to its end with clicks on
// its objects: every listed object is found, the list empties and the drawer's script hears of
// it. VY_SAVE_FRAME keeps a frame of the drawer with its list.
TEST(DemoGame, HiddenObjectDrawerCanBeFinished) {
    const std::string log = playDemoWith<DrawerPlayer>();
    if (log.find("game window successfully created") == std::string::npos) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_TRUE(s_drawer.shown);
    EXPECT_EQ(s_drawer.listedAtStart, 4) << "coins, gear, thimble and loupe";
    EXPECT_TRUE(s_drawer.hintListed) << "the hint points at an object on the list: " << s_drawer.hinted;
    EXPECT_TRUE(s_drawer.finished);
    EXPECT_EQ(s_drawer.doneFlag, 1.0f) << "ho_finished ran";
    EXPECT_TRUE(s_drawer.backInWorkshop);
    EXPECT_EQ(s_drawer.clicks, 6) << "one click per object";
    EXPECT_TRUE(s_drawer.frameDrawn);
    EXPECT_GT(s_litPermille, 500) << "the drawer was drawn";
}

// The brass key, carried from the bar onto the workbench, unlocks the drawer and leads into it.
TEST(DemoGame, TheBrassKeyOpensTheDrawer) {
    const std::string log = playDemoWith<KeyPlayer>();
    if (log.find("game window successfully created") == std::string::npos) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_TRUE(s_key.held) << "a click on the bar took the key";
    EXPECT_TRUE(s_key.usedOnBench);
    EXPECT_EQ(s_key.reached, "ho_drawer") << log;
    EXPECT_EQ(s_key.unlocked, 1.0f);
    EXPECT_TRUE(s_key.keyUsed) << "the key's unit went";
}

namespace {

// Once the first location shows, a script line with a word no built-in has is compiled into it,
// and the game ends.
class ScriptErrorProbe final : public VyEngineModule {
public:
    const char *moduleName() const override { return "script error probe"; }
    void frame(VyEngine &engine) override {
        auto *content = dynamic_cast<VyContent *>(engine.packages().current());
        VyScene *main = content ? content->mainScene() : nullptr;
        if (++m_frames > 1000) engine.runState().quitRequested = true;
        if (!main || passDemoTitle(*content) || content->transitionState() != VySceneTransition::kIdle) return;
        VySceneScript &script = main->script();
        script.compileText("no_such_builtin_word 1\n", script.topBlock, "probe", false);
        engine.runState().quitRequested = true;
    }

private:
    int m_frames = 0;
};

}  // namespace

// The program hears the scripts' errors: they come to the log as "Script: ..." lines.
TEST(DemoGame, ScriptErrorsReachTheLog) {
    LogCapture stderrLog;
    const std::string log = playDemoWith<ScriptErrorProbe>();
    if (log.find("game window successfully created") == std::string::npos) GTEST_SKIP() << "no headless OpenGL";
    const std::string text = stderrLog.text();
    const size_t line = text.find("Script: Error in script probe, line 1: Unknown command");
    EXPECT_NE(line, std::string::npos) << text;
}
