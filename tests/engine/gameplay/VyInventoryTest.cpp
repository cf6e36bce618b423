// The inventory of a content: items made from the list, adding and removing units, the bar's
// slots, scrolling, layout, slide states and input, the HUD message, pointer lights, saves and
// the item kinds.

#include "InventoryTestSupport.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/gameplay/VyInventoryItemKinds.h"
#include "engine/gameplay/VyPlusInventoryItem.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"
#include "tests/support/TestZip.h"

#include <cmath>
#include <vector>

namespace {

const ZValue *rootVariable(VyContent &content, const char *name) {
    return content.rootScene()->script().variable(name)->value;
}

TEST_F(InventoryTest, ListMakesEachKindAndBindsTheFirstLineOfAnItem) {
    writeGameFile("data/pack/data/inventory/lamp/lamp.scene", "O glass\nW 10\nH 10\n");
    // A close-up file without a scene of that name in the scene list makes no item.
    writeGameFile("data/pack/data/inventory/ghost/ghost.scene", "O glass\nW 10\nH 10\n");
    start("key\nchain:group\ntoolbox:x\n;lamp\nlamp_s01\nlamp_s02\ntorch_s01\nghost\n", "",
          "data/pack/data/inventory/lamp/lamp\n");
    struct Case {
        const char *name;
        int kind;
        const char *variable;
    };
    const Case cases[] = {
        {"key", VyInventoryItem::kPlain, "#^key"},
        {"chain", VyInventoryItem::kGroup, "#^chain"},
        {"toolbox", VyInventoryItem::kAparatus, "#^toolbox"},
        {"lamp", VyInventoryItem::kPlus, "#^lamp_s01"},
        {"torch_s01", VyInventoryItem::kPlain, "#^torch_s01"},
    };
    ASSERT_EQ(inventory->items().size(), std::size(cases));
    for (const Case &c : cases) {
        VyInventoryItem &made = item(c.name);
        EXPECT_EQ(made.kind(), c.kind) << c.name;
        const ZValue *bound = rootVariable(*content, c.variable);
        EXPECT_EQ(bound->type, ZValueType::InventoryItem) << c.variable;
        EXPECT_EQ(bound->object, &made) << c.variable;
    }
    EXPECT_NE(rootVariable(*content, "#^lamp_s02")->type, ZValueType::InventoryItem);
    EXPECT_EQ(static_cast<VyPlusInventoryItem &>(item("lamp")).states, (std::vector<int>{1, 2}));
    EXPECT_EQ(inventory->findItem("ghost"), nullptr);
    // Scripts see the members by name.
    EXPECT_EQ(content->itemMember(&item("key"), ZId::name)->text, item("key").name);
    EXPECT_EQ(content->findInventoryItem(nullptr, "key"), &item("key"));
}

// Scene elements named "<item>:inventory" (or "<item>_NN:inventory" for a part) count the units
// of the items, which therefore exist before the scenes build.
TEST_F(InventoryTest, InventorySlotsInScenesCountUnitsAndParts) {
    roomScene = "O key:inventory\nW 10\nH 10\nO gear_01:inventory\nW 10\nH 10\nO gear_02:inventory\nW 10\nH 10\n";
    start("key\ngear\n");
    EXPECT_EQ(item("key").getTotalCount(), 1);
    EXPECT_EQ(item("key").getMaxCount(), 1);
    EXPECT_FALSE(item("key").hasParts);
    EXPECT_EQ(item("gear").getTotalCount(), 2);
    EXPECT_EQ(item("gear").getMaxCount(), 2);
    EXPECT_TRUE(item("gear").hasParts);
    const ZValue *slot = content->findScene("room")->findElement("gear_01")->getMember(ZId::inventory);
    EXPECT_EQ(slot->object, &item("gear"));
}

TEST_F(InventoryTest, GameConfigurationMovesTheInventoryFolder) {
    writeGameFile("data/pack/data/items/inventory.cfg", "compass\n");
    start("key\n", "scenes.paths.inventory=data/items/\n");
    EXPECT_NE(inventory->findItem("compass"), nullptr);
    EXPECT_EQ(inventory->findItem("key"), nullptr);
    EXPECT_EQ(item("compass").imagePath(), "data/pack/data/items/compass.png");
}

TEST_F(InventoryTest, TheItemFolderDefaultsToTheInterfaceFolder) {
    start("key\n");
    EXPECT_EQ(item("key").imagePath(), "data/pack/data/interface/inventory/key.png");
    EXPECT_EQ(item("key").imagePath("_03"), "data/pack/data/interface/inventory/key_03.png");
}

TEST_F(InventoryTest, AddCountsUnitsUpToTheMaximumAndCollectsParts) {
    start("key\ncoin\ngear\n");
    VyInventoryItem &key = item("key");
    key.add(1, 0);
    EXPECT_EQ(key.getTotalCount(), 1);
    EXPECT_EQ(key.getMaxCount(), 1);
    EXPECT_EQ(key.getCount(), 1);
    EXPECT_TRUE(key.isPicked());
    EXPECT_EQ(key.slotIndex, 0);

    struct Case {
        int add;
        int count;
    };
    VyInventoryItem &coin = item("coin");
    coin.totalCount.setNumber(3.0f);
    coin.maxCount.setNumber(3.0f);
    for (const Case c : {Case{2, 2}, Case{5, 3}, Case{-10, 0}, Case{1, 1}}) {
        coin.add(c.add, 0);
        EXPECT_EQ(coin.getCount(), c.count) << c.add;
    }

    VyInventoryItem &gear = item("gear");
    gear.hasParts = true;
    gear.totalCount.setNumber(3.0f);
    gear.maxCount.setNumber(3.0f);
    gear.add(1, 2);
    EXPECT_EQ(gear.partFlags[1], 1);
    EXPECT_EQ(gear.partFlags[0], 0);
    gear.add(1, 99);  // a part number beyond the flags is ignored
    gear.add(1, 0);   // full: every part is there
    for (uint8_t flag : gear.partFlags) EXPECT_EQ(flag, 1);

    // Adding an item already in the bar changes nothing in the list.
    const std::vector<VyInventoryItem *> before = inventory->bar;
    key.add(1, 0);
    EXPECT_EQ(inventory->bar, before);
    EXPECT_EQ(rootVariable(*content, "##inventory_items")->numberOr0(), 3.0f);

    key.remove();
    EXPECT_FALSE(key.isPicked());
    EXPECT_EQ(key.slotIndex, -1);
    EXPECT_EQ(coin.slotIndex, 0);
    EXPECT_EQ(gear.slotIndex, 1);
    coin.use();
    EXPECT_TRUE(coin.isUsed());
    coin.add(1, 0);  // a used item never returns to the bar
    EXPECT_EQ(coin.slotIndex, -1);
}

TEST_F(InventoryTest, PickOfAnItemAddsAUnit) {
    start("key\n");
    declare("fun take_key {\n  pick ^key\n  pick 3\n}\n");
    content->rootScene()->script().function("take_key")->call(true, 0);
    EXPECT_EQ(item("key").getCount(), 1);
    EXPECT_EQ(inventory->bar.size(), 1u);
}

TEST_F(InventoryTest, RemovingNearTheEndScrollsBack) {
    std::string list;
    for (int i = 0; i < 10; i++) list += "item" + std::to_string(i) + "\n";
    start(list);
    for (const auto &made : inventory->items()) made->add(1, 0);
    ASSERT_EQ(inventory->bar.size(), 10u);
    inventory->scrollIndex = 2;
    item("item9").remove();
    EXPECT_EQ(inventory->scrollIndex, 1);
    item("item0").remove();  // the window still has its slots filled: no scroll
    EXPECT_EQ(inventory->scrollIndex, 1);
    item("item3").remove();
    EXPECT_EQ(inventory->scrollIndex, 0);
    for (size_t i = 0; i < inventory->bar.size(); i++) EXPECT_EQ(inventory->bar[i]->slotIndex, static_cast<int>(i));
}

TEST_F(InventoryTest, ScrollInventoryReachesItsIndexInFortyTicks) {
    start("key\n");
    VyScriptFunction *scroll = content->rootScene()->script().function("scroll_inventory");
    ASSERT_NE(scroll->nativeHandler, nullptr);
    scroll->nativeHandler(content->rootScene()->script(), 3);
    EXPECT_EQ(inventory->scrollIndex, 3);
    EXPECT_FLOAT_EQ(inventory->scrollSpeed, 0.075f);
    ticks(39);
    EXPECT_LT(inventory->scrollPosition, 3.0f);
    ticks(1);
    EXPECT_EQ(inventory->scrollPosition, 3.0f);
    EXPECT_EQ(rootVariable(*content, "##inventory_index")->numberOr0(), 3.0f);
    ticks(1);
    EXPECT_EQ(inventory->scrollSpeed, 0.0f);
}

// An item whose update takes an item out of the bar (as a hover script may).
class RemovingItem : public VyInventoryItem {
public:
    using VyInventoryItem::VyInventoryItem;
    void update() override {
        visits++;
        if (victim && victim->slotIndex >= 0) inventory().removeFromInventoryBar(victim);
        VyInventoryItem::update();
    }
    VyInventoryItem *victim = nullptr;
    int visits = 0;
};

TEST_F(InventoryTest, ItemsLeavingTheBarDuringItsUpdateAreVisitedOnce) {
    start("");
    std::vector<RemovingItem *> made;
    for (const char *name : {"a", "b", "c", "d"})
        made.push_back(
            static_cast<RemovingItem *>(inventory->addItem(std::make_unique<RemovingItem>(*inventory, name), nullptr)));
    for (RemovingItem *i : made) i->add(1, 0);
    made[1]->victim = made[1];  // b leaves during its own update: c must not be skipped
    made[2]->victim = made[3];  // c takes d out before d's turn: d is not visited
    for (RemovingItem *i : made) i->visits = 0;
    inventory->updateInventoryBar();
    EXPECT_EQ(made[0]->visits, 1);
    EXPECT_EQ(made[1]->visits, 1);
    EXPECT_EQ(made[2]->visits, 1);
    EXPECT_EQ(made[3]->visits, 0);
}

TEST_F(InventoryTest, StripEndsFadeOverHalfASlot) {
    start("key\n");
    VyInventoryItem &key = item("key");
    key.add(1, 0);
    struct Case {
        float scroll;  // r = -scroll for slot 0
        float fade;
    };
    for (const Case c :
         {Case{0.0f, 1.0f}, Case{0.25f, 0.5f}, Case{0.5f, 0.0f}, Case{-7.25f, 0.5f}, Case{-7.6f, 0.0f}}) {
        inventory->scrollPosition = c.scroll;
        key.update();
        EXPECT_FLOAT_EQ(key.stripFade, c.fade) << c.scroll;
    }
    // Slot 0 of the normal layout: the background's left edge plus the inner margin.
    inventory->scrollPosition = 0.0f;
    key.update();
    EXPECT_FLOAT_EQ(key.left, 162.0f + 10.0f);
    EXPECT_FLOAT_EQ(key.top, 692.0f + 10.0f);
    EXPECT_FLOAT_EQ(key.width, 55.0f);
    EXPECT_FLOAT_EQ(key.x.numberOr0(), 172.0f + 27.5f);
    EXPECT_FLOAT_EQ(key.y.numberOr0(), 768.0f - 38.0f);
}

TEST_F(InventoryTest, CentredLayoutPutsALonelyItemInTheMiddle) {
    start("key\n", "hud.inventory.center_pick=1\n");
    VyInventoryItem &key = item("key");
    key.add(1, 0);
    key.update();
    EXPECT_FLOAT_EQ(key.left, 512.0f - 27.5f + 11.0f);
}

// A line makes a plus item when its close-up scene can be read: the compiled one where it lies
// loose in the game folder, else the text one (loose or in a data pack). A compiled close-up
// inside a data pack is not looked for, so without a text scene the line makes a plain item.
TEST_F(InventoryTest, TheCompiledCloseUpCountsOnlyAsALooseFile) {
    const std::string pack = KSystem::makeDataFilePath("closeups.pak");
    ASSERT_TRUE(writeZip(pack, {{"data/pack/data/inventory/urn/urn.sceneb", "packed"},
                                {"data/pack/data/inventory/bowl/bowl.scene", "O glass\nW 10\nH 10\n"}}));
    ASSERT_EQ(KResource::addArchive(pack.c_str(), ""), K_RES_OK);
    writeGameFile("data/pack/data/inventory/jug/jug.sceneb", "loose");
    start("urn\nbowl\njug\n", "",
          "data/pack/data/inventory/urn/urn\ndata/pack/data/inventory/bowl/bowl\ndata/pack/data/inventory/jug/jug\n");
    KResource::removeArchives();
    std::filesystem::remove(pack);
    removeGameFile("data/pack/data/inventory/jug/jug.sceneb");
    const struct {
        const char *name;
        int kind;
    } cases[] = {{"urn", VyInventoryItem::kPlain}, {"bowl", VyInventoryItem::kPlus}, {"jug", VyInventoryItem::kPlus}};
    for (const auto &c : cases) {
        const VyInventoryItem *made = inventory->findItem(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->kind(), c.kind) << c.name;
    }
}

TEST_F(InventoryTest, WobbleSpreadsAroundTheHoveredItemAndSettles) {
    start("a\nb\nc\n", "hud.inventory.wooble=1\n");
    for (const auto &made : inventory->items()) made->add(1, 0);
    inventory->hoveredItem = &item("b");
    inventory->pointerOverBar = true;
    for (int i = 0; i < 40; i++)
        for (VyInventoryItem *i2 : inventory->bar) i2->update();
    EXPECT_FLOAT_EQ(item("c").wobbleOffset, 10.0f);
    EXPECT_FLOAT_EQ(item("a").wobbleOffset, -10.0f);
    EXPECT_EQ(item("b").wobbleOffset, 0.0f) << "the hovered item stays in its place";
    EXPECT_LT(item("a").upscale, 0.0f) << "the neighbours shrink";
    inventory->hoveredItem = nullptr;
    inventory->pointerOverBar = false;
    for (int i = 0; i < 33; i++)
        for (VyInventoryItem *i2 : inventory->bar) i2->update();
    EXPECT_GT(item("c").wobbleOffset, 0.0f);
    for (VyInventoryItem *i2 : inventory->bar) i2->update();
    EXPECT_EQ(item("c").wobbleOffset, 0.0f);
    EXPECT_EQ(item("a").wobbleOffset, 0.0f);

    // A spread cut short leaves b's offset below 0 while it was moving up (its direction flag
    // set): with nothing hovered it still comes back to 0, 0.3 a tick.
    inventory->hoveredItem = &item("c");
    inventory->pointerOverBar = true;
    for (int i = 0; i < 40; i++)
        for (VyInventoryItem *i2 : inventory->bar) i2->update();
    EXPECT_FLOAT_EQ(item("b").wobbleOffset, -10.0f);
    inventory->hoveredItem = &item("a");
    for (int i = 0; i < 10; i++)
        for (VyInventoryItem *i2 : inventory->bar) i2->update();
    EXPECT_NEAR(item("b").wobbleOffset, -7.0f, 1e-3f);
    inventory->hoveredItem = nullptr;
    inventory->pointerOverBar = false;
    for (int i = 0; i < 23; i++)
        for (VyInventoryItem *i2 : inventory->bar) i2->update();
    EXPECT_NEAR(item("b").wobbleOffset, -0.1f, 1e-3f);
    for (VyInventoryItem *i2 : inventory->bar) i2->update();
    EXPECT_EQ(item("b").wobbleOffset, 0.0f);
}

TEST_F(InventoryTest, HeldItemPulses) {
    start("key\n");
    VyInventoryItem &key = item("key");
    key.add(1, 0);
    inventory->setHeldItem(&key);
    key.upscale = 0.995f;
    key.update();
    EXPECT_EQ(key.upscale, -1.0f);
    key.update();
    EXPECT_FLOAT_EQ(key.upscale, -0.99f);
}

// The bar slides in while the pointer is in the hot zone (70 ticks of background animation),
// stays a second after it leaves, then slides out.
TEST_F(InventoryTest, SlideStatesFollowThePointerAndTheForceVariable) {
    start("key\n");
    EXPECT_EQ(inventory->slideState, VyInventory::kHidden);
    pointerAt(500, 760);
    ticks(1);
    EXPECT_EQ(inventory->slideState, VyInventory::kSlidingIn);
    int n = 0;
    while (inventory->slideState == VyInventory::kSlidingIn && n < 200) ticks(1), n++;
    EXPECT_EQ(inventory->slideState, VyInventory::kShown);
    EXPECT_NEAR(n, 70, 2);

    pointerAt(500, 100);
    n = 0;
    while (inventory->slideState == VyInventory::kShown && n < 400) ticks(1), n++;
    EXPECT_EQ(inventory->slideState, VyInventory::kSlidingOut);
    EXPECT_NEAR(n, 100, 2);
    n = 0;
    while (inventory->slideState == VyInventory::kSlidingOut && n < 200) ticks(1), n++;
    EXPECT_EQ(inventory->slideState, VyInventory::kHidden);

    // "#force_inventory" keeps it shown; the show timer of a landed pick too, for its ticks.
    content->rootScene()->variable("#force_inventory")->setNumber(1.0f);
    ticks(80);
    EXPECT_EQ(inventory->slideState, VyInventory::kShown);
    content->rootScene()->variable("#force_inventory")->setNumber(0.0f);
    inventory->showTimer = 200;
    ticks(150);
    EXPECT_EQ(inventory->slideState, VyInventory::kShown);
    ticks(60);
    EXPECT_EQ(inventory->slideState, VyInventory::kSlidingOut);

    // inventory_state sets a state directly; other values do nothing.
    VySceneScript &root = content->rootScene()->script();
    root.compileText("fun set_state {\n  inventory_state 2\n  inventory_state 7\n}\n", root.topBlock, "t", false);
    VyContentScripts::link(root);
    root.function("set_state")->call(true, 0);
    EXPECT_EQ(inventory->slideState, VyInventory::kShown);
}

TEST_F(InventoryTest, ClicksTakePutBackAndDropItems) {
    start("key\ncoin\n");
    declare("fun on_take_inventory_item {\n  set #taken 1\n}\n");
    item("key").add(1, 0);
    item("coin").add(1, 0);
    content->rootScene()->variable("#force_inventory")->setNumber(1.0f);
    ticks(80);
    ASSERT_EQ(inventory->slideState, VyInventory::kShown);
    const float keyX = item("key").centreX(), keyY = item("key").centreY();

    pointerAt(int(keyX), int(keyY));
    ticks(1);
    EXPECT_EQ(inventory->hoveredItem, &item("key"));
    click();
    EXPECT_EQ(inventory->heldItem(), &item("key"));
    EXPECT_EQ(rootNumber("#taken"), 1.0f);
    click();  // its own slot puts it back
    EXPECT_EQ(inventory->heldItem(), nullptr);

    click();
    ASSERT_EQ(inventory->heldItem(), &item("key"));
    pointerAt(800, int(keyY));  // the empty part of the bar
    click();
    EXPECT_EQ(inventory->heldItem(), nullptr);

    pointerAt(int(item("coin").centreX()), int(keyY));
    click();
    ASSERT_EQ(inventory->heldItem(), &item("coin"));
    pointerAt(500, 300);
    // The secondary button drops it anywhere, and the press is taken: the scenes of the tick
    // (a shooter swapping its loaded ball on it) no longer see it. With nothing held it stays.
    const bool keys[VyInputSnapshot::kKeyCount] = {};
    const bool secondary[2] = {false, true}, none[2] = {false, false};
    for (const bool holding : {true, false}) {
        SCOPED_TRACE(holding);
        EXPECT_EQ(inventory->heldItem() != nullptr, holding);
        engine->input().record(keys, secondary, 0);
        content->updateOnce();
        EXPECT_EQ(inventory->heldItem(), nullptr);
        EXPECT_EQ(content->stack().input().buttonPressed[1], !holding);
        engine->input().record(keys, none, 0);
        content->updateOnce();
    }
}

// Over a bar item the pointer takes the item's pointer kind, dimmed while a click would not take
// the item (it is still flying in); the item's own text names it, and a new text tells the root
// scene that an item is hovered.
TEST_F(InventoryTest, PointerOverABarItemShowsItsKindAndItsText) {
    withLocale = true;
    writeGameFile("data/texts/Localization.loc",
                  "<LOCALIZATION><TEXT><TEXT_KEY>inventory_key</TEXT_KEY><TEXT_VALUE>Brass key</TEXT_VALUE></TEXT>"
                  "</LOCALIZATION>");
    start("key\ncoin\n", "hud.inventory.item.hover_pointer=9\n");
    removeGameFile("data/texts/Localization.loc");
    declare("fun on_hover_inventory_item {\n  add #hovers 1\n}\n");
    item("key").add(1, 0);
    item("coin").add(1, 0);
    content->rootScene()->variable("#force_inventory")->setNumber(1.0f);
    ticks(80);
    ASSERT_EQ(inventory->slideState, VyInventory::kShown);

    struct Case {
        const char *what;
        const char *name;
        int pendingPicks;
        bool pointerKind;  // "hover_pointer" is the number 9, else no number
        int shown;
        float alpha;
        const char *text;
        int hovers;  // calls of on_hover_inventory_item so far
    } cases[] = {
        {"an item a click takes", "key", 0, true, 9, 1.0f, "Brass key", 1},
        {"the same item still flying in: dimmed", "key", 1, true, 9, 0.33f, "Brass key", 1},
        {"a pointer kind that is no number", "key", 0, false, 0, 1.0f, "Brass key", 1},
        {"an item without a text of its own", "coin", 0, true, 9, 1.0f, "", 1},
        {"back to a text: a new one", "key", 0, true, 9, 1.0f, "Brass key", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VyInventoryItem &hovered = item(c.name);
        hovered.pendingPicks = c.pendingPicks;
        if (c.pointerKind) hovered.hoverPointer.setNumber(9.0f);
        else hovered.hoverPointer.clear();
        pointerAt(int(hovered.centreX()), int(hovered.centreY()));
        ticks(1);
        const VyContentInventory::PointerItem under = inventory->itemUnderPointer();
        ASSERT_EQ(under.item, &hovered);
        EXPECT_EQ(under.takes, c.pendingPicks == 0);
        content->pointer().draw();
        EXPECT_EQ(content->pointer().shape(), c.shown);
        EXPECT_FLOAT_EQ(content->pointer().alpha(), c.alpha);
        EXPECT_EQ(content->pointer().tooltip().showing, *c.text != 0);
        if (*c.text) {
            EXPECT_EQ(content->pointer().tooltip().text, c.text);
        }
        EXPECT_EQ(rootNumber("#hovers"), float(c.hovers));
        hovered.pendingPicks = 0;
    }

    // Off the bar the pointer is plain again.
    pointerAt(500, 300);
    ticks(1);
    EXPECT_EQ(inventory->itemUnderPointer().item, nullptr);
    content->pointer().draw();
    EXPECT_EQ(content->pointer().shape(), 0);
    EXPECT_FLOAT_EQ(content->pointer().alpha(), 1.0f);
    EXPECT_FALSE(content->pointer().tooltip().showing);
}

// With an item in the hand the root's "##pointer_take", when it is a number, is the pointer.
TEST_F(InventoryTest, PointerTakeShapesThePointerOfTheHand) {
    start("key\n");
    item("key").add(1, 0);
    pointerAt(500, 300);
    ticks(1);
    ZValue *take = content->rootScene()->variable("##pointer_take");
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "empty hand");
        inventory->setHeldItem(held ? &item("key") : nullptr);
        take->setNumber(3.0f);
        content->pointer().draw();
        EXPECT_EQ(content->pointer().shape(), held ? 3 : 0);
        take->clear();
        content->pointer().draw();
        EXPECT_EQ(content->pointer().shape(), 0);
    }
    inventory->setHeldItem(nullptr);
}

TEST_F(InventoryTest, ArrowsScrollWhenThereIsMoreToSee) {
    std::string hud = kHudScene;
    hud += "O _hud_inventory_left\nW 40\nH 40\nX 1\nK 0 100\nY 1\nK 0 730\nR 1\nK 0 1\nS 1\nK 0 1\n"
           "O _hud_inventory_right\nW 40\nH 40\nX 1\nK 0 924\nY 1\nK 0 730\nR 1\nK 0 1\nS 1\nK 0 1\n";
    std::string list;
    for (int i = 0; i < 10; i++) list += "item" + std::to_string(i) + "\n";
    start(list, "", "", hud);
    declare("fun on_scroll_inventory_end {\n  set #at_end 1\n}\n");
    for (const auto &made : inventory->items()) made->add(1, 0);
    pointerAt(924, 730);
    click();
    EXPECT_EQ(inventory->scrollIndex, 1);
    ticks(60);
    click();
    EXPECT_EQ(inventory->scrollIndex, 2);
    EXPECT_EQ(rootNumber("#at_end"), 1.0f);
    ticks(60);
    click();  // nothing more to see: the arrow is off
    EXPECT_EQ(inventory->scrollIndex, 2);
    pointerAt(100, 730);
    click();
    EXPECT_EQ(inventory->scrollIndex, 1);
}

// The tooltip announcing an added item goes as soon as a switch of the location is asked for: it is
// not left over the fade to black.
TEST_F(InventoryTest, AnAddedItemsTooltipGoesWhenTheLocationSwitches) {
    writeGameFile("data/pack/data/scenes/hall/hall.scene", "O spot\nW 10\nH 10\n");
    start("key\n", "item_tooltip.visible=1\n", "data/pack/data/scenes/hall/hall\n");
    item("key").add(1, 0);
    ticks(10);
    const VyContentInventory::ItemTooltip &tooltip = inventory->itemTooltip();
    EXPECT_EQ(tooltip.name, item("key").name);
    EXPECT_EQ(tooltip.duration, 200) << "two seconds by default";
    content->gotoScene("hall");
    EXPECT_EQ(content->transitionState(), 1) << "the room fades out";
    EXPECT_LE(tooltip.duration - tooltip.timer, 0) << "nothing of the tooltip is left to show";
}

TEST_F(InventoryTest, HudMessageFadesInStaysAndFadesOut) {
    start("", "hud.msg.min_alpha=0.25\n");
    ZSceneElement *text = inventory->message.text;
    ZSceneElement *back = inventory->message.back;
    ASSERT_NE(text, nullptr);
    auto run = [&](int n) {
        for (int i = 0; i < n; i++) inventory->updateHudMessage();
        return text->animator().fade().alphaFactor;
    };
    inventory->showHudMessage("hello", 300, false);
    EXPECT_STREQ(text->textLook().textKey.text, "hello");
    EXPECT_FLOAT_EQ(run(25), 0.5f);
    EXPECT_FLOAT_EQ(run(25), 1.0f);
    EXPECT_FLOAT_EQ(run(200), 1.0f);
    EXPECT_FLOAT_EQ(run(25), 0.5f);
    EXPECT_FLOAT_EQ(run(25), 0.0f);
    EXPECT_FALSE(inventory->message.showing);
    EXPECT_FLOAT_EQ(back->animator().fade().alphaFactor, 0.25f) << "the background keeps its minimum";

    // A new message while one is fully shown starts at full alpha; a short one only fades the
    // current one out, keeping its text.
    inventory->showHudMessage("first", 300, false);
    run(100);
    inventory->showHudMessage("second", 300, true);
    EXPECT_FLOAT_EQ(run(1), 1.0f);
    EXPECT_STREQ(text->textLook().textKey.text, "second");
    inventory->showHudMessage("short", 30, false);
    EXPECT_STREQ(text->textLook().textKey.text, "second");
    EXPECT_FLOAT_EQ(run(25), 0.5f);
    run(25);
    EXPECT_FALSE(inventory->message.showing);
}

TEST_F(InventoryTest, PointerLightStartsEveryTimeout) {
    writeGameFile("data/pack/common/pointers/pointers.scene", "O pointer_light_00\nW 10\nH 10\n");
    start("", "pointers.lights.timeout=5\n", "data/pack/common/pointers/pointers\n");
    ASSERT_NE(inventory->lights.elements[0], nullptr);
    inventory->lights.counter = 0.0f;  // the ticks of the fade into the room counted already
    for (int i = 0; i < 499; i++) inventory->updatePointerLights();
    EXPECT_EQ(inventory->lights.current, -1);
    inventory->updatePointerLights();
    EXPECT_EQ(inventory->lights.current, 0);
    for (int i = 0; i < 600; i++) inventory->updatePointerLights();
    EXPECT_EQ(inventory->lights.current, 0) << "a playing light is not restarted";
    inventory->lights.current = -1;  // the pointer saw it end
    for (int i = 0; i < 499; i++) inventory->updatePointerLights();
    EXPECT_EQ(inventory->lights.current, -1);
    inventory->updatePointerLights();
    EXPECT_EQ(inventory->lights.current, 0);
}

TEST_F(InventoryTest, SavedItemStateReadsBackAndDamagedSavesFail) {
    start("gear\nspare\n");
    VyInventoryItem &gear = item("gear");
    gear.hasParts = true;
    gear.totalCount.setNumber(4.0f);
    gear.maxCount.setNumber(4.0f);
    gear.add(2, 3);
    VySaveArchive writer;
    ASSERT_TRUE(writer.beginWrite());
    ASSERT_TRUE(gear.serialize(writer));
    const std::vector<uint8_t> bytes = writer.bytes();

    VyInventoryItem &spare = item("spare");
    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(bytes.data(), bytes.size()));
    ASSERT_TRUE(spare.serialize(reader));
    EXPECT_TRUE(spare.isPicked());
    EXPECT_EQ(spare.getCount(), 2);
    EXPECT_EQ(spare.getMaxCount(), 4);
    EXPECT_EQ(spare.partFlags[2], 1);
    EXPECT_TRUE(spare.frameAttached);

    // Every cut of the save fails to read, without touching more than it read.
    for (size_t n = VySaveArchive::kHeaderSize; n < bytes.size(); n++) {
        VySaveArchive cut;
        ASSERT_TRUE(cut.openFromBytes(bytes.data(), n));
        VyInventoryItem temporary(*inventory, "temporary");
        EXPECT_FALSE(temporary.serialize(cut)) << n;
    }
}

// The inventory's records in a content save: items with units, the bar in its order, and the HUD
// message; a record of an item the content lacks is read past.
TEST_F(InventoryTest, ContentSaveRecordsItemsBarAndMessage) {
    start("key\ncoin\nspare\n");
    ASSERT_EQ(content->saves().parts(), static_cast<VyContentSaveParts *>(inventory));
    item("coin").add(1, 0);
    item("key").add(1, 0);
    inventory->showHudMessage("hello", 300, false);
    inventory->message.counter = 120;
    VySaveArchive writer;
    ASSERT_TRUE(writer.beginWrite());
    {
        VyScriptSaveArchive archive(writer, *content);
        ASSERT_TRUE(inventory->serializeHudMessage(archive));
        ASSERT_TRUE(inventory->writeItems(archive));
    }
    const std::vector<uint8_t> bytes = writer.bytes();

    // A fresh content of the same pack, but without "coin".
    TearDown();
    start("key\nspare\n");
    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(bytes.data(), bytes.size()));
    VyScriptSaveArchive archive(reader, *content);
    ASSERT_TRUE(inventory->serializeHudMessage(archive));
    // The message's text is not saved: the message does not come back, its timing is read.
    EXPECT_FALSE(inventory->message.showing);
    EXPECT_EQ(inventory->message.counter, 120);
    std::vector<std::string> bar;
    for (;;) {
        char tag = 0;
        if (reader.atEnd() || !archive.serializeBytes(&tag, 1)) break;
        if (tag == 'I') {
            ASSERT_TRUE(inventory->readItem(archive));
        } else {
            ASSERT_EQ(tag, 'K');
            const char *name = nullptr;
            ASSERT_TRUE(archive.serializeString(name));
            bar.push_back(name);
            inventory->readBarEntry(name);
        }
    }
    EXPECT_EQ(bar, (std::vector<std::string>{"coin", "key"}));
    EXPECT_TRUE(item("key").isPicked());
    EXPECT_EQ(item("key").getCount(), 1);
    EXPECT_EQ(inventory->bar, (std::vector<VyInventoryItem *>{&item("key")}));
    EXPECT_FALSE(item("spare").isPicked());
}

}  // namespace

// A second content of the same package (a reload after a save that did not load) has its items,
// though the first released the inventory list.
TEST_F(InventoryTest, AReloadedContentHasItsItems) {
    start("key\ncoin\nmap\n");
    content.reset();
    inventory = nullptr;
    std::unique_ptr<VyEngineContent> made = engine->module<VyContentModule>()->createContent(*engine, "pack", "pack");
    content.reset(static_cast<VyContent *>(made.release()));
    ASSERT_TRUE(content->load());
    VyInventory *reloaded = VyInventory::of(*content);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->itemCount(), 3);
}
