// Golden frames of the inventory on a 64 x 64 back buffer: a bar of two items, a plus item in its
// frame, a HUD message halfway into its fade-in, and a hidden-object scene's silhouette strip in
// place of the bar, or on its own background in a zoom zone; the dissolve sparkles of a found
// object in the scene's zoomed view. The HUD is drawn through the content, so the
// bar comes through its background's draw hook.

#include "InventoryTestSupport.h"

#include "engine/gameplay/VyPlusInventoryItem.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/core/locale/VyFont.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/objects/VyParticleSystem.h"
#include "framework/image/KImage.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestPictures.h"
#include "engine/gameplay/VyHiddenObjectKind.h"
#include "engine/core/engine/VyInputProducer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFrame = 64;
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// Slots of 32 with inner margins of 4 make 24 x 24 cells, every 32 pixels from (4, 36) under the
// background's top-left corner (0, 32).
const char *kSmallBar = "hud.inventory.w=32\nhud.inventory.h=32\nhud.inventory.dx=32\n"
                        "hud.inventory.bound1=4\nhud.inventory.bound2=4\n";
const char *kSmallHud = "O inventory_background\nW 64\nH 32\n"
                        "X 1\nK 0 32\nY 1\nK 0 48\nR 1\nK 0 1\nS 1\nK 0 1\nZ 1\nK 0 10\n"
                        "O msg_back:white.png\nI white.png\nW 32\nH 16\n"
                        "X 1\nK 0 32\nY 1\nK 0 16\nR 1\nK 0 1\nS 1\nK 0 1\nZ 1\nK 0 10\n";

void writeSolid(const std::string &path, uint32_t colour) {
    const std::vector<uint32_t> pixels(64, colour);
    const std::vector<uint8_t> png = encodePicture(pixels.data(), 8, 8, true, KImage::kFilePng);
    writeGameFile(path, std::string(png.begin(), png.end()));
}

// frame with the rectangle [x1, x2) x [y1, y2) filled.
void fill(std::vector<uint32_t> &frame, int x1, int y1, int x2, int y2, uint32_t colour) {
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) frame[size_t(y) * kFrame + size_t(x)] = colour;
}

// Every pixel within the tolerance per channel, except at most edgePixels (the rims of stretched
// pictures, where filtering blends with the transparent outside).
::testing::AssertionResult framesNear(const std::vector<uint32_t> &actual, const std::vector<uint32_t> &expected,
                                      int tolerance, int edgePixels) {
    int bad = 0;
    std::string first;
    for (size_t i = 0; i < actual.size(); i++) {
        bool near = true;
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int((actual[i] >> shift) & 0xFF), e = int((expected[i] >> shift) & 0xFF);
            if (std::abs(a - e) > tolerance) near = false;
        }
        if (near) continue;
        if (++bad <= 4) {
            char text[80];
            std::snprintf(text, sizeof text, " (%d,%d) 0x%06X expected 0x%06X", int(i % kFrame), int(i / kFrame),
                          actual[i] & 0xFFFFFF, expected[i] & 0xFFFFFF);
            first += text;
        }
    }
    if (bad <= edgePixels) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels differ:" << first;
}

class InventoryGolden : public InventoryTest {
protected:
    VyInventory &startSmall(const std::string &list, const std::string &moreScenes = "",
                            const std::string &gameCfg = "") {
        writeSolid("data/pack/data/interface/inventory/red.png", kRed);
        writeSolid("data/pack/data/interface/inventory/blue.png", kBlue);
        writeSolid("data/pack/common/hud/white.png", 0xFFFFFFFFu);
        screen.visibleWidth = screen.wideScreenWidth = 64.0f;
        screen.visibleHeight = 64.0f;
        screen.centreX = screen.centreY = 32.0f;
        return start(list, kSmallBar + gameCfg, moreScenes, kSmallHud);
    }

    // Items fully faded in and laid out.
    void settle() {
        for (int i = 0; i < 60; i++) inventory->updateInventoryItemFades();
        for (VyInventoryItem *i : inventory->bar) i->update();
    }

    std::vector<uint32_t> drawFrame(VyScene *only = nullptr) {
        KWindowD3D9 *window = testWindow(kFrame, kFrame);
        window->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        window->setWorldView(0, 0, 0, 1, true);
        if (only) only->drawWithCamera(1.0f, content->frame().drawState());
        else content->draw();
        engine->unbindTexture();
        return readBackBuffer(kFrame, kFrame);
    }

    // The hidden-object scene of that name, loaded with the small HUD from its scene file and
    // script, the configuration added to the small bar's.
    VySceneHo *startHo(const char *path, const std::string &sceneFile, const std::string &script,
                       const std::string &gameCfg, const std::string &moreScenes = "") {
        const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
        const std::string folder = std::string("data/pack/data/scenes/") + path;
        writeSolid(folder + "/red.png", kRed);
        writeSolid(folder + "/blue.png", kBlue);
        writeGameFile(folder + "/" + name + ".scene", sceneFile);
        writeGameFile(folder + "/" + name + ".script", script);
        screen.visibleWidth = screen.wideScreenWidth = 64.0f;
        screen.visibleHeight = 64.0f;
        screen.centreX = screen.centreY = 32.0f;
        start("", std::string(kSmallBar) + gameCfg, moreScenes + folder + "/" + name + "\n", kSmallHud);
        for (const auto &scene : content->stack().scenes())
            if (scene->identity().localName && name == scene->identity().localName)
                return dynamic_cast<VySceneHo *>(scene.get());
        return nullptr;
    }
};

TEST_F(InventoryGolden, BarOfTwoItems) {
    startSmall("red\nblue\n");
    item("red").add(1, 0);
    item("blue").add(1, 0);
    settle();
    std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
    fill(expected, 4, 36, 28, 60, kRed);
    fill(expected, 36, 36, 60, 60, kBlue);
    EXPECT_TRUE(framesNear(drawFrame(), expected, 8, 8));
}

// The tooltip that adding an item shows stands at the item's cell in the bar, its name typed out
// in the tooltip font, and goes as soon as a switch of the location is asked for: it does not stay
// over the fade to black.
TEST_F(InventoryGolden, AnAddedItemsTooltipStandsAtItsCellUntilTheLocationSwitches) {
    withLocale = true;
    writeGameFile("data/texts/Localization.loc",
                  "<LOCALIZATION><TEXT><TEXT_KEY>inventory_red</TEXT_KEY><TEXT_VALUE>Ruby</TEXT_VALUE></TEXT>"
                  "</LOCALIZATION>");
    writeGameFile("data/pack/data/scenes/hall/hall.scene", "O spot\nW 10\nH 10\n");
    startSmall("red\n", "data/pack/data/scenes/hall/hall\n", "item_tooltip.visible=1\nhud.tooltip.font=1\n");
    removeGameFile("data/texts/Localization.loc");
    VyFont *font = testfont::install(*engine, gameFolder());
    ASSERT_NE(font, nullptr);
    item("red").add(1, 0);
    ticks(60);  // typed out, still at full strength
    settle();
    const std::vector<uint32_t> shown = drawFrame();
    content->gotoScene("hall");
    ASSERT_EQ(content->transitionState(), 1);
    const std::vector<uint32_t> gone = drawFrame();

    // The text's pixels: lit in the first frame and not in the second, from the cell's centre
    // (16, 48) rightwards and downwards.
    int left = kFrame, top = kFrame, changed = 0;
    for (int y = 0; y < kFrame; y++)
        for (int x = 0; x < kFrame; x++) {
            const size_t i = size_t(y) * kFrame + size_t(x);
            if ((shown[i] & 0xFFFFFF) == (gone[i] & 0xFFFFFF)) continue;
            changed++;
            left = std::min(left, x);
            top = std::min(top, y);
        }
    EXPECT_GT(changed, 10) << "the tooltip was drawn, then gone";
    EXPECT_GE(left, 15);
    EXPECT_GE(top, 44);
    engine->module<VyLocale>()->fonts.clear();
    engine->resourceManager()->release(font);
}

TEST_F(InventoryGolden, PlusItemInItsFrame) {
    // Every test of this program shares the game folder: the plus item has a name of its own.
    writeGameFile("data/pack/data/inventory/lamp/lamp.scene", "O glass\nW 10\nH 10\n");
    writeSolid("data/pack/data/interface/inventory/lamp.png", kRed);
    writeSolid("data/pack/common/inventory_plus/green.png", kGreen);
    writeGameFile("data/pack/common/inventory_plus/inventory_plus.scene",
                  "O ROOT\nW 24\nH 24\nX 1\nK 0 100\nY 1\nK 0 100\nR 1\nK 0 1\nS 1\nK 0 1\n"
                  "O plate:green.png\nI green.png\nW 28\nH 28\nX 1\nK 0 100\nY 1\nK 0 100\nR 1\nK 0 1\nS 1\nK 0 1\n"
                  "C back 0 0\nc plate\n");
    startSmall("lamp\n", "data/pack/data/inventory/lamp/lamp\ndata/pack/common/inventory_plus/inventory_plus\n");
    ASSERT_EQ(item("lamp").kind(), VyInventoryItem::kPlus);
    item("lamp").add(1, 0);
    settle();
    std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
    fill(expected, 2, 34, 30, 62, kGreen);
    fill(expected, 4, 36, 28, 60, kRed);
    EXPECT_TRUE(framesNear(drawFrame(), expected, 8, 8));
}

// The bar leaves the held item out; the pointer draws it where it is, grown by its pulse.
TEST_F(InventoryGolden, HeldItemOnThePointerAndNotInTheBar) {
    startSmall("red\nblue\n");
    item("red").add(1, 0);
    item("blue").add(1, 0);
    settle();
    inventory->setHeldItem(&item("red"));
    item("red").upscale = -0.5f;  // 1 + 0.5 x 0.3 = 1.15 times the cell: 27.6 pixels
    content->tickReport().setWaiting(false);  // the last tick of the switch into the room still waited
    KWindowD3D9 *window = testWindow(kFrame, kFrame);
    window->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    window->setWorldView(0, 0, 0, 1, true);
    content->setTickInput(VyInputProducer().takeTickAt(20.0f, 16.0f));
    content->draw();
    engine->unbindTexture();
    std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
    fill(expected, 36, 36, 60, 60, kBlue);
    fill(expected, 7, 3, 33, 29, kRed);
    EXPECT_TRUE(framesNear(readBackBuffer(kFrame, kFrame), expected, 8, 110));
}

// The held item takes the pointer's alpha: dimmed while the game waits, gone where the main scene
// hides the pointer.
TEST_F(InventoryGolden, HeldItemTakesThePointersAlpha) {
    startSmall("red\n");
    item("red").add(1, 0);
    settle();
    inventory->setHeldItem(&item("red"));
    item("red").upscale = 0.0f;  // the cell's size
    content->setTickInput(VyInputProducer().takeTickAt(20.0f, 16.0f));
    ZValue *hidden = content->mainScene()->cells().noPointer;
    ASSERT_NE(hidden, nullptr);
    struct Case {
        const char *what;
        bool waiting;
        bool pointerHidden;
        uint32_t colour;
    } cases[] = {
        {"the game waits", true, false, 0xFF540000u},
        {"the scene hides the pointer", false, true, kBlack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        content->tickReport().setWaiting(c.waiting);
        hidden->setNumber(c.pointerHidden ? 1.0f : 0.0f);
        std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
        fill(expected, 8, 4, 32, 28, c.colour);
        EXPECT_TRUE(framesNear(drawFrame(), expected, 8, 100));
    }
    content->tickReport().setWaiting(false);
}

TEST_F(InventoryGolden, HudMessageHalfwayIn) {
    startSmall("");
    inventory->showHudMessage("hello", 300, false);
    ticks(25);
    std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
    fill(expected, 16, 8, 48, 24, 0xFF808080u);
    EXPECT_TRUE(framesNear(drawFrame(), expected, 8, 8));
}

// A save keeps the message's timing but not its text: after a restart and Continue the strip of a
// message that was showing stays away instead of showing with nothing written on it.
TEST_F(InventoryGolden, HudMessageShowingAtTheSaveDoesNotComeBackWithoutItsText) {
    startSmall("");
    inventory->showHudMessage("hello", 300, false);
    ticks(100);
    std::vector<uint32_t> shown(size_t(kFrame) * kFrame, kBlack);
    fill(shown, 16, 8, 48, 24, 0xFFFFFFFFu);
    ASSERT_TRUE(framesNear(drawFrame(), shown, 8, 8)) << "the strip at full strength before the save";
    VySaveArchive writer;
    ASSERT_TRUE(writer.beginWrite());
    {
        VyScriptSaveArchive archive(writer, *content);
        ASSERT_TRUE(inventory->serializeHudMessage(archive));
    }
    const std::vector<uint8_t> bytes = writer.bytes();

    TearDown();
    startSmall("");
    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(bytes.data(), bytes.size()));
    {
        VyScriptSaveArchive archive(reader, *content);
        ASSERT_TRUE(inventory->serializeHudMessage(archive));
    }
    ticks(1);
    EXPECT_TRUE(framesNear(drawFrame(), std::vector<uint32_t>(size_t(kFrame) * kFrame, kBlack), 8, 0));
}

// A hidden-object main scene shows its list in place of the bar: here its silhouette strip, two
// 16 x 16 slots centred on (32, 16); a found item's silhouette crumbles and leaves the strip.
TEST_F(InventoryGolden, HiddenObjectSilhouettesInPlaceOfTheBar) {
    writeSolid("data/pack/data/scenes/ho_box/red.png", kRed);
    writeSolid("data/pack/data/scenes/ho_box/blue.png", kBlue);
    writeGameFile("data/pack/data/scenes/ho_box/ho_box.scene",
                  "O ho_a\nW 4\nH 4\nX 1\nK 0 10\nY 1\nK 0 50\nR 1\nK 0 1\nS 1\nK 0 1\n"
                  "O ho_b\nW 4\nH 4\nX 1\nK 0 50\nY 1\nK 0 50\nR 1\nK 0 1\nS 1\nK 0 1\n"
                  "O sil_a:red.png\nI red.png\nW 8\nH 8\nR 1\nK 0 1\nS 1\nK 0 1\n"
                  "O sil_b:blue.png\nI blue.png\nW 8\nH 8\nR 1\nK 0 1\nS 1\nK 0 1\n");
    writeGameFile("data/pack/data/scenes/ho_box/ho_box.script",
                  "init {\n  set #ho_is_siluete 1\n  call ho_do_init 0 12\n}\n");
    writeSolid("data/pack/data/interface/inventory/red.png", kRed);
    screen.visibleWidth = screen.wideScreenWidth = 64.0f;
    screen.visibleHeight = 64.0f;
    screen.centreX = screen.centreY = 32.0f;
    start("",
          std::string(kSmallBar) + "hud.inventory_ho.x=32\nhud.inventory_ho.sil_y=16\nhud.inventory_ho.sil_w=16\n"
                                   "hud.inventory_ho.sil_h=16\nhud.inventory_ho.scroll_speed=100\n",
          "data/pack/data/scenes/ho_box/ho_box\n", kSmallHud);
    VyScene *box = content->findScene(ZStringTable::instance().find("ho_box"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(VyHiddenObjectKind::isHiddenObject(box));
    content->stack().transition().gotoScene(box, nullptr);
    for (int i = 0; i < 1000 && (content->mainScene() != box || content->transitionState() != VySceneTransition::kIdle);
         i++)
        content->updateOnce();
    ticks(5);
    auto *scene = dynamic_cast<VySceneHo *>(box);
    ASSERT_TRUE(scene && scene->silhouetteMode);
    ASSERT_EQ(scene->visibleSilhouettes.size(), 2u);
    // The strip follows the list, whose order the random choice made.
    const bool redFirst = std::string(scene->visibleSilhouettes[0]->name) == "ho_a";
    std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
    fill(expected, 16, 8, 32, 24, redFirst ? kRed : kBlue);
    fill(expected, 32, 8, 48, 24, redFirst ? kBlue : kRed);
    EXPECT_TRUE(framesNear(drawFrame(), expected, 8, 8));

    // The first item found: its silhouette crumbles away; the other takes the middle. The frames
    // are drawn as they go: the list's draw ends the item's strike-out.
    pickHoObject(*scene->visibleSilhouettes[0]->elements[0]);
    for (int i = 0; i < 600 && scene->visibleSilhouettes.size() == 2; i++) {
        content->updateOnce();
        drawFrame();
    }
    ASSERT_EQ(scene->visibleSilhouettes.size(), 1u);
    ticks(2);
    std::fill(expected.begin(), expected.end(), kBlack);
    fill(expected, 24, 8, 40, 24, redFirst ? kBlue : kRed);
    EXPECT_TRUE(framesNear(drawFrame(), expected, 8, 8));
}

// A zoom zone draws its list on its own "inventory_mho_background", in the zone's view: two
// slots of 36 x 16 (80 x 0.9 / 2 wide, the background's height) around the background's centre
// (32, 32) fit the 8 x 8 silhouettes at 16 x 16; zoomed twice about the screen centre, they double.
TEST_F(InventoryGolden, ZoomZoneListOnItsBackground) {
    VySceneHo *zone =
        startHo("room/mho_box",
                "O ho_a\nW 4\nH 4\nX 1\nK 0 2\nY 1\nK 0 2\nR 1\nK 0 1\nS 1\nK 0 1\n"
                "O ho_b\nW 4\nH 4\nX 1\nK 0 8\nY 1\nK 0 2\nR 1\nK 0 1\nS 1\nK 0 1\n"
                "O sil_a:red.png\nI red.png\nW 8\nH 8\nR 1\nK 0 1\nS 1\nK 0 1\n"
                "O sil_b:blue.png\nI blue.png\nW 8\nH 8\nR 1\nK 0 1\nS 1\nK 0 1\n"
                "O inventory_mho_background\nW 80\nH 16\nX 1\nK 0 32\nY 1\nK 0 32\nR 1\nK 0 1\nS 1\nK 0 1\n"
                "Z 1\nK 0 50\n",
                "init {\n  set #ho_is_siluete 1\n  call ho_do_init 0 12\n}\n",
                "hud.inventory_mho.sil_visible_items=2\nhud.inventory_ho.h=0\nhud.inventory_mho.scroll_speed=100\n");
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(zone->identity().isZoomZone);
    for (int i = 0; i < 6; i++) zone->update();
    ASSERT_TRUE(zone->silhouetteMode);
    ASSERT_EQ(zone->visibleSilhouettes.size(), 2u);
    const bool redFirst = std::string(zone->visibleSilhouettes[0]->name) == "ho_a";
    const uint32_t first = redFirst ? kRed : kBlue, second = redFirst ? kBlue : kRed;

    std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
    fill(expected, 6, 24, 22, 40, first);
    fill(expected, 42, 24, 58, 40, second);
    EXPECT_TRUE(framesNear(drawFrame(zone), expected, 8, 8));

    zone->view().camera()->setZoom(2.0f);
    std::fill(expected.begin(), expected.end(), kBlack);
    fill(expected, 0, 16, 12, 48, first);
    fill(expected, 52, 16, 64, 48, second);
    // The view's pixel centres may move the edges by a column.
    EXPECT_TRUE(framesNear(drawFrame(zone), expected, 8, 2 * 32 + 8));
}

// The names of a zoom zone's list stand on its "inventory_mho_background" at (40, 40), drawn
// in the zone's view: one name centred there, which doubles in size about the screen centre when
// the zone is zoomed twice, centred on (48, 48) then.
TEST_F(InventoryGolden, ZoomZoneNamesOnTheirBackground) {
    withLocale = true;
    VySceneHo *zone = startHo("room/mho_box",
                              "O ho_H\nW 4\nH 4\nX 1\nK 0 2\nY 1\nK 0 2\nR 1\nK 0 1\nS 1\nK 0 1\n"
                              "O inventory_mho_background\nW 40\nH 16\nX 1\nK 0 40\nY 1\nK 0 40\nR 1\nK 0 1\n"
                              "S 1\nK 0 1\nZ 1\nK 0 50\n",
                              "init {\n  call ho_do_init 0 12\n}\n", "hud.ho.inventory_font=1\n");
    ASSERT_NE(zone, nullptr);
    VyFont *font = testfont::install(*engine, gameFolder());
    ASSERT_NE(font, nullptr);
    VyLocale *locale = engine->module<VyLocale>();
    for (int i = 0; i < 6; i++) zone->update();
    ASSERT_EQ(zone->items.size(), 1u);

    // The box of the lit pixels: left, top, right, bottom (exclusive); all 0 when none is lit.
    auto litBox = [](const std::vector<uint32_t> &frame) {
        int box[4] = {kFrame, kFrame, 0, 0};
        for (int y = 0; y < kFrame; y++)
            for (int x = 0; x < kFrame; x++)
                if ((frame[size_t(y) * kFrame + size_t(x)] & 0xFFFFFF) > 0x404040) {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x + 1);
                    box[3] = std::max(box[3], y + 1);
                }
        return std::vector<int>(box, box + 4);
    };
    const std::vector<int> plain = litBox(drawFrame(zone));
    ASSERT_LT(plain[0], plain[2]) << "the name is drawn";
    EXPECT_NEAR((plain[0] + plain[2]) / 2.0f, 40.0f, 1.5f);
    EXPECT_GE(plain[1], 40 - 12);
    EXPECT_LE(plain[3], 40 + 8);

    zone->view().camera()->setZoom(2.0f);
    const std::vector<int> zoomed = litBox(drawFrame(zone));
    ASSERT_LT(zoomed[0], zoomed[2]);
    EXPECT_NEAR((zoomed[0] + zoomed[2]) / 2.0f, 48.0f, 2.5f);
    EXPECT_NEAR(float(zoomed[2] - zoomed[0]), 2.0f * float(plain[2] - plain[0]), 3.0f);
    EXPECT_NEAR(float(zoomed[3] - zoomed[1]), 2.0f * float(plain[3] - plain[1]), 3.0f);
    locale->fonts.clear();
    engine->resourceManager()->release(font);
}

// The dissolve sparkles of a found object belong to the scene's picture: drawn after its elements
// in its camera's view. One red 6 x 6 particle stays where the dissolve front starts, the left edge
// (38, 40) of the 4 x 4 object at (40, 40) (a little more as it swells); zoomed twice about (32, 32)
// it covers (38..50, 42..54).
TEST_F(InventoryGolden, DissolveSparklesFollowTheSceneCamera) {
    writeSolid("data/particles/dot.png", 0xFFFFFFFFu);
    writeGameFile("data/particles/dot.particles",
                  "H 1\nS 0\nT 0\nE 1000\nC 1\nV 0\nD 0\nL 10\nX 12\nO A 1\nF 0 0\nR 255 255\nG 0\nB 0\n"
                  "I dot.png\n");
    writeGameFile("data/pack/common/particles/particles.scene", "O ho_dissolve:dot.particles\nI dot.particles\n");
    VySceneHo *scene = startHo("ho_box", "O ho_a\nW 4\nH 4\nX 1\nK 0 40\nY 1\nK 0 40\nR 1\nK 0 1\nS 1\nK 0 1\n",
                               "init {\n  call ho_do_init 0 12\n}\n", "", "data/pack/common/particles/particles\n");
    ASSERT_NE(scene, nullptr);
    VyScene *particles = content->findScene(ZStringTable::instance().find("particles"));
    ASSERT_NE(particles, nullptr);
    ZSceneElement *source = particles->findElement("ho_dissolve");
    ASSERT_NE(source, nullptr);
    // The objects module, which knows particle definitions, is not started here.
    VyResourceManager &resources = *engine->resourceManager();
    if (!resources.isKindRegistered(kVyResourceParticleSystem)) VyParticleSystem::registerKind(resources);
    source->bindParticleSystem();
    ASSERT_NE(source->particleSystem(), nullptr);
    source->particleSystem()->acquireImages();
    content->particles().setRandomSource([] { return 0x80000000u; });

    for (int i = 0; i < 4; i++) scene->update();
    ZSceneElement *object = scene->findElement("ho_a");
    const VySceneElementHoInfo *record = hoRecord(object);
    ASSERT_TRUE(record && record->item);
    pickHoObject(*object);
    for (int i = 0; i < 75 && !record->dissolveEmitters[0]; i++) scene->update();
    ASSERT_NE(record->dissolveEmitters[0], nullptr);
    scene->update();
    object->setVisible(false);

    scene->view().camera()->setZoom(2.0f);
    std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
    fill(expected, 38, 42, 50, 54, kRed);
    EXPECT_TRUE(framesNear(drawFrame(scene), expected, 8, 24));
    source->particleSystem()->releaseImages();
}

}  // namespace
