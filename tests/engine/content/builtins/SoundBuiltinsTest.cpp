// Sounds, music and videos from scripts: the script context's acquisitions (listed, released one
// by one or all together, once only when sounds load at run time), effects and loops through the
// engine's sound lists, the content's music cross-fade, and the video built-ins' reports.

#include "engine/content/package/VyContentModule.h"
#include "engine/content/builtins/VySceneBuiltins.h"
#include "engine/core/media/VySound.h"
#include "engine/core/media/VyVideo.h"
#include "framework/sound/KSound.h"
#include "engine/script/VyVariableSet.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/engine/content/builtins/ContentScriptTest.h"
#include "tests/support/TestMovies.h"
#include "tests/support/TestSounds.h"
#include "tests/support/TestWindow.h"

#include <cmath>
#include <filesystem>

namespace {

class SoundBuiltins : public ContentScriptTest {
protected:
    void SetUp() override {
        ContentScriptTest::SetUp();
        std::vector<int16_t> tone(2205);
        for (size_t i = 0; i < tone.size(); i++) tone[i] = static_cast<int16_t>(8000.0 * std::sin(0.1 * double(i)));
        const soundtest::Bytes wav = soundtest::wav16(1, 22050, tone);
        for (const char *name :
             {"data/sounds/beep.wav", "data/sounds/hum.wav", "data/music/tune.wav", "data/music/waltz.wav"})
            writeGameFile(name, std::string(wav.begin(), wav.end()));
    }

    // The room's clip covers a 64 x 48 screen from its top-left corner.
    VyContent &startRoom(const std::string &script) {
        writeScene("room", "O clip.ogv\nW 64\nH 48\nU 0\nV 0\nX 1\nK 0 0\nY 1\nK 0 0\nR 1\nK 0 1\nS 1\nK 0 1\n",
                   script);
        return start("data/pack/data/scenes/room/room\n");
    }

    VySound *sound(VyContent &c, const char *path) { return c.getSound(path); }
    VyMedia &media() { return *engine->module<VyMedia>(); }

    // Given to the engine by the tests that need a game description or options: full volumes,
    // the voice option as the test sets it.
    struct OptionsHost : QuietHost {
        float optionVolume(Option option) const override { return option == kVoice ? voice : 1.0f; }
        float voice = 1.0f;
    } host;
};

TEST_F(SoundBuiltins, ScriptContextListsItsAcquisitions) {
    VyContent &c = startRoom("");
    VySceneScript &script = scene(c, "room")->script();
    VySound *beep = sound(c, "data/sounds/beep");
    ASSERT_NE(beep, nullptr);
    ASSERT_EQ(beep->useCount(), 0);

    // Preloaded sounds are acquired every time and need as many releases.
    script.acquireSound(beep);
    script.acquireSound(beep);
    EXPECT_EQ(script.sounds.count(), 2);
    EXPECT_EQ(beep->useCount(), 2);
    EXPECT_TRUE(beep->isLoaded());
    script.releaseSound(beep);
    EXPECT_EQ(beep->useCount(), 1);
    EXPECT_TRUE(beep->isLoaded());
    script.releaseSound(beep);
    EXPECT_EQ(beep->useCount(), 0);
    EXPECT_FALSE(beep->isLoaded());
    EXPECT_FALSE(beep->hasStoredTime()) << "the next acquire loads it afresh";
    script.releaseSound(beep);
    EXPECT_EQ(beep->useCount(), 0) << "a sound not listed is left alone";

    // At run time a sound acquired once and still in use is listed once.
    script.variable("#runtime_loading")->value->setNumber(1.0f);
    script.acquireSound(beep);
    script.acquireSound(beep);
    EXPECT_EQ(script.sounds.count(), 1);
    EXPECT_EQ(beep->useCount(), 1);
    EXPECT_TRUE(beep->loadedForPlaying);
    script.releaseSounds();
    EXPECT_EQ(script.sounds.count(), 0);
    EXPECT_EQ(beep->useCount(), 0);
    EXPECT_FALSE(beep->loadedForPlaying);
}

TEST_F(SoundBuiltins, EffectsAndLoops) {
    VyContent &c = startRoom("fun hum {\n sound hum@ 0.5\n}\n"
                             "fun hum_off {\n sound hum@ 0\n}\n"
                             "fun beep {\n sound beep\n}\n"
                             "fun beep_quiet {\n sound beep 0\n}\n"
                             "fun beep_stop {\n sound beep 0 0 1\n}\n");
    VyScene *room = scene(c, "room");
    VySound *hum = sound(c, "data/sounds/hum@"), *beep = sound(c, "data/sounds/beep");
    // The room's scripts name both: its resources load them.
    EXPECT_TRUE(hum->isLoaded() && beep->isLoaded());

    call(room, "hum");
    EXPECT_EQ(media().loopingSounds().indexOf(hum), 0);
    EXPECT_FLOAT_EQ(hum->requestedVolume, 0.5f);
    call(room, "hum_off");
    EXPECT_EQ(media().loopingSounds().indexOf(hum), -1);

    call(room, "beep");
    EXPECT_GE(media().oneShotSounds().indexOf(beep), 0);
    call(room, "beep_quiet");
    call(room, "beep_stop");
    EXPECT_FALSE(beep->sound->isPlaying());

    // A scene being left starts no sound.
    room->lifecycle().setLeaving(true);
    call(room, "hum");
    EXPECT_EQ(media().loopingSounds().indexOf(hum), -1);
    room->lifecycle().setLeaving(false);
}

// The front-most hovered element with a hover sound claims it: its level rises by 0.01 a tick
// while the pointer stays (no window here: the pointer is at 0, 0) and falls by 0.005 once it
// has left; the sound plays at the hover volume times the level.
TEST_F(SoundBuiltins, HoverSoundFollowsThePointer) {
    const std::string pad = "W 64\nH 48\nU 0\nV 0\nX 1\nK 0 0\nY 1\nK 0 0\nR 1\nK 0 1\nS 1\nK 0 1\n";
    writeScene("room", "O front\n" + pad + "O back\n" + pad,
               "init {\n hover_sound front hum@ 0.5\n hover_sound back beep\n}\n");
    VyContent &c = start("data/pack/data/scenes/room/room\n");
    ZSceneElement *front = scene(c, "room")->findElement("front"), *back = scene(c, "room")->findElement("back");
    VySound *hum = sound(c, "data/sounds/hum@"), *beep = sound(c, "data/sounds/beep");
    ASSERT_TRUE(hum->isLoaded());
    ASSERT_TRUE(front->hitTest({0.0f, 0.0f}) && back->hitTest({0.0f, 0.0f}));

    tick(c);
    EXPECT_EQ(hum->hoverOwner, front);
    EXPECT_EQ(beep->hoverOwner, nullptr) << "only the front-most element's sound";
    EXPECT_TRUE(hum->sound->isPlaying());
    EXPECT_NEAR(hum->requestedVolume, 0.5f * 0.01f, 1e-5);
    tick(c, 99);
    EXPECT_NEAR(front->parts().hoverSound()->level, 1.0f, 1e-4);
    EXPECT_NEAR(hum->requestedVolume, 0.5f, 1e-4);

    // The pointer leaves: nothing claims it, the level falls and the volume with it (the move
    // reaches the world position in the scene update, after the input of the same tick).
    front->cells().moveXTo(500.0f);
    back->cells().moveXTo(500.0f);
    tick(c, 101);
    EXPECT_NEAR(front->parts().hoverSound()->level, 0.5f, 1e-3);
    EXPECT_NEAR(hum->requestedVolume, 0.25f, 1e-3);
    EXPECT_FALSE(beep->sound->isPlaying());
}

// With run-time loading, a script's one-shot sound is released at the end of the tick after it
// stopped playing.
TEST_F(SoundBuiltins, FinishedSoundsAreReleasedAtTheEndOfATick) {
    VyContent &c = startRoom("fun beep {\n set #runtime_loading 1\n sound beep\n}\n");
    VySound *beep = sound(c, "data/sounds/beep");
    const int preloaded = beep->useCount();
    host.info.runtimeSoundLoading = true;
    engine->setHost(&host);
    call(scene(c, "room"), "beep");
    ASSERT_TRUE(beep->loadedForPlaying);
    ASSERT_EQ(beep->useCount(), preloaded + 1);
    tick(c);
    EXPECT_EQ(beep->useCount(), preloaded + 1) << "still playing";
    beep->stop();
    tick(c);
    EXPECT_EQ(beep->useCount(), preloaded);
    EXPECT_FALSE(beep->loadedForPlaying);
    EXPECT_EQ(media().oneShotSounds().indexOf(beep), -1);
}

// Every tick applies the player's options: a voice line already playing follows the voice
// volume the player sets.
TEST_F(SoundBuiltins, VoiceFollowsTheVoiceOption) {
    writeGameFile("data/voice/hello.wav", readTextFile(gameFolder() / "data/sounds/hum.wav"));
    VyContent &c = startRoom("fun speak {\n sound hello! 0.8\n}\n");
    engine->setHost(&host);
    VySound *hello = sound(c, "data/voice/hello!");
    call(scene(c, "room"), "speak");
    ASSERT_TRUE(hello->voice && hello->sound && hello->sound->isPlaying());
    EXPECT_EQ(hello->sound->volume, hello->effectiveVolume(0.8f, engine.get()));
    const int loud = hello->sound->volume;
    host.voice = 0.25f;
    tick(c);
    EXPECT_EQ(hello->sound->volume, hello->effectiveVolume(0.8f, engine.get()));
    EXPECT_LT(hello->sound->volume, loud);
}

TEST_F(SoundBuiltins, MusicCrossFades) {
    VyContent &c = startRoom("fun tune {\n music tune\n}\n"
                             "fun tune_half {\n music tune 0.5\n}\n"
                             "fun waltz {\n music waltz\n}\n"
                             "fun silence {\n music\n}\n");
    VyScene *room = scene(c, "room");
    VySound *tune = sound(c, "data/music/tune"), *waltz = sound(c, "data/music/waltz");

    // The room's resources hold one use of a sound for every statement that names it.
    const int preloaded = tune->useCount(), preloadedWaltz = waltz->useCount();
    EXPECT_EQ(preloaded, 2);
    call(room, "tune");
    EXPECT_TRUE(c.music().isPending());
    EXPECT_EQ(c.music().requested(), tune);
    tick(c);
    EXPECT_EQ(c.music().current(), tune);
    EXPECT_FALSE(c.music().isPending());
    EXPECT_EQ(tune->useCount(), preloaded + 1) << "the current music is held";
    tick(c, 10);
    EXPECT_NEAR(c.music().level(), 10 * VyContentMusic::kFadeStep, 1e-4);
    tick(c, 300);
    EXPECT_FLOAT_EQ(c.music().level(), 1.0f);

    // The same music again changes only its volume.
    call(room, "tune_half");
    EXPECT_FALSE(c.music().isPending());
    tick(c, 150);
    EXPECT_FLOAT_EQ(c.music().level(), 0.5f);
    EXPECT_EQ(c.music().current(), tune);

    // Another music: the current one fades out, then the new one starts from silence.
    call(room, "waltz");
    int ticks = 0;
    while (c.music().current() != waltz && ticks < 1000) {
        tick(c);
        ticks++;
    }
    EXPECT_EQ(ticks, 25) << "0.5 falls by 0.02 a tick to 0.01, then the switch";
    EXPECT_EQ(tune->useCount(), preloaded);

    // No music: it fades out and is given back.
    call(room, "silence");
    tick(c, 100);
    EXPECT_EQ(c.music().current(), nullptr);
    EXPECT_EQ(waltz->useCount(), preloadedWaltz);
}

// The music playing and its volume come back with a game save, as the next music of the game
// that reads it. (The engine's "main" content never saves: a second content of the pack does.)
TEST_F(SoundBuiltins, MusicComesBackWithAGameSave) {
    startRoom("fun tune_low {\n music tune 0.6\n}\n");
    auto chapter = [this] {
        std::unique_ptr<VyEngineContent> made =
            engine->module<VyContentModule>()->createContent(*engine, "pack", "chapter");
        EXPECT_TRUE(made->load());
        return made;
    };
    std::unique_ptr<VyEngineContent> first = chapter();
    VyContent &c = static_cast<VyContent &>(*first);
    c.stack().transition().gotoScene(nullptr, nullptr);
    settle(c);
    VySound *tune = sound(c, "data/music/tune");
    call(scene(c, "room"), "tune_low");
    tick(c);
    ASSERT_EQ(c.music().current(), tune);

    // A host whose state folder is the test's, for as long as the test runs.
    const std::string folder = (gameFolder() / "state" / "music").string();
    StateHost host(folder);
    struct HostGuard {
        VyEngine &engine;
        ~HostGuard() { engine.setHost(nullptr); }
    } guard{*engine};
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    engine->setHost(&host);
    c.variableSet(1).ownValue->setText(ZStringTable::instance().intern("Anna"));
    c.saves().selectProfile(1);
    ASSERT_TRUE(c.saves().saveGame());

    std::unique_ptr<VyEngineContent> second = chapter();
    auto &next = static_cast<VyContent &>(*second);
    ASSERT_TRUE(next.saves().loadGame(next.saves().profileSavePath("chapter").c_str()));
    EXPECT_EQ(next.saves().restoredScene(), scene(next, "room"));
    EXPECT_TRUE(next.music().isPending());
    EXPECT_EQ(next.music().requested(), tune);
    EXPECT_FLOAT_EQ(next.music().volume(), 0.6f);
}

TEST_F(SoundBuiltins, VideoReports) {
    removeGameFile("data/pack/data/scenes/room/clip.ogv");  // another test may have made it
    VyContent &c = startRoom("fun fast {\n video clip 0 0 2\n}\n"
                             "fun normal {\n video clip 1 1\n}\n"
                             "fun seek {\n video_seek clip\n}\n"
                             "fun stop {\n video_pause clip\n}\n");
    VyScene *room = scene(c, "room");
    ZSceneElement *clip = room->findElement("clip");
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->video(), nullptr);
    auto *video = static_cast<VyVideo *>(clip->video());
    ASSERT_EQ(video->clip, nullptr) << "the movie does not exist";

    call(room, "normal");
    EXPECT_FALSE(reported("Video speed"));
    EXPECT_EQ(clip->cells().emission().numberOr0(), 1.0f);
    call(room, "fast");
    EXPECT_TRUE(reported("clip: Video not loaded. Video speed cannot be set until video is loaded."));
    call(room, "seek");
    EXPECT_TRUE(reported("Missing or invalid frame number"));
    call(room, "stop");
    EXPECT_EQ(clip->cells().emission().numberOr0(), 0.0f);
    EXPECT_TRUE(video->paused);
}

// A video element plays while its play value is on, its clip's time advancing with the content's
// ticks; a paused one keeps its time and plays again; a range starts at its first frame.
TEST_F(SoundBuiltins, VideoElementPlaysPausesAndSeeks) {
    const std::vector<uint8_t> movie = testmovies::madeMovie(
        gameFolder() / "movies", "pattern.ogv", testmovies::patternRecipe() + "-c:v libtheora -q:v 10 -f ogg");
    ASSERT_FALSE(movie.empty());
    writeGameFile("data/pack/data/scenes/room/clip.ogv", std::string(movie.begin(), movie.end()));
    VyContent &c = startRoom("fun play {\n video clip 1 0\n}\n"
                             "fun pause {\n video_pause clip\n}\n"
                             "fun resume {\n video clip\n}\n"
                             "fun range {\n video_play clip 5 8\n}\n");
    VyScene *room = scene(c, "room");
    auto *video = static_cast<VyVideo *>(room->findElement("clip")->video());
    ASSERT_NE(video->clip, nullptr);
    tick(c, 5);
    EXPECT_FALSE(video->playing) << "the play value is off until a script starts it";

    call(room, "play");
    tick(c, 20);
    EXPECT_TRUE(video->playing);
    EXPECT_NEAR(video->timePosition(), 0.2f, 0.03f);

    call(room, "pause");
    tick(c);
    const float held = video->timePosition();
    tick(c, 10);
    EXPECT_FALSE(video->playing);
    EXPECT_FLOAT_EQ(video->timePosition(), held);
    call(room, "resume");
    tick(c, 10);
    EXPECT_TRUE(video->playing) << "a paused video plays again";
    EXPECT_NEAR(video->timePosition(), held + 0.1f, 0.03f);
    call(room, "play");
    tick(c);
    EXPECT_LT(video->timePosition(), 0.03f) << "restarted";

    call(room, "range");
    tick(c);
    EXPECT_NEAR(video->timePosition(), 5.0f / 25.0f, 0.03f);
    EXPECT_EQ(video->stopFrame, 8);
}

// The element draws the latest decoded frame of its video over its quad.
TEST_F(SoundBuiltins, VideoElementDrawsItsFrame) {
    KWindowD3D9 *window = testWindow(64, 48);
    if (!window) GTEST_SKIP() << "no OpenGL device";
    const std::vector<uint8_t> movie = testmovies::madeMovie(
        gameFolder() / "movies", "pattern.ogv", testmovies::patternRecipe() + "-c:v libtheora -q:v 10 -f ogg");
    ASSERT_FALSE(movie.empty());
    writeGameFile("data/pack/data/scenes/room/clip.ogv", std::string(movie.begin(), movie.end()));
    VyContent &c = startRoom("fun play {\n video clip 1 0\n}\n");
    VyScene *room = scene(c, "room");
    ZSceneElement *clip = room->findElement("clip");
    auto *video = static_cast<VyVideo *>(clip->video());
    ASSERT_NE(video->clip, nullptr);
    call(room, "play");
    tick(c, 2);

    window->setWorldView(0, 0, 0, 1.0f, true);
    VySceneDrawState state;
    ASSERT_TRUE(testmovies::waitFor([&] {
        clip->drawVideo(1.0f, state);
        return video->lastFrame >= 1.0f;
    }));
    engine->unbindTexture();
    const std::vector<uint32_t> pixels = readBackBuffer(64, 48);
    const uint32_t centre = pixels[24 * 64 + 32];
    const testmovies::Rgb shown{int(centre >> 16 & 0xFF), int(centre >> 8 & 0xFF), int(centre & 0xFF)};
    EXPECT_TRUE(testmovies::colourNear(shown, testmovies::patternColour(int(video->lastFrame) - 1)));
}

}  // namespace
