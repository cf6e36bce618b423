#include "SoundFixtures.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdlib>

using namespace soundtest;

namespace {

// A mono 16-bit source of `total` frames whose frame i holds value(i); the refill thread calls
// it under the sound lock, the test only between plays.
struct RampSource {
    int total = 0;
    int position = 0;
    int resets = 0;

    static int16_t value(int frame) { return static_cast<int16_t>((frame * 7) % 20000 - 10000); }

    static void reset(void *user) {
        auto *self = static_cast<RampSource *>(user);
        self->position = 0;
        ++self->resets;
    }
    static int fill(void *user, void *buffer, int bytes) {
        auto *self = static_cast<RampSource *>(user);
        const int frames = std::min(bytes / 2, self->total - self->position);
        auto *out = static_cast<int16_t *>(buffer);
        for (int i = 0; i < frames; ++i) out[i] = value(self->position + i);
        self->position += frames;
        return frames * 2;
    }
};

constexpr int kHalfBytes = 4096;  // 2048 frames of mono 16-bit
constexpr int kChunk = 512;

class KSoundStream : public SoundTest {
protected:
    // Mixes in chunks, servicing the streams after each as the refill thread would, until the
    // sound stops or `limit` frames have been mixed. Returns the left channel.
    std::vector<int16_t> playOut(KSound &sound, int limit, int *framesWhenStopped = nullptr) {
        std::vector<int16_t> left;
        while (int(left.size()) < limit) {
            const auto out = mix(kChunk);
            for (int i = 0; i < kChunk; ++i) left.push_back(out[2 * i]);
            KSound::serviceStreams();
            if (!sound.isPlaying()) {
                if (framesWhenStopped) *framesWhenStopped = int(left.size());
                break;
            }
        }
        return left;
    }
};

}  // namespace

TEST_F(KSoundStream, CallbackStreamIsRefilledAndEndsAfterTheLastSound) {
    RampSource source;
    source.total = 5000;  // two whole halves and a part of a third
    KSound sound;
    sound.createCallbackStream(1, 16, 44100, &RampSource::reset, &RampSource::fill, &source, kHalfBytes);
    ASSERT_TRUE(sound.isLoaded());
    ASSERT_TRUE(sound.isStream());
    sound.playStream(false, false);
    EXPECT_EQ(source.resets, 1);
    EXPECT_TRUE(sound.isPlaying());

    int stoppedAt = 0;
    const auto left = playOut(sound, 20000, &stoppedAt);
    ASSERT_GT(stoppedAt, 0) << "the stream stops by itself";
    const double gain = fullVolumeGain();
    for (int i = 0; i < source.total; ++i) ASSERT_NEAR(left[i], RampSource::value(i) * gain, 1) << i;
    for (size_t i = source.total; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
    // The last sound lies in the first half of the third pass; the stream plays that half out.
    EXPECT_GE(stoppedAt, 3 * 2048);
    EXPECT_LE(stoppedAt, 3 * 2048 + kChunk);
    EXPECT_NEAR(sound.getStreamTime(), 5000 / 44100.0, 1e-9);
    EXPECT_FALSE(sound.hasWrapped());
}

TEST_F(KSoundStream, StreamPlaysUntilAllQueuedSoundIsHeard) {
    // Ends just before the buffer wraps: the stream must keep playing through its last sound
    // whatever the cursors do.
    RampSource source;
    source.total = 4096 - 100;
    KSound sound;
    sound.createCallbackStream(1, 16, 44100, &RampSource::reset, &RampSource::fill, &source, kHalfBytes);
    sound.playStream(false, false);
    std::vector<int16_t> left;
    for (int mixed = 0; mixed < 4096 - kChunk; mixed += kChunk) {
        const auto out = mix(kChunk);
        for (int i = 0; i < kChunk; ++i) left.push_back(out[2 * i]);
        KSound::serviceStreams();
        ASSERT_TRUE(sound.isPlaying()) << "stopped early after " << mixed + kChunk << " frames";
    }
    const int mixedBefore = int(left.size());
    const auto rest = playOut(sound, 8192);
    left.insert(left.end(), rest.begin(), rest.end());
    EXPECT_FALSE(sound.isPlaying());
    for (int i = 0; i < source.total; ++i) ASSERT_NEAR(left[i], RampSource::value(i) * fullVolumeGain(), 1) << i;
    EXPECT_LE(int(left.size()), mixedBefore + 2048 + kChunk);
}

TEST_F(KSoundStream, LoopingStreamRestartsSeamlessly) {
    RampSource source;
    source.total = 3000;  // shorter than the two halves together
    KSound sound;
    sound.createCallbackStream(1, 16, 44100, &RampSource::reset, &RampSource::fill, &source, kHalfBytes);
    sound.playStream(true, false);
    const auto left = playOut(sound, 10000);
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_TRUE(sound.hasWrapped());
    const double gain = fullVolumeGain();
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR(left[i], RampSource::value(int(i % source.total)) * gain, 1) << i;

    sound.stopStream();
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_TRUE(allZero(mix(64)));
}

TEST_F(KSoundStream, OggStreamFromAFilePlaysToItsEnd) {
    const int frames = 30000;
    const Bytes file = encodeOgg(1, 22050, sweep(1, 22050, frames));
    KSound sound;
    ASSERT_TRUE(sound.loadStream(writeFile("music.ogg", file).c_str()));
    sound.playStream(false, false);
    int stoppedAt = 0;
    const auto left = playOut(sound, 200000, &stoppedAt);
    ASSERT_GT(stoppedAt, 0);
    // 22050 Hz plays as twice as many output frames.
    EXPECT_GE(stoppedAt, 2 * frames);
    double energy = 0;
    for (int i = 0; i < 2 * frames; ++i) energy += double(left[i]) * left[i];
    EXPECT_GT(std::sqrt(energy / (2 * frames)), 5000.0);
    for (size_t i = 2 * frames + 4; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
    EXPECT_NEAR(sound.getStreamTime(), frames / 22050.0, 0.01);

    // It plays again from the start.
    sound.playStream(false, false);
    EXPECT_TRUE(sound.isPlaying());
    const auto again = mix(512);
    for (int i = 0; i < 512; ++i) EXPECT_EQ(again[2 * i], left[i]) << i;
}

TEST_F(KSoundStream, RandomStartLandsInsideTheStream) {
    const int frames = 44100;
    const Bytes file = encodeOgg(1, 44100, sweep(1, 44100, frames));
    KSound sound;
    ASSERT_TRUE(sound.loadStream(writeFile("music.ogg", file).c_str()));
    sound.playStream(false, false);
    const auto fromStart = mix(256);

    std::srand(7);
    for (int run = 0; run < 8; ++run) {
        sound.playStream(false, true);
        ASSERT_TRUE(sound.isPlaying()) << run;
        const auto out = mix(256);
        EXPECT_FALSE(allZero(out)) << "run " << run << ": the start lies inside the sound";
        EXPECT_NE(out, fromStart) << "run " << run << ": not from the beginning";
    }
}

TEST_F(KSoundStream, FilesThatAreNotOggFailToLoad) {
    KSound sound;
    EXPECT_FALSE(sound.loadStream((folder / "missing.ogg").c_str()));
    EXPECT_FALSE(sound.loadStream(writeFile("bad.ogg", wav16(1, 44100, std::vector<int16_t>(100))).c_str()));
    EXPECT_FALSE(sound.isLoaded());
    sound.playStream(false, false);  // nothing loaded: nothing happens
    EXPECT_FALSE(sound.isPlaying());

    // A callback stream needs a fill callback and a positive half size.
    RampSource source;
    sound.createCallbackStream(1, 16, 44100, nullptr, nullptr, &source, kHalfBytes);
    EXPECT_FALSE(sound.isLoaded());
    sound.createCallbackStream(1, 16, 44100, nullptr, &RampSource::fill, &source, 0);
    EXPECT_FALSE(sound.isLoaded());
}

TEST_F(KSoundStream, PausedStreamResumesWhereItStopped) {
    RampSource source;
    source.total = 100000;
    KSound sound;
    sound.createCallbackStream(1, 16, 44100, &RampSource::reset, &RampSource::fill, &source, kHalfBytes);
    sound.playStream(false, false);
    playOut(sound, 3000);  // 3072 frames, into the second half
    sound.pause(true);
    EXPECT_TRUE(sound.isPaused());
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_TRUE(allZero(mix(kChunk)));
    KSound::serviceStreams();  // a paused stream is left alone
    sound.pause(false);
    EXPECT_TRUE(sound.isPlaying());
    const auto left = playOut(sound, 4096);
    for (int i = 0; i < 4096; ++i) ASSERT_NEAR(left[i], RampSource::value(3072 + i) * fullVolumeGain(), 1) << i;

    // Lost while paused: the buffer is made again and the stream goes on after a silent half.
    sound.pause(true);
    dsound::Device::current()->loseAllBuffers();
    const int logStart = KSystem::memoryLogSize();
    sound.pause(false);
    EXPECT_FALSE(sound.isPaused());
    EXPECT_TRUE(sound.isPlaying());
    if (logHasRoom()) {
        EXPECT_NE(logSince(logStart).find("Sound: buffer lost, re-creating for stream"), std::string::npos);
    }
    const auto after = playOut(sound, 3 * 2048);
    EXPECT_FALSE(allZero(after));
}
