// The window procedure: which event records reach the application's callback, in which order and
// with which fields, for input fed through the platform window.

#include <gtest/gtest.h>

#include <vector>

#include "WindowFixture.h"
#include "platform/os/OsEvents.h"
#include "tests/support/SdlEvents.h"

namespace {

std::vector<KEvent> g_events;
bool g_answer = true;

bool record(KEvent *event) {
    g_events.push_back(*event);
    return g_answer;
}

class WindowEvents : public WindowTest, protected SdlEvents {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!window) return;
        id = SDL_GetWindowID(window->getHwnd()->sdlWindow());
        window->processEvents();
        g_events.clear();
        g_answer = true;
        window->setEventCallback(record);
    }

    std::vector<int> types() const {
        std::vector<int> out;
        for (const KEvent &e : g_events) out.push_back(e.type);
        return out;
    }
};

TEST_F(WindowEvents, KeysCarryCodesAndScanCodes) {
    feed({key(true, SDLK_a, SDL_SCANCODE_A), key(false, SDLK_a, SDL_SCANCODE_A),
          key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT)});
    ASSERT_EQ(types(), (std::vector<int>{6, 7, 6}));
    EXPECT_EQ(g_events[0].keyCode, 25);
    EXPECT_EQ(g_events[0].virtualKey, uint32_t('A'));
    EXPECT_EQ(g_events[0].keyByte, 0x1E);  // scan code
    EXPECT_EQ(g_events[0].message, OsMsg::KeyDown);
    EXPECT_EQ(g_events[1].keyByte, uint8_t('A'));  // key up: the virtual key's low byte
    EXPECT_EQ(g_events[2].keyCode, 100);           // plain Shift has no code
    // The engine's reading sees the side-specific state.
    EXPECT_TRUE(KInput::isKeyDown(160));
    feed({key(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT)});
    EXPECT_FALSE(KInput::isKeyDown(160));
}

TEST_F(WindowEvents, CharactersBelow256AlsoComeAsBytes) {
    feed({key(true, SDLK_RETURN, SDL_SCANCODE_RETURN), text("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")});
    // Enter: key down, byte 13, character 13; then é twice; the euro sign and the pair only once each.
    ASSERT_EQ(types(), (std::vector<int>{6, 5, 50, 5, 50, 50, 50, 50}));
    EXPECT_EQ(g_events[1].keyByte, 13);
    EXPECT_EQ(g_events[1].x, 0);
    EXPECT_EQ(g_events[1].message, 0u);
    EXPECT_EQ(g_events[2].character, 13u);
    EXPECT_EQ(g_events[3].keyByte, 0xE9);
    EXPECT_EQ(g_events[4].character, 0xE9u);
    EXPECT_EQ(g_events[5].character, 0x20ACu);
    EXPECT_EQ(g_events[6].character, 0xD83Du);
    EXPECT_EQ(g_events[7].character, 0xDE00u);
}

TEST_F(WindowEvents, ButtonsAndDoubleClicksAtThePointer) {
    feed({motion(30, 40), button(true, SDL_BUTTON_LEFT, 1, 30, 40), button(false, SDL_BUTTON_LEFT, 1, 30, 40),
          button(true, SDL_BUTTON_LEFT, 2, 30, 40), button(true, SDL_BUTTON_RIGHT, 1, 31, 41)});
    // A double click comes after a press of its own.
    ASSERT_EQ(types(), (std::vector<int>{1, 3, 2, 3, 8, 3}));
    EXPECT_EQ(g_events[0].x, 30);
    EXPECT_EQ(g_events[0].y, 40);
    EXPECT_EQ(g_events[1].button, 1);
    EXPECT_EQ(g_events[3].message, OsMsg::LButtonDblClk);
    EXPECT_EQ(g_events[4].button, 1);
    EXPECT_EQ(g_events[5].button, 2);
    EXPECT_EQ(g_events[5].x, 31);
    EXPECT_EQ(g_events[0].keyCode, 100);
}

TEST_F(WindowEvents, UnconsumedRightReleaseAsksForTheContextMenu) {
    feed({button(false, SDL_BUTTON_RIGHT, 1, 5, 5)});
    ASSERT_EQ(types(), (std::vector<int>{2, 12}));
    g_events.clear();
    g_answer = false;  // consumed: no context menu
    feed({button(false, SDL_BUTTON_RIGHT, 1, 5, 5)});
    ASSERT_EQ(types(), (std::vector<int>{2}));
}

TEST_F(WindowEvents, WheelEventsCarryTheirSteps) {
    feed({wheel(1), wheel(-1)});
    ASSERT_EQ(types(), (std::vector<int>{11, 11}));
    EXPECT_EQ(g_events[0].wheelDelta, 120);
    EXPECT_EQ(g_events[1].wheelDelta, -120);
}

TEST_F(WindowEvents, ConsumedMessagesGetNoDefaultProcessing) {
    g_answer = false;
    EXPECT_EQ(window->handleMessage(OsMsg::MouseWheel, 120u << 16, 0), 0);
    EXPECT_EQ(window->handleMessage(OsMsg::MenuChar, 0, 0), 0x10000);
}

TEST_F(WindowEvents, CloseRequestsQuitEvenWhenTheFilterSkipsTheEvent) {
    window->setMessageFilter([](OsWindow *, uint32_t, uint32_t, int32_t) { return false; });
    feed({button(true, SDL_BUTTON_LEFT, 1, 1, 1), windowEvent(SDL_WINDOWEVENT_CLOSE)});
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(window->isQuitRequested());
    window->setMessageFilter(nullptr);
}

TEST_F(WindowEvents, FocusChangesInAWindowedGame) {
    feed({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    ASSERT_EQ(types(), (std::vector<int>{14, 13}));
}

// The system going to sleep and coming back (power messages, as the platform window makes them of
// the login manager's signal): events 16 and 17; a full-screen window is minimised first, a
// windowed one stays as it is.
TEST_F(WindowEvents, SuspendAndResumeComeAsEventsAndMinimiseAFullScreenWindow) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "windowed");
        ASSERT_TRUE(window->toggleFullScreen(full));
        window->processEvents();
        g_events.clear();
        window->getHwnd()->postMessage(OsMsg::PowerBroadcast, OsMsg::PowerSuspend, 0);
        window->processEvents();
        ASSERT_EQ(types(), (std::vector<int>{16}));
        EXPECT_EQ(window->getHwnd()->isMinimized(), full);
        window->getHwnd()->postMessage(OsMsg::PowerBroadcast, OsMsg::PowerResumeAutomatic, 0);
        window->processEvents();
        ASSERT_EQ(types(), (std::vector<int>{16, 17}));
        window->restore();
    }
    window->toggleFullScreen(false);
}

// Whether the system may go to sleep now: refused only while the game is full screen and has the
// focus; a message filter that skips the message leaves the default answer, which allows it.
TEST_F(WindowEvents, ASuspendIsRefusedOnlyInFullScreenWithTheFocus) {
    auto ask = [&] { return window->handleMessage(OsMsg::PowerBroadcast, OsMsg::PowerQuerySuspend, 0); };
    EXPECT_NE(ask(), OsMsg::BroadcastQueryDeny) << "windowed";
    ASSERT_TRUE(window->toggleFullScreen(true));
    window->processEvents();
    feed({windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_EQ(ask(), OsMsg::BroadcastQueryDeny) << "full screen with the focus";
    window->setMessageFilter([](OsWindow *, uint32_t, uint32_t, int32_t) { return false; });
    EXPECT_NE(ask(), OsMsg::BroadcastQueryDeny) << "filtered";
    window->setMessageFilter(nullptr);
    feed({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_NE(ask(), OsMsg::BroadcastQueryDeny) << "full screen without the focus";
    window->toggleFullScreen(false);
}

// The system's pointer leaving a windowed game's window is known to the game (which hides its own
// pointer then) until the pointer moves over the window again.
TEST_F(WindowEvents, ThePointerLeavingTheWindowIsKnownUntilItComesBack) {
    ASSERT_TRUE(window->isCursorInWindow());
    feed({motion(10, 10), windowEvent(SDL_WINDOWEVENT_LEAVE)});
    EXPECT_FALSE(window->isCursorInWindow());
    feed({windowEvent(SDL_WINDOWEVENT_ENTER)});
    EXPECT_FALSE(window->isCursorInWindow()) << "not over the window until the pointer moves there";
    feed({motion(12, 14)});
    EXPECT_TRUE(window->isCursorInWindow());
}

TEST_F(WindowEvents, TouchEmulationRewritesThePointer) {
    window->setTouchEmulation(true);
    KInput::resetTouchEmulation();
    feed({motion(10, 10), button(true, SDL_BUTTON_LEFT, 1, 10, 10), motion(12, 14),
          button(false, SDL_BUTTON_LEFT, 1, 12, 14)});
    ASSERT_EQ(types(), (std::vector<int>{100, 3, 1, 100, 1, 100}));
    EXPECT_EQ(g_events[5].touchPhase, KEvent::kTouchEnded);
    EXPECT_EQ(g_events[5].touchX, 12);
    EXPECT_EQ(g_events[5].touchY, 14);
    window->setTouchEmulation(false);
}

TEST_F(WindowEvents, InactiveWaitSendsADeactivationBeforeEachMessage) {
    // Losing the focus skips the next wait once.
    feed({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    g_events.clear();
    window->flipBackBuffer(true);
    EXPECT_TRUE(g_events.empty());

    // Now the wait runs: a motion arrives first, then the focus comes back.
    window->setEventCallback([](KEvent *event) {
        g_events.push_back(*event);
        if (event->type == KEvent::kDeactivated) {
            static int waits = 0;
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = SDL_GetWindowID(KWindowD3D9::current()->getHwnd()->sdlWindow());
            if (++waits == 1) {
                e.type = SDL_MOUSEMOTION;
                e.motion.windowID = e.window.windowID;
                e.motion.x = 3;
                e.motion.y = 4;
            } else {
                e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            }
            SDL_PushEvent(&e);
        }
        return true;
    });
    window->flipBackBuffer(true);
    ASSERT_EQ(types(), (std::vector<int>{14, 1, 14}));
    EXPECT_TRUE(window->isActive());
}

TEST_F(WindowEvents, InactiveWaitEndsWhenTheGameQuits) {
    feed({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    window->flipBackBuffer(true);  // the skipped wait
    window->setEventCallback([](KEvent *event) {
        if (event->type == KEvent::kDeactivated) KWindowD3D9::current()->setQuitRequested(true);
        return true;
    });
    window->flipBackBuffer(true);
    EXPECT_TRUE(window->isQuitRequested());
    EXPECT_FALSE(window->isActive());
    EXPECT_FALSE(window->isInScene());  // returned at once, no new frame begun
}

}  // namespace
