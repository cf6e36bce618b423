// The silhouettes of an interactive hidden-object strip: named after their element, made of
// pieces, fitted into a cell, found piece by piece (also by a landing pick), shrunk away when
// used, saved with their pieces; sizes and times of 0 divide by nothing.

#include "InventoryTestSupport.h"

#include "engine/core/save/VySaveArchive.h"
#include "engine/gameplay/VyInventoryIhoItem.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/core/engine/VyInputProducer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Checks one hidden-object strip item directly, without running a whole strip. SetUp() loads a
// room that holds a silhouette, three piece pictures and an element of zero size, and fills in the
// strip settings by hand. makeKey() then builds an item from those elements, and each test drives
// it through found pieces, picking flights, strip updates or a save archive. The items share the
// fixture's strip, so a value written there after makeKey() still reaches them.
class IhoItemTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // A skip inside the base SetUp() only returns from that function, so without this check
        // the lines below would run on an engine that was never set up.
        if (IsSkipped()) return;
        writeBoxPicture();
        roomScene = pictureElement("sil_key", 100, 100) + pictureElement("key_01", 300, 300) +
                    pictureElement("key_02", 400, 300) + pictureElement("key_03", 500, 300) +
                    "O sil_nothing\nW 0\nH 0\n";
        start("coin\n", "", particlesLayer({"iho_start_pick", "object_found"}));
        sparkle();
        room = content->mainScene();
        // The padding counts on both sides: 100 - 2 * 10 by 80 - 2 * 10 leaves a box of 80 x 60
        // for the picture.
        strip.cellWidth = 100.0f;
        strip.cellHeight = 80.0f;
        strip.padding = 10.0f;
        strip.visibleSlots = 5;
        strip.scene = room;
    }
    // Takes 0 to 3 pieces, as there are only three names to index. The caller owns the item and
    // must clear any pointer the inventory holds to it before it goes.
    std::unique_ptr<VyInventoryIhoItem> makeKey(int pieces) {
        auto key = std::make_unique<VyInventoryIhoItem>(*inventory, strip, *room->findElement("sil_key"));
        const char *names[] = {"key_01", "key_02", "key_03"};
        for (int i = 0; i < pieces; i++) key->addPiece(*room->findElement(names[i]));
        key->requestImages();
        key->inStrip = true;
        return key;
    }

    VyIhoStrip strip;
    VyScene *room = nullptr;
};

TEST_F(IhoItemTest, ASilhouetteFitsItsCellAndFillsUpWithItsPieces) {
    auto key = makeKey(2);
    EXPECT_STREQ(key->name, "key");
    EXPECT_EQ(key->kind(), VyInventoryItem::kIho);
    inventory->hoveredItem = key.get();
    EXPECT_EQ(inventory->itemUnderPointer().tooltipKey, "inventory_iho_key");
    // The key is local to this test, so the inventory must not keep pointing at it.
    inventory->hoveredItem = nullptr;
    EXPECT_EQ(key->pieces.size(), 2u);
    EXPECT_EQ(key->getTotalCount(), 2);
    EXPECT_EQ(key->getMaxCount(), 1);
    // 40 x 40 into 100 x 80 less a margin of 10: the height decides.
    EXPECT_FLOAT_EQ(key->fitHeight, 60.0f);
    EXPECT_FLOAT_EQ(key->fitWidth, 60.0f);
    // 60 * 80 / 60 = 80: at its largest the picture is as high as the whole cell, padding
    // included.
    EXPECT_FLOAT_EQ(key->largestUpscale, 80.0f / 60.0f);

    key->pieceFound(1, room->findElement("key_01"));
    key->pieceFound(1, room->findElement("key_01"));  // found already
    key->pieceFound(0, room->findElement("key_03"));  // no piece of this item
    EXPECT_EQ(key->getCount(), 1);
    EXPECT_FALSE(key->isPicked());
    // The amount passed is 2, yet the count goes from 1 to 2: it follows the pieces found, not the
    // sum of the amounts.
    key->pieceFound(2, room->findElement("key_02"));
    EXPECT_EQ(key->getCount(), 2);
    EXPECT_TRUE(key->isPicked()) << "every piece found";
    EXPECT_FALSE(room->findElement("key_02")->isVisible()) << "drawn by the item from now on";
}

// In the hand the item shows its pieces, opaque even while the pointer is dimmed, and not its
// silhouette.
TEST_F(IhoItemTest, InTheHandTheItemShowsItsPieces) {
    KWindowD3D9 *window = testWindow(64, 64);
    for (int pieces : {2, 0}) {
        SCOPED_TRACE(pieces);
        auto key = makeKey(pieces);
        inventory->setHeldItem(key.get());
        // Waiting dims the pointer to 0.33. Over the black background a dimmed piece would read
        // back darker, with 0x80 falling to about 0x2A, so the exact colour below proves it is
        // drawn opaque.
        content->tickReport().setWaiting(true);
        window->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        window->setWorldView(0, 0, 0, 1, true);
        content->setTickInput(VyInputProducer().takeTickAt(32.0f, 32.0f));
        content->pointer().draw();
        engine->unbindTexture();
        EXPECT_FLOAT_EQ(content->pointer().alpha(), 0.33f);
        // Row 32, column 32 of the 64 x 64 picture, right under the pointer. The alpha byte is
        // forced to FF so that only the colour is compared.
        const uint32_t centre = readBackBuffer(64, 64)[32 * 64 + 32] | 0xFF000000u;
        // With no pieces the clear colour must remain, which shows that the silhouette is not
        // drawn in their place.
        EXPECT_EQ(centre, pieces ? 0xFF806040u : 0xFF000000u);
        content->tickReport().setWaiting(false);
        // Let go before the key is destroyed at the end of this pass.
        inventory->setHeldItem(nullptr);
    }
}

TEST_F(IhoItemTest, APickedPieceLandsOnItsItem) {
    auto key = makeKey(2);
    ZSceneElement *piece = room->findElement("key_01");
    ASSERT_NE(inventory->picking().startPicking(VyPickingAnimation::kToItem, piece, key.get(), nullptr), nullptr);
    EXPECT_TRUE(key->findPiece("key_01")->inFlight);
    EXPECT_FLOAT_EQ(inventory->picking().running()[0]->startW, 60.0f) << "it starts at the item's cell size";
    ticks(10);
    inventory->picking().draw();  // the piece in flight is drawn in place of the picture
    // Set by hand so that the check after the landing can see it cleared.
    key->taken = true;
    inventory->picking().finishAll();
    EXPECT_TRUE(key->findPiece("key_01")->found);
    EXPECT_FALSE(key->findPiece("key_01")->inFlight);
    EXPECT_EQ(key->getCount(), 1) << "found, not added";
    EXPECT_FALSE(key->taken);
}

// A piece's flight starts the strip's own start sparkles at the pick point: they stay there while
// the found sparkles follow the flight, stop when the piece lands and go back to the pool once.
TEST_F(IhoItemTest, APickedPieceSparklesWhereItWasPicked) {
    auto key = makeKey(2);
    ZSceneElement *piece = room->findElement("key_02");
    VyPickingAnimation *record =
        inventory->picking().startPicking(VyPickingAnimation::kToItem, piece, key.get(), nullptr);
    ASSERT_NE(record, nullptr);
    // Counted while the start and found emitters are both out, so the final count must be exactly
    // two higher: a lost emitter gives less, one returned twice gives more.
    const int freeAfterStart = content->particles().freeInstances();
    VyParticleSystemInstance *start = record->startEmitter;
    ASSERT_NE(start, nullptr);
    ASSERT_NE(record->foundEmitters[0], nullptr);
    EXPECT_FLOAT_EQ(start->positionX, 400.0f);
    EXPECT_FLOAT_EQ(start->positionY, 300.0f);
    ticks(30);
    inventory->picking().draw();
    EXPECT_FLOAT_EQ(start->positionX, 400.0f) << "left where the piece was";
    EXPECT_NE(record->foundEmitters[0]->positionX, 400.0f) << "the found sparkles follow the flight";
    EXPECT_EQ(record->emitterMode, 2);
    // The flight record holds this emitter; it must not be in the content's running list as well.
    EXPECT_TRUE(std::find(content->runningEmitters().begin(), content->runningEmitters().end(), start) ==
                content->runningEmitters().end());
    // The limit of 400 turns a flight that never lands into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 400 && !key->findPiece("key_02")->found; i++) ticks(1);
    ASSERT_TRUE(key->findPiece("key_02")->found);
    // The record may already have given the emitter up by now, so null is accepted here.
    if (record->startEmitter) {
        EXPECT_TRUE(record->startEmitter->stopped) << "stopped as the piece lands";
    }
    ticks(VyPickingAnimation::kLandingTicks + 100);
    EXPECT_TRUE(inventory->picking().running().empty());
    EXPECT_EQ(content->particles().freeInstances(), freeAfterStart + 2);
}

TEST_F(IhoItemTest, AUsedItemShrinksForItsTimeThenIsUsed) {
    auto key = makeKey(2);
    inventory->setHeldItem(key.get());
    key->use();
    EXPECT_EQ(inventory->heldItem(), nullptr);
    strip.tick = 500;
    for (int i = 0; i < 20; i++) key->updateStrip(0.0f, 0.0f);
    EXPECT_FALSE(key->isUsed());
    // The first update draws at step 0, so the twentieth draws at step 19 of 20: 60 * 0.05 = 3
    // wide. It takes the twenty-first to finish.
    EXPECT_NEAR(key->drawWidth, 60.0f * (1.0f - 19.0f / 20.0f), 1e-3f);
    key->updateStrip(0.0f, 0.0f);
    EXPECT_TRUE(key->isUsed());
    // One less than the strip's tick, which the test set to 500.
    EXPECT_EQ(key->finishTick, 499);
}

TEST_F(IhoItemTest, SizesAndTimesOfZeroDivideByNothing) {
    VyInventoryIhoItem nothing(*inventory, strip, *room->findElement("sil_nothing"));
    nothing.requestImages();
    EXPECT_EQ(nothing.fitWidth, 0.0f);
    EXPECT_EQ(nothing.largestUpscale, 1.0f);
    EXPECT_EQ(nothing.scaleX, 0.0f);
    auto key = makeKey(1);
    // A growth time of 0 must not be divided by; the first update goes straight to full size and
    // leaves the counter at -1.
    key->startGrow(0.0f);
    key->updateStrip(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(key->drawWidth, 60.0f) << "full size at once";
    EXPECT_EQ(key->growCounter, -1.0f);
    // With the padding of 10 still set, the room left for the picture would be 0 - 20, below zero.
    // Only a finite result is asked for.
    strip.cellWidth = strip.cellHeight = 0.0f;
    key->requestImages();
    EXPECT_TRUE(std::isfinite(key->largestUpscale));
}

TEST_F(IhoItemTest, SavesKeepThePiecesAndRefuseAnotherCount) {
    auto three = makeKey(3);
    // An amount of 0 still marks the piece as found. The middle piece is chosen so that a state
    // restored to the wrong piece would show.
    three->pieceFound(0, room->findElement("key_02"));
    VySaveArchive writer;
    ASSERT_TRUE(writer.beginWrite());
    ASSERT_TRUE(three->serialize(writer));
    const std::vector<uint8_t> bytes = writer.bytes();

    auto again = makeKey(3);
    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(bytes.data(), bytes.size()));
    // The same serialize() writes or reads depending on how the archive was opened.
    ASSERT_TRUE(again->serialize(reader));
    EXPECT_FALSE(again->findPiece("key_01")->found);
    EXPECT_TRUE(again->findPiece("key_02")->found);

    auto two = makeKey(2);
    // A fresh archive over the same bytes, since the first reader has already been read through.
    VySaveArchive other;
    ASSERT_TRUE(other.openFromBytes(bytes.data(), bytes.size()));
    EXPECT_FALSE(two->serialize(other)) << "three pieces saved, two in the scene";
}

}  // namespace
