/*
 * Plays real movies through VyVideo inside a test engine and compares the pixels with known
 * colours. A video is looked up by name, acquired to build its clip and picture, and released to
 * drop them again. In between, updateClips moves the clocks and uploadFrame copies a due frame
 * into the pixel buffer and the picture, so the tests alternate the two calls. Files written
 * through the fixture are remembered and removed after the test. The cases cover loose and packed
 * sources, pausing, alpha, MP4 and broken files.
 */
#include "MediaEngineFixture.h"

#include "engine/core/media/VyVideo.h"
#include "framework/graphics/KGraphic.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/window/KWindowD3D9.h"
#include "platform/video/TheoraVideoClip.h"
#include "tests/support/TestWindow.h"

using namespace mediatest;

namespace {

// The readback uses these as its size and row length, so they must match the window made by
// testWindow.
constexpr int kScreenWidth = 128;
constexpr int kScreenHeight = 96;

// One hidden window for the program: pictures need its device.
KWindowD3D9 *window() { return testWindow(kScreenWidth, kScreenHeight); }

// Drops the top eight bits, the alpha, and splits the rest: 0xFFC8285A becomes 200, 40, 90.
Rgb rgbOf(uint32_t argb) { return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)}; }

class VideoTest : public MediaEngineTest {
protected:
    void SetUp() override {
        // Asserted before the engine starts, because acquiring a video creates a picture on this
        // window's device.
        ASSERT_NE(window(), nullptr) << "no OpenGL window";
        MediaEngineTest::SetUp();
    }
    void TearDown() override {
        // The engine goes down first, then the archives, and the files last, when the tests no
        // longer use them.
        MediaEngineTest::TearDown();
        KResource::removeArchives();
        for (const std::string &name : m_written) removeFile(name);
    }
    // Use this rather than writeFile for loose movies, since TearDown deletes just the names
    // recorded here.
    void write(const std::string &name, const Bytes &bytes) {
        writeFile(name, bytes);
        m_written.push_back(name);
    }
    // Only looks the video up. Its clip and picture do not exist until the resource manager
    // acquires it.
    VyVideo *video(const char *name) { return VyVideo::get(resources(), name); }

    // The centre pixel of the picture drawn at the top left of the cleared screen.
    static Rgb drawnCentre(KGraphic *picture, int width, int height) {
        window()->setClearColor(0, 0, 0, 1);
        window()->setWorldView(0, 0, 0, 1, true);
        picture->blitRect(0, 0, float(width), float(height), 0, 0);
        const std::vector<uint32_t> pixels = readBackBuffer(kScreenWidth, kScreenHeight);
        // Rows in the readback are as long as the screen, not the picture. For a picture 64 wide
        // the pixel is column 32 of row height / 2, at index height / 2 * 128 + 32.
        return rgbOf(pixels[size_t(height / 2) * kScreenWidth + size_t(width / 2)]);
    }
    Rgb bufferCentre(const VyVideo *v) const {
        // Here a row is as long as the video itself, unlike in the screen readback.
        return rgbOf(v->pixels()[size_t(v->height() / 2) * v->width() + size_t(v->width() / 2)]);
    }

    // Uploads frames as they become ready, moving the clock one frame on after each, until the
    // clip ends. Answers the frame numbers uploaded.
    std::vector<int> playToEnd(VyVideo *v) {
        std::vector<int> uploaded;
        EXPECT_TRUE(waitFor([&] {
            if (v->uploadFrame()) {
                // lastFrame holds the frame number plus one, so 1 after frame 0, and the
                // subtraction gives back the number patternColour expects.
                const int number = int(v->lastFrame) - 1;
                uploaded.push_back(number);
                EXPECT_TRUE(colourNear(bufferCentre(v), patternColour(number))) << "frame " << number;
                VyVideo::updateClips(engine.get(), 0.04f);
            } else {
                // No frame was ready. A step of zero lets the manager work on without moving the
                // clock past a frame still being decoded.
                VyVideo::updateClips(engine.get(), 0.0f);
            }
            return v->clip->isDone();
        }));
        return uploaded;
    }

private:
    std::vector<std::string> m_written;
};

// The same movie played from the game folder and from inside a data pack.
class VideoSourceTest : public VideoTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The base part comes first because it clears the way for the engine; the movie must be in
        // place before the test acquires the video.
        VideoTest::SetUp();
        if (GetParam()) {
            ASSERT_TRUE(writePack("movies.pak", {{"data/movies/pattern.ogv", movieBytes("pattern.ogv")}}));
            ASSERT_EQ(KResource::addArchive(KSystem::makeDataFilePath("movies.pak"), ""), K_RES_OK);
        } else {
            write("data/movies/pattern.ogv", movieBytes("pattern.ogv"));
        }
    }
    void TearDown() override {
        // The base part unmounts the archives, after which movies.pak can be deleted. The loose
        // movie went through write, so the base removes that one too.
        VideoTest::TearDown();
        removeFile("movies.pak");
    }
};

TEST_P(VideoSourceTest, PlaysEveryFrameIntoThePicture) {
    VyVideo *v = video("data/movies/pattern.ogv");
    resources().acquire(v);
    ASSERT_NE(v->clip, nullptr);
    ASSERT_NE(v->picture, nullptr);
    EXPECT_FALSE(v->alpha);
    EXPECT_EQ(v->width(), kWidth);
    EXPECT_EQ(v->height(), kHeight);
    EXPECT_EQ(v->pixelCount, kWidth * kHeight);
    EXPECT_TRUE(v->clip->getTimer()->isPaused()) << "loaded paused";
    EXPECT_FALSE(v->playing);
    EXPECT_FALSE(v->isPlaying());
    // Minus one stands for no frame uploaded yet, which differs from the 1 that follows frame 0.
    EXPECT_FLOAT_EQ(v->lastFrame, -1.0f);

    // The first frame is due at time 0 even while paused; the picture shows it.
    ASSERT_TRUE(waitFor([&] { return v->uploadFrame(); }));
    EXPECT_FLOAT_EQ(v->lastFrame, 1.0f);
    EXPECT_TRUE(v->newFrame);
    EXPECT_EQ(int(v->picture->getWidth()), kWidth);
    EXPECT_TRUE(colourNear(drawnCentre(v->picture, kWidth, kHeight), patternColour(0)));

    v->play();
    EXPECT_TRUE(v->isPlaying());
    // Steps past frame 0, which was uploaded above while paused. That is why the first number
    // playToEnd collects is 1.
    VyVideo::updateClips(engine.get(), 0.04f);
    const std::vector<int> uploaded = playToEnd(v);
    ASSERT_FALSE(uploaded.empty());
    EXPECT_EQ(uploaded.front(), 1);
    EXPECT_EQ(uploaded.back(), kFrames - 1);
    EXPECT_TRUE(colourNear(drawnCentre(v->picture, kWidth, kHeight), patternColour(kFrames - 1)));
    // isPlaying also looks at the clip and turns false at its end, while the playing mark stays
    // set until a pause or a release.
    EXPECT_FALSE(v->isPlaying()) << "at its end";
    EXPECT_TRUE(v->playing);

    resources().release(v);
    EXPECT_EQ(v->clip, nullptr);
    EXPECT_EQ(v->picture, nullptr);
    EXPECT_EQ(v->pixels(), nullptr);
    EXPECT_FALSE(v->playing);

    // A new acquire builds everything again.
    resources().acquire(v);
    ASSERT_NE(v->clip, nullptr);
    EXPECT_NE(v->picture, nullptr);
    resources().release(v);
}

INSTANTIATE_TEST_SUITE_P(LooseAndPacked, VideoSourceTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Pack" : "Folder"; });

TEST_F(VideoTest, PauseStopsTheClockAndAnEndedVideoPlaysAgainFromTheStart) {
    write("data/movies/pattern.ogv", movieBytes("pattern.ogv"));
    VyVideo *v = video("data/movies/pattern.ogv");

    // Pausing a video that does not play still sets the paused mark.
    v->pause();
    EXPECT_TRUE(v->paused);
    // Cleared by hand so that the check after the later pause proves that pause sets the mark
    // itself.
    v->paused = false;

    resources().acquire(v);
    ASSERT_NE(v->clip, nullptr);
    v->play();
    VyVideo::updateClips(engine.get(), 0.1f);
    v->pause();
    EXPECT_TRUE(v->paused);
    EXPECT_FALSE(v->playing);
    EXPECT_FALSE(v->isPlaying());
    // The clock had moved by 0.1 before the pause. The next update offers another 0.2, which must
    // not be added.
    const float time = v->clip->getTimer()->getTime();
    VyVideo::updateClips(engine.get(), 0.2f);
    EXPECT_FLOAT_EQ(v->clip->getTimer()->getTime(), time) << "a paused clock stands still";

    v->play();
    playToEnd(v);
    // The element marks the end; the next play starts from time 0.
    v->ended = true;
    v->pause();
    v->play();
    EXPECT_FALSE(v->ended);
    EXPECT_FLOAT_EQ(v->clip->getTimer()->getTime(), 0.0f);
    EXPECT_TRUE(v->isPlaying());
    ASSERT_TRUE(waitFor([&] { return v->uploadFrame(); }));
    EXPECT_FLOAT_EQ(v->lastFrame, 1.0f);
    resources().release(v);
}

TEST_F(VideoTest, ApplicationPauseResumesOnlyTheVideosThatPlayed) {
    // The same movie under two names gives two separate videos, each with its own clip and clock.
    write("data/movies/one.ogv", movieBytes("pattern.ogv"));
    write("data/movies/two.ogv", movieBytes("pattern.ogv"));
    VyVideo *one = video("data/movies/one.ogv");
    VyVideo *two = video("data/movies/two.ogv");
    resources().acquire(one);
    resources().acquire(two);
    ASSERT_NE(one->clip, nullptr);
    ASSERT_NE(two->clip, nullptr);
    one->play();

    // Unlike a video's own pause, this leaves playing set and adds pausedByApplication. Resume
    // goes by that mark, so the second video, loaded but never started, keeps its clock paused.
    media().pause(*engine);
    EXPECT_TRUE(one->pausedByApplication);
    EXPECT_TRUE(one->paused);
    EXPECT_TRUE(one->playing) << "kept, so that the scene knows it played";
    EXPECT_TRUE(one->clip->getTimer()->isPaused());
    EXPECT_FALSE(two->pausedByApplication);

    media().resume(*engine);
    EXPECT_FALSE(one->pausedByApplication);
    EXPECT_TRUE(one->isPlaying());
    EXPECT_FALSE(two->playing);
    EXPECT_TRUE(two->clip->getTimer()->isPaused());
    resources().release(one);
    resources().release(two);
}

TEST_F(VideoTest, AlphaPackedMovieTakesItsAlphaFromTheRightHalf) {
    write("data/movies/packed_a.ogv", movieBytes("packed_a.ogv"));
    VyVideo *v = video("data/movies/packed_a.ogv");
    resources().acquire(v);
    ASSERT_NE(v->clip, nullptr);
    EXPECT_TRUE(v->alpha);
    // Decoded as two 64-pixel halves side by side.
    EXPECT_EQ(v->clip->getWidth(), 2 * kWidth);
    EXPECT_EQ(v->width(), kWidth);
    EXPECT_EQ(v->pixelCount, kWidth * kHeight);
    ASSERT_TRUE(waitFor([&] { return v->uploadFrame(); }));
    // Looks along the middle row. The colour is constant there while alpha grows by 4 per pixel:
    // 16 at x = 4, 120 at x = 30 and 240 at x = 60. The margins allow for lossy video coding.
    const uint32_t *row = v->pixels() + size_t(kHeight / 2) * v->width();
    for (int x : {4, 30, 60}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(colourNear(rgbOf(row[x]), {200, 40, 90}, 16));
        EXPECT_NEAR(int(row[x] >> 24), 4 * x, 8);
    }
    EXPECT_EQ(int(v->picture->getWidth()), kWidth);
    resources().release(v);
}

TEST_F(VideoTest, MissingOrDamagedMovieFailsWithALogLine) {
    // A file of one repeated byte can be opened but holds no movie, so it reaches the second
    // message instead of the first.
    write("data/movies/noise.ogv", Bytes(4096, 0x5A));
    struct Case {
        const char *name;
        const char *text;
    } cases[] = {
        {"data/movies/absent.ogv", "Can't open video."},
        {"data/movies/noise.ogv", "Can't create video although its open."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without an error callback the line goes to the log directly.
        engine->hooks().errorCallback = nullptr;
        VyVideo *v = video(c.name);
        LogCapture log;
        resources().acquire(v);
        EXPECT_NE(log.text().find(c.text), std::string::npos);
        EXPECT_EQ(v->clip, nullptr);
        // A failed load leaves no clip, so uploading, playing and pausing must all cope with a
        // null one.
        EXPECT_FALSE(v->uploadFrame());
        v->play();
        EXPECT_FALSE(v->isPlaying());
        v->pause();
        resources().release(v);

        // With one, through the engine's error report.
        reports.clear();
        listenToReports();
        // The release above makes this a fresh load that fails a second time; cleared beforehand,
        // the list must then hold exactly one line.
        resources().acquire(v);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], c.text);
        resources().release(v);
    }
}

TEST_F(VideoTest, Mp4MoviesPlayToo) {
    write("data/movies/pattern.mp4", movieBytes("pattern.mp4"));
    VyVideo *v = video("data/movies/pattern.mp4");
    resources().acquire(v);
    ASSERT_NE(v->clip, nullptr);
    v->play();
    // Nothing was uploaded before play, so the first number is not pinned down here; only reaching
    // the last frame matters.
    const std::vector<int> uploaded = playToEnd(v);
    ASSERT_FALSE(uploaded.empty());
    EXPECT_EQ(uploaded.back(), kFrames - 1);
    resources().release(v);
}

}  // namespace
