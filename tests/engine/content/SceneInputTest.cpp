// The scene's input step and life cycle with injected input: routing to the frontmost element by
// its marks, drags, the dummy click when nothing took a click, the busy count of running work,
// and loading on enter, leave, open and close.

#include "SceneTestSupport.h"

#include "engine/content/scene/VyScenePointer.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/core/base/ZIdentifiers.h"

namespace {

// The routing step on its own, with marks as the script's scan would set them.
class InputScene : public VyScene {
public:
    using VyScene::VyScene;
};

int g_dummyClicks = 0;

class SceneInput : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        buildTrigTables();
        changeLayout(content, [](VyScreenLayout &layout) {
            layout.visibleWidth = 800;
            layout.visibleHeight = 600;
        });
        auto made = std::make_unique<InputScene>(content);
        scene = made.get();
        content.scenes.push_back(std::move(made));
        g_dummyClicks = 0;
    }

    // An element at (x, y), w x h, centred there, at world z.
    ZSceneElement &element(const char *name, float x, float y, float size, float z, uint16_t marks) {
        ZSceneElement *created = scene->pools().element().allocate();
        created->init(scene, name);
        created->cells().moveTo(x, y);
        created->cells().setDepth(z);
        created->cells().setScale(1, 1);
        created->transform().setBaseSize(size, size);
        created->interaction().addMarks(marks);
        created->updateTransform();
        scene->elements().append(created);
        scene->parts().appendToUpdateOrder(created);
        scene->parts().sortByWorldZ();
        return *created;
    }

    void pointAt(float x, float y, bool clicked) {
        state.clearTargets();
        placePointer(content, x, y);
        if (clicked) state.click();
    }

    VySceneTickState &state = content.sceneTick();
    InputScene *scene = nullptr;
};

}  // namespace

TEST_F(SceneInput, TheFrontmostMarkedElementTakesThePointer) {
    using E = ZSceneElement;
    ZSceneElement &door = element("door", 200, 200, 100, 5, E::kMarkLook);
    ZSceneElement &key = element("key", 200, 200, 20, 1, E::kMarkClick);
    ZSceneElement &plain = element("plain", 200, 200, 60, 0, 0);
    ZSceneElement &path = element("path", 500, 200, 50, 0, E::kMarkGoTo);
    ZSceneElement &hidden = element("hidden", 500, 400, 50, 0, E::kMarkLook);
    hidden.setVisible(false);
    struct Case {
        const char *what;
        float x, y;
        bool clicked;
        ZSceneElement *underPointer, *lookHover, *lookClicked, *goToClicked, *clickedElement;
    };
    const Case cases[] = {
        // An element without marks lets the pointer through to the ones behind it.
        {"the clickable key in front of the door", 200, 200, true, &key, nullptr, nullptr, nullptr, &key},
        {"the door around the key", 240, 200, false, nullptr, &door, nullptr, nullptr, nullptr},
        {"a click on the door", 240, 200, true, nullptr, &door, &door, nullptr, nullptr},
        {"the path", 510, 210, true, &path, nullptr, nullptr, &path, nullptr},
        {"a hidden element takes nothing", 500, 400, true, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"outside the visible area", 200, 650, true, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    (void)plain;
    for (const Case &c : cases) {
        pointAt(c.x, c.y, c.clicked);
        VyScenePointer(*scene, state).routePointer(false);
        EXPECT_EQ(state.targets().underPointer, c.underPointer) << c.what;
        EXPECT_EQ(state.targets().look.hover, c.lookHover) << c.what;
        EXPECT_EQ(state.targets().look.clicked, c.lookClicked) << c.what;
        EXPECT_EQ(state.targets().goTo.clicked, c.goToClicked) << c.what;
        EXPECT_EQ(state.targets().clickedElement, c.clickedElement) << c.what;
    }
    // A pro-active hidden element takes part; an inactive clickable one is not under the pointer.
    hidden.getMember(ZId::pro_active)->setNumber(1);
    pointAt(500, 400, false);
    VyScenePointer(*scene, state).routePointer(false);
    EXPECT_EQ(state.targets().look.hover, &hidden);
    key.cells().setActive(0);
    pointAt(200, 200, true);
    VyScenePointer(*scene, state).routePointer(false);
    EXPECT_EQ(state.targets().underPointer, nullptr);
    EXPECT_EQ(state.targets().clickedElement, &key);
    // A drop target found first leaves the elements alone.
    pointAt(240, 200, true);
    VyScenePointer(*scene, state).routePointer(true);
    EXPECT_EQ(state.targets().look.hover, nullptr);
}

TEST_F(SceneInput, AClickOnAMovableElementPressesIt) {
    ZSceneElement &slider = element("slider", 300, 300, 40, 0, ZSceneElement::kMarkMove);
    pointAt(310, 290, true);
    VyScenePointer(*scene, state).routePointer(false);
    EXPECT_EQ(state.drag().pressed, &slider);
    EXPECT_EQ(state.targets().drag.hover, &slider);
    EXPECT_FLOAT_EQ(state.drag().grabOffset.x, -10);
    EXPECT_FLOAT_EQ(state.drag().grabOffset.y, 10);
    VyScenePointer(*scene, state).finishInput(true);
    EXPECT_FALSE(state.targets().useAttempt);
    state.releasePressed();
}

// A click the scene took starts the count of missed clicks again, and one on a target (a pressed
// element among them) also ends the penalty; a click on nothing leaves both to the over-click.
TEST_F(SceneInput, ATakenClickClearsTheMissedClicks) {
    using E = ZSceneElement;
    element("slider", 300, 300, 40, 0, E::kMarkMove);
    element("door", 500, 300, 40, 0, E::kMarkLook);
    element("coin", 100, 300, 40, 0, E::kMarkClick).parts().makeDrag().takeOnPress = true;
    struct Case {
        const char *what;
        float x, y;
        int cleared, ended;
    } cases[] = {
        {"a movable element pressed", 310, 290, 1, 1},
        {"a look target clicked", 500, 300, 1, 1},
        {"an element taken on the press", 100, 300, 1, 0},
        {"a click on nothing", 700, 100, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        content.missedClicksCleared = content.penaltiesEnded = 0;
        pointAt(c.x, c.y, true);
        VyScenePointer(*scene, state).routePointer(false);
        VyScenePointer(*scene, state).finishInput(true);
        EXPECT_EQ(content.missedClicksCleared, c.cleared);
        EXPECT_EQ(content.penaltiesEnded, c.ended);
        state.releasePressed();
        state.setTakenElement(nullptr);
    }
}

TEST_F(SceneInput, AClickNothingTookGoesToTheDummyClick) {
    scene->script().function("on_dummy_click")->nativeHandler = [](VySceneScript &, int) { g_dummyClicks++; };
    // A text input is always clickable, whatever the scan marks.
    ZSceneElement &field = element("KUIEdit_name", 100, 100, 40, 0, 0);
    field.interaction().setNameFlags(false, false, true);
    struct Case {
        const char *what;
        float x, y;
        bool clicked, taken;
        int dummyClicks;
    };
    const Case cases[] = {
        {"a click on nothing", 400, 400, true, false, 1},
        {"a click on the text input", 100, 100, true, true, 0},
        {"no click", 400, 400, false, false, 0},
    };
    for (const Case &c : cases) {
        g_dummyClicks = 0;
        pointAt(c.x, c.y, c.clicked);
        EXPECT_EQ(scene->handleInput(), c.taken) << c.what;
        EXPECT_EQ(g_dummyClicks, c.dummyClicks) << c.what;
    }
}

TEST_F(SceneInput, RunningWorkIsCountedAsBusy) {
    ZSceneElement &door = element("door", 100, 100, 10, 0, 0);
    struct Case {
        const char *what;
        bool animate, fx;
        int fadeTicks;
        int busy;
    };
    const Case cases[] = {
        {"nothing runs", false, false, 0, 0},
        {"an animation", true, false, 0, 1},
        {"an fx animation", true, true, 0, 0},
        {"a fade", false, false, 10, 1},
        {"an animation and a fade", true, false, 10, 2},
    };
    for (const Case &c : cases) {
        door.animator().stop();
        if (c.animate) door.startFrameAnimation(1, 0, -100, c.fx);
        door.startFade(true, c.fadeTicks, false);
        state.takeBusy();
        scene->update();
        EXPECT_EQ(state.busy(), c.busy) << c.what;
    }
}

TEST_F(SceneInput, ResourcesFollowTheLifeCycle) {
    VyScene &room = content.addScene("data/scenes/life", "room");
    VyScene &zoom = content.addScene("data/scenes/life", "room_zz_1");
    VyScene &mini = content.addScene("data/scenes/life", "room_mg_1");
    {
        VyScene::Identity named = room.identity();
        named.isGameplay = named.isTopLevel = true;
        room.setIdentity(named);
    }
    {
        VyScene::Identity named = zoom.identity();
        named.parentScene = &room;
        named.isGameplay = named.isZoomZone = true;
        zoom.setIdentity(named);
    }
    {
        VyScene::Identity named = mini.identity();
        named.parentScene = &room;
        named.isGameplay = true;
        mini.setIdentity(named);
    }

    // A plain scene loads with its parent's loadResources only; entering loads nothing.
    room.enter();
    EXPECT_FALSE(room.lifecycle().resourcesLoaded());
    EXPECT_TRUE(room.script().signal("enter")->fired);
    room.loadResources();
    EXPECT_TRUE(room.lifecycle().resourcesLoaded());
    EXPECT_TRUE(zoom.lifecycle().resourcesLoaded());
    EXPECT_FALSE(mini.lifecycle().resourcesLoaded());
    room.unloadResources();
    EXPECT_FALSE(room.lifecycle().resourcesLoaded());
    EXPECT_FALSE(zoom.lifecycle().resourcesLoaded());

    // "#lock_on_open" 1: loaded on every enter and open, released on every leave and closed.
    room.variable("#lock_on_open")->setNumber(1);
    for (int round = 0; round < 2; round++) {
        room.enter();
        EXPECT_TRUE(room.lifecycle().resourcesLoaded());
        room.leave();
        EXPECT_FALSE(room.lifecycle().resourcesLoaded());
        EXPECT_TRUE(room.script().signal("leave")->fired);
        room.open();
        EXPECT_TRUE(room.lifecycle().resourcesLoaded());
        room.closed();
        EXPECT_FALSE(room.lifecycle().resourcesLoaded());
    }

    // Loaded on first open: once, and released on the next close.
    mini.lifecycle().setLoadsOnFirstOpen(true);
    mini.open();
    EXPECT_TRUE(mini.lifecycle().resourcesLoaded() && mini.lifecycle().loadedOnOpen());
    mini.unloadResources();
    mini.open();
    EXPECT_FALSE(mini.lifecycle().resourcesLoaded());
    mini.closed();
    EXPECT_FALSE(mini.lifecycle().loadedOnOpen());
}

// A scene that forgets its elements (its replay) leaves nothing of the tick pointing at them;
// what points into another scene stays.
TEST_F(SceneInput, ForgottenElementsLeaveTheTick) {
    ZSceneElement &door = element("door", 200, 200, 100, 5, 0);
    ZSceneElement &key = element("key", 400, 200, 100, 5, 0);
    auto made = std::make_unique<InputScene>(content);
    InputScene *other = made.get();
    content.scenes.push_back(std::move(made));
    ZSceneElement *lamp = other->pools().element().allocate();
    lamp->init(other, "lamp");
    other->elements().append(lamp);

    // Hovered and clicked of one sort are two elements: the one clicked first, the other hovered.
    state.markTarget(&VyPointerTargets::look, lamp, true);
    state.markTarget(&VyPointerTargets::look, &door, false);
    state.markTarget(&VyPointerTargets::drag, &key, true);
    state.markTarget(&VyPointerTargets::drag, lamp, false);
    state.setUnderPointer(&door);
    state.setClickedElement(&key);
    state.press(lamp, {});
    state.setTakenElement(&key);
    scene->forgetElements();
    EXPECT_EQ(state.targets().look.hover, nullptr);
    EXPECT_EQ(state.targets().look.clicked, lamp);
    EXPECT_EQ(state.targets().drag.hover, lamp);
    EXPECT_EQ(state.targets().drag.clicked, nullptr);
    EXPECT_EQ(state.targets().underPointer, nullptr);
    EXPECT_EQ(state.targets().clickedElement, nullptr);
    EXPECT_EQ(state.drag().pressed, lamp);
    EXPECT_EQ(state.carried().takenElement, nullptr);
}
