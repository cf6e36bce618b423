// Interaction, tick by tick with injected input: the event handlers of a room's tasks mark their
// elements in the scan and fire in run mode; a picked coin flies into the bar, is taken and used
// on the chest that wants it; used on the wrong target, on a target whose task is not enabled or
// on nothing it flies back to its slot; hover handlers and the HUD message; the dummy use; drags
// in their modes and the rotate press; over-clicking; what the handlers offer the hint search.

#include "InventoryTestSupport.h"

#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/core/base/ZIdentifiers.h"

#include <string_view>
#include <vector>

namespace {

const char *kRoomScript = R"(init {
  enable @take_coin
  enable @open_chest
  enable @open_door
  enable @lamp
}
action take_coin $coin_spot {
  on_pick 3 {
    pick $coin_spot
  }
}
task open_chest $chest {
  on_use ^coin 2 {
    use ^coin
    set #chest_open 1
    complete @open_chest
  }
}
task open_door $door {
  on_use ^key {
    set #door_open 1
    complete @open_door
  }
}
action lamp $lamp {
  on_click 5 {
    add #lamp_clicks 1
    msg ~lamp_lit 2
  }
  on_hover {
    add #hovers 1
  }
  on_hovering {
    add #hovering 1
  }
  on_mouse_out {
    add #outs 1
  }
}
)";

class InteractionTest : public InventoryTest {
protected:
    // The room: a coin lying at (200, 300), the chest at (500, 300), the door at (800, 300), the
    // lamp at (200, 500); the items coin and key, the bar always shown.
    void startRoom(const std::string &script = kRoomScript, const std::string &moreElements = "",
                   const std::string &moreScenes = "") {
        writeBoxPicture();
        roomScene = pictureElement("coin_spot", 200, 300) + pictureElement("chest", 500, 300) +
                    pictureElement("door", 800, 300) + pictureElement("lamp", 200, 500) + moreElements;
        writeGameFile("data/pack/data/scenes/room/room.script", script);
        elementBuiltins = true;
        start("coin\nkey\n", "", moreScenes);
        room = content->mainScene();
        room->findElement("coin_spot")->cells().setInventoryItem(&item("coin"));
        declare("fun on_invalid_use %key {\n  set #miss %key\n}\n");
        content->rootScene()->variable("#force_inventory")->setNumber(1.0f);
        ticks(80);
    }
    ZSceneElement *element(const char *name) { return room->findElement(name); }
    float roomNumber(const char *name) { return room->variable(name)->numberOr0(); }
    const char *rootText(const char *name) {
        const ZValue *value = content->rootScene()->variable(name);
        return value && value->isText() ? value->text : "";
    }
    void pointerOn(const char *name) {
        const ZSceneElement *e = element(name);
        pointerAt(int(e->quad().x.numberOr0()), int(e->quad().y.numberOr0()));
    }
    // Picks the coin with a click and lets its flight land.
    void pickCoin() {
        pointerOn("coin_spot");
        click();
        for (int i = 0; i < 400 && !inventory->picking().running().empty(); i++) ticks(1);
    }
    // Takes an item from its bar cell into the hand.
    void take(const char *name) {
        pointerAt(int(item(name).centreX()), int(item(name).centreY()));
        click();
        ASSERT_EQ(inventory->heldItem(), &item(name))
            << "slide " << inventory->slideState << " picked " << item(name).isPicked() << " pending "
            << item(name).pendingPicks << " x " << item(name).centreX() << " y " << item(name).centreY();
    }

    // The primary button goes down (a press seen by the next tick) or up, and stays so.
    void holdButton(bool down) {
        const bool keys[VyInputSnapshot::kKeyCount] = {};
        const bool buttons[2] = {down, false};
        engine->input().record(keys, buttons, 0);
    }

    VyScene *room = nullptr;
};

TEST_F(InteractionTest, TheScanMarksWhatTheHandlersHandle) {
    startRoom();
    pointerAt(5, 5);
    ticks(1);
    const ZSceneElement *coin = element("coin_spot"), *lamp = element("lamp");
    EXPECT_TRUE(coin->interaction().hasMark(ZSceneElement::kMarkPick));
    EXPECT_EQ(coin->interaction().pointerIndex(), 3);
    EXPECT_TRUE(lamp->interaction().hasMark(ZSceneElement::kMarkClick));
    EXPECT_EQ(lamp->interaction().pointerIndex(), 5);
    // The chest accepts the coin, the door the key: neither item is in the bar yet.
    EXPECT_EQ(item("coin").usableOn.indexOf(element("chest")), 0);
    EXPECT_TRUE(element("chest")->interaction().hasMark(ZSceneElement::kMarkUseTarget));
    EXPECT_FALSE(element("chest")->interaction().hasMark(ZSceneElement::kMarkSecondUseTarget));

    // A hidden element that is not pro-active takes no part: no mark, a click fires nothing.
    element("lamp")->setVisible(false);
    ticks(1);
    EXPECT_FALSE(lamp->interaction().hasMark(ZSceneElement::kMarkClick));
    pointerOn("lamp");
    click();
    EXPECT_EQ(roomNumber("#lamp_clicks"), 0.0f);
    element("lamp")->getMember(ZId::pro_active)->setNumber(1.0f);
    click();
    EXPECT_EQ(roomNumber("#lamp_clicks"), 1.0f);
}

TEST_F(InteractionTest, APickedCoinFliesIntoTheBarAndOpensTheChest) {
    startRoom();
    pointerOn("coin_spot");
    click();
    // The click's tick fired on_pick: the coin is on its way, the item has no unit yet.
    ASSERT_EQ(inventory->picking().running().size(), 1u);
    EXPECT_FALSE(element("coin_spot")->isVisible());
    EXPECT_EQ(item("coin").getCount(), 0);
    EXPECT_EQ(item("coin").slotIndex, 0);
    int tick = 0;
    while (item("coin").getCount() == 0 && tick < 400) ticks(1), tick++;
    EXPECT_EQ(tick, 148) << "150 ticks of flight: the two ticks of the click (press, release) and 148 more";
    EXPECT_TRUE(item("coin").isPicked());
    ticks(VyPickingAnimation::kLandingTicks);

    take("coin");
    pointerOn("chest");
    ticks(1);
    EXPECT_TRUE(element("chest")->interaction().hasMark(ZSceneElement::kMarkSecondUseTarget))
        << "the coin is in the bar now";
    EXPECT_EQ(content->sceneTick().targets().useOn.hover, element("chest"));
    click();
    EXPECT_EQ(roomNumber("#chest_open"), 1.0f);
    EXPECT_EQ(inventory->heldItem(), nullptr) << "its last unit went";
    EXPECT_EQ(item("coin").getCount(), 0);
    EXPECT_EQ(item("coin").slotIndex, -1);
    EXPECT_STREQ(rootText("#miss"), "") << "a use that fits is no miss";
    EXPECT_EQ(room->script().task("open_chest")->isCompleted.numberOr0(), 1.0f);
}

// An item used where nothing wants it is never lost: it flies back to its slot and the root hears
// "<item>_miss". Table: the wrong target, a target whose task is not enabled, the empty room.
TEST_F(InteractionTest, AMissedUseSendsTheItemBackToItsSlot) {
    struct Case {
        const char *name;
        const char *target;  // element to click (null: an empty place)
        bool disableChest;
    };
    const Case cases[] = {
        {"wrong target", "door", false},
        {"task not enabled", "chest", true},
        {"nothing", nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startRoom();
        pickCoin();
        if (c.disableChest) room->script().task("open_chest")->setState(VyScriptTaskState::Disabled);
        take("coin");
        if (c.target) pointerOn(c.target);
        else pointerAt(650, 450);
        click();
        EXPECT_EQ(inventory->heldItem(), nullptr);
        EXPECT_STREQ(rootText("#miss"), "coin_miss");
        EXPECT_EQ(roomNumber("#chest_open"), 0.0f);
        EXPECT_EQ(roomNumber("#door_open"), 0.0f);
        ASSERT_EQ(inventory->picking().running().size(), 1u);
        EXPECT_EQ(inventory->picking().running()[0]->kind, VyPickingAnimation::kBackToSlot);
        ticks(200);
        EXPECT_TRUE(inventory->picking().running().empty());
        EXPECT_EQ(item("coin").getCount(), 1) << "flying back adds no unit";
        EXPECT_EQ(item("coin").slotIndex, 0);
        EXPECT_TRUE(item("coin").isPicked());
        TearDown();
        SetUp();
    }
}

TEST_F(InteractionTest, HoverHandlersAndTheMessage) {
    startRoom();
    pointerAt(650, 450);
    ticks(1);
    pointerOn("lamp");
    ticks(3);
    EXPECT_EQ(roomNumber("#hovers"), 1.0f) << "on entering";
    EXPECT_EQ(roomNumber("#hovering"), 3.0f) << "every tick over it";
    EXPECT_EQ(roomNumber("#outs"), 0.0f);
    pointerAt(650, 450);
    ticks(2);
    EXPECT_EQ(roomNumber("#outs"), 1.0f) << "once, on leaving";
    EXPECT_EQ(roomNumber("#hovering"), 3.0f);

    pointerOn("lamp");
    click();
    EXPECT_EQ(roomNumber("#lamp_clicks"), 1.0f);
    EXPECT_TRUE(inventory->message.showing);
    EXPECT_EQ(inventory->message.duration, 200) << "2 seconds";
    ASSERT_NE(inventory->message.text, nullptr);
    EXPECT_STREQ(inventory->message.text->textLook().textKey.text, "lamp_lit");
}

// The shown bar keeps the pointer only over what it answers to (an item): a rug lying under an
// empty part of the bar is hovered and clicked as if the bar were not there. A use that ends on
// the bar is the bar's: the held item is let go, but it is no missed use.
TEST_F(InteractionTest, TheBarLeavesItsEmptyPartsToTheSceneBelow) {
    startRoom(std::string(kRoomScript) + "init {\n  enable @rug\n}\naction rug $rug {\n  on_click {\n"
                                         "    add #rug_clicks 1\n  }\n  on_hover {\n    add #rug_hovers 1\n  }\n}\n",
              pictureElement("rug", 800, 730));
    ASSERT_EQ(inventory->slideState, VyInventory::kShown);
    ASSERT_TRUE(inventory->background->hitTest(VyPoint{800, 730}));
    pointerAt(800, 730);
    ticks(2);
    EXPECT_EQ(roomNumber("#rug_hovers"), 1.0f);
    click();
    EXPECT_EQ(roomNumber("#rug_clicks"), 1.0f);

    pickCoin();
    take("coin");
    pointerAt(650, 730);
    click();
    EXPECT_EQ(inventory->heldItem(), nullptr);
    EXPECT_STREQ(rootText("#miss"), "");
    EXPECT_TRUE(inventory->picking().running().empty()) << "nothing flies back";
}

// A popup the lamp's click opens leaves the lamp: it is the mouse-out target of the next tick
// whether or not the popup blocks the room, and only of that tick; the pointer still on the lamp
// once the popup has closed enters it again.
TEST_F(InteractionTest, APopupOpenedOverTheHoveredElementLeavesIt) {
    writeGameFile("data/pack/data/scenes/room/zz_menu/zz_menu.scene", "");
    writeGameFile("data/pack/data/scenes/room/zz_menu/zz_menu.script", "");
    std::string script =
        std::string(kRoomScript) + "action menu $lamp {\n  on_click {\n    open room_zz_menu\n  }\n}\n";
    script.insert(script.find("  enable @lamp\n"), "  enable @menu\n");
    startRoom(script, "", "data/pack/data/scenes/room/zz_menu/zz_menu\n");
    VyScene *menu = content->findScene("room_zz_menu");
    ASSERT_NE(menu, nullptr);
    for (const float nonBlocking : {1.0f, 0.0f}) {
        SCOPED_TRACE(nonBlocking);
        menu->variable("#non_blocking")->setNumber(nonBlocking);
        pointerAt(650, 450);
        ticks(2);
        room->variable("#hovers")->setNumber(0.0f);
        pointerOn("lamp");
        ticks(2);
        ASSERT_EQ(content->sceneTick().targets().underPointer, element("lamp"));

        const bool keys[VyInputSnapshot::kKeyCount] = {};
        const bool press[2] = {true, false}, release[2] = {false, false};
        engine->input().record(keys, press, 0);
        ticks(1);
        engine->input().record(keys, release, 0);
        ASSERT_EQ(content->stack().popups().lower().size(), 1u) << "the click opened the menu";
        EXPECT_EQ(content->sceneTick().pointer().mouseOut, nullptr);

        ticks(1);
        EXPECT_EQ(content->activeScene(), menu);
        EXPECT_EQ(content->sceneTick().pointer().mouseOut, element("lamp"));
        ticks(1);
        EXPECT_EQ(content->sceneTick().pointer().mouseOut, nullptr);

        content->closePopupScene(menu, 0);
        ticks(3);
        ASSERT_EQ(content->activeScene(), room);
        EXPECT_EQ(content->sceneTick().targets().underPointer, element("lamp"));
        EXPECT_EQ(roomNumber("#hovers"), 2.0f) << "entered again";
    }
}

// msg_top puts the picture on the face as set_image does, which holds the main-scene switch for
// the tick; a plain msg holds nothing.
TEST_F(InteractionTest, AMessageOnTopWithAFaceHoldsTheSwitchForATick) {
    startRoom(std::string(kRoomScript) + "fun plain {\n  msg ~note 2\n}\n"
                                         "fun top {\n  msg_top ~note $lamp $door 2\n}\n");
    struct Case {
        const char *function;
        bool holds;
    } const cases[] = {{"plain", false}, {"top", true}};
    for (const Case &k : cases) {
        VyScriptFunction *function = room->script().function(k.function);
        ASSERT_NE(function, nullptr) << k.function;
        function->call(true, 0);
        ticks(1);
        EXPECT_EQ(content->stack().isBlocked(), k.holds) << k.function;
        ticks(1);
        EXPECT_FALSE(content->stack().isBlocked()) << k.function << ": only for one tick";
        EXPECT_STREQ(inventory->message.text->textLook().textKey.text, "note") << k.function;
    }
    EXPECT_TRUE(inventory->message.onTop);
    EXPECT_EQ(element("lamp")->links().imageSource(), element("door"));
}

// A click on a use target with nothing in the hand: on_generic_dummy_use hears "msg_dummy_use"
// (no text for the scene's own key); with "##unique_dummy" at 0 the on_dummy_use block runs with
// its messages kept quiet, then "on_unique_dummy".
TEST_F(InteractionTest, DummyUsesAndTheirQuietMode) {
    startRoom(std::string(kRoomScript) + R"(action rusty $door {
  on_dummy_use {
    add #dummies 1
    msg ~rusty
  }
}
init {
  enable @rusty
}
)");
    declare("fun on_generic_dummy_use %key {\n  set #dummy_key %key\n}\n"
            "fun on_unique_dummy {\n  add #unique 1\n}\n");
    content->system().setUp();
    pointerOn("door");
    click();
    EXPECT_STREQ(rootText("#dummy_key"), "msg_dummy_use");
    EXPECT_EQ(roomNumber("#dummies"), 1.0f);
    EXPECT_STREQ(inventory->message.text->textLook().textKey.text, "rusty");
    EXPECT_EQ(rootNumber("#unique"), 0.0f);

    content->rootScene()->variable("##unique_dummy")->setNumber(0.0f);
    inventory->message.text->makeTextPart().textKey.setText("");
    click();
    EXPECT_EQ(roomNumber("#dummies"), 2.0f);
    EXPECT_STREQ(inventory->message.text->textLook().textKey.text, "") << "no message in the quiet mode";
    EXPECT_EQ(rootNumber("#unique"), 1.0f);
}

// A press on an element with on_move drags it inside its target by the handler's mode: the press
// tick only presses it; on every tick the button stays down it follows the pointer and on_move
// runs (on_start_move on the first), and the release runs on_end_move. A number out of the range
// of modes drags on both axes. The target is 200 x 40 around (500, 400).
TEST_F(InteractionTest, APressDragsAnElementInItsModeUntilTheRelease) {
    struct Case {
        int mode;
        float x, y;  // where the knob ends with the pointer at (650, 450), grabbed at its centre
        int preProcessed;
    };
    const Case cases[] = {
        {0, 600, 420, 0}, {1, 600, 400, 0}, {2, 650, 450, 3}, {3, 500, 420, 0}, {7, 600, 420, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string script =
            "init {\n  enable @knob\n}\naction knob $knob {\n  on_move $track " + std::to_string(c.mode) + R"( 6 {
    add #moves 1
  }
  on_start_move {
    add #starts 1
  }
  on_end_move {
    add #ends 1
  }
}
fun pre_process_move %moved {
  add #pre 1
}
)";
        startRoom(script, "O track\nW 200\nH 40\nX 1\nK 0 500\nY 1\nK 0 400\nR 1\nK 0 1\nS 1\nK 0 1\n" +
                              pictureElement("knob", 500, 400));
        ZSceneElement *knob = element("knob");
        pointerAt(500, 400);
        ticks(1);
        EXPECT_EQ(knob->parts().drag()->mode, c.mode <= 3 ? c.mode : 0);
        EXPECT_EQ(knob->interaction().pointerIndex(), 6);
        EXPECT_EQ(knob->parts().drag()->moveTarget, element("track"));

        holdButton(true);
        ticks(1);
        EXPECT_EQ(content->sceneTick().drag().pressed, knob);
        EXPECT_EQ(roomNumber("#starts") + roomNumber("#moves"), 0.0f) << "the press tick only presses";
        pointerAt(650, 450);
        ticks(1);
        EXPECT_EQ(roomNumber("#starts"), 1.0f);
        EXPECT_EQ(roomNumber("#moves"), 1.0f);
        EXPECT_TRUE(knob->parts().isDragging());
        ticks(2);
        EXPECT_EQ(roomNumber("#starts"), 1.0f);
        EXPECT_EQ(roomNumber("#moves"), 3.0f);
        EXPECT_FLOAT_EQ(knob->cells().x().numberOr0(), c.x);
        EXPECT_FLOAT_EQ(knob->cells().y().numberOr0(), c.y);
        EXPECT_EQ(roomNumber("#pre"), float(c.preProcessed));
        if (c.mode == 2) {
            EXPECT_FLOAT_EQ(
                knob->findCustomProperty(ZStringTable::instance().intern("forced_x"), false)->value.numberOr0(),
                650.0f);
        }

        holdButton(false);
        ticks(1);
        EXPECT_EQ(roomNumber("#ends"), 1.0f);
        EXPECT_EQ(roomNumber("#moves"), 3.0f);
        EXPECT_FALSE(knob->parts().isDragging());
        EXPECT_EQ(content->sceneTick().drag().pressed, nullptr);
        ticks(2);
        EXPECT_EQ(roomNumber("#ends"), 1.0f) << "once a release";
        TearDown();
        SetUp();
    }
}

// on_rotate fires once a press, on the tick of the press, however long the button is held; the
// element does not move.
TEST_F(InteractionTest, ARotateHandlerFiresOnceAPress) {
    startRoom(R"(init {
  enable @wheel
}
action wheel $wheel {
  on_rotate {
    add #turns 1
  }
}
)",
              pictureElement("wheel", 500, 400));
    pointerOn("wheel");
    ticks(1);
    EXPECT_TRUE(element("wheel")->interaction().hasMark(ZSceneElement::kMarkRotate));
    for (int press = 1; press <= 2; press++) {
        holdButton(true);
        ticks(1);
        EXPECT_EQ(roomNumber("#turns"), float(press));
        ticks(5);
        EXPECT_EQ(roomNumber("#turns"), float(press)) << "held";
        holdButton(false);
        ticks(1);
    }
    EXPECT_FLOAT_EQ(element("wheel")->cells().x().numberOr0(), 500.0f);
}

// Missed clicks in quick succession are punished at the limit, but a click that an element takes
// (the lamp's on_click) starts the count again.
TEST_F(InteractionTest, AClickAnElementTakesStartsTheOverclickCountAgain) {
    struct Case {
        const char *what;
        const char *clicks;  // m: a miss, l: the lamp
        float punished;
    };
    const Case cases[] = {{"four misses", "mmmm", 1.0f}, {"the lamp between misses", "mmlmm", 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startRoom(std::string(kRoomScript) + "fun ho_punishment {\n  add #punished 1\n}\n");
        room->variable("#has_overclick")->setNumber(1.0f);
        content->rootScene()->variable("##overclick_limit")->setNumber(3.0f);
        for (const char *k = c.clicks; *k; k++) {
            if (*k == 'l') pointerOn("lamp");
            else pointerAt(650, 450);
            click();
        }
        EXPECT_EQ(roomNumber("#punished"), c.punished);
        EXPECT_EQ(roomNumber("#lamp_clicks"), c.clicks[2] == 'l' ? 1.0f : 0.0f);
        TearDown();
        SetUp();
    }
}

// The hint pass: what each handler offers, recorded by a content that stands for the search.
class HintContent : public VyContent {
public:
    using VyContent::VyContent;
    bool exploredPortal(ZSceneElement **element) override {
        if (exploring) *element = portal;
        return exploring;
    }
    int addHintCandidate(ZSceneElement *element, VyInventoryItem *item) override {
        candidates.push_back({element, item});
        return 1;
    }
    void addHintTask(VyScriptTask *task) override { tasks.push_back(task); }
    void addHintPortal(ZSceneElement *element, VyScene *scene, bool toExplore) override {
        portals.push_back({element, scene, toExplore});
    }
    struct Candidate {
        ZSceneElement *element;
        VyInventoryItem *item;
    };
    struct Portal {
        ZSceneElement *element;
        VyScene *scene;
        bool toExplore;
    };
    std::vector<Candidate> candidates;
    std::vector<VyScriptTask *> tasks;
    std::vector<Portal> portals;
    bool exploring = false;
    ZSceneElement *portal = nullptr;
};

class HintPassTest : public InteractionTest {
protected:
    std::unique_ptr<VyContent> makeContent() override {
        auto made =
            std::make_unique<HintContent>(engine.get(), *engine->module<VyScriptModule>()->runtime(), "pack", "pack");
        made->setInventory(std::make_unique<VyInventory>(made->inventoryContext()));
        return made;
    }
    HintContent &hints() { return static_cast<HintContent &>(*content); }
    // One hint pass of the room (the pass itself sets "##show_hint" for every task).
    void hintPass() {
        hints().candidates.clear();
        hints().tasks.clear();
        hints().portals.clear();
        VyScriptProbePass pass(content->probe(), VyScriptProbePass::Hint);
        room->script().topBlock.tick(room->script());
    }
};

TEST_F(HintPassTest, HandlersOfferTheirElementsByKind) {
    startRoom(std::string(kRoomScript) + R"(task hinted $lamp {
  on_hint {
    add #never 1
  }
}
task way $door {
  on_goto {
    add #never 1
  }
}
init {
  enable @hinted
  enable @way
}
)");
    ZSceneElement *door = element("door");
    door->links().leadThroughPortal(content->stack().layer(VyContent::Layer::Hud), false);
    hintPass();
    // on_pick and on_click of actions offer nothing; the coin is not in the bar yet.
    EXPECT_TRUE(hints().candidates.empty());
    ASSERT_EQ(hints().tasks.size(), 1u);
    EXPECT_STREQ(hints().tasks[0]->name, "hinted");
    ASSERT_EQ(hints().portals.size(), 1u);
    EXPECT_EQ(hints().portals[0].element, door);
    EXPECT_EQ(hints().portals[0].scene, content->stack().layer(VyContent::Layer::Hud));
    EXPECT_FALSE(hints().portals[0].toExplore);
    EXPECT_EQ(room->variable("#never")->numberOr0(), 0.0f) << "no block runs in the hint pass";

    // With every coin picked the chest is a candidate for it.
    pickCoin();
    item("coin").totalCount.setNumber(1.0f);
    hintPass();
    ASSERT_EQ(hints().candidates.size(), 1u);
    EXPECT_EQ(hints().candidates[0].element, element("chest"));
    EXPECT_EQ(hints().candidates[0].item, &item("coin"));
    // One coin of two still lies somewhere: no hint to use it yet.
    item("coin").totalCount.setNumber(2.0f);
    hintPass();
    EXPECT_TRUE(hints().candidates.empty());

    // While a portal is explored, on_hint offers that portal's element instead of its task, and
    // the way found leads through the portal's element.
    hints().exploring = true;
    hints().portal = element("lamp");
    hintPass();
    EXPECT_TRUE(hints().tasks.empty());
    ASSERT_EQ(hints().candidates.size(), 1u);
    EXPECT_EQ(hints().candidates[0].element, element("lamp"));
    ASSERT_EQ(hints().portals.size(), 1u);
    EXPECT_EQ(hints().portals[0].element, element("lamp"));
}

}  // namespace

namespace {

// A slide upwards (direction 90, tolerance 30) of 100 pixels on the lamp, with over_hud's arrows.
class SlideTest : public InteractionTest {
protected:
    void startSlide(bool arrows = true) {
        writeGameFile("data/pack/common/over_hud/over_hud.scene",
                      arrows ? pictureElement("arrow_empty", 100, 100) + pictureElement("arrow_full", 100, 100) : "");
        writeGameFile("data/pack/data/scenes/room/room.script", R"(init {
  enable @lever
}
task lever $lamp {
  on_slide 90 100 30 {
    add #slid 1
  }
}
)");
        writeBoxPicture({"data/pack/data/scenes/room/box.png", "data/pack/common/over_hud/box.png"});
        roomScene = pictureElement("lamp", 200, 500);
        elementBuiltins = true;
        start("coin\n", "", "data/pack/common/over_hud/over_hud\n");
        room = content->mainScene();
        ticks(2);
    }
    void hold(bool down) {
        const bool keys[VyInputSnapshot::kKeyCount] = {};
        const bool buttons[2] = {down, false};
        engine->input().record(keys, buttons, 0);
    }
    float fill() { return element("e__arrow_full_")->getMember(ZStringTable::instance().intern("x2"))->numberOr0(); }
    VyScriptSlide &slide() { return *room->script().task("lever")->slide; }
};

TEST_F(SlideTest, ADragInTheDirectionFillsTheArrowAndRunsTheBlock) {
    startSlide();
    ZSceneElement *empty = element("e__arrow_empty_");
    ASSERT_NE(empty, nullptr) << "a copy of over_hud's arrow";
    ASSERT_NE(element("e__arrow_full_"), nullptr);
    EXPECT_EQ(element("e__arrow_full_")->links().parent(), empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FLOAT_EQ(empty->cells().z().numberOr0(), -10000.0f);
    EXPECT_FLOAT_EQ(empty->cells().angle().numberOr0(), -270.0f);

    pointerAt(200, 500);
    hold(true);
    ticks(1);
    EXPECT_TRUE(slide().active);
    pointerAt(200, 450);  // half way up
    ticks(1);
    EXPECT_NEAR(fill(), 0.5f, 1e-4f);
    EXPECT_NEAR(slide().highest, 0.5f, 1e-4f);

    // Sideways leaves the window: the arrow drains a hundredth a tick, then refills as much.
    pointerAt(260, 500);
    ticks(3);
    EXPECT_NEAR(fill(), 0.47f, 1e-4f);
    pointerAt(200, 480);  // back inside, nearer than before
    ticks(2);
    EXPECT_NEAR(fill(), 0.49f, 1e-4f);
    EXPECT_EQ(room->variable("#slid")->numberOr0(), 0.0f);

    pointerAt(215, 395);  // 105 pixels at about 82 degrees: inside the 60..120 window
    ticks(1);
    EXPECT_FLOAT_EQ(fill(), 1.0f);
    EXPECT_EQ(room->variable("#slid")->numberOr0(), 1.0f);

    // Letting go empties the arrow.
    hold(false);
    ticks(1);
    EXPECT_FLOAT_EQ(fill(), 0.0f);
    EXPECT_FALSE(slide().active);

    // A drag that does not start on the arrow is not followed.
    pointerAt(600, 300);
    hold(true);
    ticks(1);
    EXPECT_FALSE(slide().active);
    hold(false);
    ticks(1);
}

TEST_F(SlideTest, WithoutArrowsTheHandlerReportsOnceAndDoesNothing) {
    startSlide(false);
    ticks(5);
    EXPECT_EQ(element("e__arrow_empty_"), nullptr);
    ASSERT_TRUE(room->script().task("lever")->slide);
    EXPECT_EQ(slide().emptyArrow, nullptr);
    EXPECT_TRUE(content->tickReport().takeScriptError());
}

}  // namespace
