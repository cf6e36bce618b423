/*
 * Builds WAV and Ogg data in memory, loads it into KSound samples and compares the mixed output
 * with the values expected from the source frames. Playback moves on as the tests call mix, which
 * returns interleaved left and right 16-bit samples, so the number of frames mixed so far fixes
 * where each voice should be. Many sources are ramps, whose value at a frame tells the position.
 * Damaged files, lost buffers and pausing are covered the same way: load, disturb, then check what
 * is heard and what isPlaying reports.
 */
#include "SoundFixtures.h"

#include <vorbis/vorbisfile.h>

using namespace soundtest;

TEST(KSoundTables, VolumeAndPanInHundredthsOfADecibel) {
    // Volumes outside the range take the nearest end of the table. The loudest entry is -12, or
    // 0.12 dB down, and 100 shares it with 99; expected sample values below are therefore scaled
    // by fullVolumeGain.
    struct {
        int volume, expected;
    } volumes[] = {{-5, -10000}, {0, -10000}, {1, -5523}, {10, -2761}, {50, -831},
                   {90, -126},   {99, -12},   {100, -12}, {150, -12}};
    for (const auto &c : volumes) EXPECT_EQ(KSound::volumeTableEntry(c.volume), c.expected) << c.volume;

    // Left and right mirror each other, as with -228 and 228 for 10 steps. The limit of 10000 is
    // already reached at 99, and -300 is held at the left end.
    struct {
        int pan, expected;
    } pans[] = {{0, 0},        {-10, -228}, {-50, -1505},   {50, 1505},   {10, 228},
                {-99, -10000}, {99, 10000}, {-100, -10000}, {100, 10000}, {-300, -10000}};
    for (const auto &c : pans) EXPECT_EQ(KSound::panTableEntry(c.pan), c.expected) << c.pan;
}

class KSoundSample : public SoundTest {};

TEST_F(KSoundSample, WavFileIsResampledAndPlaysOnce) {
    // 22050 Hz mono 8-bit, written to a file and read through the archive chain.
    std::vector<uint8_t> pcm = {128, 160, 192, 224, 255, 224, 192, 160, 128, 96};
    // In 8-bit WAV data the samples are unsigned and 128 is silence, so the first frame is zero
    // and 160 lies 32 steps above it.
    const Bytes file = riff({chunk("fmt ", fmtBody(1, 22050, 8)), chunk("data", pcmBytes(pcm))});
    KSound sound;
    // The type is taken from the file name's extension, and the capital letters here must not
    // matter.
    ASSERT_TRUE(sound.loadSample(writeFile("tone.WAV", file).c_str(), false));
    EXPECT_TRUE(sound.isLoaded());
    EXPECT_EQ(sound.getVoiceCount(), 1);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(sound.startCount(), 0u);

    sound.playSample();
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_EQ(sound.startCount(), 1u);
    // Ten source frames at 22050 Hz become 20 output frames. Mixing 24 runs past the end, so the
    // sound has stopped by itself afterwards.
    const auto out = mix(24);
    const double gain = fullVolumeGain();
    // Source frame k lands on output frame 2k, whose left and right samples are at 4k and 4k + 1.
    // For k = 1 the value is (160 - 128) * 256 = 8192 before the gain.
    for (size_t k = 0; k < pcm.size(); ++k) {
        const double v = (int(pcm[k]) - 128) * 256 * gain;
        EXPECT_NEAR(out[4 * k], v, 1) << k;
        EXPECT_NEAR(out[4 * k + 1], v, 1) << k;
    }
    // Index 2 is the left sample of output frame 1, halfway between the source values 0 and 8192,
    // so interpolation gives 4096 before the gain.
    EXPECT_NEAR(out[2], (32 * 256 / 2) * gain, 1) << "between two source frames";
    EXPECT_FALSE(sound.isPlaying()) << "a sample without loop ends";
    EXPECT_EQ(sound.startCount(), 1u) << "an ended sound still counts its start";
    EXPECT_TRUE(allZero(mix(8)));
}

TEST_F(KSoundSample, LoopingSampleKeepsPlaying) {
    std::vector<int16_t> pcm(100, 1000);
    KSound sound;
    ASSERT_TRUE(sound.createSample(newCopy(wav16(1, 44100, pcm)), int(wav16(1, 44100, pcm).size()), KSound::kTypeWav,
                                   100, true, 1));
    sound.playSample();
    // A thousand frames are ten passes over the 100-frame sample, so only a looping sound is still
    // playing.
    mix(1000);
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_NEAR(mix(1)[0], 1000 * fullVolumeGain(), 1);
    sound.stopSample();
    EXPECT_FALSE(sound.isPlaying());
}

TEST_F(KSoundSample, VoicesAreClampedAndUsedRoundRobin) {
    // Frame i holds 10 i, so the sum of the voices tells where each one is.
    std::vector<int16_t> pcm(200);
    for (int i = 0; i < 200; ++i) pcm[i] = static_cast<int16_t>(10 * i);
    const Bytes file = wav16(1, 44100, pcm);

    KSound none;
    ASSERT_TRUE(none.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, false, 0));
    EXPECT_EQ(none.getVoiceCount(), 1) << "a voice count of 0 still gives one voice";

    KSound sound;
    ASSERT_TRUE(sound.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, false, 20));
    EXPECT_EQ(sound.getVoiceCount(), 16);
    for (int i = 0; i < 16; ++i) sound.playSample();
    mix(50);             // every voice is at frame 50
    sound.playSample();  // the 17th play takes voice 0 again, from its start
    const double gain = fullVolumeGain();
    // Voice 0 is back at frame 0 while the other 15 are at frame 50, each worth 500, which makes
    // 7500; had no voice restarted, the sum would be 8000. The next frame adds 10 for each voice:
    // 15 * 510 + 10 = 7660. The tolerance of 16 allows one unit of rounding per voice.
    EXPECT_NEAR(mix(1)[0], (15 * 500 + 0) * gain, 16);
    EXPECT_NEAR(mix(1)[0], (15 * 510 + 10) * gain, 16);

    // Volume changes reach every voice, the duplicates too.
    sound.volume = 0;
    // applyVolume carries the volume field to the voices. All 16 are still playing here, so a
    // single one left at the old volume would make the output nonzero.
    sound.applyVolume();
    EXPECT_EQ(mix(1)[0], 0);
}

TEST_F(KSoundSample, OggSampleIsDecodedWhole) {
    const int frames = 30000;
    const Bytes file = encodeOgg(2, 44100, sweep(2, 44100, frames));
    ASSERT_FALSE(file.empty());
    KSound sound;
    ASSERT_TRUE(sound.loadSample(writeFile("sweep.ogg", file).c_str(), false));
    sound.playSample();
    // This stops 1000 frames short of the end, and the 2000 mixed later run 1000 past it. The two
    // isPlaying checks thus enclose the decoded length.
    const auto out = mix(frames - 1000);
    // Vorbis is lossy, so the output is judged by its root mean square level and not sample by
    // sample.
    double energy = 0;
    for (int16_t s : out) energy += double(s) * s;
    EXPECT_GT(std::sqrt(energy / out.size()), 5000.0) << "the tone is heard";
    EXPECT_TRUE(sound.isPlaying());
    mix(2000);
    EXPECT_FALSE(sound.isPlaying()) << "it ends with the decoded length";
}

TEST_F(KSoundSample, UnknownTypesAndMissingFilesFail) {
    KSound sound;
    EXPECT_FALSE(sound.loadSample((folder / "missing.wav").c_str(), false));
    const Bytes file = wav16(1, 44100, std::vector<int16_t>(10, 1));
    // The content is a valid WAV; only the extension makes the load fail.
    EXPECT_FALSE(sound.loadSample(writeFile("tone.mp3", file).c_str(), false));
    EXPECT_FALSE(sound.isLoaded());
}

TEST_F(KSoundSample, DamagedWavFilesAreRefusedOrReadSafely) {
    const Bytes pcm16 = pcmBytes(std::vector<int16_t>(64, 500));
    // The extensible form keeps the real format in a sub-format field after the basic part. Only
    // its leading 1 for PCM is filled in, and the resize pads the chunk to 40 bytes with zeros.
    Bytes extensibleFmt = fmtBody(2, 44100, 16, 0xFFFE);
    append16(extensibleFmt, 22);
    append16(extensibleFmt, 16);
    append32(extensibleFmt, 3);
    append16(extensibleFmt, 1);  // PCM sub-format
    extensibleFmt.resize(40, 0);
    // The data chunk declares 100000 bytes but holds 128, and the resize removes half of those.
    // The 64 bytes left are 16 stereo frames, which must still load and play.
    Bytes shortData = riff({chunk("fmt ", fmtBody(2, 44100, 16)), chunk("data", pcm16, 100000)});
    shortData.resize(shortData.size() - pcm16.size() / 2);

    // A null message means that only the result is checked. The LIST chunk claims 0xFFFFFFF0
    // bytes: counted from offset 20 in 32 bits, its end would wrap round to 4, and the load has to
    // fail instead. RIFF chunks start at even offsets, so the 3-byte junk chunk is followed by a
    // padding byte that must be skipped to find the format chunk.
    struct Case {
        const char *what;
        Bytes file;
        bool loads;
        const char *logged;
    } cases[] = {
        {"float samples", riff({chunk("fmt ", fmtBody(2, 44100, 32, 3)), chunk("data", pcm16)}), false,
         "Sound: WAV format 3 is not PCM, ERROR"},
        {"24-bit", riff({chunk("fmt ", fmtBody(2, 44100, 24)), chunk("data", pcm16)}), false,
         "Sound: WAV samples of 24 bits are not supported, ERROR"},
        {"fmt chunk too short", riff({chunk("fmt ", Bytes(8, 1)), chunk("data", pcm16)}), false,
         "Sound: damaged WAV format chunk, ERROR"},
        {"no fmt chunk", riff({chunk("data", pcm16)}), false, nullptr},
        {"not RIFF", Bytes(64, 'x'), false, nullptr},
        {"huge chunk before fmt",
         riff({chunk("LIST", Bytes(4, 0), 0xFFFFFFF0), chunk("fmt ", fmtBody(2, 44100, 16)), chunk("data", pcm16)}),
         false, nullptr},
        {"data chunk longer than the file", shortData, true, nullptr},
        {"extensible PCM", riff({chunk("fmt ", extensibleFmt), chunk("data", pcm16)}), true, nullptr},
        {"odd chunk padded",
         riff({chunk("junk", Bytes(3, 7)), chunk("fmt ", fmtBody(1, 22050, 8)), chunk("data", Bytes(10, char(200)))}),
         true, nullptr},
    };
    for (const Case &c : cases) {
        KSound sound;
        // Remembering the log's size first limits the search below to messages of this case.
        const int logStart = KSystem::memoryLogSize();
        EXPECT_EQ(sound.createSample(newCopy(c.file), int(c.file.size()), KSound::kTypeWav, 100, false, 1), c.loads)
            << c.what;
        EXPECT_EQ(sound.isLoaded(), c.loads) << c.what;
        if (c.logged && logHasRoom()) {
            EXPECT_NE(logSince(logStart).find(c.logged), std::string::npos) << c.what;
        }
        if (c.loads) {
            sound.playSample();
            EXPECT_TRUE(sound.isPlaying()) << c.what;
            sound.stopSample();
        }
    }
}

TEST_F(KSoundSample, DamagedOggDataFailsCleanly) {
    const Bytes good = encodeOgg(1, 22050, sweep(1, 22050, 20000));
    ASSERT_FALSE(good.empty());
    Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    // Vorbis data begins with three header packets, and 200 bytes do not hold them all, so
    // decoding cannot even start.
    Bytes headerOnly(good.begin(), good.begin() + 200);
    Bytes garbage = good;
    // The first 4000 bytes stay intact; after that every seventh byte is changed, since XOR with a
    // nonzero value never gives the same byte back.
    for (size_t i = 4000; i < garbage.size(); i += 7) garbage[i] = char(garbage[i] ^ 0x5A);

    KSound sound;
    EXPECT_FALSE(sound.createSample(newCopy(headerOnly), int(headerOnly.size()), KSound::kTypeOgg, 100, false, 1));
    EXPECT_FALSE(sound.createSample(newCopy(Bytes(100, 'O')), 100, KSound::kTypeOgg, 100, false, 1));
    // A cut file gives what could be decoded; damaged pages may fail the decoding. Neither
    // may crash or read outside the data.
    if (sound.createSample(newCopy(truncated), int(truncated.size()), KSound::kTypeOgg, 100, false, 1)) {
        sound.playSample();
        EXPECT_TRUE(sound.isPlaying());
    }
    sound.createSample(newCopy(garbage), int(garbage.size()), KSound::kTypeOgg, 100, false, 1);
    // The same object is used after the failed loads above, so a failure must not keep it from
    // loading good data.
    EXPECT_TRUE(sound.createSample(newCopy(good), int(good.size()), KSound::kTypeOgg, 100, false, 1));
}

TEST_F(KSoundSample, LostBuffersAreRebuiltBeforePlaying) {
    std::vector<int16_t> pcm(100, 2000);
    const Bytes file = wav16(1, 44100, pcm);
    KSound sound;
    ASSERT_TRUE(sound.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, false, 2));
    // Playback has not started yet, so playSample itself has to notice the loss and fill the
    // buffers again.
    dsound::Device::current()->loseAllBuffers();
    const int logStart = KSystem::memoryLogSize();
    sound.playSample();
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_NEAR(mix(1)[0], 2000 * fullVolumeGain(), 1);
    if (logHasRoom()) {
        EXPECT_NE(logSince(logStart).find("Sound: buffer lost, reloading sample before playing"), std::string::npos);
    }

    // Lost while paused: rebuilt on resume, and the voice goes on from where it was.
    mix(9);
    sound.pause(true);
    EXPECT_FALSE(sound.isPlaying());
    dsound::Device::current()->loseAllBuffers();
    sound.pause(false);
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_FALSE(sound.isPaused());
    // Ten frames were played before the pause, so 89 more reach frame 99 of 100 and the next two
    // pass the end. Had the rebuilt voice started over, only 91 frames would be used and it would
    // still be playing.
    mix(89);
    EXPECT_TRUE(sound.isPlaying());
    mix(2);
    EXPECT_FALSE(sound.isPlaying());
}

TEST_F(KSoundSample, PauseAndResumeKeepThePosition) {
    std::vector<int16_t> pcm(400);
    for (int i = 0; i < 400; ++i) pcm[i] = static_cast<int16_t>(20 * i);
    const Bytes file = wav16(1, 44100, pcm);
    KSound sound;
    ASSERT_TRUE(sound.createSample(newCopy(file), int(file.size()), KSound::kTypeWav, 100, false, 1));
    sound.playSample();
    mix(100);
    sound.pause(true);
    EXPECT_TRUE(sound.isPaused());
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_TRUE(allZero(mix(50)));
    sound.playSample();  // nothing while paused
    EXPECT_TRUE(allZero(mix(1)));
    sound.pause(false);
    // The pause came after 100 frames, so the next one is frame 100 with the value 2000. A restart
    // would give 0, and counting the 50 silent frames would give 3000.
    EXPECT_NEAR(mix(1)[0], 20 * 100 * fullVolumeGain(), 1);
}
