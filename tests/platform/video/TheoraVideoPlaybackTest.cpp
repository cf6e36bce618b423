/*
 * Tests normal playback: which frame is due at a given clip time, and how pausing, speed, seeking,
 * restarting and looping move that time. The Playback fixture runs its tests for two containers
 * and two pixel formats, and the VideoManager tests cover decoding ahead, logging, ownership and
 * many clips at once. Time only moves through manager.update, while workers decode in the
 * background, so tests set the time first and then wait for the frame. The movie has 10 frames at
 * 25 per second, 0.4 s in all, and most steps land mid-frame to keep rounding away from frame
 * borders.
 */
#include "VideoTestSupport.h"

using namespace videotest;

namespace {

struct Format {
    const char *file;
    TheoraOutputMode mode;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in failure
// messages.
void PrintTo(const Format &format, std::ostream *out) {
    *out << format.file << (format.mode == TheoraOutputMode::RGBA ? " RGBA" : " RGB");
}

// GoogleTest accepts only letters, digits and underscores here, so the dot is replaced:
// pattern.ogv in RGBA becomes pattern_ogv_rgba. The mode suffix keeps the names unique.
std::string formatName(const ::testing::TestParamInfo<Format> &info) {
    std::string name = info.param.file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name + (info.param.mode == TheoraOutputMode::RGBA ? "_rgba" : "_rgb");
}

class Playback : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        clip = manager.createVideoClip(memorySource(GetParam().file), GetParam().mode, 1);
        ASSERT_NE(clip, nullptr);
    }

    // The frame due now must be `number` with the pattern colour of that frame.
    void expectFrame(int number) {
        // The frame is looked at but not popped, so it stays current until the caller pops it. A
        // failed ASSERT below leaves only this helper, and the calling test runs on.
        TheoraVideoFrame *frame = waitForFrame(clip);
        ASSERT_NE(frame, nullptr) << "no frame at time " << clip->getTimePosition();
        EXPECT_EQ(frame->getFrameNumber(), number);
        EXPECT_TRUE(colourNear(centreColour(*frame), patternColour(number))) << "frame " << frame->getFrameNumber();
        if (GetParam().mode == TheoraOutputMode::RGBA) {
            EXPECT_EQ(frame->getBuffer()[3], 255);
        }
    }

    TheoraVideoManager manager{2};
    // Owned by the manager, which destroys it along with itself.
    TheoraVideoClip *clip = nullptr;
};

TEST_P(Playback, ReportsTheStreamShape) {
    EXPECT_EQ(clip->getWidth(), kWidth);
    EXPECT_EQ(clip->getHeight(), kHeight);
    EXPECT_FALSE(clip->isAlphaPacked());
    EXPECT_FLOAT_EQ(clip->getFPS(), kFps);
    EXPECT_EQ(clip->getNumFrames(), kFrames);
    EXPECT_NEAR(clip->getDuration(), kFrames / kFps, 1e-6);
    EXPECT_EQ(clip->getName(), std::string("data/movies/") + GetParam().file);

    TheoraVideoFrame *frame = waitForFrame(clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), kWidth);
    EXPECT_EQ(frame->getHeight(), kHeight);
    EXPECT_EQ(frame->getBytesPerPixel(), GetParam().mode == TheoraOutputMode::RGBA ? 4 : 3);
}

TEST_P(Playback, ShowsEveryFrameInOrderThenEnds) {
    // Looked at halfway through each frame's time, every frame is shown once, none dropped.
    manager.update(0.5f / kFps);
    for (int n = 0; n < kFrames; ++n) {
        expectFrame(n);
        clip->popFrame();
        // After frame n is popped the clock still stands at n + 0.5 frames, and the next one
        // starts at n + 1. For the last frame this also shows that popping it does not end the
        // clip.
        EXPECT_EQ(clip->getNextFrame(), nullptr) << "frame " << n + 1 << " is not due yet";
        EXPECT_FALSE(clip->isDone());
        manager.update(1.0f / kFps);
    }
    ASSERT_TRUE(runToEnd(manager, clip));
    EXPECT_EQ(clip->getNextFrame(), nullptr);
    EXPECT_EQ(clip->getNumDisplayedFrames(), kFrames);
    EXPECT_EQ(clip->getNumDroppedFrames(), 0);
}

TEST_P(Playback, TimeStepsOfTheLogicTickAddUp) {
    // 0.01 s ticks: frame 3 starts at 0.12 s, twelve ticks in.
    for (int i = 0; i < 12; ++i) manager.update(0.01f);
    expectFrame(3);
    EXPECT_NEAR(clip->getTimePosition(), 0.12f, 1e-4);
}

TEST_P(Playback, ALongStepSkipsTheFramesItPasses) {
    manager.update(7.5f / kFps);
    expectFrame(7);
    // The number of dropped frames is left open. The displayed count stays 0 because fetching a
    // frame does not count as showing it; popping does.
    EXPECT_GT(clip->getNumDroppedFrames(), 0);
    EXPECT_EQ(clip->getNumDisplayedFrames(), 0);
}

TEST_P(Playback, APausedTimerHoldsTheClip) {
    TheoraTimer *timer = clip->getTimer();
    EXPECT_FALSE(timer->isPaused());
    manager.update(2.5f / kFps);
    timer->pause();
    EXPECT_TRUE(timer->isPaused());
    // Five seconds would run far past the 0.4 s movie if the pause did not hold.
    manager.update(5.0f);
    EXPECT_NEAR(timer->getTime(), 2.5f / kFps, 1e-5);
    expectFrame(2);
    EXPECT_FALSE(clip->isDone());

    timer->play();
    // Time resumes from 2.5 frames, not from what passed during the pause: 2.5 + 2 = 4.5, so frame
    // 4 is due.
    manager.update(2.0f / kFps);
    expectFrame(4);
}

TEST_P(Playback, SpeedScalesTheElapsedTime) {
    clip->setPlaybackSpeed(2.0f);
    // 2.75 frame times at double speed make 5.5, the middle of frame 5.
    manager.update(2.75f / kFps);
    EXPECT_NEAR(clip->getTimePosition(), 5.5f / kFps, 1e-5);
    expectFrame(5);
}

TEST_P(Playback, SeeksToAFrameClampedToTheClip) {
    struct Case {
        int target;
        int expected;
    };
    // The same clip is reused, so this covers a seek forward, a seek back, a negative target
    // raised to 0 and the last frame. Frame 7 puts the clock at 7 / 25 = 0.28 s.
    for (Case c : {Case{7, 7}, Case{2, 2}, Case{-4, 0}, Case{9, 9}}) {
        SCOPED_TRACE(c.target);
        clip->getTimer()->pause();
        clip->seekToFrame(c.target);
        EXPECT_NEAR(clip->getTimePosition(), c.expected / kFps, 1e-5);
        expectFrame(c.expected);
        EXPECT_FALSE(clip->isDone());
    }
}

TEST_P(Playback, SeekingToTheFrameCountEndsTheClip) {
    // Target 35 is cut to 10, one past the last frame, which is the end position at 0.4 s.
    clip->seekToFrame(kFrames + 25);
    EXPECT_NEAR(clip->getTimePosition(), kFrames / kFps, 1e-5);
    ASSERT_TRUE(runToEnd(manager, clip));
    EXPECT_EQ(clip->getNextFrame(), nullptr);

    // A seek back clears the end mark.
    clip->seekToFrame(4);
    EXPECT_FALSE(clip->isDone());
    expectFrame(4);
}

TEST_P(Playback, TimerSeekMovesTimeAndPicture) {
    clip->getTimer()->pause();
    // Seeking through the timer uses seconds and may land inside a frame: 6.5 frames is 0.26 s,
    // which shows frame 6. The pause survives the seek.
    clip->getTimer()->seek(6.5f / kFps);
    EXPECT_TRUE(clip->getTimer()->isPaused());
    expectFrame(6);
    clip->getTimer()->seek(0.0f);
    expectFrame(0);
}

TEST_P(Playback, RestartAfterTheEndPlaysFromFrameZero) {
    manager.update(1.0f);
    ASSERT_TRUE(runToEnd(manager, clip));
    clip->restart();
    EXPECT_FALSE(clip->isDone());
    EXPECT_FLOAT_EQ(clip->getTimePosition(), 0.0f);
    expectFrame(0);
    clip->popFrame();
    manager.update(1.5f / kFps);
    expectFrame(1);
}

TEST_P(Playback, AutoRestartLoopsInsteadOfEnding) {
    clip->setAutoRestart(true);
    manager.update(9.5f / kFps);
    expectFrame(9);
    // Popping the last frame of the first round makes way for frame 0 of the next.
    clip->popFrame();
    manager.update(1.0f / kFps);  // 10.5 frames in: half a frame into the second round
    EXPECT_NEAR(clip->getTimePosition(), 0.5f / kFps, 1e-4);
    expectFrame(0);
    EXPECT_FALSE(clip->isDone());

    // Switching looping off lets the clip end again; clearing the end mark is the caller's.
    clip->setAutoRestart(false);
    manager.update(1.0f);
    ASSERT_TRUE(runToEnd(manager, clip));
    clip->clearEndMark();
    EXPECT_FALSE(clip->isDone());
}

INSTANTIATE_TEST_SUITE_P(Movies, Playback,
                         ::testing::Values(Format{"pattern.ogv", TheoraOutputMode::RGB},
                                           Format{"pattern.ogv", TheoraOutputMode::RGBA},
                                           Format{"pattern.mp4", TheoraOutputMode::RGB},
                                           Format{"pattern.mp4", TheoraOutputMode::RGBA}),
                         formatName);

TEST(VideoManager, DecodesAheadUpToThePrecacheCount) {
    TheoraVideoManager manager(1);
    EXPECT_EQ(manager.getDefaultNumPrecachedFrames(), 4);
    // Must come before the clip is created, which takes its count from this default.
    manager.setDefaultNumPrecachedFrames(3);
    TheoraVideoClip *clip = manager.createVideoClip(memorySource("pattern.ogv"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getNumPrecachedFrames(), 3);
    // With the clock held at 0 no frame expires, so the ready count can only change through
    // decoding and popping.
    clip->getTimer()->pause();
    ASSERT_TRUE(waitFor([&] { return clip->getNumReadyFrames() == 3; }));
    // Only the first of them is due at time 0.
    TheoraVideoFrame *frame = clip->getNextFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameNumber(), 0);
    clip->popFrame();
    EXPECT_EQ(clip->getNextFrame(), nullptr);
    // Popping frame 0 frees a place, and a worker fills it again without the clock moving.
    ASSERT_TRUE(waitFor([&] { return clip->getNumReadyFrames() == 3; }));
    EXPECT_LE(clip->getNumReadyFrames(), 3);
}

TEST(VideoManager, LogsTheSourceNameOnCreation) {
    TheoraVideoManager manager;
    std::vector<std::string> lines;
    manager.setLogFunction([&](const std::string &line) { lines.push_back(line); });
    TheoraVideoClip *clip = manager.createVideoClip(memorySource("pattern.ogv"));
    ASSERT_NE(clip, nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Creating video from data source: data/movies/pattern.ogv");
    EXPECT_EQ(manager.getNumClips(), 1);
    manager.destroyVideoClip(clip);
    EXPECT_EQ(manager.getNumClips(), 0);
}

TEST(VideoManager, DestroyingAClipDeletesItsDataSource) {
    TheoraVideoManager manager;
    std::atomic<bool> destroyed{false};
    TheoraVideoClip *clip = manager.createVideoClip(memorySource("pattern.mp4", &destroyed));
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(destroyed);
    manager.destroyVideoClip(clip);
    EXPECT_TRUE(destroyed);
    // Destroying a null clip is allowed and does nothing to the manager's other clips.
    manager.destroyVideoClip(nullptr);
}

// Many clips on several workers, seeked, restarted and destroyed while they decode; meant for
// the ThreadSanitizer build as much as for the results.
TEST(VideoManager, ClipsComeAndGoWhileWorkersDecode) {
    TheoraVideoManager manager(3);
    std::vector<TheoraVideoClip *> clips;
    for (int i = 0; i < 8; ++i) {
        const char *file = i % 2 ? "pattern.mp4" : "pattern.ogv";
        // Varies container, pixel format and the last argument across the clips; clips 0, 3 and 6
        // use RGB and the rest RGBA.
        TheoraVideoClip *clip = manager.createVideoClip(
            memorySource(file), i % 3 ? TheoraOutputMode::RGBA : TheoraOutputMode::RGB, 1 + i % 4);
        ASSERT_NE(clip, nullptr);
        clips.push_back(clip);
    }
    for (int step = 0; step < 30; ++step) {
        manager.update(0.013f);
        for (size_t i = 0; i < clips.size(); ++i) {
            TheoraVideoClip *clip = clips[i];
            if (TheoraVideoFrame *frame = clip->getNextFrame()) {
                // Which frame is ready depends on thread timing, so the colour is checked against
                // the frame's own number.
                EXPECT_TRUE(colourNear(centreColour(*frame), patternColour(frame->getFrameNumber())));
                clip->popFrame();
            }
            // Staggered so that one clip is disturbed while others decode: clip 0 seeks at step 5
            // and restarts at step 12, clip 6 at steps 11 and 18.
            if (step == 5 + static_cast<int>(i)) clip->seekToFrame(static_cast<int>(i));
            if (step == 12 + static_cast<int>(i)) clip->restart();
        }
        if (step == 8) {
            // Done after the inner loop so that the list does not shrink while it is walked. Seven
            // clips remain.
            manager.destroyVideoClip(clips.back());
            clips.pop_back();
        }
    }
    // Destroys clips 0, 2, 4 and 6 of the seven and leaves three, which is 7 / 2 rounded down. The
    // list keeps the stale pointers, so from here only its size may be used.
    for (size_t i = 0; i < clips.size(); i += 2) manager.destroyVideoClip(clips[i]);
    EXPECT_EQ(manager.getNumClips(), static_cast<int>(clips.size() / 2));
    // The manager's destructor stops the workers and takes the rest.
}

}  // namespace
