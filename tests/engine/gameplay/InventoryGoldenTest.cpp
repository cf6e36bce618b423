// Golden frames of the inventory on a 64 x 64 back buffer: a bar of two items, a plus item in its
// frame, and a HUD message halfway into its fade-in. The HUD is drawn through the content, so the
// bar comes through its background's draw hook.

#include "InventoryTestSupport.h"

#include "engine/gameplay/VyPlusInventoryItem.h"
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

}  // namespace
