/*
 * Drives an engine by hand, one frame, reading or tick at a time, and checks what reached its
 * packages, its modules and the input snapshots. The package tests load on the test's own thread
 * or on the loader thread and then call frame(), where the swap happens. The input tests feed
 * window events or ready-made states to the producer, look at the pending snapshot after a
 * reading, and take ticks, which use up presses, wheel steps and strokes. The last tests cover
 * text scaling, restart, the start beside the splash, pause and resume, and an engine with no
 * host. KInput's settings are static, so tests that change them put them back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "EngineFixtures.h"
#include "engine/core/app/VySplashScreen.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "framework/system/KThread.h"
#include "framework/window/KInput.h"
#include "framework/window/KEvent.h"

namespace {

// After this returns, the loader thread no longer touches the package, so a test may look at
// loadedContent() or run the swap.
void joinLoader(VyEngine &engine) { engine.packages().waitForLoader(); }

// A key, character, focus or gesture event of the window (code: the key code or the UTF-16 unit).
KEvent windowEvent(int32_t type, uint32_t code) {
    // The braces zero the fields not set here. The code goes into both keyCode and character, so
    // one helper serves key events and character events.
    KEvent event{};
    event.type = type;
    event.keyCode = static_cast<int32_t>(code);
    event.character = code;
    return event;
}

// Buttons count from 1 in events but from 0 in snapshots: event button 1 shows up as
// buttonPressed[0].
KEvent pointerEvent(int32_t type, int32_t button, int32_t x, int32_t y) {
    KEvent event{};
    event.type = type;
    event.button = button;
    event.x = x;
    event.y = y;
    return event;
}

KEvent touchEvent(int32_t phase, int32_t x, int32_t y) {
    KEvent event{};
    event.type = KEvent::kTouch;
    event.touchPhase = phase;
    event.touchX = x;
    event.touchY = y;
    return event;
}

}  // namespace

// Loading and swapping are two steps: the loaded package is parked in loadedContent(), and a later
// frame() makes it current once the current package's state allows it.
TEST_F(EngineTest, ALoadedContentWaitsForTheSwitchingStateAndReplacesTheCurrentOne) {
    startEngine("", "main=m\nother=o\n");
    FakeContent *main = current();
    ASSERT_NE(main, nullptr);
    Journal::take();

    // Called directly, the loader's function runs on this thread, so the package is ready when it
    // returns and no join is needed.
    engine->packages().contentLoadThread("other");
    auto *other = static_cast<FakeContent *>(engine->packages().loadedContent());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->folder(), "o");
    // The signal goes to the package on screen, not to the one just built, since it is the current
    // one whose transition must make way.
    EXPECT_EQ(main->loadedSignals.load(), 1);
    EXPECT_FALSE(engine->packages().isLoading());

    main->state = 0;  // the current scene's transition is still running
    engine->frame();
    EXPECT_EQ(engine->packages().current(), main);
    EXPECT_EQ(main->updates, 1);
    EXPECT_EQ(main->draws, 1);

    main->state = VyEngineContent::kTransitionSwitching;
    // The new package gets a different state first, so that finding it in the switching state
    // after the frame proves that the swap set it.
    other->state = 0;
    engine->frame();
    EXPECT_EQ(engine->packages().current(), other);
    EXPECT_EQ(other->state.load(), VyEngineContent::kTransitionSwitching);
    EXPECT_EQ(engine->packages().loadedContent(), nullptr);
    // The swap comes before the update within one frame: the new package is already updated in the
    // frame that made it current.
    EXPECT_EQ(other->updates, 1);
    const std::vector<std::string> calls = Journal::take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "stop music main"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "delete main"), calls.end());
}

// Follows a package through push and return: pushing "bonus" parks "main" alive, loading "main"
// again hands back the same object, and the next frame swaps it in and deletes "bonus". The live
// count goes 1, 2, 1.
TEST_F(EngineTest, APushedContentComesBackWithoutBeingRebuilt) {
    startEngine("", "main=m\nbonus=b\n");
    FakeContent *main = current();

    engine->packages().pushContent("bonus");
    joinLoader(*engine);
    // The push only loads; this frame makes "bonus" current, which is why current() is read again
    // below.
    engine->frame();
    auto *bonus = current();
    ASSERT_NE(bonus, main);
    EXPECT_EQ(engine->packages().pushed(), main) << "the pushing content stays alive";
    EXPECT_EQ(FakeContent::alive.load(), 2);
    Journal::take();

    engine->packages().contentLoadThread("main");  // called directly: runs on this thread
    // Comparing pointers, not names, shows that the parked object itself is handed back; a rebuilt
    // "main" would have the right name too.
    EXPECT_EQ(engine->packages().loadedContent(), main);
    EXPECT_EQ(engine->packages().pushed(), nullptr);
    std::vector<std::string> calls = Journal::take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "replay music main"), calls.end());
    // The music restarts at the load step, but the profiles wait for the swap, because "bonus" is
    // still current and may change them until then.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reload profiles main"), 0)
        << "the list is read once the bonus content has stopped changing it";
    engine->frame();
    EXPECT_EQ(engine->packages().current(), main);
    EXPECT_EQ(FakeContent::alive.load(), 1);
    calls = Journal::take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "create main from m"), 0);
    // Positions in the journal stand for time, so comparing the two iterators checks the order:
    // "delete bonus" must come before "reload profiles main".
    const auto deleted = std::find(calls.begin(), calls.end(), "delete bonus");
    const auto reloaded = std::find(calls.begin(), calls.end(), "reload profiles main");
    EXPECT_NE(deleted, calls.end());
    EXPECT_TRUE(reloaded != calls.end() && reloaded > deleted) << "at the swap, after the bonus content ended";

    // A content that merely waits for the swap (not a pushed one) reads no list again.
    engine->packages().contentLoadThread("bonus");
    // "bonus" was deleted at the last swap, so this load built a new one; "main" must be in the
    // switching state for the frame to take it in.
    main->state = VyEngineContent::kTransitionSwitching;
    engine->frame();
    calls = Journal::take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reload profiles bonus"), 0);
}

// A name that is not in content.cfg is reported and starts nothing, while the name of the current
// package counts as loaded already: it gets the signal, and no second copy is made.
TEST_F(EngineTest, UnknownOrCurrentContentNamesChangeNothing) {
    startEngine("", "main=m\n");
    std::string reported;
    // A lambda without captures reaches the local string through the user pointer, so that pointer
    // must be set before the first error is reported.
    engine->hooks().errorCallback = [](const char *text, void *user) { *static_cast<std::string *>(user) = text; };
    engine->hooks().errorUserData = &reported;

    EXPECT_FALSE(engine->packages().checkContentExists("nowhere"));
    EXPECT_EQ(reported, "ERROR: The requested content \"nowhere\" does not exist!");
    engine->packages().pushContent("nowhere");
    EXPECT_EQ(engine->packages().pushed(), nullptr);
    EXPECT_FALSE(engine->packages().isLoaderRunning()) << "no load is started";
    EXPECT_FALSE(engine->packages().isLoading());

    engine->packages().contentLoadThread("main");
    EXPECT_EQ(engine->packages().loadedContent(), nullptr);
    EXPECT_EQ(current()->loadedSignals.load(), 1) << "the current content is told it is loaded";

    reported.clear();
    engine->config().reportLevel = -1;
    engine->packages().checkContentExists("elsewhere");
    EXPECT_TRUE(reported.empty()) << "a negative report level passes nothing on";
    // The string is a local of this test and is gone when TearDown deletes the engine, so the
    // callback must not stay set.
    engine->hooks().errorCallback = nullptr;
    engine->config().reportLevel = 0;
    engine->reportError("dropped");  // no callback: nothing happens
}

// Holds the loader inside load() to get a stable moment at which one load is running, and checks
// that a second request is refused then and accepted after the first package has been swapped in.
TEST_F(EngineTest, OnlyOneContentLoadsAtATime) {
    startEngine("scenes.transition.on_content_change=1\n", "main=m\nother=o\nthird=t\n");
    FakeContent::holdLoads = true;
    ASSERT_TRUE(engine->packages().startContentLoad("other"));
    // With on_content_change=1 the current package is put into the content-change transition as
    // part of the request, before the new package is built.
    EXPECT_EQ(current()->state.load(), VyEngineContent::kTransitionContentChange);
    while (!engine->packages().isLoading()) std::this_thread::yield();
    EXPECT_TRUE(engine->packages().isLoaderRunning());
    // Refused, not queued: "third" has to be asked for again further down.
    EXPECT_FALSE(engine->packages().startContentLoad("third"));

    // The hold must end before the join, or load() would spin forever and the join with it.
    FakeContent::holdLoads = false;
    joinLoader(*engine);
    EXPECT_FALSE(engine->packages().isLoading());
    ASSERT_NE(engine->packages().loadedContent(), nullptr);
    EXPECT_STREQ(engine->packages().loadedContent()->contentName(), "other");

    // A finished loader does not block the next load; the engine joins it first.
    current()->state = VyEngineContent::kTransitionSwitching;
    engine->frame();
    ASSERT_TRUE(engine->packages().startContentLoad("third"));
    joinLoader(*engine);
    EXPECT_STREQ(engine->packages().loadedContent()->contentName(), "third");
}

// A press is the difference between what is held now and what the last tick saw. Readings alone do
// not use it up; a tick does, by turning held into down.
TEST_F(EngineTest, APressIsSeenOnceWhileAKeyOrButtonIsHeld) {
    startEngine("", "main=m\n");
    VyInputProducer &input = engine->input();
    // A reference to the producer's own snapshot, so each record() below shows through it without
    // being fetched again.
    const VyInputSnapshot &next = input.pending();
    bool keys[VyInputSnapshot::kKeyCount] = {};
    bool buttons[2] = {};

    keys[4] = true;
    buttons[1] = true;
    input.record(keys, buttons, 120);
    EXPECT_TRUE(next.keyPressed[4]);
    EXPECT_TRUE(next.buttonPressed[1]);
    EXPECT_EQ(next.wheel, 120);
    // From here the last tick has seen key 4 and button 1 down, so the three readings below find
    // them held but not newly pressed.
    input.takeTickAt(0.0f, 0.0f);  // consumed by one tick

    for (int frame = 0; frame < 3; frame++) {
        input.record(keys, buttons, 0);
        EXPECT_TRUE(next.keyHeld[4]);
        EXPECT_FALSE(next.keyPressed[4]) << "held, not pressed again";
        EXPECT_FALSE(next.buttonPressed[1]);
    }

    keys[4] = false;
    input.record(keys, buttons, 0);
    EXPECT_FALSE(next.keyHeld[4]);
    EXPECT_TRUE(next.keyDown[4]) << "down follows held after the next logic tick";
    // This tick sees the key up; without it the next reading would still compare with a key that
    // is down, and no second press would show.
    input.takeTickAt(0.0f, 0.0f);
    keys[4] = true;
    input.record(keys, buttons, 0);
    EXPECT_TRUE(next.keyPressed[4]);
}

// Several ticks can run on one reading. The first gets the presses and the wheel step, later ones
// find them used up, while held keys and buttons stay held.
TEST_F(EngineTest, EachTickTakesTheInputOnceAndTheEngineRollsItOver) {
    startEngine("", "main=m\n");
    bool keys[VyInputSnapshot::kKeyCount] = {};
    const bool press[2] = {true, false};
    const bool release[2] = {false, false};
    keys[24] = true;
    engine->layout().offsetX = 128.0f;  // no window: the pointer is the screen offset
    engine->input().record(keys, press, -120);

    // A copy, so later ticks do not change what this one saw, and the snapshots can be checked
    // side by side.
    const VyInputSnapshot first = engine->input().takeTick(engine->layout());
    EXPECT_TRUE(first.buttonPressed[0]);
    EXPECT_TRUE(first.buttonHeld[0]);
    EXPECT_FALSE(first.buttonReleased[0]);
    EXPECT_TRUE(first.keyPressed[24]);
    EXPECT_EQ(first.wheel, -120);
    EXPECT_EQ(first.pointerX, 128.0f);
    // The second tick of the frame sees the button held, not pressed again.
    const VyInputSnapshot second = engine->input().takeTick(engine->layout());
    EXPECT_FALSE(second.buttonPressed[0]);
    EXPECT_TRUE(second.buttonDown[0]);
    EXPECT_TRUE(second.buttonHeld[0]);
    EXPECT_FALSE(second.keyPressed[24]);
    EXPECT_EQ(second.wheel, 0);
    // The next frame reads the button up: the tick sees the release, once.
    engine->input().record(keys, release, 0);
    const VyInputSnapshot third = engine->input().takeTick(engine->layout());
    EXPECT_TRUE(third.buttonReleased[0]);
    // Down is the state the tick before left behind, so the tick that sees the release still finds
    // the button down; the one after it no longer sees a release.
    EXPECT_TRUE(third.buttonDown[0]) << "down as the tick sees it";
    EXPECT_FALSE(engine->input().takeTick(engine->layout()).buttonReleased[0]);
    engine->layout().offsetX = 0.0f;
}

// The window reports typed characters as UTF-16 units; the tick gets them as characters, once,
// in their order.
TEST_F(EngineTest, TypedCharactersGoToTheNextTickAsStrokes) {
    startEngine("", "main=m\n");
    // The pair adds up as UTF-16 lays down: 0xD83D - 0xD800 = 0x3D and 0xDE00 - 0xDC00 = 0x200, so
    // 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
    struct Case {
        std::vector<uint32_t> units;
        std::vector<uint32_t> characters;
    } const cases[] = {
        {{'h', 'i'}, {'h', 'i'}},
        {{0xE9, 0x20AC}, {0xE9, 0x20AC}},
        {{0xD83D, 0xDE00}, {0x1F600}},                       // a pair: one character
        {{0xDE00, 'x'}, {'x'}},                              // a second unit alone is dropped
        {{0xD83D, 'y'}, {'y'}},                              // so is a first one
        {{'\r', '\b', 0x1B, 'z'}, {'\r', '\b', 0x1B, 'z'}},  // control characters too: a box reads Enter
    };
    VyInputProducer &input = engine->input();
    for (const Case &k : cases) {
        // One unit an event, so the producer has to remember a first half from one event to the
        // next. The cases share one producer: a half left over would spoil the case after it.
        for (const uint32_t unit : k.units) input.take(windowEvent(KEvent::kChar, unit));
        std::vector<uint32_t> characters;
        for (const VyInputSnapshot::Stroke &stroke : input.takeTickAt(0.0f, 0.0f).strokes) {
            EXPECT_EQ(stroke.kind, VyInputSnapshot::Stroke::kCharacter);
            characters.push_back(stroke.code);
        }
        EXPECT_EQ(characters, k.characters);
        EXPECT_TRUE(input.takeTickAt(0.0f, 0.0f).strokes.empty()) << "taken once";
    }
}

// A text box reads keys (each repeat again), characters and presses in the order the window sent
// them; a press is where it was, with the view's offsets.
TEST_F(EngineTest, StrokesKeepTheWindowsOrder) {
    startEngine("", "main=m\n");
    // Under touch emulation the window's mouse events are passed over, and the presses below would
    // not count.
    KInput::touchEmulation = false;
    VyInputProducer &input = engine->input();
    input.clear();
    using Stroke = VyInputSnapshot::Stroke;
    input.take(windowEvent(KEvent::kChar, 'a'));
    input.take(windowEvent(KEvent::kKeyDown, 0));
    input.take(windowEvent(KEvent::kKeyDown, 0));  // held: the window repeats it
    input.take(windowEvent(KEvent::kKeyUp, 0));
    input.take(pointerEvent(KEvent::kButtonDown, 1, 30, 40));
    input.take(pointerEvent(KEvent::kButtonDown, 2, 50, 60));  // not the primary button: no stroke
    input.take(windowEvent(KEvent::kChar, 'b'));
    VyScreenLayout layout;
    layout.offsetX = 100.0f;
    // There is no window here; the reading turns the events taken so far into held keys, buttons
    // and the pointer, which the tick then hands on.
    input.readWindow(nullptr);
    const VyInputSnapshot tick = input.takeTick(layout);
    // Seven events leave five strokes: the key's release and the press of button 2 add none, while
    // the repeated key-down adds its own.
    ASSERT_EQ(tick.strokes.size(), 5u);
    const Stroke::Kind kinds[] = {Stroke::kCharacter, Stroke::kKey, Stroke::kKey, Stroke::kPress, Stroke::kCharacter};
    const uint32_t codes[] = {'a', 0, 0, 0, 'b'};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(tick.strokes[i].kind, kinds[i]) << i;
        EXPECT_EQ(tick.strokes[i].code, codes[i]) << i;
    }
    // The stroke keeps the place of its own press, 30 + 100 = 130, although button 2 went down
    // later at 50; the pointer below follows that later event, 50 + 100 = 150.
    EXPECT_FLOAT_EQ(tick.strokes[3].x, 130.0f);
    EXPECT_FLOAT_EQ(tick.strokes[3].y, 40.0f);
    EXPECT_TRUE(tick.keyPressed[0]) << "the key went down once";
    EXPECT_FLOAT_EQ(tick.pointerX, 150.0f) << "the pointer is where the last event put it";
    input.clear();
}

TEST_F(EngineTest, EnterStandsForThePrimaryButtonWhenTheMouseIsDisabled) {
    startEngine("", "main=m\n");
    VyInputProducer &input = engine->input();
    const VyInputSnapshot &next = input.pending();
    KInput::touchEmulation = false;
    // This switch makes the reading take Enter as the primary button as well; the key itself is
    // still reported as a key.
    KInput::mouseEnabled = false;
    input.clear();
    input.take(windowEvent(KEvent::kKeyDown, VyInputSnapshot::kKeyEnter));
    KEvent wheel = pointerEvent(KEvent::kWheel, 0, 0, 0);
    wheel.wheelDelta = 120;
    input.take(wheel);
    wheel.wheelDelta = -240;
    input.take(wheel);
    input.readWindow(nullptr);
    EXPECT_TRUE(next.keyHeld[VyInputSnapshot::kKeyEnter]);
    EXPECT_TRUE(next.buttonHeld[0]);
    EXPECT_TRUE(next.buttonPressed[0]);
    // Two steps arrived before one reading, 120 and then -240: a sum would give -120, but the
    // later step replaces the earlier.
    EXPECT_EQ(next.wheel, -240) << "the last step, not a sum";
    input.readWindow(nullptr);
    EXPECT_EQ(next.wheel, 0) << "read once";

    KInput::mouseEnabled = true;
    // No key-up was sent, so Enter is still held. The button is worked out anew at each reading,
    // so it goes as soon as the mouse is enabled.
    input.readWindow(nullptr);
    EXPECT_TRUE(next.keyHeld[VyInputSnapshot::kKeyEnter]);
    EXPECT_FALSE(next.buttonHeld[0]) << "with the mouse on, Enter is only a key";
    input.clear();
}

// A key tapped between two readings (the window reported its press and its release together) is
// held for the one frame that reads it, so the tick sees its press; a key held across readings is
// pressed once.
TEST_F(EngineTest, AKeyTappedBetweenTwoReadingsIsNotLost) {
    constexpr int kEscape = VyInputSnapshot::kKeyEscape;
    startEngine("", "main=m\n");
    VyInputProducer &input = engine->input();
    const VyInputSnapshot &next = input.pending();
    struct Case {
        const char *name;
        bool releasedBeforeTheReading;
    };
    // Both cases must look the same to the reading and to the tick; they differ in whether the key
    // is already up again when the window is read.
    for (const Case c : {Case{"tapped", true}, Case{"held", false}}) {
        SCOPED_TRACE(c.name);
        input.clear();
        input.take(windowEvent(KEvent::kKeyDown, kEscape));
        if (c.releasedBeforeTheReading) input.take(windowEvent(KEvent::kKeyUp, kEscape));
        input.readWindow(nullptr);
        EXPECT_TRUE(next.keyPressed[kEscape]);
        EXPECT_TRUE(next.keyHeld[kEscape]);

        // The tick records the key as down. That is why the key-down sent next is no new press,
        // even in the "tapped" case, where a release came between.
        const VyInputSnapshot tick = input.takeTickAt(0.0f, 0.0f);
        EXPECT_TRUE(tick.keyPressed[kEscape]) << "the tick sees the press";
        input.take(windowEvent(KEvent::kKeyDown, kEscape));  // a repeat is no new press
        input.readWindow(nullptr);
        EXPECT_TRUE(next.keyHeld[kEscape]);
        EXPECT_FALSE(next.keyPressed[kEscape]) << "one press";
    }
    // Sent without a key-up: losing the focus must release the held key by itself, since its
    // release may go to another window.
    input.take(windowEvent(KEvent::kDeactivated, 0));
    input.readWindow(nullptr);
    EXPECT_FALSE(next.keyHeld[kEscape]) << "the window lost the focus: nothing is held";
    input.clear();
}

// The same promise for clicks: a press and release that both arrive before a reading still give
// one frame held and one press, for either mouse button and for a touch standing in for the
// primary one.
TEST_F(EngineTest, AClickPressedAndReleasedBetweenTwoReadingsIsNotLost) {
    startEngine("", "main=m\n");
    VyInputProducer &input = engine->input();
    const VyInputSnapshot &next = input.pending();
    KInput::mouseEnabled = true;
    struct Case {
        const char *name;
        bool touch;
        int button;
    };
    const Case cases[] = {{"primary", false, 0}, {"secondary", false, 1}, {"touch", true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Chooses which events count: the mouse cases need emulation off and the touch case needs
        // it on, where a touch acts as button 0.
        KInput::touchEmulation = c.touch;
        input.clear();
        // The window reported both the press and the release before the frame read them.
        if (c.touch) {
            input.take(touchEvent(KEvent::kTouchBegan, 20, 30));
            input.take(touchEvent(KEvent::kTouchEnded, 20, 30));
        } else {
            // The table holds snapshot indices, which start at 0, while the event counts buttons
            // from 1.
            input.take(pointerEvent(KEvent::kButtonDown, c.button + 1, 20, 30));
            input.take(pointerEvent(KEvent::kButtonUp, c.button + 1, 20, 30));
        }
        input.readWindow(nullptr);
        EXPECT_TRUE(next.buttonPressed[c.button]);
        EXPECT_TRUE(next.buttonHeld[c.button]) << "held for the one frame that saw the tap";

        // The tick uses up the press, and the reading after it, with no new events, ends the hold
        // that was kept for one frame.
        input.takeTickAt(0.0f, 0.0f);
        input.readWindow(nullptr);
        EXPECT_FALSE(next.buttonHeld[c.button]) << "released on the next frame";
        EXPECT_FALSE(next.buttonPressed[c.button]) << "one tap, one press";
    }
    KInput::touchEmulation = false;
    input.clear();
}

// Under touch emulation the touches move the pointer and the mouse records the window makes from
// them are passed over (one puts the pointer far outside after a release); a taken-over pointer
// follows no event at all.
TEST_F(EngineTest, ThePointerFollowsTheEventsThatOwnIt) {
    startEngine("", "main=m\n");
    VyInputProducer &input = engine->input();
    // A default layout adds no offset, so the expected positions are the event positions
    // themselves.
    const VyScreenLayout layout;
    struct Case {
        const char *name;
        bool touch;
        bool takenOver;
        float x, y;
    };
    // All three cases get the same three events, and the flags decide who moves the pointer: the
    // mouse record gives -1000, the touches 20 and 30, and a taken-over pointer stays where it was
    // placed. That case is last because the loop has no step that gives the pointer back.
    const Case cases[] = {{"mouse", false, false, -1000.0f, -1000.0f},
                          {"touch", true, false, 20.0f, 30.0f},
                          {"taken over", false, true, 7.0f, 8.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KInput::touchEmulation = c.touch;
        if (c.takenOver) {
            input.takeOverPointer();
            input.placePointer(7, 8);
        }
        input.take(touchEvent(KEvent::kTouchBegan, 20, 30));
        input.take(touchEvent(KEvent::kTouchEnded, 20, 30));
        input.take(pointerEvent(KEvent::kMouseMove, 1, -1000, -1000));
        const VyInputSnapshot tick = input.takeTick(layout);
        EXPECT_FLOAT_EQ(tick.pointerX, c.x);
        EXPECT_FLOAT_EQ(tick.pointerY, c.y);
    }
    KInput::touchEmulation = false;
    input.clear();
}

TEST_F(EngineTest, TheTextScaleBracketMapsAroundTheScreenCentre) {
    startEngine("", "main=m\n");
    // Sets the screen size by hand so that the centre is at 512 and 384, the fixed point of the
    // scaling below.
    engine->layout().wideScreenWidth = 1024;
    game->gameInfo.screenHeight = 768;

    engine->layout().textScale = 1.0f;
    EXPECT_FLOAT_EQ(engine->textScaleX(100), 100);
    game->setWorldView(10, 20, 0, 1);
    // At scale 1 the bracket must leave the view as it is.
    engine->beginTextScale();
    EXPECT_FLOAT_EQ(game->currentView.x, 10);
    EXPECT_FLOAT_EQ(game->currentView.zoom, 1);
    engine->endTextScale();

    engine->layout().textScale = 0.5f;
    EXPECT_FLOAT_EQ(engine->textScaleX(112), 312);  // (112 - 512) * 0.5 + 512
    // The same formula down the screen: (0 - 384) * 0.5 + 384 = 192.
    EXPECT_FLOAT_EQ(engine->textScaleY(0), 192);
    engine->layout().offsetX = 4;
    game->setWorldView(10, 20, 30, 2);
    engine->beginTextScale();
    EXPECT_FLOAT_EQ(game->currentView.x, 2);  // 10 - 2 * 4
    EXPECT_FLOAT_EQ(game->currentView.y, 20);
    EXPECT_FLOAT_EQ(game->currentView.angle, 30);
    // The zoom is divided by the text scale, 2 / 0.5 = 4, while the angle and y pass through
    // unchanged.
    EXPECT_FLOAT_EQ(game->currentView.zoom, 4);
    // The view from before the bracket comes back, so begin and end must be used as a pair.
    engine->endTextScale();
    EXPECT_FLOAT_EQ(game->currentView.x, 10);
    EXPECT_FLOAT_EQ(game->currentView.zoom, 2);
    engine->layout().textScale = 1.0f;
    engine->layout().offsetX = 0;
}

TEST_F(EngineTest, QuitAndRestartFlowThroughTheGamesEngineStep) {
    startEngine("", "main=m\n");
    // engineStep() works on the engine the game owns, so the fixture gives its engine away;
    // current() must not be used after this, as the fixture's pointer is now null.
    game->engine = std::move(engine);
    game->engine->runState().quitRequested = game->engine->runState().restartRequested = true;
    game->engineStep();
    EXPECT_EQ(game->engine, nullptr) << "a restart deletes the engine; the next frame builds a new one";

    // The second step builds the engine, starts it and runs its first frame, which is why the
    // package has one update already.
    game->engineStep();
    ASSERT_NE(game->engine, nullptr);
    EXPECT_TRUE(game->engine->runState().initialised);
    EXPECT_TRUE(game->engine->runState().active);
    EXPECT_EQ(static_cast<FakeContent *>(game->engine->packages().current())->updates, 1);
    EXPECT_EQ(game->engine->modules().size(), 2u) << "the new engine has the game's module list";
    game->engine.reset();
}

// A game whose splash still plays begins its engine's start as the splash fades out, a step a
// frame: the modules start, then the first package is made and built on the loader thread beside
// the splash's last frames; the first frame after the splash waits for that build, opens the
// package's scene and runs it. The game's pause meanwhile does not reach the package.
TEST_F(EngineTest, TheEnginesStartBeginsAsTheSplashFadesOutAndEndsAfterIt) {
    // Here the game builds its engine itself, without TestEngineBuilder, so the configuration has
    // to lie in the game folder as files.
    writeGameFile("data/game.cfg", "");
    writeGameFile("data/content.cfg", "main=m\n");
    game = std::make_unique<VyGame>(&journalModules);
    // Keeps real input from ending the splash early. The setting is static, so it is taken back at
    // the end of the test.
    VySplashScreen::setSkipInput([] { return false; });
    game->splash = std::make_unique<VySplashScreen>(game.get());
    // Sets the splash's clock before the step, so the test picks the phase without waiting. Once
    // the splash is gone the time given has no effect.
    auto stepAt = [&](double elapsed) {
        if (game->splash) game->splash->elapsed = elapsed;
        game->engineStep();
        return Journal::take();
    };
    auto has = [](const std::vector<std::string> &calls, const char *call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };

    EXPECT_TRUE(stepAt(VySplashScreen::kFadeInEnd + 1).empty()) << "nothing starts while the splash holds";
    EXPECT_EQ(game->engine, nullptr);

    // The build waits until the test lets it go.
    FakeContent::holdLoads = true;
    std::vector<std::string> calls = stepAt(VySplashScreen::kHoldEnd + 1);
    ASSERT_NE(game->engine, nullptr);
    EXPECT_FALSE(game->engine->runState().initialised);
    EXPECT_TRUE(has(calls, "start second"));
    EXPECT_FALSE(has(calls, "create main from m")) << "the package is the next frame's";
    calls = stepAt(VySplashScreen::kHoldEnd + 2);
    ASSERT_NE(game->splash, nullptr);
    EXPECT_FALSE(has(calls, "start second")) << "the modules start once";
    EXPECT_TRUE(has(calls, "create main from m"));
    EXPECT_TRUE(game->engine->packages().isLoaderRunning()) << "the package is built on the loader thread";
    EXPECT_FALSE(has(calls, "load main"));
    EXPECT_FALSE(has(calls, "goto <start-up scene>"));

    // Sent while the package is made but not started; the next step's journal must show no pause
    // for it.
    game->pause();
    calls = stepAt(VySplashScreen::kPictureTime);
    // The step that ends the splash does not finish the start as well: the package is still held,
    // and the engine waits for it one step later.
    EXPECT_EQ(game->splash, nullptr);
    EXPECT_FALSE(has(calls, "pause main")) << "a content not yet started is not paused";
    EXPECT_FALSE(has(calls, "create main from m")) << "the engine is begun once";
    EXPECT_FALSE(has(calls, "load main"));

    // Must come before the step, which waits on this thread for the build and would otherwise
    // never return.
    FakeContent::holdLoads = false;
    calls = stepAt(0);
    ASSERT_NE(game->engine, nullptr);
    EXPECT_TRUE(game->engine->runState().initialised);
    EXPECT_TRUE(game->engine->runState().active);
    EXPECT_FALSE(game->engine->packages().isLoaderRunning());
    const auto load = std::find(calls.begin(), calls.end(), "load main");
    EXPECT_NE(load, calls.end());
    // The search begins at "load main", so it finds the scene only if it was opened after the
    // build; if there was no load, it finds nothing and fails too.
    EXPECT_NE(std::find(load, calls.end(), "goto <start-up scene>"), calls.end()) << "opened once built";
    EXPECT_EQ(static_cast<FakeContent *>(game->engine->packages().current())->updates, 1);
    VySplashScreen::setSkipInput(nullptr);
    game->engine.reset();
}

// The game's pause and resume reach the package through its pause and resume calls and the
// modules through theirs; the resume hands over game.cfg's particle multiplier, clamped to 0..1.
TEST_F(EngineTest, PauseAndResumeAskThePackageAndTheModules) {
    // Covers the default, both ends of the clamp and a value inside the range: 3 becomes 1.00, -2
    // becomes 0.00 and 0.25 stays.
    struct {
        const char *multiplier;
        const char *expected;
    } const cases[] = {{"", "resume main 1.00"},
                       {"particle_multiplier=3\n", "resume main 1.00"},
                       {"particle_multiplier=-2\n", "resume main 0.00"},
                       {"particle_multiplier=0.25\n", "resume main 0.25"}};
    // disable_mouse and cursor_speed end up in KInput's static settings, which outlive the engine,
    // so the values found here are restored after the loop.
    const bool mouseEnabled = KInput::mouseEnabled;
    const float cursorSpeed = KInput::cursorSpeed;
    for (const auto &c : cases) {
        // Deletes the old engine first; the assignment in startEngine() alone would keep it alive
        // until the new one had started.
        engine.reset();
        startEngine(std::string(c.multiplier) + "disable_mouse=1\ncursor_speed=0.5\n", "main=m\n");
        Journal::take();

        engine->pause();
        EXPECT_FALSE(engine->runState().active);
        // Pausing goes to the package first and then to the modules in list order; resuming,
        // below, goes to the modules first and the package last.
        EXPECT_THAT(Journal::take(), ::testing::ElementsAre("pause main", "pause first", "pause second"));
        EXPECT_FALSE(engine->keepsSoundsPausedOnResume());
        current()->pausedMenu = true;
        EXPECT_TRUE(engine->keepsSoundsPausedOnResume()) << "a paused menu keeps the sounds stopped";

        // Cleared so that the 1 checked below can only come from this resume.
        current()->resumeMark = 0;
        engine->resume();
        EXPECT_TRUE(engine->runState().active);
        EXPECT_THAT(Journal::take(), ::testing::ElementsAre("resume first", "resume second", c.expected))
            << c.multiplier;
        EXPECT_EQ(current()->resumeMark, 1);
        EXPECT_FALSE(KInput::mouseEnabled);
        EXPECT_FLOAT_EQ(KInput::cursorSpeed, 0.5f);
    }
    KInput::mouseEnabled = mouseEnabled;
    KInput::cursorSpeed = cursorSpeed;
}

TEST_F(EngineTest, FramesOptionsAndTheGraphicsSwitchReachTheModules) {
    startEngine("", "main=m\n");
    Journal::take();
    engine->frame();
    // ElementsAre compares the whole journal, so a further step, a missing one or a changed module
    // order fails the test.
    EXPECT_THAT(Journal::take(), ::testing::ElementsAre("frame first", "frame second"));
    EXPECT_EQ(current()->updates, 1) << "the package updates after the modules' frame step";

    engine->runState().active = false;
    engine->frame();
    EXPECT_TRUE(Journal::take().empty()) << "an inactive engine runs no frame step";

    // The engine is still inactive here: options and the graphics switch reach the modules all the
    // same, unlike frame().
    engine->applyOptions();
    EXPECT_THAT(Journal::take(), ::testing::ElementsAre("options first", "options second"));
    engine->switchGraphics();
    EXPECT_THAT(Journal::take(), ::testing::ElementsAre("atlas maps first", "atlas maps second"));
}

// Without a host (tools, tests) the engine starts and runs on its defaults.
TEST_F(EngineTest, RunsWithoutAHost) {
    engine = TestEngineBuilder().with(journalModules()).keepScreen().contentCfg("main=m\n").start();
    engine->runState().initialised = engine->runState().active = true;
    ASSERT_NE(current(), nullptr);
    engine->frame();
    engine->applyOptions();
    engine->pause();
    engine->resume();
    // With no host there is no game whose view could be scaled, so the bracket has to get by
    // without one.
    engine->beginTextScale();
    engine->endTextScale();
    EXPECT_EQ(current()->updates, 1);
}
