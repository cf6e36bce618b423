/*
 * Drives the sound system as a whole through KSound: pausing and resuming all sounds, shutting
 * down and starting again, and running with no sound card. In these tests time passes only when
 * mix pulls frames, so a position is known to the frame, and serviceStreams is called by hand
 * between mixes. Streams pull their data from a ToneSource through its two callbacks, while
 * samples play small WAV images built in memory. The last test switches to the real audio output
 * and waits in wall-clock time instead.
 */
#include "SoundFixtures.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace soundtest;

namespace {

// An endless-looking but finite sawtooth for callback streams. Both fields count stereo frames,
// and the wave repeats after 100 frames, climbing from -10000 to 9800, so it is not silent.
struct ToneSource {
    int total = 0;
    int position = 0;
    static void reset(void *user) { static_cast<ToneSource *>(user)->position = 0; }
    // Answers with the number of bytes written, which falls short once the source runs out and is
    // 0 at its end. With 11025 frames in total and 8192 already given, a request for 16384 bytes
    // gets the last 2833 frames, 11332 bytes.
    static int fill(void *user, void *buffer, int bytes) {
        auto *self = static_cast<ToneSource *>(user);
        // A frame is two 16-bit samples, 4 bytes; the division also drops a trailing part of a
        // frame.
        const int frames = std::min(bytes / 4, self->total - self->position);
        auto *out = static_cast<int16_t *>(buffer);
        for (int i = 0; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = int16_t(((self->position + i) % 100) * 200 - 10000);
        self->position += frames;
        return frames * 4;
    }
};

Bytes constantWav(int frames, int16_t value) { return wav16(1, 44100, std::vector<int16_t>(frames, value)); }

}  // namespace

class KSoundSystemTest : public SoundTest {};

TEST_F(KSoundSystemTest, PauseAllSilencesEverythingAndResumeAllGoesOn) {
    // Sample n holds 10 * n, so one output value tells which frame the sound has reached.
    std::vector<int16_t> ramp(1000);
    for (int i = 0; i < 1000; ++i) ramp[i] = static_cast<int16_t>(10 * i);
    const Bytes file = wav16(1, 44100, ramp);
    KSound sample;
    ASSERT_TRUE(sample.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, false, 1));
    // Long enough that the stream cannot run dry during the test.
    ToneSource source{1000000, 0};
    KSound stream;
    stream.createCallbackStream(2, 16, 44100, &ToneSource::reset, &ToneSource::fill, &source, 8192);
    KSound idle;  // loaded, never played
    ASSERT_TRUE(idle.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, false, 1));

    sample.playSample();
    stream.playStream(true, false);
    // Brings both sounds to frame 100, the position they must still hold after the pause.
    mix(100);
    KSound::serviceStreams();

    KSound::pauseAll();
    EXPECT_TRUE(KSound::isAllPaused());
    EXPECT_FALSE(sample.isPlaying());
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_TRUE(allZero(mix(300)));

    // While paused, loads fail without touching the sound, and plays and stops do nothing.
    EXPECT_FALSE(idle.loadSample((folder / "whatever.wav").c_str(), false));
    EXPECT_TRUE(idle.isLoaded());
    idle.playSample();
    // Were this stop obeyed, the sample would not come back with resumeAll below.
    sample.stopSample();
    EXPECT_TRUE(allZero(mix(10)));

    KSound::resumeAll(false);
    EXPECT_FALSE(KSound::isAllPaused());
    EXPECT_TRUE(sample.isPlaying());
    EXPECT_TRUE(stream.isPlaying());
    EXPECT_FALSE(idle.isPlaying()) << "a sound that was not playing stays quiet";
    // Sample at frame 100 plus the stream's tone at frame 100.
    const auto out = mix(1);
    // The ramp gives 1000 and the tone -10000, so about -8877 after the gain. Had the 310 frames
    // mixed during the pause moved the sounds on, the ramp would give 4100 and the tone -8000.
    const double expected = (10 * 100 + (100 % 100) * 200 - 10000) * fullVolumeGain();
    EXPECT_NEAR(out[0], expected, 2);
}

TEST_F(KSoundSystemTest, ResumeAllKeepingPausedForgetsTheMarks) {
    const Bytes file = constantWav(10000, 1000);
    KSound sample;
    ASSERT_TRUE(sample.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, true, 1));
    sample.playSample();

    KSound::pauseAll();
    // With true the global pause ends, but the sounds it stopped stay paused one by one.
    KSound::resumeAll(true);
    EXPECT_FALSE(KSound::isAllPaused());
    EXPECT_TRUE(sample.isPaused());
    EXPECT_FALSE(sample.isPlaying());

    // The sample is already paused here, so this pause does not mark it and the resume after it
    // leaves it alone.
    KSound::pauseAll();
    KSound::resumeAll(false);
    EXPECT_FALSE(sample.isPlaying()) << "no longer marked as paused by the pause of all sounds";
    sample.pause(false);
    EXPECT_TRUE(sample.isPlaying());
}

TEST_F(KSoundSystemTest, PlayStreamWhileAllPausedKeepsTheListsWhole) {
    // Both streams draw on this one source, so the tests below look only for sound or silence, not
    // for values.
    ToneSource source{1000000, 0};
    KSound stream;
    stream.createCallbackStream(2, 16, 44100, &ToneSource::reset, &ToneSource::fill, &source, 8192);
    KSound other;
    other.createCallbackStream(2, 16, 44100, &ToneSource::reset, &ToneSource::fill, &source, 8192);
    stream.playStream(true, false);
    other.playStream(true, false);
    KSound::pauseAll();

    // The stream was already playing when the pause came; starting it again must not disturb the
    // bookkeeping that resumeAll and stopStream use for the other one.
    stream.playStream(true, false);  // allowed while all sounds are paused
    EXPECT_FALSE(stream.isPlaying()) << "nothing counts as playing while all are paused";
    EXPECT_FALSE(allZero(mix(64))) << "the restarted stream plays";
    KSound::serviceStreams();

    KSound::resumeAll(false);
    EXPECT_TRUE(stream.isPlaying());
    EXPECT_TRUE(other.isPlaying());
    stream.stopStream();
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_TRUE(other.isPlaying());
    // 10240 frames in all, five times what 8192 bytes hold, so the remaining stream has to be
    // refilled on the way.
    for (int i = 0; i < 20; ++i) {
        mix(512);
        KSound::serviceStreams();
    }
    EXPECT_TRUE(other.isPlaying());
    other.stopStream();
    EXPECT_TRUE(allZero(mix(64)));
}

TEST_F(KSoundSystemTest, ShutdownUnloadsEverySoundAndAStartComesAfter) {
    const Bytes file = constantWav(100, 1000);
    KSound sample;
    ASSERT_TRUE(sample.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, true, 4));
    ToneSource source{1000000, 0};
    KSound stream;
    stream.createCallbackStream(2, 16, 44100, &ToneSource::reset, &ToneSource::fill, &source, 8192);
    stream.playStream(true, false);
    sample.playSample();

    const int logStart = KSystem::memoryLogSize();
    // Both KSound objects outlive the shutdown: they are left unloaded, and `sample` is loaded
    // afresh at the end.
    KSound::shutdown();
    EXPECT_EQ(dsound::Device::current(), nullptr);
    EXPECT_FALSE(sample.isLoaded());
    EXPECT_FALSE(stream.isLoaded());
    EXPECT_FALSE(stream.isPlaying());
    if (logHasRoom()) {
        const std::string log = logSince(logStart);
        EXPECT_NE(log.find("Sound: primary buffer released"), std::string::npos);
        EXPECT_NE(log.find("Sound: DirectSound released"), std::string::npos);
    }

    KSound later;  // starts the system again
    ASSERT_NE(dsound::Device::current(), nullptr);
    EXPECT_TRUE(later.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, false, 1));
    EXPECT_TRUE(sample.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, false, 1));
}

TEST_F(KSoundSystemTest, WithoutASoundCardEveryLoadFails) {
    // The output is chosen while the system is down, because constructing the next KSound starts
    // it with that choice.
    KSound::shutdown();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // the warning goes to the log, not to a box
    dsound::setOutput(dsound::Output::Unavailable);
    const int logStart = KSystem::memoryLogSize();
    KSound sound;
    EXPECT_TRUE(KSound::isSoundUnavailable());
    if (logHasRoom()) {
        EXPECT_NE(logSince(logStart).find("Sound: DirectSoundCreate returned 0x88780078, ERROR"), std::string::npos);
    }
    const Bytes file = constantWav(100, 1000);
    EXPECT_FALSE(sound.loadSample(writeFile("a.wav", file).c_str(), false));
    EXPECT_FALSE(sound.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, false, 1));
    EXPECT_FALSE(sound.loadStream(writeFile("a.ogg", encodeOgg(1, 22050, sweep(1, 22050, 5000))).c_str()));
    ToneSource source{1000, 0};
    sound.createCallbackStream(2, 16, 44100, &ToneSource::reset, &ToneSource::fill, &source, 8192);
    EXPECT_FALSE(sound.isLoaded());
    sound.playSample();
    sound.playStream(false, false);
    EXPECT_FALSE(sound.isPlaying());
    // With no device there is nothing to pause, so the flag stays off.
    KSound::pauseAll();
    EXPECT_FALSE(KSound::isAllPaused());
}

// Through the SDL audio device (the dummy driver in the test environment) and the refill thread.
TEST_F(KSoundSystemTest, PlaysThroughTheAudioDeviceWithTheRefillThread) {
    KSound::shutdown();
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed, unless another is asked for
    dsound::setOutput(dsound::Output::Audio);
    ToneSource source{44100 / 4, 0};  // a quarter of a second, three halves of 4096 frames
    KSound stream;
    stream.createCallbackStream(2, 16, 44100, &ToneSource::reset, &ToneSource::fill, &source, 16384);
    ASSERT_TRUE(stream.isLoaded());
    // A tenth of a second, shorter than the stream.
    const Bytes file = constantWav(4410, 1000);
    KSound sample;
    ASSERT_TRUE(sample.loadSample(writeFile("beep.wav", file).c_str(), false));

    // Nothing here calls mix or serviceStreams; the device and the refill thread have to carry
    // both sounds to their end.
    stream.playStream(false, false);
    sample.playSample();
    EXPECT_TRUE(stream.isPlaying());
    // Wait, with a generous limit, for both to end by themselves.
    for (int i = 0; i < 1000 && (stream.isPlaying() || sample.isPlaying()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(sample.isPlaying());
    EXPECT_FALSE(stream.isPlaying());
    // The time stays readable after the end; 0.2 lies a little under the 0.25 seconds of the
    // source.
    EXPECT_GT(stream.getStreamTime(), 0.2);
}
