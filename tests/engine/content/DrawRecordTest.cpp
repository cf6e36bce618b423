// Where the elements' draw records come from: a scene's elements take theirs from their content's
// pool, next to each other in the order they were made, and a copy takes one from the same pool;
// an element made outside a scene keeps one of its own. A record given back stays readable, owned
// by no one, and is the next one handed out.

#include "SceneTestSupport.h"

#include "engine/objects/VyDrawCellsPool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class DrawRecords : public SceneTest {};

TEST_F(DrawRecords, ASceneHandsItsElementsRecordsOfItsContentsPool) {
    VyScene &scene = content.addScene(folderOf(), "room");
    ZSceneElement &first = addTestElement(scene, "first", 0, 0, 4, 4);
    ZSceneElement &second = addTestElement(scene, "second", 0, 0, 4, 4);
    EXPECT_EQ(first.drawCellsPool(), &content.drawCells());
    EXPECT_EQ(&second.drawCells(), &first.drawCells() + 1) << "made one after the other, read in order";
    EXPECT_EQ(first.drawCells().owner(), static_cast<const VyDrawnElement *>(&first));

    const auto copy = std::make_unique<ZSceneElement>(second);
    EXPECT_EQ(copy->drawCellsPool(), &content.drawCells());
    EXPECT_NE(&copy->drawCells(), &second.drawCells());

    ZSceneElement outside;
    EXPECT_EQ(outside.drawCellsPool(), nullptr);
    EXPECT_EQ(outside.drawCells().owner(), static_cast<const VyDrawnElement *>(&outside));
    EXPECT_FLOAT_EQ(outside.drawCells().alpha.number, 1.0f);
}

TEST(DrawCellsPool, ARecordGivenBackStaysReadableAndIsHandedOutNext) {
    VyDrawCellsPool pool;
    int a = 0, b = 0;
    VyDrawCells *first = pool.acquire(&a);
    VyDrawCells *second = pool.acquire(&b);
    EXPECT_EQ(second, first + 1);
    first->alpha.setNumber(0.5f);
    pool.release(first);
    EXPECT_EQ(first->owner(), nullptr);
    VyDrawCells *again = pool.acquire(&b);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->owner(), &b);
    EXPECT_FLOAT_EQ(again->alpha.number, 1.0f) << "handed out with its defaults";
}

}  // namespace
