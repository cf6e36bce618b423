// A game save of a content with its inventory, written by saveGame and read by the next start of
// the game: what the save finishes before it writes (a drag, the flights of picked items).

#include "InventoryTestSupport.h"

#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/script/VyVariableSet.h"
#include "framework/image/KImage.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/TestPictures.h"

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The lamp ends its drag into "#dropped"; the coin is a 16 x 16 picture that flies into the bar.
const char *kRoomScript = "init {\n"
                          "  enable @drag_lamp\n"
                          "}\n"
                          "task drag_lamp $lamp {\n"
                          "  on_end_move {\n"
                          "    set #dropped 1\n"
                          "  }\n"
                          "}\n";

class GameSave : public InventoryTest {
protected:
    void TearDown() override {
        next.reset();
        InventoryTest::TearDown();
    }

    // The room with the lamp and the coin; the engine gets a state folder of the test and the
    // player the profile "Anna" in slot 1.
    void startRoom() {
        std::vector<uint32_t> pixels(16 * 16, 0xFFC0A040u);
        const std::vector<uint8_t> png = encodePicture(pixels.data(), 16, 16, true, KImage::kFilePng);
        writeGameFile("data/pack/data/scenes/room/coin.png",
                      std::string(reinterpret_cast<const char *>(png.data()), png.size()));
        writeGameFile("data/pack/data/scenes/room/room.script", kRoomScript);
        roomScene = "O coin:coin.png\nI coin.png\nW 16\nH 16\nX 1\nK 0 300\nY 1\nK 0 200\nR 1\nK 0 1\nS 1\nK 0 1\n"
                    "O lamp\nW 20\nH 20\nX 1\nK 0 500\nY 1\nK 0 200\n";
        elementBuiltins = true;
        start("coin\n");
        room = content->mainScene();
        ASSERT_NE(room, nullptr);
        VyInventoryItem &coin = item("coin");
        room->findElement("coin")->cells().setInventoryItem(&coin);
        // One coin to find: the save keeps items that have units to find.
        coin.totalCount.setNumber(1.0f);
        coin.maxCount.setNumber(1.0f);

        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string state = (gameFolder() / "state" / info->name()).string();
        fs::remove_all(state);
        fs::create_directories(state);
        host = std::make_unique<StateHost>(state);
        engine->setHost(host.get());
        content->variableSet(1).ownValue->setText(ZStringTable::instance().intern("Anna"));
        content->saves().selectProfile(1);
    }

    // Runs statements in the room's script context.
    void run(const std::string &text) {
        VySceneScript &script = room->script();
        VyScriptBlock *block = script.blockPool.allocate();
        script.compileText(text.c_str(), *block, "test", false);
        block->linkCommands(script);
        block->run(script);
    }

    // A second content of the pack, as the next start of the game loads it, with the save read in.
    VyContent &reload() {
        next = makeContent();
        EXPECT_TRUE(next->load());
        EXPECT_EQ(next->saves().currentSlot(), 1);
        EXPECT_TRUE(next->saves().loadGame(next->saves().profileSavePath("pack").c_str()));
        return *next;
    }

    std::unique_ptr<StateHost> host;
    std::unique_ptr<VyContent> next;
    VyScene *room = nullptr;
};

// The save holds the game at rest: the lamp's drag has ended through its on_end_move handler and
// the coin's flight has landed before anything was written.
TEST_F(GameSave, TheDragEndsAndTheFlightsLandBeforeTheSave) {
    startRoom();
    ZSceneElement *lamp = room->findElement("lamp");
    // Held and moving, as the drag leaves it between two ticks.
    content->sceneTick().press(lamp, {});
    content->sceneTick().dragPressed();
    lamp->parts().makeDrag().dragging = true;
    run("pick $coin");
    ASSERT_EQ(inventory->picking().running().size(), 1u);
    ASSERT_EQ(item("coin").getCount(), 0);

    ASSERT_TRUE(content->saves().saveGame());
    EXPECT_EQ(room->variable("#dropped")->numberOr0(), 1.0f);
    EXPECT_FALSE(lamp->parts().isDragging());
    EXPECT_EQ(content->sceneTick().drag().pressed, nullptr) << "the held button makes no new drag";
    EXPECT_EQ(content->sceneTick().drag().released, nullptr) << "the drag's end element was the handlers' only";
    EXPECT_EQ(content->currentTask(), nullptr);
    EXPECT_TRUE(inventory->picking().running().empty());
    EXPECT_EQ(item("coin").getCount(), 1);

    // Neither the release nor another tick ends the drag a second time.
    room->variable("#dropped")->setNumber(0.0f);
    ticks(2);
    EXPECT_EQ(room->variable("#dropped")->numberOr0(), 0.0f);

    VyContent &loaded = reload();
    EXPECT_EQ(loaded.findScene("room")->variable("#dropped")->numberOr0(), 1.0f);
    VyInventory *inventory2 = VyInventory::of(loaded);
    ASSERT_NE(inventory2, nullptr);
    EXPECT_EQ(inventory2->findItem("coin")->getCount(), 1);
}

// Without a drag nothing runs the on_end_move handlers.
TEST_F(GameSave, NoDragRunsNoEndOfMove) {
    startRoom();
    ZSceneElement *lamp = room->findElement("lamp");
    content->sceneTick().press(lamp, {});  // pressed, but it does not move
    ASSERT_TRUE(content->saves().saveGame());
    EXPECT_EQ(room->variable("#dropped")->numberOr0(), 0.0f);
    EXPECT_EQ(content->sceneTick().drag().pressed, lamp);
}

}  // namespace
