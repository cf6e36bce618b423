// Which frame a renderable shows when: sprite sheets of scene images, and the looped and one-shot
// animations of animated images, including restarts by setAnimation.
#include <gtest/gtest.h>

#include "ObjectsTestSupport.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VySceneImage.h"

namespace {

using objects_test::engine;

struct SheetCase {
    const char *name;
    int columns, rows, firstFrame, delay;
    float fps;
    std::vector<std::pair<int, int>> timeToFrame;
};

TEST(SceneImageFrames, SpriteSheetTiming) {
    const SheetCase cases[] = {
        {"single picture ignores timing", 1, 1, 0, 0, 8, {{0, 0}, {50, 0}, {99, 0}}},
        {"no cells ignores timing", 0, 0, 0, 0, 8, {{0, 0}, {77, 0}}},
        {"4 x 2 at 8 fps: 100-tick cycle",
         4,
         2,
         0,
         0,
         8,
         {{0, 0}, {12, 0}, {13, 1}, {24, 1}, {25, 2}, {99, 7}, {100, 0}, {113, 1}}},
        {"delay 50 holds the first frame", 4, 2, 0, 50, 8, {{0, 0}, {62, 0}, {63, 1}, {149, 7}, {150, 0}}},
        {"negative delay: first frame only", 4, 2, 2, -1, 8, {{0, 2}, {50, 2}, {99, 2}}},
        {"negative time wraps into the cycle", 4, 2, 0, 0, 8, {{-1, 7}, {-100, 0}, {-87, 1}}},
        {"first frame 3 of 4 wraps to 0", 2, 2, 3, 0, 4, {{0, 3}, {25, 0}, {50, 1}, {75, 2}}},
        {"first frame past the cells wraps", 4, 2, 9, -1, 8, {{0, 1}, {50, 1}}},
        {"negative first frame counts from the last", 4, 2, -1, 0, 8, {{0, 7}, {13, 0}, {99, 6}}},
        {"no fps: first frame", 4, 1, 1, 0, 0, {{0, 1}, {500, 1}}},
        // A rate so high that the animated span rounds to nothing: no division, first frame.
        {"fps too high for a span", 2, 1, 0, 0, 1e9f, {{0, 0}, {5, 0}}},
        {"fps too high with a delay", 2, 1, 0, 10, 1e9f, {{0, 0}, {9, 0}, {10, 0}, {11, 0}}},
    };
    for (const SheetCase &c : cases) {
        VySceneImage image;
        image.columns = c.columns;
        image.rows = c.rows;
        image.firstFrame = c.firstFrame;
        image.delay = c.delay;
        image.fps = c.fps;
        for (auto [time, frame] : c.timeToFrame) EXPECT_EQ(image.frameAt(time), frame) << c.name << " at " << time;
    }
}

TEST(SceneImageFrames, LoopPosition) {
    VySceneImage image;
    int position = -1;
    EXPECT_FALSE(image.loopPosition(30, &position));
    EXPECT_EQ(position, 0);
    image.columns = 4;
    image.rows = 2;
    image.fps = 8;
    image.delay = 50;
    EXPECT_TRUE(image.loopPosition(160, &position));
    EXPECT_EQ(position, 10);
    EXPECT_TRUE(image.loopPosition(-160, &position));
    EXPECT_EQ(position, 10);
    image.delay = -1;
    EXPECT_FALSE(image.loopPosition(160, &position));
}

// An animated image of n frames read from a text (frames are textures that are never loaded).
std::unique_ptr<VyAnimatedImage> animation(const char *text) {
    auto image = std::make_unique<VyAnimatedImage>();
    image->parse(*engine(), "anim/timing", "anim/timing/test.anim", text);
    return image;
}

int frameAt(VyAnimatedImage &image, int time) {
    float rect[4];
    image.frameRect(time, rect);
    return image.current ? image.current->frame : -1;
}

TEST(AnimatedImageFrames, LoopedAndOneShot) {
    auto looped = animation("f_xx.png=0:3\nDuration=1\n");
    const std::pair<int, int> loopedTimes[] = {{0, 0}, {24, 0}, {25, 1}, {74, 2}, {75, 3}, {99, 3}, {100, 0}, {130, 1}};
    for (auto [time, frame] : loopedTimes) EXPECT_EQ(frameAt(*looped, time), frame) << "looped at " << time;

    // Loops=0 stops on the last frame: frame 3 at t = 75 and from then on.
    auto once = animation("f_xx.png=0:3\nDuration=1\nLoops=0\n");
    const std::pair<int, int> onceTimes[] = {{0, 0}, {50, 2}, {75, 3}, {100, 3}, {130, 3}, {1000, 3}};
    for (auto [time, frame] : onceTimes) EXPECT_EQ(frameAt(*once, time), frame) << "one-shot at " << time;
    EXPECT_TRUE(once->current->finished);

    int position = -1;
    EXPECT_TRUE(looped->loopPosition(130, &position));
    EXPECT_EQ(position, 30);
}

// Selecting an animation puts it (and the one it replaces) back to frame 0 and not finished; its
// frames then follow the caller's time (the element starts its counter again when it selects).
TEST(AnimatedImageFrames, SelectingRestartsTheAnimationAtTheCallersTime) {
    auto image = animation("a.png\nAnimation=run\nr_xx.png=1:4\nDuration=2\nLoops=0\n");
    ASSERT_EQ(frameAt(*image, 0), 0);
    // Selected at time 1130 of the caller's clock: 130 ticks into the 200-tick pass.
    ASSERT_TRUE(image->setAnimation("run"));
    EXPECT_EQ(image->current->frame, 0);
    EXPECT_EQ(frameAt(*image, 1130), 2);
    EXPECT_FALSE(image->current->finished);
    EXPECT_EQ(frameAt(*image, 1150), 3);
    EXPECT_TRUE(image->current->finished);
    EXPECT_EQ(frameAt(*image, 1220), 3);
    // Selecting it again restarts it.
    ASSERT_TRUE(image->setAnimation("run"));
    EXPECT_FALSE(image->current->finished);
    EXPECT_EQ(frameAt(*image, 0), 0);
    EXPECT_EQ(frameAt(*image, 60), 1);
    // An unknown name changes nothing.
    EXPECT_FALSE(image->setAnimation("walk"));
    EXPECT_STREQ(image->current->name, "run");
    EXPECT_EQ(frameAt(*image, 110), 2);
}

// A frame's share of the pass is taken in float ticks: 0.6 s is a little over 60 ticks, so each of
// three frames lasts a little over 20 and the next one starts a tick after the whole multiple.
TEST(AnimatedImageFrames, FramesShareThePassInFloatTicks) {
    auto image = animation("f_xx.png=0:2\nDuration=0.6\n");
    const std::pair<int, int> times[] = {{0, 0}, {20, 0}, {21, 1}, {40, 1}, {41, 2}, {59, 2}, {60, 0}, {80, 0}};
    for (auto [time, frame] : times) EXPECT_EQ(frameAt(*image, time), frame) << "at " << time;
}

TEST(AnimatedImageFrames, NoPeriodOrNoFramesDividesNothing) {
    // Duration 0 (no "Duration" line), tiny and negative durations: the first frame, always.
    for (const char *text : {"f_xx.png=0:3\n", "f_xx.png=0:3\nDuration=0.001\n", "f_xx.png=0:3\nDuration=-2\n"}) {
        auto image = animation(text);
        for (int time : {0, 1, 57, -3}) EXPECT_EQ(frameAt(*image, time), 0) << text << " at " << time;
    }
    // An animation without frames shows no texture and leaves no rectangle.
    auto empty = animation("Duration=1\n");
    float rect[4] = {1, 2, 3, 4};
    empty->frameRect(40, rect);
    EXPECT_EQ(empty->texture(), nullptr);
    EXPECT_FLOAT_EQ(rect[2], 0);
    EXPECT_FLOAT_EQ(rect[3], 0);
    // Without any animation the rectangle stays as passed.
    VyAnimatedImage none;
    float untouched[4] = {1, 2, 3, 4};
    none.frameRect(40, untouched);
    EXPECT_FLOAT_EQ(untouched[2], 3);
}

}  // namespace
