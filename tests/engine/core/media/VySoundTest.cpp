/*
 * Checks how a sound's name decides its file, its flags and its group of alternatives, and how
 * sounds are loaded, played, scaled in volume and released. Sounds are requested from the
 * fixture's resource manager, acquired to load them, played through the engine, then released. The
 * manager is made on the first request and reads volumes.cfg at that moment, so a test that needs
 * the file writes it before asking for a sound. The mixer moves only when a test drives it, so
 * playing time passes without waiting. One-shot and looping sounds are followed in two separate
 * lists of the media module.
 */
#include "MediaEngineFixture.h"

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/media/VySound.h"

#include <cstring>

using namespace mediatest;

namespace {

class SoundTest : public MediaEngineTest {
protected:
    // The files go first, then the base class takes down the engine. The base call is required,
    // since this override replaces it.
    void TearDown() override {
        for (const char *name : m_written) removeFile(name);
        MediaEngineTest::TearDown();
    }
    // Remembers the name for removal at the end. Files written with writeText are not recorded, so
    // the tests that write volumes.cfg remove it themselves.
    void write(const char *name, const Bytes &bytes) {
        writeFile(name, bytes);
        m_written.push_back(name);
    }
    // The first call in a test also builds the resource manager, and with it fixes the volume
    // settings for the rest of the test.
    VySound *sound(const char *name) { return VySound::get(resources(), name); }

private:
    // Holds the pointers and not copies, so names must outlive the test body; string literals do.
    std::vector<const char *> m_written;
};

struct NameCase {
    const char *name;
    const char *path;
    int type;
    bool loop, voice, music;
};

TEST_F(SoundTest, MarkersAndTheOggThenWavChoiceShapeTheSound) {
    // One byte is enough here: these sounds are never acquired, so only the existence of the file
    // matters for choosing between .ogg and .wav.
    write("data/sounds/door.ogg", Bytes{'x'});
    write("data/sounds/knock.wav", wavTone());
    write("data/music/theme.ogg", Bytes{'x'});
    // An existing .ogg makes a stream; otherwise the path ends in .wav, even if no such file
    // exists. '@' sets loop and '!' sets voice, wherever they stand in the name, while music goes
    // with the data/music folder. The voice folder alone does not set voice: the intro case
    // carries the marker.
    const NameCase cases[] = {
        {"data/sounds/door@", "data/sounds/door.ogg", VySound::kTypeStream, true, false, false},
        {"data/sounds/knock@", "data/sounds/knock.wav", VySound::kTypeWav, true, false, false},
        {"data/voice/intro!", "data/voice/intro.wav", VySound::kTypeWav, false, true, false},
        {"data/sounds/@door!", "data/sounds/door.ogg", VySound::kTypeStream, true, true, false},
        {"data/music/theme", "data/music/theme.ogg", VySound::kTypeStream, false, false, true},
        {"data/music/none@", "data/music/none.wav", VySound::kTypeWav, true, false, true},
        // Names come without extension: one given is completed all the same.
        {"data/sounds/knock.wav", "data/sounds/knock.wav.wav", VySound::kTypeWav, false, false, false},
        // Only the first marker of each kind is taken out.
        {"data/sounds/a@@", "data/sounds/a@.wav", VySound::kTypeWav, true, false, false},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name);
        VySound *s = sound(c.name);
        ASSERT_NE(s, nullptr);
        // The name keeps its markers while the path loses them, so "door" and "door@" are separate
        // sounds that share one file.
        EXPECT_STREQ(s->name(), c.name);
        EXPECT_STREQ(s->path(), c.path);
        EXPECT_EQ(s->type, c.type);
        EXPECT_EQ(s->loop, c.loop);
        EXPECT_EQ(s->voice, c.voice);
        EXPECT_EQ(s->music, c.music);
        EXPECT_FLOAT_EQ(s->requestedVolume, 1.0f);
        EXPECT_EQ(s->lastAlternative, -1);
        EXPECT_FALSE(s->hasAlternatives());
        EXPECT_EQ(s->loadPolicy(), VyResource::kLoadWhenChanged);
        EXPECT_EQ(sound(c.name), s) << "a second request finds the same sound";
    }
}

TEST_F(SoundTest, NumberedAlternativesMakeAGroup) {
    // Only the second alternative has an .ogg, which shows that the choice of file is made for
    // each one and not once for the group.
    write("data/sounds/step02.ogg", Bytes{'x'});
    // The digit after ':' is the number of alternatives, and each gets a two-digit number in its
    // name: ":3" gives step01, step02 and step03.
    VySound *group = sound("data/sounds/step:3");
    ASSERT_EQ(group->alternatives.count(), 3);
    EXPECT_EQ(group->loadPolicy(), VyResource::kLoadAlways);
    const char *names[] = {"data/sounds/step01", "data/sounds/step02", "data/sounds/step03"};
    const char *paths[] = {"data/sounds/step01.wav", "data/sounds/step02.ogg", "data/sounds/step03.wav"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_STREQ(group->alternatives[k]->name(), names[k]);
        EXPECT_STREQ(group->alternatives[k]->path(), paths[k]);
        EXPECT_EQ(group->alternatives[k], sound(names[k])) << "each alternative is a sound of its own";
        EXPECT_EQ(group->alternatives[k]->useCount(), 0) << "made, not acquired";
    }

    // Only a digit 1..9 after ':' makes a group; what follows the number stays in the names.
    EXPECT_FALSE(sound("data/sounds/odd:x")->hasAlternatives());
    // Zero is no group either; the sound then stands alone, without alternatives.
    EXPECT_FALSE(sound("data/sounds/odd:0")->hasAlternatives());
    VySound *tailed = sound("data/sounds/bell:2_far");
    ASSERT_EQ(tailed->alternatives.count(), 2);
    // "bell:2_far" becomes bell01_far and bell02_far: the number takes the place of ":2" and the
    // rest follows it.
    EXPECT_STREQ(tailed->alternatives[1]->path(), "data/sounds/bell02_far.wav");

    // The group's markers are taken out of the path its alternatives are named from: they are
    // sounds of their own names, neither looping nor voices.
    VySound *voices = sound("data/voice/hello@!:2");
    EXPECT_TRUE(voices->loop);
    EXPECT_TRUE(voices->voice);
    ASSERT_EQ(voices->alternatives.count(), 2);
    for (VySound *alternative : voices->alternatives) {
        EXPECT_FALSE(alternative->loop);
        EXPECT_FALSE(alternative->voice);
    }
    EXPECT_STREQ(voices->alternatives[0]->name(), "data/voice/hello01");
    EXPECT_STREQ(voices->alternatives[0]->path(), "data/voice/hello01.wav");
}

TEST_F(SoundTest, VolumesConfigurationMatchesTheFileNameWithItsExtension) {
    // Must come before the first sound() call, since the manager reads the file when it is built.
    writeText("data/sounds/volumes.cfg", "door.ogg=0.5\nknock=0.25\nstep01.wav=2\n");
    write("data/sounds/door.ogg", Bytes{'x'});
    VySound *door = sound("data/sounds/door@");
    ASSERT_NE(door->volumeEntry, nullptr);
    // The request was "door@", yet the key door.ogg matches: the lookup uses the finished path,
    // with the marker gone and the extension added.
    EXPECT_FLOAT_EQ(door->volumeEntry->number, 0.5f);
    EXPECT_EQ(sound("data/sounds/knock")->volumeEntry, nullptr) << "the key must carry the extension";
    EXPECT_EQ(sound("data/voice/door")->volumeEntry, nullptr) << "door.wav is another file name";
    VySound *group = sound("data/sounds/step:1");
    ASSERT_NE(group->alternatives[0]->volumeEntry, nullptr);
    // Factors above 1 are kept as written. The entry belongs to the alternative, whose file name
    // step01.wav matches the key.
    EXPECT_FLOAT_EQ(group->alternatives[0]->volumeEntry->number, 2.0f);
    // The file would otherwise stay in the shared game folder and be read by the manager of a
    // later test.
    removeFile("data/sounds/volumes.cfg");
}

struct VolumeCase {
    const char *label;
    const char *name;
    float requested;
    float sfx, voice, visibility;
    bool noFade;
    // On a scale of 0 to 100, while the factors above are fractions where 1 means unchanged.
    int expected;
};

TEST_F(SoundTest, EffectiveVolumeCombinesTheFactors) {
    writeText("data/sounds/volumes.cfg", "half.wav=0.5\n");
    const char *files[] = {"data/sounds/fx.wav", "data/sounds/half.wav", "data/voice/line.wav", "data/music/song.wav"};
    for (const char *file : files) write(file, wavTone());
    // The result is the product of the factors times 100, rounded. Half.wav gives 0.8 * 0.5 * 100
    // = 40; the voice line uses only the voice option, 1.0 * 0.6 * 100 = 60, and ignores the sfx
    // value 0.2; music keeps its request, 0.7 * 100 = 70. Requests of 0.004 and 0.006 give 0.4 and
    // 0.6, which become 0 and 1.
    const VolumeCase cases[] = {
        {"all factors 1", "data/sounds/fx", 1.0f, 1, 1, 1, false, 100},
        {"rounds down below a half", "data/sounds/fx", 0.004f, 1, 1, 1, false, 0},
        {"rounds up above a half", "data/sounds/fx", 0.006f, 1, 1, 1, false, 1},
        {"sfx option", "data/sounds/fx", 1.0f, 0.5f, 1, 1, false, 50},
        {"file factor", "data/sounds/half", 0.8f, 1, 1, 1, false, 40},
        {"voice option for voices", "data/voice/line!", 1.0f, 0.2f, 0.6f, 1, false, 60},
        {"transition fades", "data/sounds/fx", 1.0f, 1, 1, 0.25f, false, 25},
        {"no-fade ignores the transition", "data/sounds/fx", 1.0f, 1, 1, 0.25f, true, 100},
        {"music ignores options and transition", "data/music/song", 0.7f, 0.1f, 0.1f, 0.0f, false, 70},
    };
    for (const VolumeCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Options and visibility are set anew for each case, because game and content live through
        // the whole loop and keep the values of the case before.
        game->setOption(VyGame::kSfx, c.sfx);
        game->setOption(VyGame::kVoice, c.voice);
        content->visibility = c.visibility;
        VySound *s = sound(c.name);
        // Acquiring is what loads the file; without it there is no inner sound object whose volume
        // could be read below.
        resources().acquire(s);
        ASSERT_TRUE(s->isLoaded());
        s->play(c.requested, engine.get(), false, c.noFade);
        EXPECT_EQ(s->sound->volume, c.expected);
        // The sound remembers the caller's request and not the product, so its volume can be
        // worked out again when an option changes.
        EXPECT_FLOAT_EQ(s->requestedVolume, c.requested);
        s->stop();
        resources().release(s);
    }

    // An option that holds no number counts as 0.
    game->options[VyGame::kSfx].clear();
    // The last case left the visibility at 0, which would silence the effect by itself. Back at 1,
    // a volume of 0 can only come from the emptied option.
    content->visibility = 1.0f;
    VySound *fx = sound("data/sounds/fx");
    resources().acquire(fx);
    fx->setVolume(1.0f, engine.get());
    EXPECT_EQ(fx->sound->volume, 0);
    resources().release(fx);
    removeFile("data/sounds/volumes.cfg");
}

TEST_F(SoundTest, LoadsSamplesAndStreamsAndGroupsThroughTheirAlternatives) {
    write("data/sounds/step01.wav", wavTone());
    write("data/sounds/step02.wav", wavTone());
    write("data/sounds/step03.wav", wavTone());
    // Unlike the one-byte files of the naming tests, this must be real audio, because the stream
    // is opened and played.
    write("data/music/theme.ogg", movieBytes("tone.ogg"));

    VySound *group = sound("data/sounds/step:3");
    // Acquiring the group acquires each alternative once, and releasing it gives each of them
    // back, which unloads them as nobody else holds them.
    resources().acquire(group);
    EXPECT_FALSE(group->isLoaded()) << "a group loads nothing itself";
    for (VySound *alternative : group->alternatives) {
        EXPECT_TRUE(alternative->isLoaded());
        EXPECT_EQ(alternative->useCount(), 1);
    }
    resources().release(group);
    for (VySound *alternative : group->alternatives) {
        EXPECT_FALSE(alternative->isLoaded());
        EXPECT_EQ(alternative->useCount(), 0);
    }

    VySound *theme = sound("data/music/theme");
    resources().acquire(theme);
    ASSERT_TRUE(theme->isLoaded());
    EXPECT_TRUE(theme->sound->isStream());
    theme->play(1.0f, engine.get());
    EXPECT_TRUE(theme->sound->isPlaying());
    theme->stop();
    EXPECT_FALSE(theme->sound->isPlaying());
    resources().release(theme);
    EXPECT_FALSE(theme->isLoaded());
}

TEST_F(SoundTest, FilesThatCannotBeLoadedLeaveNoSoundObject) {
    // Missing: neither the .ogg nor the .wav exists; nothing loads and nothing is reported.
    VySound *missing = sound("data/sounds/nothing");
    resources().acquire(missing);
    EXPECT_FALSE(missing->isLoaded());
    // These calls must do nothing when no sound object exists, so callers need not check isLoaded
    // first.
    missing->play(1.0f, engine.get());
    missing->stop();
    missing->setVolume(0.5f, engine.get());
    EXPECT_FLOAT_EQ(missing->requestedVolume, 1.0f) << "no sound object: nothing is stored";
    EXPECT_TRUE(reports.empty());

    // A damaged sample that exists is reported.
    write("data/sounds/bad.wav", Bytes{'R', 'I', 'F', 'F', 1, 2, 3});
    VySound *bad = sound("data/sounds/bad");
    // The file has the right first tag but ends after seven bytes, so it exists and still cannot
    // be read as a sample.
    resources().acquire(bad);
    EXPECT_FALSE(bad->isLoaded());
    EXPECT_FALSE(bad->hasStoredTime()) << "the next first acquire tries again";
    // An ASSERT, because the next line reads the first report and would go out of range if there
    // were none.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Error loading sound data/sounds/bad.wav, (potential problem: max file size is 12MB)");

    // A damaged stream fails quietly.
    write("data/sounds/noise.ogg", Bytes(300, 'z'));
    VySound *noise = sound("data/sounds/noise");
    resources().acquire(noise);
    EXPECT_FALSE(noise->isLoaded());
    // Still the one report from bad.wav: the failed stream added none.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SoundTest, PlayNeedsAContentAndListsOneShotSounds) {
    write("data/sounds/fx.wav", wavTone());
    write("data/sounds/amb.wav", wavTone());
    VySound *fx = sound("data/sounds/fx");
    VySound *amb = sound("data/sounds/amb@");
    resources().acquire(fx);
    resources().acquire(amb);

    // Takes the current content away, so play has nothing to play for: the sound stays silent and
    // is not listed.
    engine->packages().observeCurrent(nullptr);
    fx->play(1.0f, engine.get());
    EXPECT_FALSE(fx->sound->isPlaying());
    EXPECT_EQ(media().oneShotSounds().count(), 0);
    // The content is put back before the next calls, which need it to play.
    engine->packages().observeCurrent(content);

    // Played twice on purpose: the second call must not add a second entry to the one-shot list.
    fx->play(1.0f, engine.get());
    fx->play(1.0f, engine.get());
    amb->play(1.0f, engine.get());
    EXPECT_TRUE(fx->sound->isPlaying());
    EXPECT_TRUE(amb->sound->isPlaying());
    ASSERT_EQ(media().oneShotSounds().count(), 1) << "listed once; looping sounds are not";
    EXPECT_EQ(media().oneShotSounds()[0], fx);
    resources().release(fx);
    resources().release(amb);
}

TEST_F(SoundTest, RuntimeLoadingReleasesFinishedSounds) {
    game->gameInfo.runtimeSoundLoading = true;
    write("data/sounds/fx.wav", wavTone());
    write("data/sounds/other.wav", wavTone());
    write("data/sounds/amb.wav", wavTone());
    VySound *fx = sound("data/sounds/fx");
    VySound *other = sound("data/sounds/other");
    VySound *amb = sound("data/sounds/amb@");
    for (VySound *s : {fx, other, amb}) {
        resources().acquire(s);
        s->play(1.0f, engine.get());
    }
    // Only sounds carrying this mark are released once finished. The third one, other, is left
    // unmarked as the counter-example.
    fx->loadedForPlaying = true;
    amb->loadedForPlaying = true;
    // The test fills the looping list itself: play does not add a loop, as the count of one
    // further down confirms.
    media().loopingSounds().append(amb);

    media().releaseFinishedSounds(*engine);
    EXPECT_TRUE(fx->isLoaded()) << "still playing";

    // Drives the mixer far past the end of the tone. The loop begins again and goes on, while both
    // one-shot sounds finish.
    mix(22050);  // the tone lasts 0.1 s
    EXPECT_FALSE(fx->sound->isPlaying());
    media().releaseFinishedSounds(*engine);
    EXPECT_FALSE(fx->isLoaded());
    EXPECT_FALSE(fx->loadedForPlaying);
    // The cleanup gave back the acquire made above, so the test must not release this sound again.
    EXPECT_EQ(fx->useCount(), 0);
    EXPECT_TRUE(other->isLoaded()) << "not marked: stays";
    // The finished sound has left the list, while the unmarked one stays listed although it has
    // ended too.
    ASSERT_EQ(media().oneShotSounds().count(), 1);
    EXPECT_EQ(media().oneShotSounds()[0], other);
    EXPECT_TRUE(amb->isLoaded()) << "the loop still plays";
    EXPECT_EQ(media().loopingSounds().count(), 1);

    // Stopping the loops empties their list; a finished, marked loop is released.
    media().stopAllSounds();
    EXPECT_EQ(media().loopingSounds().count(), 0);
    EXPECT_FALSE(amb->sound->isPlaying());
    // Put back by hand, because stopAllSounds emptied the list and the cleanup finds loops through
    // it.
    media().loopingSounds().append(amb);
    media().releaseFinishedSounds(*engine);
    EXPECT_FALSE(amb->isLoaded());
    EXPECT_EQ(media().loopingSounds().count(), 0);
    // The only one still held: the cleanup has already released the other two.
    resources().release(other);
}

TEST_F(SoundTest, VolumeOptionsReachThePlayingLoops) {
    write("data/sounds/amb.wav", wavTone());
    VySound *amb = sound("data/sounds/amb@");
    resources().acquire(amb);
    game->setOption(VyGame::kSfx, 1.0f);
    amb->play(0.5f, engine.get());
    // The volume update works through the looping list, so the sound has to be in it to be
    // reached.
    media().loopingSounds().append(amb);
    EXPECT_EQ(amb->sound->volume, 50);
    game->setOption(VyGame::kSfx, 0.5f);
    media().updateSoundVolumes(*engine);
    // Worked out again from the stored request: 0.5 * 1.0 * 100 = 50 before the change, 0.5 * 0.5
    // * 100 = 25 after it.
    EXPECT_EQ(amb->sound->volume, 25);
    EXPECT_FLOAT_EQ(amb->requestedVolume, 0.5f);
    media().stopAllSounds();
    resources().release(amb);
}

class NoSoundDeviceTest : public SoundTest {
protected:
    // The base SetUp asks for this before it builds the engine, so the whole test runs without an
    // output device.
    dsound::Output outputKind() const override { return dsound::Output::Unavailable; }
};

TEST_F(NoSoundDeviceTest, LoadsNothingAndPlaysNothing) {
    write("data/sounds/fx.wav", wavTone());
    { KSound probe; }  // starts the sound system, which finds no output
    // Confirms the condition the rest depends on; if an output were found, the checks below would
    // say nothing about a missing device.
    ASSERT_TRUE(KSound::isSoundUnavailable());
    VySound *fx = sound("data/sounds/fx");
    resources().acquire(fx);
    // The file is a valid tone, so it is the missing device that keeps it from loading. Unlike a
    // damaged sample, this is not reported as an error.
    EXPECT_FALSE(fx->isLoaded());
    fx->play(1.0f, engine.get());
    fx->stop();
    EXPECT_TRUE(reports.empty());
    resources().release(fx);
}

}  // namespace
