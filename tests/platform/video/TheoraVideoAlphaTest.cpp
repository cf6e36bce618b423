/*
 * Checks how movies with colour and alpha packed side by side become frames: the left half gives
 * the colour, the right half the alpha, and the frame is half as wide as the stream. The tests
 * feed in-memory movies to a manager, wait for a decoded frame and read its pixels. The last one
 * puts different names on the same bytes, so only the name can change the outcome.
 */
#include "VideoTestSupport.h"

using namespace videotest;

namespace {

// packed_a.ogv: colour (200, 40, 90) on the left half, a grey ramp of 4 * x on the right half.
TEST(VideoAlphaPacked, RgbaFramesTakeAlphaFromTheRightHalf) {
    TheoraVideoManager manager;
    TheoraVideoClip *clip = manager.createVideoClip(memorySource("packed_a.ogv"), TheoraOutputMode::RGBA, 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->isAlphaPacked());
    EXPECT_EQ(clip->getWidth(), 2 * kWidth);
    EXPECT_EQ(clip->getHeight(), kHeight);

    TheoraVideoFrame *frame = waitForFrame(clip);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->getWidth(), kWidth);
    ASSERT_EQ(frame->getHeight(), kHeight);
    ASSERT_EQ(frame->getBytesPerPixel(), 4);
    // Samples stay two pixels off the edges, where lossy coding can mix in the other half. Alpha
    // should be near 8 at x = 2 and near 28 at x = 7.
    for (int y : {2, kHeight / 2, kHeight - 3}) {
        for (int x = 2; x < kWidth - 2; x += 5) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            const uint8_t *p = frame->getBuffer() + y * frame->getStride() + x * 4;
            EXPECT_TRUE(colourNear({p[0], p[1], p[2]}, {200, 40, 90}));
            EXPECT_NEAR(p[3], 4 * x, 8);
        }
    }
}

TEST(VideoAlphaPacked, RgbFramesKeepTheColourHalfOnly) {
    TheoraVideoManager manager;
    TheoraVideoClip *clip = manager.createVideoClip(memorySource("packed_a.ogv"), TheoraOutputMode::RGB, 1);
    ASSERT_NE(clip, nullptr);
    TheoraVideoFrame *frame = waitForFrame(clip);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->getWidth(), kWidth);
    ASSERT_EQ(frame->getBytesPerPixel(), 3);
    EXPECT_TRUE(colourNear(centreColour(*frame), {200, 40, 90}));
}

TEST(VideoAlphaPacked, OnlyTheNameMarksAPackedClip) {
    struct Case {
        const char *name;
        bool packed;
    };
    // The stem must end in _a, whatever the slash or extension; an _a on the directory or a stem
    // of just "a" does not count.
    for (Case c : {Case{"data/movies/packed_a.ogv", true}, Case{"packed_a.mp4", true},
                   Case{"data\\movies\\intro_a.ogv", true}, Case{"data/movies/packed.ogv", false},
                   Case{"data/movies_a/packed.ogv", false}, Case{"data/movies/a.ogv", false}}) {
        SCOPED_TRACE(c.name);
        TheoraVideoManager manager;
        TheoraVideoClip *clip = manager.createVideoClip(
            std::make_unique<MemoryDataSource>(c.name, movieBytes("packed_a.ogv")), TheoraOutputMode::RGBA, 1);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->isAlphaPacked(), c.packed);
        TheoraVideoFrame *frame = waitForFrame(clip);
        ASSERT_NE(frame, nullptr);
        // Without the mark both halves stay picture, so the frame is twice as wide and opaque.
        EXPECT_EQ(frame->getWidth(), c.packed ? kWidth : 2 * kWidth);
        if (!c.packed) {
            EXPECT_EQ(frame->getBuffer()[3], 255);
        }
    }
}

}  // namespace
