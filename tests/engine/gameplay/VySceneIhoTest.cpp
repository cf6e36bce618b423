// The interactive hidden-object scene: silhouettes become strip items, pieces (also in a zoom-zone
// child) bind to their items with one generated task per item and scene, picking both pieces of
// an item assembles it, using it shrinks it away and the scene finishes; saves check the strip.

#include "InventoryTestSupport.h"

#include "engine/core/save/VySaveArchive.h"
#include "engine/gameplay/VyInventoryIhoItem.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/gameplay/VySceneIho.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/image/KImage.h"
#include "tests/support/TestPictures.h"

#include <string>
#include <vector>

namespace {

class IhoTest : public InventoryTest {
protected:
    // The shelf; inventoryCfg is the content's item list, moreScenes scene-list lines after it.
    VySceneIho &startShelf(const std::string &inventoryCfg = "", const std::string &moreScenes = "") {
        std::vector<uint32_t> pixels(8 * 8, 0xFF40A0C0u);
        const std::vector<uint8_t> png = encodePicture(pixels.data(), 8, 8, true, KImage::kFilePng);
        for (const char *path :
             {"data/pack/data/scenes/iho_shelf/piece.png", "data/pack/data/scenes/iho_shelf/sil.png"})
            writeGameFile(path, std::string(png.begin(), png.end()));
        const std::string picture = "\nW 8\nH 8\nR 1\nK 0 1\nS 1\nK 0 1\n";
        writeGameFile("data/pack/data/scenes/iho_shelf/iho_shelf.scene",
                      "O sil_vase:sil.png\nI sil.png" + picture + "O sil_bell:sil.png\nI sil.png" + picture +
                          "O iho_vase_01:piece.png\nI piece.png" + picture + "O iho_vase_02:piece.png\nI piece.png" +
                          picture + "O iho_bell:piece.png\nI piece.png" + picture +
                          "O iho_vase_1:piece.png\nI piece.png" + picture);
        writeGameFile("data/pack/data/scenes/iho_shelf/iho_shelf.script",
                      "fun iho_finished {\n  set ##shelf_done 1\n}\n");
        start(inventoryCfg, "", "data/pack/data/scenes/iho_shelf/iho_shelf\n" + moreScenes);
        VyScene *scene = content->findScene(ZStringTable::instance().find("iho_shelf"));
        EXPECT_NE(scene, nullptr);
        auto *shelf = dynamic_cast<VySceneIho *>(scene);
        EXPECT_NE(shelf, nullptr);
        return *shelf;
    }
    void run(VyScene &scene, const std::string &text) {
        VySceneScript &script = scene.script();
        VyScriptBlock *block = script.blockPool.allocate();
        script.compileText(text.c_str(), *block, "test", false);
        block->linkCommands(script);
        block->run(script);
    }
};

TEST_F(IhoTest, SilhouettesBecomeItemsAndPiecesBindToThem) {
    VySceneIho &shelf = startShelf();
    ASSERT_EQ(shelf.items.size(), 2u);
    VyInventoryIhoItem *vase = shelf.findItem("vase");
    ASSERT_NE(vase, nullptr);
    EXPECT_EQ(vase->kind(), VyInventoryItem::kIho);
    EXPECT_EQ(vase->pieces.size(), 2u) << "iho_vase_1 keeps its full name and binds to no item";
    EXPECT_EQ(vase->getTotalCount(), 2);
    EXPECT_EQ(shelf.findElement("iho_vase_01")->cells().inventory().object, vase);
    EXPECT_FALSE(shelf.findElement("sil_vase")->isVisible());
    // One generated task per item and scene.
    int tasks = 0;
    for (VyScriptTask *task : shelf.script().tasks)
        if (task && task->name && std::string(task->name) == "iho_vase") tasks++;
    EXPECT_EQ(tasks, 1);
    // Indices follow the strip order.
    EXPECT_EQ(shelf.items[0]->index.numberOr0(), 0.0f);
    EXPECT_EQ(shelf.items[1]->index.numberOr0(), 1.0f);
}

// "^name" in the scene's scripts is its own strip item (never the content's item of that name,
// and nothing for a name only the content has); a zoom zone of the scene asks its parent.
TEST_F(IhoTest, ItemNamesInItsScriptsAndItsZoomZonesAreTheStripItems) {
    writeGameFile("data/pack/data/scenes/iho_shelf/zoom_cup/zoom_cup.scene", "");
    VySceneIho &shelf = startShelf("vase\ncoin\n", "data/pack/data/scenes/iho_shelf/zoom_cup/zoom_cup\n");
    VyInventoryIhoItem *vase = shelf.findItem("vase");
    ASSERT_NE(vase, nullptr);
    ASSERT_NE(inventory->findItem("vase"), nullptr);
    ASSERT_NE(inventory->findItem("vase"), vase);
    VyScene *zoom = content->findScene(ZStringTable::instance().find("iho_shelf_zoom_cup"));
    ASSERT_NE(zoom, nullptr);
    ASSERT_EQ(zoom->identity().parentScene, &shelf);
    for (VyScene *scene : {static_cast<VyScene *>(&shelf), zoom}) {
        SCOPED_TRACE(scene->identity().fullName);
        run(*scene, "set #vase ^vase\nset #bell ^bell\nset #coin ^coin\n");
        EXPECT_EQ(scene->variable("#vase")->object, vase);
        EXPECT_EQ(scene->variable("#bell")->object, shelf.findItem("bell"));
        EXPECT_EQ(scene->variable("#coin")->object, nullptr);
    }
    // A scene of its own still finds the content's items.
    VyScene *room = content->findScene(ZStringTable::instance().find("room"));
    ASSERT_NE(room, nullptr);
    run(*room, "set #vase ^vase\n");
    EXPECT_EQ(room->variable("#vase")->object, inventory->findItem("vase"));
}

TEST_F(IhoTest, PickingBothPiecesAssemblesTheItemAndUsingItFinishesTheScene) {
    VySceneIho &shelf = startShelf();
    content->stack().transition().gotoScene(&shelf, nullptr);
    for (int i = 0; i < 1000 && (content->mainScene() != &shelf || content->transitionState() != 0); i++)
        content->updateOnce();
    VyInventoryIhoItem *vase = shelf.findItem("vase");
    ASSERT_NE(vase, nullptr);
    run(shelf, "pick $iho_vase_01\npick $iho_vase_02");
    EXPECT_EQ(inventory->picking().running().size(), 2u);
    EXPECT_TRUE(vase->pieces[0].inFlight);
    EXPECT_EQ(vase->slotIndex, -1) << "the strip's items stay out of the bar";
    ticks(160);
    EXPECT_EQ(vase->getCount(), 2);
    EXPECT_TRUE(vase->isPicked());
    EXPECT_TRUE(vase->pieces[1].found);
    EXPECT_FALSE(vase->pieces[1].inFlight);

    // With five visible slots and two items the strip is centred: an offset of 1.5 slots.
    EXPECT_FLOAT_EQ(shelf.scrollOffset, 1.5f * shelf.slotWidth);
    vase->use();
    ticks(21);
    EXPECT_TRUE(vase->isUsed());
    shelf.findItem("bell")->use();
    ticks(25);
    EXPECT_TRUE(shelf.finished);
    EXPECT_EQ(rootNumber("##shelf_done"), 1.0f);
}

TEST_F(IhoTest, SavedPiecesMustMatchTheScene) {
    VySceneIho &shelf = startShelf();
    VyInventoryIhoItem *vase = shelf.findItem("vase");
    vase->pieceFound(1, shelf.findElement("iho_vase_01"));
    VySaveArchive writer;
    ASSERT_TRUE(writer.beginWrite());
    ASSERT_TRUE(vase->serialize(writer));
    vase->pieces[0].found = false;
    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(writer.bytes().data(), writer.bytes().size()));
    ASSERT_TRUE(vase->serialize(reader));
    EXPECT_TRUE(vase->pieces[0].found);
    // The same save read into an item with another piece count fails.
    vase->pieces.pop_back();
    VySaveArchive again;
    ASSERT_TRUE(again.openFromBytes(writer.bytes().data(), writer.bytes().size()));
    EXPECT_FALSE(vase->serialize(again));
}

}  // namespace
