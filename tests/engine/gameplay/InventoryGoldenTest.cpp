// Golden frames of the inventory on a 64 x 64 back buffer: a bar of two items, a plus item in its
// frame, a HUD message halfway into its fade-in, and a hidden-object scene's silhouette strip in
// place of the bar. The HUD is drawn through the content, so the
// bar comes through its background's draw hook.

#include "InventoryTestSupport.h"

#include "engine/gameplay/VyPlusInventoryItem.h"
#include "engine/gameplay/VySceneHo.h"
#include "framework/image/KImage.h"
#include "tests/support/TestPictures.h"

#include <cstdlib>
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
    VyInventory &startSmall(const std::string &list, const std::string &moreScenes = "") {
        writeSolid("data/pack/data/interface/inventory/red.png", kRed);
        writeSolid("data/pack/data/interface/inventory/blue.png", kBlue);
        writeSolid("data/pack/common/hud/white.png", 0xFFFFFFFFu);
        VyScreenLayout::visibleWidth = VyScreenLayout::wideScreenWidth = 64.0f;
        VyScreenLayout::visibleHeight = 64.0f;
        VyScreenLayout::centreX = VyScreenLayout::centreY = 32.0f;
        return start(list, kSmallBar, moreScenes, kSmallHud);
    }

    // Items fully faded in and laid out.
    void settle() {
        for (int i = 0; i < 60; i++) inventory->updateInventoryItemFades();
        for (VyInventoryItem *i : inventory->bar) i->update();
    }

    std::vector<uint32_t> drawFrame() {
        KWindowD3D9 *window = testWindow(kFrame, kFrame);
        window->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        window->setWorldView(0, 0, 0, 1, true);
        content->draw();
        engine->unbindTexture();
        return readBackBuffer(kFrame, kFrame);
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
    KWindowD3D9 *window = testWindow(kFrame, kFrame);
    window->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    window->setWorldView(0, 0, 0, 1, true);
    content->pointerX = 20.0f;
    content->pointerY = 16.0f;
    content->draw();
    engine->unbindTexture();
    std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
    fill(expected, 36, 36, 60, 60, kBlue);
    fill(expected, 7, 3, 33, 29, kRed);
    EXPECT_TRUE(framesNear(readBackBuffer(kFrame, kFrame), expected, 8, 110));
}

TEST_F(InventoryGolden, HudMessageHalfwayIn) {
    startSmall("");
    inventory->showHudMessage("hello", 300, false);
    ticks(25);
    std::vector<uint32_t> expected(size_t(kFrame) * kFrame, kBlack);
    fill(expected, 16, 8, 48, 24, 0xFF808080u);
    EXPECT_TRUE(framesNear(drawFrame(), expected, 8, 8));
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
    VyScreenLayout::visibleWidth = VyScreenLayout::wideScreenWidth = 64.0f;
    VyScreenLayout::visibleHeight = 64.0f;
    VyScreenLayout::centreX = VyScreenLayout::centreY = 32.0f;
    start("",
          std::string(kSmallBar) + "hud.inventory_ho.x=32\nhud.inventory_ho.sil_y=16\nhud.inventory_ho.sil_w=16\n"
                                   "hud.inventory_ho.sil_h=16\nhud.inventory_ho.scroll_speed=100\n",
          "data/pack/data/scenes/ho_box/ho_box\n", kSmallHud);
    VyScene *box = content->findScene(ZStringTable::instance().find("ho_box"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isHo);
    content->gotoScene(box, nullptr);
    for (int i = 0; i < 1000 && (content->mainScene != box || content->transitionState() != VyContent::kTransitionIdle);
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

    // The first item found: its silhouette crumbles away; the other takes the middle.
    scene->visibleSilhouettes[0]->elements[0]->pickHoObject();
    for (int i = 0; i < 600 && scene->visibleSilhouettes.size() == 2; i++) content->updateOnce();
    ASSERT_EQ(scene->visibleSilhouettes.size(), 1u);
    ticks(2);
    std::fill(expected.begin(), expected.end(), kBlack);
    fill(expected, 24, 8, 40, 24, redFirst ? kBlue : kRed);
    EXPECT_TRUE(framesNear(drawFrame(), expected, 8, 8));
}

}  // namespace
