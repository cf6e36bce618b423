// The sound, music and video built-ins: effects, loops and voices, an element's hover sound, the
// content's music, pausing groups of sounds, and the video elements' playback.

#include "engine/content/builtins/VySceneBuiltins.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/media/VySound.h"
#include "engine/core/media/VyVideo.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRuntime.h"
#include "engine/script/VyScriptValue.h"
#include "framework/sound/KSound.h"

#include <cstdio>

namespace {

// The test in runSound is strict, so a volume of exactly 0.001, like zero or a negative one, takes
// the stopping branch.
constexpr float kSilent = 0.001f;

// Null when the script has no content or the content no engine. runSound then goes on without the
// list of looping sounds, while pauseSounds does nothing.
VyEngine *engineOf(VySceneScript &script) {
    VyContent *content = VyContent::of(script);
    return content ? content->engine() : nullptr;
}

// A number parameter rounded half away from zero (the default when absent).
int roundedParam(VySceneScript &script, VyScriptCommand &command, int i, int fallback) {
    const float value = command.numberParam(script, i, static_cast<float>(fallback));
    int rounded = fallback;
    // A value that roundToInt refuses gives the fallback too. For the flags read this way, 0.4
    // rounds to 0 and is off, 0.5 rounds to 1 and is on.
    return roundToInt(value, rounded) ? rounded : fallback;
}

bool isPlaying(const VySound *sound) { return sound && sound->sound && sound->sound->isPlaying(); }

// Streams and samples have separate stop calls, so the type picks one; a sound without its sound
// object is left alone.
void stopSound(VySound &sound) {
    if (!sound.sound) return;
    if (sound.type == VySound::kTypeStream) sound.sound->stopStream();
    else sound.sound->stopSample();
}

// The volume picks between playing and stopping. The sound's own loop mark then decides how either
// is done; the loop parameter is only handed on when a sound without that mark is played.
void runSound(VySceneScript &script, VyScriptCommand &command) {
    VySound *sound = command.soundParam(script, 0);
    VyEngine *engine = engineOf(script);
    if (!sound) return;
    const float volume = command.numberParam(script, 1, 1.0f);
    const bool loop = roundedParam(script, command, 2, 0) != 0;
    const bool stop = roundedParam(script, command, 3, 0) != 0;
    VyMedia *media = engine ? engine->module<VyMedia>() : nullptr;
    if (volume > kSilent) {
        // Only starting is barred while the scene is left: the stopping branch below still works
        // then.
        if (script.scene() && script.scene()->lifecycle().isLeaving()) return;
        if (script.runtimeSoundLoading()) script.acquireSound(sound);
        if (!sound->loop) {
            sound->play(volume, engine, false, false, loop);
            return;
        }
        // A loop that already plays is not started over: "sound s 0.5" after "sound s 1" only
        // lowers its volume.
        if (isPlaying(sound)) sound->setVolume(volume, engine);
        else sound->play(volume, engine);
        // Each volume change of a running loop passes here again, so the list must refuse
        // duplicates; the stopping branch removes a single entry.
        if (media) media->loopingSounds().addUnique(sound);
        return;
    }
    // An effect asked for at volume 0 rings out: "sound s 0" leaves it alone, "sound s 0 0 1"
    // stops it.
    if (!sound->loop && !stop) return;
    // Stopped before the release, while the script still holds the sound.
    stopSound(*sound);
    if (script.runtimeSoundLoading()) script.releaseSound(sound);
    if (sound->loop && media) {
        const int index = media->loopingSounds().indexOf(sound);
        // The index is negative when the loop was not listed, for example when it is stopped
        // without having been started.
        if (index >= 0) media->loopingSounds().removeAt(index);
    }
}

// Nothing is played here: the sound and its volume are only stored on the element.
void runHoverSound(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (!element) return;
    // This must come before part.sound is overwritten, because the old sound is found through the
    // element's part.
    if (VySound *previous = element->parts().hoverSound() ? element->parts().hoverSound()->sound : nullptr)
        stopSound(*previous);
    ZSceneElementHoverSound &part = element->parts().makeHoverSound();
    part.sound = command.soundParam(script, 1);
    part.volume = command.numberParam(script, 2, 1.0f);
}

void runMusic(VySceneScript &script, VyScriptCommand &command) {
    VyContent *content = VyContent::of(script);
    if (!content) return;
    // The script gives the volume before the seek flag, but request takes the flag first.
    content->music().request(command.soundParam(script, 0), roundedParam(script, command, 2, 0) != 0,
                             command.numberParam(script, 1, 1.0f));
    // The music change holds the main-scene switch for this tick.
    content->reportBusy();
}

// Every sound of the engine that passes the filter is paused (true) or resumed (false).
template <class Filter>
void pauseSounds(VySceneScript &script, bool pause, Filter filter) {
    VyEngine *engine = engineOf(script);
    if (!engine || !engine->resourceManager()) return;
    engine->resourceManager()->forEachResource(kVyResourceSound, [&](VyResource *resource) {
        auto *sound = static_cast<VySound *>(resource);
        // Sounds without a sound object are skipped before the filter is asked, and the walk
        // covers the engine's sounds, not just those of the calling scene.
        if (sound->sound && filter(*sound)) sound->sound->pause(pause);
    });
}

// The match is exact; a missing or non-number mode matches nothing, which makes the pausing
// built-ins resume.
bool modeIs(VySceneScript &script, VyScriptCommand &command, float mode) {
    const ZValue *value = command.param(script, 0);
    return value && value->isNumber() && value->number == mode;
}

void runPauseAllVoice(VySceneScript &script, VyScriptCommand &command) {
    const bool pause = modeIs(script, command, 1.0f);
    // Pausing picks only voices that play now; resuming skips that test, so pause(false) reaches
    // each loaded voice.
    pauseSounds(script, pause, [pause](VySound &s) { return s.voice && (!pause || isPlaying(&s)); });
}

void runPauseSounds(VySceneScript &script, VyScriptCommand &command) {
    const bool pause = modeIs(script, command, 1.0f);
    // Music is not left out here, unlike in runAmbientSounds.
    pauseSounds(script, pause, [pause](VySound &s) { return !s.voice && (!pause || isPlaying(&s)); });
}

void runAmbientSounds(VySceneScript &script, VyScriptCommand &command) {
    // The mode is reversed against the two built-ins above: 0 pauses, 1 resumes.
    pauseSounds(script, modeIs(script, command, 0.0f), [](VySound &s) { return s.loop && !s.music; });
}

void runControlSound(VySceneScript &script, VyScriptCommand &command) {
    VySound *sound = command.soundParam(script, 0);
    const ZValue *mode = command.param(script, 1);
    if (sound && sound->sound) sound->sound->pause(mode && mode->isNumber() && mode->number == 1.0f);
}

// The video of a video element (marked), else null.
VyVideo *videoParam(VySceneScript &script, VyScriptCommand &command, ZSceneElement *&element) {
    element = elementParam(script, command, 0);
    // The kind check is what makes the cast below valid. The element may be set even when null is
    // returned, so callers test the video first.
    if (!element || !element->video() || element->video()->kind() != kVyResourceVideo) return nullptr;
    return static_cast<VyVideo *>(element->video());
}

void runVideo(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = nullptr;
    VyVideo *video = videoParam(script, command, element);
    if (!video) return;
    element->cells().setEmission(1.0f);
    video->paused = false;
    const ZValue *restart = command.param(script, 1);
    if (restart && restart->isNumber() && restart->number == 1.0f) video->restart();
    const ZValue *loop = command.param(script, 2);
    // Looping is set anew by each call: after "video e 0 1", a plain "video e" turns it off.
    video->setLooping(loop && loop->isNumber() && loop->number == 1.0f);
    const float speed = command.numberParam(script, 3, 1.0f);
    if (video->clip) {
        // The speed needs a clip. Without one, the default 1 passes silently and another speed is
        // reported, with the steps above already done.
        video->setSpeed(speed);
    } else if (speed != 1.0f) {
        char text[VySceneScript::kMaxReport + 1];
        std::snprintf(text, sizeof text, "%s: Video not loaded. Video speed cannot be set until video is loaded.",
                      element->name() ? element->name() : "");
        script.reportError(text, nullptr, 0);
    }
}

void runVideoSeek(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = nullptr;
    VyVideo *video = videoParam(script, command, element);
    if (!video) return;
    const ZValue *frame = command.param(script, 1);
    int rounded = 0;
    // A video without a clip ends in the same error as a bad frame, and no seek is made.
    if (!video->clip || !frame || !frame->isNumber() || !roundToInt(frame->number, rounded)) {
        script.reportError("Missing or invalid frame number", nullptr, 0);
        return;
    }
    video->seekToFrame(rounded);
}

void runVideoPlay(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = nullptr;
    VyVideo *video = videoParam(script, command, element);
    if (!video) return;
    video->lastFrame = -1.0f;
    const ZValue *from = command.param(script, 1);
    int first = 0;
    // Without a valid start frame the end is not read and the earlier range stays.
    if (from && from->isNumber() && roundToInt(from->number, first)) {
        const ZValue *to = command.param(script, 2);
        int last = -1;
        video->seekFrame = first;
        // "video_play e 10 20" gives 10 and 20; "video_play e 10" gives 10 and -1, so an earlier
        // end does not linger.
        video->toFrame = to && to->isNumber() && roundToInt(to->number, last) ? last : -1;
    }
    element->cells().setEmission(1.0f);
    video->paused = false;
    video->play();
}

void runVideoPause(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = nullptr;
    VyVideo *video = videoParam(script, command, element);
    if (!video) return;
    // The counterpart of the 1 that runVideo and runVideoPlay set.
    element->cells().setEmission(0.0f);
    video->pause();
}

}  // namespace

// The handlers are local to this file, so scripts reach them only through these registrations.
void installSoundBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::sound, runSound);
    runtime.setHandler(ZId::hover_sound, runHoverSound);
    runtime.setHandler(ZId::music, runMusic);
    runtime.setHandler(ZId::pause_all_voice, runPauseAllVoice);
    runtime.setHandler(ZId::pause_sounds, runPauseSounds);
    runtime.setHandler(ZId::ambiental_sounds, runAmbientSounds);
    runtime.setHandler(ZId::control_sound, runControlSound);
    runtime.setHandler(ZId::video, runVideo);
    runtime.setHandler(ZId::video_seek, runVideoSeek);
    runtime.setHandler(ZId::video_play, runVideoPlay);
    runtime.setHandler(ZId::video_pause, runVideoPause);
}
