// Touch emulation: mouse records rewritten into gesture records before the callback, mouse records
// synthesised after them, the delayed release and the double tap.

#include <gtest/gtest.h>

#include <vector>

#include "framework/window/KInput.h"

namespace {

std::vector<KEvent> g_sent;
int g_now = 0;

bool recordTouch(KEvent *event) {
    g_sent.push_back(*event);
    return true;
}

class TouchEmulation : public ::testing::Test {
protected:
    void SetUp() override {
        g_sent.clear();
        g_now = 10000;
        KInput::setTouchClock([] { return g_now; });
        KInput::resetTouchEmulation();
    }
    void TearDown() override { KInput::setTouchClock(nullptr); }

    // What the window procedure does with one record under touch emulation.
    void deliver(int type, int button, int x, int y) {
        KEvent event{};
        event.type = type;
        event.button = button;
        event.x = x;
        event.y = y;
        event.keyCode = KInput::kNoKey;
        KInput::emulateTouchBeforeDispatch(&event, recordTouch);
        if (event.type != 0) {
            recordTouch(&event);
            KInput::emulateTouchAfterDispatch(&event, recordTouch);
        }
    }

    static std::vector<int> types() {
        std::vector<int> out;
        for (const KEvent &e : g_sent) out.push_back(e.type);
        return out;
    }
};

TEST_F(TouchEmulation, PressMoveReleaseBecomeAGesture) {
    deliver(KEvent::kButtonDown, 1, 100, 50);
    deliver(KEvent::kMouseMove, 0, 110, 55);
    deliver(KEvent::kButtonUp, 1, 120, 60);
    ASSERT_EQ(types(), (std::vector<int>{100, 3, 1, 100, 1, 100}));
    EXPECT_EQ(g_sent[0].touchPhase, KEvent::kTouchBegan);
    EXPECT_EQ(g_sent[0].touchX, 100);
    EXPECT_EQ(g_sent[0].touchPrevX, -1);
    EXPECT_EQ(g_sent[0].x, 0);
    EXPECT_EQ(g_sent[0].touchCount, 1);
    EXPECT_EQ(g_sent[0].touchTaps, 1);
    EXPECT_EQ(g_sent[1].x, 100);  // the synthesised press, where the gesture began
    EXPECT_EQ(g_sent[1].button, 1);
    EXPECT_EQ(g_sent[1].keyCode, 0);
    EXPECT_EQ(g_sent[3].touchPhase, KEvent::kTouchMoved);
    EXPECT_EQ(g_sent[3].touchPrevX, 100);
    EXPECT_EQ(g_sent[3].touchX, 110);
    EXPECT_EQ(g_sent[5].touchPhase, KEvent::kTouchEnded);
    EXPECT_EQ(g_sent[5].touchPrevX, 110);

    // The release reaches mouse-style code 20 ms later, counted in present intervals.
    g_sent.clear();
    KInput::updateTouchEmulation(15, recordTouch);
    EXPECT_TRUE(g_sent.empty());
    KInput::updateTouchEmulation(5, recordTouch);
    ASSERT_EQ(types(), (std::vector<int>{2, 1}));
    EXPECT_EQ(g_sent[0].x, 120);
    EXPECT_EQ(g_sent[1].x, -1000);
    g_sent.clear();
    KInput::updateTouchEmulation(100, recordTouch);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(TouchEmulation, OtherButtonsAndFreeMovesProduceNothing) {
    deliver(KEvent::kButtonDown, 2, 10, 10);
    deliver(KEvent::kButtonUp, 2, 10, 10);
    deliver(KEvent::kButtonDown, 3, 10, 10);
    deliver(KEvent::kDoubleClick, 2, 10, 10);
    deliver(KEvent::kMouseMove, 0, 20, 20);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(TouchEmulation, SecondPressWithin500MsIsADoubleTap) {
    deliver(KEvent::kButtonDown, 1, 30, 40);
    deliver(KEvent::kButtonUp, 1, 30, 40);
    g_sent.clear();
    g_now += 499;
    deliver(KEvent::kButtonDown, 1, 31, 41);
    // Pending release first, then the double tap, the gesture begin, and the synthesised press,
    // move and double click.
    ASSERT_EQ(types(), (std::vector<int>{2, 1, 106, 100, 3, 1, 8}));
    EXPECT_EQ(g_sent[0].x, 30);
    EXPECT_EQ(g_sent[1].x, -1000);
    EXPECT_EQ(g_sent[2].touchX, 31);
    EXPECT_EQ(g_sent[6].x, 31);
    EXPECT_EQ(g_sent[6].button, 1);
}

TEST_F(TouchEmulation, PressAt500MsIsNoDoubleTap) {
    deliver(KEvent::kButtonDown, 1, 30, 40);
    deliver(KEvent::kButtonUp, 1, 30, 40);
    KInput::updateTouchEmulation(20, recordTouch);
    g_sent.clear();
    g_now += 500;
    deliver(KEvent::kButtonDown, 1, 31, 41);
    ASSERT_EQ(types(), (std::vector<int>{100, 3, 1}));
}

TEST_F(TouchEmulation, DeactivationEndsAGesture) {
    deliver(KEvent::kButtonDown, 1, 5, 6);
    g_sent.clear();
    deliver(KEvent::kDeactivated, 0, 7, 8);
    ASSERT_EQ(types(), (std::vector<int>{100}));
    EXPECT_EQ(g_sent[0].touchPhase, KEvent::kTouchEnded);
    // Without a gesture, deactivation passes as it is.
    g_sent.clear();
    deliver(KEvent::kDeactivated, 0, 7, 8);
    ASSERT_EQ(types(), (std::vector<int>{14}));
}

}  // namespace
