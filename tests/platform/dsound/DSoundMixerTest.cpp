/*
 * Drives the software mixer by hand and checks the samples, cursors and result codes it gives
 * back. The fixture selects the manual output before it creates the device, so sound advances only
 * when a test calls mix() and the expected samples can be worked out in advance. A typical test
 * builds a format with pcm(), fills a buffer through lock and unlock, starts it and compares the
 * interleaved 16-bit stereo output. The chosen output is shared by the whole process, so whoever
 * changes it sets Audio again afterwards. The last test calls no mix() and waits for the audio
 * device to play the buffer.
 */
#include "platform/dsound/DSound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace dsound;

namespace {

// Derives the dependent fields so that they agree: 44100 Hz, 2 channels and 16 bits give a
// blockAlign of 4 and 176400 bytes per second. A test that needs an inconsistent format changes
// one field of the result.
WaveFormat pcm(uint32_t rate, uint16_t channels, uint16_t bits) {
    WaveFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

constexpr uint32_t kControls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_GETCURRENTPOSITION2;

// A device without audio output whose mixer the test drives.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before create(), which acts on the output chosen at that moment.
        setOutput(Output::Manual);
        ASSERT_EQ(create(&device), DS_OK);
    }
    void TearDown() override {
        // The buffers go before the device that made them. The output choice outlives the fixture,
        // so it is set back last for the tests that follow.
        for (Buffer *b : buffers) b->release();
        device->release();
        setOutput(Output::Audio);
    }

    // The fixture owns the returned buffer and releases it in TearDown. A test that releases one
    // itself must first or also take it out of the list. On failure the result is null and nothing
    // is listed.
    Buffer *makeBuffer(const WaveFormat &format, const void *samples, uint32_t bytes) {
        BufferDesc desc;
        desc.flags = kControls;
        desc.bufferBytes = bytes;
        desc.format = &format;
        Buffer *buffer = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a pointer.
        EXPECT_EQ(device->createSoundBuffer(desc, &buffer), DS_OK);
        if (!buffer) return nullptr;
        fill(buffer, samples, bytes);
        buffers.push_back(buffer);
        return buffer;
    }

    // Replaces the whole contents, so bytes must equal the buffer's size; the check of n1 stops
    // the copy otherwise. The entire-buffer flag makes the zero offset and size irrelevant.
    static void fill(Buffer *buffer, const void *samples, uint32_t bytes) {
        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_EQ(buffer->lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        ASSERT_EQ(n1, bytes);
        std::memcpy(p1, samples, bytes);
        ASSERT_EQ(buffer->unlock(p1, n1, p2, n2), DS_OK);
    }

    std::vector<int16_t> mix(int frames) {
        // Two values per frame. The filler 12345 shows up in a comparison if the mixer leaves
        // frames unwritten, so silence has to be written as real zeros.
        std::vector<int16_t> out(size_t(frames) * 2, 12345);
        device->mix(out.data(), frames);
        return out;
    }

    Device *device = nullptr;
    std::vector<Buffer *> buffers;
};

std::vector<int16_t> ramp16(int frames, int channels) {
    std::vector<int16_t> v(size_t(frames) * channels);
    // Gives 100, -200, 300, -400 and so on. In stereo the left channel is positive and the right
    // negative, so swapped channels or shifted frames are noticed. The values fit 16 bits up to
    // 327 entries; the largest use here has 200.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(100 * (i + 1) * (i % 2 ? -1 : 1));
    return v;
}

}  // namespace

TEST_F(MixerTest, NativeStereoIsCopiedExactlyAndSilenceAfterTheEnd) {
    const auto samples = ramp16(64, 2);
    Buffer *b = makeBuffer(pcm(44100, 2, 16), samples.data(), 64 * 4);
    EXPECT_EQ(mix(8), std::vector<int16_t>(16, 0)) << "a stopped buffer adds nothing";

    ASSERT_EQ(b->play(0), DS_OK);
    // Asks for more than the 64 frames held: the first 128 values come from the buffer and the
    // other 72 must be silence.
    auto out = mix(100);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(out[i], samples[i]) << i;
    for (int i = 128; i < 200; ++i) ASSERT_EQ(out[i], 0) << i;

    // Starts from values that are not expected, so an output left untouched fails the checks.
    uint32_t status = 99, play = 99, write = 99;
    ASSERT_EQ(b->getStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u) << "a single play stops at the end";
    ASSERT_EQ(b->getCurrentPosition(&play, &write), DS_OK);
    // Reaching the end rewinds to 0, unlike stop(), which keeps the position. The write cursor
    // equals the play cursor once nothing plays.
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
}

TEST_F(MixerTest, Mono8BitAt22050IsResampledToTheOutput) {
    const uint8_t samples[] = {128, 192, 64, 255, 0, 128};
    Buffer *b = makeBuffer(pcm(22050, 1, 8), samples, sizeof samples);
    ASSERT_EQ(b->play(0), DS_OK);
    auto out = mix(16);
    // 8-bit samples are unsigned with silence at 128. Scaled to 16 bits, 192 becomes 64 * 256 =
    // 16384 and 0 becomes -32768.
    auto value = [&](int i) { return (int(samples[i]) - 128) * 256; };
    for (int k = 0; k < 6; ++k) {
        // Each source frame yields two output frames at twice the rate: the sample itself, then
        // the midpoint to the next one. Between 128 and 192 that is (0 + 16384) / 2 = 8192. The
        // last sample has no successor and is repeated.
        int expectedBetween = k + 1 < 6 ? (value(k) + value(k + 1)) / 2 : value(k);
        EXPECT_EQ(out[4 * k], value(k)) << k;
        EXPECT_EQ(out[4 * k + 1], value(k)) << "mono feeds both channels";
        EXPECT_EQ(out[4 * k + 2], expectedBetween) << k;
        EXPECT_EQ(out[4 * k + 3], expectedBetween) << k;
    }
    // Six source frames fill 12 output frames, which is 24 values; the remaining four frames are
    // silent.
    for (int i = 24; i < 32; ++i) EXPECT_EQ(out[i], 0);
}

TEST_F(MixerTest, VolumeAndPanAttenuateInHundredthsOfADecibel) {
    std::vector<int16_t> samples(64, 10000);  // mono
    Buffer *b = makeBuffer(pcm(44100, 1, 16), samples.data(), 128);
    // The gain is 10 to the power of hundredths / 2000, so -600 gives 0.5012 and 10000 becomes
    // 5012. Pan only lowers the opposite channel and combines with the volume: -600 with pan 10000
    // silences the left and leaves the right at 5012.
    struct Case {
        int32_t volume, pan;
        int left, right;
    } cases[] = {
        {0, 0, 10000, 10000},    {-600, 0, 5012, 5012},  // -6 dB
        {-2000, 0, 1000, 1000},                          // -20 dB
        {0, -2000, 10000, 1000},                         // pan left lowers the right channel
        {0, 600, 5012, 10000},                           // pan right lowers the left channel
        {-600, 10000, 0, 5012},  {-10000, 0, 0, 0},      // the bottom of the range is silence
    };
    for (const Case &c : cases) {
        ASSERT_EQ(b->setVolume(c.volume), DS_OK);
        ASSERT_EQ(b->setPan(c.pan), DS_OK);
        // Stopping keeps the position, so the rewind makes each case start at the first frame.
        ASSERT_EQ(b->setCurrentPosition(0), DS_OK);
        ASSERT_EQ(b->play(0), DS_OK);
        auto out = mix(4);
        // A tolerance of 1 allows for either way of rounding, as 10000 at -6 dB is 5011.87.
        EXPECT_NEAR(out[0], c.left, 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 1) << c.volume << " " << c.pan;
        b->stop();
    }
}

TEST_F(MixerTest, ParametersOutOfRangeAreRefused) {
    int16_t zero[8] = {};
    Buffer *b = makeBuffer(pcm(44100, 2, 16), zero, sizeof zero);
    // One step beyond each end of the ranges. Volume has no positive values, since it can only
    // attenuate.
    EXPECT_EQ(b->setVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->setVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->setPan(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->setPan(10001), DSERR_INVALIDPARAM);
    int32_t volume = 1, pan = 1;
    ASSERT_EQ(b->setVolume(-1234), DS_OK);
    ASSERT_EQ(b->setVolume(20), DSERR_INVALIDPARAM);
    ASSERT_EQ(b->getVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -1234) << "a refused value keeps the previous one";
    ASSERT_EQ(b->getPan(&pan), DS_OK);
    EXPECT_EQ(pan, 0);
    // Offset 16 of a 16-byte buffer is one past its last byte.
    EXPECT_EQ(b->setCurrentPosition(sizeof zero), DSERR_INVALIDPARAM);

    // Without the control flags volume and pan are unavailable.
    BufferDesc plain;
    WaveFormat format = pcm(44100, 2, 16);
    plain.bufferBytes = 64;
    plain.format = &format;
    Buffer *noControls = nullptr;
    ASSERT_EQ(device->createSoundBuffer(plain, &noControls), DS_OK);
    EXPECT_EQ(noControls->setVolume(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(noControls->setPan(0), DSERR_CONTROLUNAVAIL);
    // Made without makeBuffer(), so TearDown does not know it and it is released here.
    noControls->release();
}

TEST_F(MixerTest, BufferDescriptionsAreChecked) {
    // The two error codes are kept apart: sizes, rates or fields that are out of range or
    // contradict each other give DSERR_INVALIDPARAM, while a consistent format of an unsupported
    // kind gives DSERR_BADFORMAT. The 120 bytes are whole frames for both 24-bit stereo (6 bytes)
    // and six channels (12 bytes), so the size is not what refuses them.
    struct Case {
        const char *what;
        WaveFormat format;
        uint32_t bytes;
        Result expected;
    } cases[] = {
        {"8-bit mono", pcm(8000, 1, 8), 100, DS_OK},
        {"16-bit stereo at the top rate", pcm(200000, 2, 16), 100, DS_OK},
        {"too small", pcm(44100, 2, 16), 3, DSERR_INVALIDPARAM},
        {"too large", pcm(44100, 2, 16), DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
        {"rate too low", pcm(99, 1, 8), 100, DSERR_INVALIDPARAM},
        {"24 bits", pcm(44100, 2, 24), 120, DSERR_BADFORMAT},
        {"six channels", pcm(44100, 6, 16), 120, DSERR_BADFORMAT},
        {"block align wrong",
         [] {
             auto f = pcm(44100, 2, 16);
             // Halves the correct value of 4, leaving the other fields valid, so only the mismatch
             // can cause the refusal.
             f.blockAlign = 2;
             return f;
         }(),
         100, DSERR_INVALIDPARAM},
        {"not PCM",
         [] {
             auto f = pcm(44100, 2, 16);
             f.formatTag = 3;
             return f;
         }(),
         100, DSERR_BADFORMAT},
    };
    for (const Case &c : cases) {
        BufferDesc desc;
        desc.flags = kControls;
        desc.bufferBytes = c.bytes;
        desc.format = &c.format;
        Buffer *b = nullptr;
        EXPECT_EQ(device->createSoundBuffer(desc, &b), c.expected) << c.what;
        // A refused description must leave the pointer null, and an accepted one must set it.
        EXPECT_EQ(b != nullptr, c.expected == DS_OK) << c.what;
        if (b) b->release();
    }

    BufferDesc primaryDesc;
    // The primary buffer is described without size or format; its format is given later through
    // setFormat().
    primaryDesc.flags = DSBCAPS_PRIMARYBUFFER;
    Buffer *primary = nullptr;
    ASSERT_EQ(device->createSoundBuffer(primaryDesc, &primary), DS_OK);
    WaveFormat out = pcm(44100, 2, 16);
    EXPECT_EQ(primary->setFormat(&out), DS_OK);
    EXPECT_EQ(primary->play(DSBPLAY_LOOPING), DS_OK);
    primary->release();
}

TEST_F(MixerTest, RegionLocksWrapAroundInTwoParts) {
    std::vector<uint8_t> bytes(400);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    Buffer *b = makeBuffer(pcm(44100, 2, 16), bytes.data(), 400);

    void *p1, *p2;
    uint32_t n1, n2;
    // 200 bytes from offset 300 of 400 run past the end: 100 bytes up to the end, then 100 from
    // the start.
    ASSERT_EQ(b->lock(300, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(static_cast<uint8_t *>(p1)[0], 300 % 256) << "a lock shows the current contents";
    EXPECT_EQ(static_cast<uint8_t *>(p2)[0], 0);
    std::memset(p1, 0xAA, n1);
    std::memset(p2, 0xBB, 50);  // only half of part 2 is reported written
    ASSERT_EQ(b->unlock(p1, n1, p2, 50), DS_OK);

    // A lock of everything starts at offset 0 and cannot wrap, so the second part is null and
    // empty.
    ASSERT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 400u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    const uint8_t *all = static_cast<uint8_t *>(p1);
    EXPECT_EQ(all[0], 0xBB);
    EXPECT_EQ(all[49], 0xBB);
    EXPECT_EQ(all[50], 50) << "bytes not reported written keep their contents";
    EXPECT_EQ(all[299], 299 % 256);
    EXPECT_EQ(all[300], 0xAA);
    EXPECT_EQ(all[399], 0xAA);
    ASSERT_EQ(b->unlock(p1, n1, p2, n2), DS_OK);

    // The refusals in turn: an offset one past the last byte, more bytes than the buffer holds, an
    // empty region without the entire-buffer flag, and a region that wraps with nowhere to return
    // its second part.
    EXPECT_EQ(b->lock(400, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->lock(0, 401, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->lock(300, 200, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->unlock(bytes.data(), 4, nullptr, 0), DSERR_INVALIDPARAM) << "not a lock of this buffer";
}

TEST_F(MixerTest, LoopingPlaysOnAndCursorsFollow) {
    const auto samples = ramp16(100, 2);
    Buffer *b = makeBuffer(pcm(44100, 2, 16), samples.data(), 400);
    // Byte 163 lies inside frame 40, so playback starts at byte 160.
    ASSERT_EQ(b->setCurrentPosition(40 * 4 + 3), DS_OK);  // rounded down to a whole frame
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);

    uint32_t status = 0, play = 0, write = 0;
    ASSERT_EQ(b->getStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_EQ(b->getCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 160u);
    EXPECT_NE(write, play) << "the write cursor runs ahead while playing";

    auto out = mix(150);  // frames 40..99, then 0..89
    EXPECT_EQ(out[0], samples[80]);
    EXPECT_EQ(out[2 * 59 + 1], samples[2 * 99 + 1]);
    EXPECT_EQ(out[2 * 60], samples[0]);
    EXPECT_EQ(out[2 * 149], samples[2 * 89]);
    ASSERT_EQ(b->getCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 90u * 4);
    // The write cursor leads by 441 frames, 10 ms at this rate. That is longer than the buffer, so
    // it wraps several times: (360 + 1764) % 400 = 124.
    EXPECT_EQ(write, (90u * 4 + 441u * 4) % 400);

    ASSERT_EQ(b->stop(), DS_OK);
    ASSERT_EQ(b->getStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(b->getCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 360u) << "stopping keeps the position";
    EXPECT_EQ(write, 360u);
}

TEST_F(MixerTest, DuplicatesShareSamplesWithOwnCursorAndVolume) {
    std::vector<int16_t> samples(200, 8000);  // mono
    Buffer *original = makeBuffer(pcm(44100, 1, 16), samples.data(), 400);
    ASSERT_EQ(original->setVolume(-600), DS_OK);
    Buffer *duplicate = nullptr;
    ASSERT_EQ(device->duplicateSoundBuffer(original, &duplicate), DS_OK);
    // Listed like the others so that TearDown releases it.
    buffers.push_back(duplicate);
    int32_t volume = 0;
    ASSERT_EQ(duplicate->getVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -600) << "a duplicate starts with its original's volume";

    ASSERT_EQ(duplicate->setVolume(-2000), DS_OK);
    ASSERT_EQ(original->getVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -600);

    ASSERT_EQ(duplicate->setCurrentPosition(100 * 2), DS_OK);
    ASSERT_EQ(duplicate->play(0), DS_OK);
    auto out = mix(4);
    EXPECT_NEAR(out[0], 800, 1) << "the duplicate alone at -20 dB";

    // Changing the samples through the original changes what the duplicate plays.
    std::vector<int16_t> louder(200, 16000);
    fill(original, louder.data(), 400);
    ASSERT_EQ(original->play(0), DS_OK);
    out = mix(4);
    // The duplicate gives 16000 * 0.1 = 1600 and the original 16000 * 0.5012 = 8019. The tolerance
    // is 2 because two rounded values are added.
    EXPECT_NEAR(out[0], 1600 + 8019, 2) << "both play, each at its own volume";

    uint32_t playOriginal = 0, playDuplicate = 0;
    original->getCurrentPosition(&playOriginal, nullptr);
    duplicate->getCurrentPosition(&playDuplicate, nullptr);
    EXPECT_EQ(playOriginal, 4u * 2);
    // The duplicate began at frame 100 and played through both mixes of 4 frames; the original
    // took part only in the second.
    EXPECT_EQ(playDuplicate, (100u + 8) * 2);

    // Releasing the original leaves the duplicate playing its samples.
    original->release();
    // The original was listed first. Left in the list, it would be released a second time in
    // TearDown.
    buffers.erase(buffers.begin());
    out = mix(1);
    EXPECT_NEAR(out[0], 1600, 1);
}

TEST_F(MixerTest, LostBuffersReportItUntilReleased) {
    int16_t zero[8] = {};
    Buffer *b = makeBuffer(pcm(44100, 2, 16), zero, sizeof zero);
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);
    device->loseAllBuffers();
    uint32_t status = 1;
    b->getStatus(&status);
    // The loss also ends playback, even of a looping buffer.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(b->play(0), DSERR_BUFFERLOST);
    void *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DSERR_BUFFERLOST);

    Buffer *fresh = makeBuffer(pcm(44100, 2, 16), zero, sizeof zero);
    EXPECT_EQ(fresh->play(0), DS_OK) << "buffers made after the loss are fine";
}

TEST_F(MixerTest, ManyBuffersAreClampedNotWrapped) {
    std::vector<int16_t> loud(64, 30000);
    Buffer *a = makeBuffer(pcm(44100, 1, 16), loud.data(), 128);
    Buffer *b = makeBuffer(pcm(44100, 1, 16), loud.data(), 128);
    a->play(0);
    b->play(0);
    auto out = mix(2);
    // The sum of 60000 exceeds 16 bits; wrapped around it would come out as -5536.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
}

TEST(DSoundDevice, UnavailableOutputFailsCreation) {
    setOutput(Output::Unavailable);
    // A non-null start value, never dereferenced, shows that a failed create() clears the pointer.
    Device *device = reinterpret_cast<Device *>(1);
    EXPECT_EQ(create(&device), DSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    setOutput(Output::Audio);
}

// Through the real SDL audio device (the dummy driver in the test environment).
TEST(DSoundDevice, PlaysThroughTheAudioDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed, unless another is asked for
    setOutput(Output::Audio);
    Device *device = nullptr;
    ASSERT_EQ(create(&device), DS_OK);
    // current() names the device from its creation until its release, after which it is null
    // again.
    EXPECT_EQ(Device::current(), device);
    WaveFormat format = pcm(22050, 1, 8);
    BufferDesc desc;
    desc.flags = kControls;
    desc.bufferBytes = 2205;  // 100 ms
    desc.format = &format;
    Buffer *b = nullptr;
    ASSERT_EQ(device->createSoundBuffer(desc, &b), DS_OK);
    ASSERT_EQ(b->play(0), DS_OK);

    // The output thread plays the buffer to its end; wait for that, with a generous limit.
    uint32_t status = DSBSTATUS_PLAYING;
    // Waits up to about five seconds for 100 ms of sound and leaves as soon as playback ends.
    for (int i = 0; i < 500 && (status & DSBSTATUS_PLAYING); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b->getStatus(&status);
    }
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
    b->release();
    device->release();
    EXPECT_EQ(Device::current(), nullptr);
}
