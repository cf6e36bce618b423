// Picking animations, tick by tick: a picked element flies into its item's bar slot and the item
// gets its unit only when the flight lands; a used item's element only hides; the journal flight;
// one flight per element; records that end never make another skip a tick; the pickup shrink
// before the flight with its click sparkles, which belong to the flight alone.

#include "InventoryTestSupport.h"

#include "engine/core/resources/VyTexture.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/image/KImage.h"
#include "tests/support/TestPictures.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

class PickingTest : public InventoryTest {
protected:
    // The room has a 16 x 16 picture "coin" at (300, 200) and the list the item coin.
    VyInventory &startWithCoin(const std::string &gameCfg = "", const std::string &moreScenes = "") {
        std::vector<uint32_t> pixels(16 * 16, 0xFFC0A040u);
        const std::vector<uint8_t> png = encodePicture(pixels.data(), 16, 16, true, KImage::kFilePng);
        writeGameFile("data/pack/data/scenes/room/coin.png",
                      std::string(reinterpret_cast<const char *>(png.data()), png.size()));
        roomScene = "O coin:coin.png\nI coin.png\nW 16\nH 16\nX 1\nK 0 300\nY 1\nK 0 200\nR 1\nK 0 1\nS 1\nK 0 1\n"
                    "O page:coin.png\nI coin.png\nW 16\nH 16\nX 1\nK 0 400\nY 1\nK 0 200\nR 1\nK 0 1\nS 1\nK 0 1\n";
        VyInventory &inv = start("coin\n", gameCfg, moreScenes);
        coin = content->mainScene()->findElement("coin");
        EXPECT_NE(coin, nullptr);
        coin->cells().setInventoryItem(&item("coin"));
        declare("fun on_diary_picked {\n  add ##diary 1\n}\n");
        return inv;
    }
    void pickCoin() { run("pick $coin coin_landed"); }
    // Runs the statements in the room's script context.
    void run(const std::string &text) {
        VySceneScript &script = content->mainScene()->script();
        VyScriptBlock *block = script.blockPool.allocate();
        script.compileText(text.c_str(), *block, "test", false);
        block->linkCommands(script);
        block->run(script);
    }
    bool landed() { return content->mainScene()->script().signal("coin_landed")->fired; }

    ZSceneElement *coin = nullptr;
};

TEST_F(PickingTest, TheUnitArrivesWhenTheFlightLands) {
    VyInventory &inv = startWithCoin();
    VyPickingAnimations &picks = inv.picking();
    pickCoin();
    ASSERT_EQ(picks.running().size(), 1u);
    const VyPickingAnimation &record = *picks.running()[0];
    EXPECT_EQ(record.kind, VyPickingAnimation::kToItem);
    EXPECT_EQ(record.duration, 150);
    EXPECT_FALSE(coin->isVisible());
    EXPECT_EQ(item("coin").pendingPicks, 1);
    EXPECT_EQ(item("coin").slotIndex, 0) << "the bar makes room for it at once";
    EXPECT_FLOAT_EQ(record.startX, 300.0f);
    EXPECT_FLOAT_EQ(record.startY, 200.0f);

    pickCoin();  // picked already: no second flight
    EXPECT_EQ(picks.running().size(), 1u);

    int tick = 0;
    while (item("coin").getCount() == 0 && tick < 400) {
        ticks(1);
        tick++;
    }
    EXPECT_EQ(tick, 150) << "the count changes as the flight lands";
    EXPECT_TRUE(landed());
    EXPECT_EQ(item("coin").pendingPicks, 0);
    ASSERT_EQ(picks.running().size(), 1u);
    EXPECT_EQ(picks.running()[0]->phase, 2);
    ticks(VyPickingAnimation::kLandingTicks);
    EXPECT_TRUE(picks.running().empty()) << "landing lasts 79 ticks";
    EXPECT_EQ(inv.showTimer > 0, true);
}

TEST_F(PickingTest, AUsedItemsElementOnlyHidesAndRaisesAtOnce) {
    VyInventory &inv = startWithCoin();
    item("coin").used.setNumber(1.0f);
    pickCoin();
    EXPECT_TRUE(landed()) << "raised at once";
    EXPECT_FALSE(coin->isVisible());
    for (const VyPickingAnimation *record : inv.picking().running())
        EXPECT_EQ(record->kind, VyPickingAnimation::kIdle) << "nothing flies";
    ticks(1);
    EXPECT_TRUE(inv.picking().running().empty());
    EXPECT_EQ(item("coin").getCount(), 0);
}

TEST_F(PickingTest, JournalFlightsCallTheDiaryAndEndAfterTheirTime) {
    VyInventory &inv = startWithCoin("hud.inventory.picking_anim_time=0.3\n");
    ZSceneElement *page = content->mainScene()->findElement("page");
    page->interaction().setNameFlags(false, true, false);
    run("pick $page");
    ASSERT_EQ(inv.picking().running().size(), 1u);
    EXPECT_EQ(inv.picking().running()[0]->kind, VyPickingAnimation::kToJournal);
    EXPECT_FLOAT_EQ(inv.picking().running()[0]->targetX, 60.0f);
    EXPECT_EQ(rootNumber("##diary"), 1.0f);
    EXPECT_FALSE(page->isVisible());
    ticks(30);
    EXPECT_TRUE(inv.picking().running().empty());
}

TEST_F(PickingTest, ARecordThatEndsLetsEveryOtherStepInTheSameTick) {
    VyInventory &inv = startWithCoin();
    VyPickingAnimations &picks = inv.picking();
    ZSceneElement *page = content->mainScene()->findElement("page");
    // Three flights started 10 ticks apart; the first ends (and leaves the list) first.
    VyPickingAnimation *first = picks.startPicking(VyPickingAnimation::kToJournal, page, nullptr, nullptr);
    ticks(10);
    VyPickingAnimation *second = picks.startPicking(VyPickingAnimation::kToJournal, page, nullptr, nullptr);
    ticks(10);
    VyPickingAnimation *third = picks.startPicking(VyPickingAnimation::kToJournal, page, nullptr, nullptr);
    ASSERT_TRUE(first && second && third);
    int before[2] = {second->counter, third->counter};
    for (int tick = 0; tick < 140; tick++) {
        ticks(1);
        EXPECT_EQ(second->counter, before[0] + 1) << "tick " << tick;
        EXPECT_EQ(third->counter, before[1] + 1) << "tick " << tick;
        before[0] = second->counter;
        before[1] = third->counter;
        if (second->phase != 1) break;
    }
    EXPECT_EQ(picks.running().size(), 1u);
    EXPECT_EQ(picks.running()[0], third);
}

// The HUD's step moves the flights only while a scene is active; a flight back to its slot
// counts no busy action as it starts (a flight into the bar counts one).
TEST_F(PickingTest, FlightsStepWithAnActiveSceneAndAFlightBackStartsWithoutBusy) {
    VyInventory &inv = startWithCoin();
    VyPickingAnimations &picks = inv.picking();
    VySceneStack &stack = content->stack();
    VyScene *room = content->mainScene();
    int busy = stack.busyCount();
    pickCoin();
    EXPECT_EQ(stack.busyCount(), busy + 1);
    ASSERT_EQ(picks.running().size(), 1u);
    const VyPickingAnimation &record = *picks.running()[0];
    stack.setScenesInPlay(nullptr, room);
    inv.updateHud();
    EXPECT_EQ(record.counter, 0) << "no active scene";
    stack.setScenesInPlay(room, room);
    inv.updateHud();
    EXPECT_EQ(record.counter, 1);

    busy = stack.busyCount();
    VyPickingAnimation *back = picks.startPicking(VyPickingAnimation::kBackToSlot, nullptr, &item("coin"), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->phase, 1);
    EXPECT_EQ(stack.busyCount(), busy);
}

TEST_F(PickingTest, AMainSceneChangeFinishesEveryFlight) {
    VyInventory &inv = startWithCoin();
    pickCoin();
    ticks(20);
    inv.picking().finishAll();
    EXPECT_TRUE(inv.picking().running().empty());
    EXPECT_EQ(item("coin").getCount(), 1);
    EXPECT_TRUE(landed());
}

// With "inventory.pickup.scale.allowed" 1 the picked element first shrinks in place for 16 of
// its 20 ticks (down to a fifth of its scale), then flies as the item's bar picture; its own
// "sx" stays. The click sparkles run at the pick point in the content's list of emitters, which
// gives them back to the pool when they end; the flight ticks them in reset mode while the shrink
// lasts, then lets go of them.
TEST_F(PickingTest, APickupShrinkComesBeforeTheFlight) {
    std::vector<uint32_t> pixels(24 * 24, 0xFF40A0C0u);
    const std::vector<uint8_t> png = encodePicture(pixels.data(), 24, 24, true, KImage::kFilePng);
    writeGameFile("data/pack/data/inventory/coin.png",
                  std::string(reinterpret_cast<const char *>(png.data()), png.size()));
    VyInventory &inv =
        startWithCoin("inventory.pickup.scale.allowed=1\n", particlesLayer({"object_pick_click", "object_found"}));
    sparkle();
    VyPickingAnimations &picks = inv.picking();
    pickCoin();
    const int freeAfterStart = content->particles().freeInstances();
    ASSERT_EQ(picks.running().size(), 1u);
    const VyPickingAnimation &record = *picks.running()[0];
    ASSERT_NE(record.image, nullptr);
    EXPECT_FLOAT_EQ(record.image->width, 24.0f) << "the inventory folder's picture of the coin";
    EXPECT_FLOAT_EQ(record.startW, item("coin").width) << "flies at the item's cell size";
    ASSERT_NE(record.clickEmitter, nullptr);
    ASSERT_NE(record.foundEmitters[0], nullptr);
    VyParticleSystemInstance *click = record.clickEmitter;
    EXPECT_FLOAT_EQ(click->positionX, 300.0f);
    EXPECT_TRUE(std::find(content->runningEmitters().begin(), content->runningEmitters().end(), click) !=
                content->runningEmitters().end())
        << "the content's";
    const int32_t foundFrame = record.foundEmitters[0]->frame;

    int shrinkTicks = 0;
    while (coin->parts().isShrinking() && shrinkTicks < 100) {
        ticks(1);
        shrinkTicks++;
        if (!coin->parts().isShrinking()) break;
        EXPECT_TRUE(coin->isVisible()) << "tick " << shrinkTicks;
        EXPECT_NEAR(coin->quad().width.numberOr0(), 16.0f * float(20 - shrinkTicks) / 20.0f, 1e-3f) << shrinkTicks;
        EXPECT_EQ(record.counter, 0) << "the flight waits";
        EXPECT_EQ(click->frame, 1) << "set back every tick of the shrink, then ticked once by the content's list";
    }
    EXPECT_EQ(shrinkTicks, 16);
    EXPECT_FALSE(coin->isVisible());
    EXPECT_FLOAT_EQ(coin->cells().sx().numberOr0(), 1.0f);
    EXPECT_EQ(record.foundEmitters[0]->frame, foundFrame) << "the found sparkles start with the flight";
    EXPECT_EQ(record.clickEmitter, nullptr);
    ticks(1);
    EXPECT_FLOAT_EQ(coin->quad().width.numberOr0(), 16.0f) << "hidden at its own scale";
    EXPECT_EQ(record.counter, 1);

    int tick = 1;
    while (item("coin").getCount() == 0 && tick < 400) ticks(1), tick++;
    EXPECT_EQ(tick, 150);
    ticks(VyPickingAnimation::kLandingTicks + 100);
    EXPECT_TRUE(picks.running().empty());
    EXPECT_EQ(content->particles().freeInstances(), freeAfterStart + 2) << "click and found sparkles given back once";
}

// The shrink is for flights into the bar: a journal page flies at once; a flight finished while its
// element shrinks leaves the element hidden at its own scale; without an inventory picture the
// flight shows the item's.
TEST_F(PickingTest, AShrinkOnlyIntoTheBarAndNeverLeftHalfWay) {
    removeGameFile("data/pack/data/inventory/coin.png");
    VyInventory &inv = startWithCoin("inventory.pickup.scale.allowed=1\nhud_inventory_scale_anim_time=0.5\n");
    ZSceneElement *page = content->mainScene()->findElement("page");
    page->interaction().setNameFlags(false, true, false);
    run("pick $page");
    EXPECT_FALSE(page->parts().isShrinking());
    ASSERT_EQ(inv.picking().running().size(), 1u);
    EXPECT_EQ(inv.picking().running()[0]->clickEmitter, nullptr);

    pickCoin();
    ASSERT_EQ(inv.picking().running().size(), 2u);
    EXPECT_EQ(inv.picking().running()[1]->image, item("coin").image);
    EXPECT_EQ(coin->parts().pickup()->shrink.duration, 50);
    ticks(10);
    ASSERT_TRUE(coin->parts().isShrinking());
    EXPECT_TRUE(coin->isVisible());
    inv.picking().finishAll();
    EXPECT_FALSE(coin->parts().isShrinking());
    EXPECT_FALSE(coin->isVisible());
    EXPECT_EQ(item("coin").getCount(), 1);
    ticks(1);
    EXPECT_FLOAT_EQ(coin->quad().width.numberOr0(), 16.0f);
}

}  // namespace
