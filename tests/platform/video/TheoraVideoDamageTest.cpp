/*
 * Feeds broken movies to the video manager and checks that it either refuses them with a log line
 * or plays them to an end. Files with nothing playable must yield a null clip, a deleted source
 * and a reason in the log. Files damaged further in may be refused or played, but a clip that does
 * start must reach its end mark, also after a seek and a restart.
 */
#include "VideoTestSupport.h"

using namespace videotest;

namespace {

// Linear congruential generator with a fixed seed, so a failure repeats with the same bytes. The
// unsigned state wraps modulo 2^32, and the output comes from bits 16 to 23 because the lowest
// bits of such a generator repeat quickly.
std::vector<uint8_t> garbage(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (uint8_t &b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// An empty reason matches any log line, since find("") returns 0; those cases only ask that some
// refusal is logged.
struct Unplayable {
    const char *label;
    std::string name;
    std::vector<uint8_t> bytes;
    const char *reason;  // part of the log line
};

TEST(VideoDamage, UnplayableFilesFailWithALogLine) {
    std::vector<uint8_t> ogv = movieBytes("pattern.ogv");
    std::vector<uint8_t> mp4 = movieBytes("pattern.mp4");
    const Unplayable cases[] = {
        {"empty", "data/movies/empty.ogv", {}, "not a readable movie"},
        {"noise", "data/movies/noise.ogv", garbage(4096), "not a readable movie"},
        {"ogg header only", "data/movies/cut.ogv", {ogv.begin(), ogv.begin() + 40}, ""},
        {"mp4 without its index", "data/movies/cut.mp4", {mp4.begin(), mp4.begin() + 64}, ""},
        {"sound only", "data/movies/sound.ogg", movieBytes("sound.ogg"), "no video stream"},
    };
    for (const Unplayable &c : cases) {
        SCOPED_TRACE(c.label);
        TheoraVideoManager manager;
        std::vector<std::string> lines;
        manager.setLogFunction([&](const std::string &line) { lines.push_back(line); });
        std::atomic<bool> destroyed{false};
        TheoraVideoClip *clip =
            manager.createVideoClip(std::make_unique<MemoryDataSource>(c.name, c.bytes, &destroyed));
        EXPECT_EQ(clip, nullptr);
        EXPECT_TRUE(destroyed) << "the refused source is deleted";
        EXPECT_EQ(manager.getNumClips(), 0);
        // One line announces the source and the second gives the refusal. This is an ASSERT
        // because lines[1] is read next.
        ASSERT_EQ(lines.size(), 2u);
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(lines[1].rfind("Video '" + c.name + "' not played: ", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find(c.reason), std::string::npos) << lines[1];
    }
}

TEST(VideoDamage, AlphaPackedClipNeedsTwoColumns) {
    // A 1-pixel-wide movie named as alpha-packed has no usable width.
    const std::vector<uint8_t> bytes = movieBytes("thin.mkv");
    ASSERT_FALSE(bytes.empty());

    TheoraVideoManager manager;
    std::vector<std::string> lines;
    manager.setLogFunction([&](const std::string &line) { lines.push_back(line); });
    // The _a suffix halves the width, and half of one column is zero in whole numbers.
    EXPECT_EQ(manager.createVideoClip(std::make_unique<MemoryDataSource>("data/movies/thin_a.ogv", bytes)), nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("unusable picture size"), std::string::npos) << lines.back();
    // The same movie under a plain name plays.
    TheoraVideoClip *clip = manager.createVideoClip(std::make_unique<MemoryDataSource>("data/movies/thin.ogv", bytes));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getWidth(), 1);
}

// Movies cut short or with noise inside still end cleanly: the manager's update reaches the end
// mark and nothing hangs, whatever number of frames survives.
TEST(VideoDamage, DamagedStreamsPlayToAnEnd) {
    for (const char *file : {"pattern.ogv", "pattern.mp4"}) {
        std::vector<uint8_t> good = movieBytes(file);
        struct Variant {
            const char *label;
            std::vector<uint8_t> bytes;
        };
        std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() * 6 / 10);
        std::vector<uint8_t> noisy = good;
        std::vector<uint8_t> noise = garbage(good.size() / 4);
        // Overwrites the third quarter of the file and leaves the first half and the tail intact.
        // Half plus a quarter, both rounded down, cannot run past the end of the copy.
        std::copy(noise.begin(), noise.end(), noisy.begin() + good.size() / 2);
        for (const Variant &v : {Variant{"cut", cut}, Variant{"noisy", noisy}}) {
            SCOPED_TRACE(std::string(file) + " " + v.label);
            TheoraVideoManager manager(2);
            TheoraVideoClip *clip =
                manager.createVideoClip(std::make_unique<MemoryDataSource>(file, v.bytes), TheoraOutputMode::RGBA, 2);
            if (!clip) continue;  // refusing it at the start is as good
            int shown = 0;
            // The clip's clock moves by 0.01 s per poll instead of following real time, and frames
            // are popped as they come due to make room for more.
            ASSERT_TRUE(waitFor([&] {
                manager.update(0.01f);
                if (clip->getNextFrame()) {
                    clip->popFrame();
                    ++shown;
                }
                return clip->isDone();
            }));
            EXPECT_LE(shown, kFrames);
            // Seeking a damaged clip is safe too.
            clip->seekToFrame(8);
            // The first run left the end mark set. It has to be cleared here, or the wait below
            // would succeed at once without playing anything.
            clip->restart();
            ASSERT_TRUE(waitFor([&] {
                manager.update(0.05f);
                if (clip->getNextFrame()) clip->popFrame();
                return clip->isDone();
            }));
        }
    }
}

}  // namespace
