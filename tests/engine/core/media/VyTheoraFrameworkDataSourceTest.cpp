/*
 * Checks that a movie file can be read through the data source in the same way whether it lies
 * loose in the folder or inside a mounted pack. A fixture sets up one of the two layouts, chosen
 * by a bool parameter, and the tests then use identical names in both. One test drives the source
 * by hand with reads and seeks; another hands it to a clip manager and plays the movie to its end.
 * The mounted archives are shared state in KResource, so they are cleared before and after each
 * run.
 */
#include "MediaTestSupport.h"

#include "engine/core/media/VyTheoraFrameworkDataSource.h"
#include "platform/video/TheoraVideoManager.h"

#include <cstring>
#include <memory>

using namespace mediatest;

namespace {

// The step of 7 makes the bytes repeat after 256 places, so data from a wrong offset shows up:
// byte 0 is 3, while byte 600 is 4203 mod 256, or 107.
Bytes counting(int size) {
    Bytes bytes(size);
    for (int i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// The same file reached as a loose file and from inside a data pack.
class DataSourceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // A pack left mounted by an earlier test could otherwise answer for the loose names.
        KResource::removeArchives();
        if (GetParam()) {
            ASSERT_TRUE(writePack("source.pak", {{"data/movies/bytes.bin", counting(1000)},
                                                 {"data/movies/pattern.ogv", movieBytes("pattern.ogv")}}));
            ASSERT_EQ(KResource::addArchive(KSystem::makeDataFilePath("source.pak"), ""), K_RES_OK);
        } else {
            writeFile("data/movies/bytes.bin", counting(1000));
            writeFile("data/movies/pattern.ogv", movieBytes("pattern.ogv"));
        }
    }
    void TearDown() override {
        // Unmounted before source.pak is deleted. Both layouts share this cleanup, so it also
        // names files the current one never wrote.
        KResource::removeArchives();
        removeFile("data/movies/bytes.bin");
        removeFile("data/movies/pattern.ogv");
        removeFile("source.pak");
    }
};

TEST_P(DataSourceTest, ReadsSeeksAndStopsAtTheEnd) {
    VyTheoraFrameworkDataSource source("data/movies/bytes.bin");
    ASSERT_TRUE(source.open());
    EXPECT_EQ(source.name(), "data/movies/bytes.bin");
    EXPECT_EQ(source.size(), 1000u);
    EXPECT_EQ(source.tell(), 0u);

    const Bytes expected = counting(1000);
    uint8_t buffer[600];
    ASSERT_EQ(source.read(buffer, 600), 600);
    EXPECT_EQ(std::memcmp(buffer, expected.data(), 600), 0);
    EXPECT_EQ(source.tell(), 600u);

    // A read over the end answers what the file still held and nothing past it.
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(source.read(buffer, 600), 400);
    EXPECT_EQ(std::memcmp(buffer, expected.data() + 600, 400), 0);
    EXPECT_EQ(buffer[400], 0xEE) << "nothing is written past the answered bytes";
    EXPECT_EQ(source.tell(), 1000u);
    EXPECT_EQ(source.read(buffer, 10), 0);

    source.seek(990);
    EXPECT_EQ(source.tell(), 990u);
    ASSERT_EQ(source.read(buffer, 100), 10);
    EXPECT_EQ(buffer[0], expected[990]);

    // Seeking past the end must not spoil the source: the read there gives 0, and after going back
    // to 0 reading works again.
    source.seek(5000);
    EXPECT_EQ(source.read(buffer, 10), 0) << "past the end";
    source.seek(0);
    ASSERT_EQ(source.read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], expected[0]);
}

TEST_P(DataSourceTest, FeedsTheWorkerThreadsOfAClip) {
    TheoraVideoManager manager(2);
    auto source = std::make_unique<VyTheoraFrameworkDataSource>("data/movies/pattern.ogv");
    ASSERT_TRUE(source->open());
    TheoraVideoClip *clip = manager.createVideoClip(std::move(source), TheoraOutputMode::RGB, 3);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getWidth(), kWidth);
    EXPECT_EQ(clip->getHeight(), kHeight);

    // Plays every frame through, the workers reading ahead from the archive chain meanwhile.
    // Time moves on by one frame (25 per second) only once the due frame was shown, so a slow
    // worker on a loaded machine never turns frames late.
    int shown = 0;
    // Starts below frame 0. Numbers that strictly rise from here, kFrames of them and ending at
    // kFrames - 1, can only be 0, 1, 2 and so on without a gap.
    int last = -1;
    ASSERT_TRUE(waitFor([&] {
        if (TheoraVideoFrame *frame = clip->getNextFrame()) {
            EXPECT_GT(frame->getFrameNumber(), last);
            last = frame->getFrameNumber();
            clip->popFrame();
            ++shown;
            manager.update(0.04f);
        } else {
            manager.update(0.0f);
        }
        return clip->isDone();
    }));
    EXPECT_EQ(shown, kFrames);
    EXPECT_EQ(last, kFrames - 1);
    manager.destroyVideoClip(clip);
}

INSTANTIATE_TEST_SUITE_P(LooseAndPacked, DataSourceTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Pack" : "Folder"; });

TEST(DataSource, MissingFileDoesNotOpenAndReadsNothing) {
    VyTheoraFrameworkDataSource source("data/movies/absent.ogv");
    EXPECT_FALSE(source.open());
    EXPECT_FALSE(source.isOpen());
    uint8_t buffer[16];
    EXPECT_EQ(source.read(buffer, 16), 0);
    // Without an open file the seek has no effect, so the position stays 0.
    source.seek(4);
    EXPECT_EQ(source.tell(), 0u);
    EXPECT_EQ(source.size(), 0u);
}

}  // namespace
