/*
 * Derives everything about a sound from its name, loads it into a KSound and plays it at a volume
 * computed from several factors. parseName runs first and fixes the path, type, flags and
 * alternatives that the later steps rely on. load then creates the sound object, or for a group
 * acquires the alternatives and leaves the object null. play and setVolume do nothing without that
 * object, so a group is silent itself. File access takes the shared file lock, since loading may
 * happen on another thread.
 */
#include "engine/core/media/VySound.h"

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VyMedia.h"
#include "framework/resource/KResource.h"
#include "framework/sound/KSound.h"
#include "framework/system/KSystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

using FileLock = std::lock_guard<std::recursive_mutex>;

bool fileExists(const char *resolvedPath) {
    // The mutex is recursive, so a thread that already holds the file lock can call this.
    FileLock lock(KResource::fileLock());
    KResourceFileInfo info;
    return KResource::getFileInfo(resolvedPath, &info) && !info.isFolder;
}

// Removes the first `marker` of text; true when there was one.
bool takeMarker(std::string &text, char marker) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    text.erase(at, 1);
    return true;
}

// The sound object is always exactly a KSound.
void deleteSound(KSound *object) { std::unique_ptr<KSound> owned(object); }

}  // namespace

VySound *VySound::get(VyResourceManager &manager, const char *name, bool acquire) {
    return static_cast<VySound *>(manager.getResource(name, kVyResourceSound, acquire));
}

VySound::~VySound() { deleteSoundObject(); }

void VySound::deleteSoundObject() {
    deleteSound(sound);
    sound = nullptr;
}

void VySound::freeData() { deleteSoundObject(); }

// A group opens no file of its own, so there is no file change to wait for; load has to run to
// acquire its alternatives.
int VySound::loadPolicy() const { return hasAlternatives() ? kLoadAlways : kLoadWhenChanged; }

// ---- name ----

void VySound::parseName(VyResourceManager &manager) {
    // The pointer is reset without deleting, so this must run on a resource that holds no sound
    // object yet.
    sound = nullptr;
    type = kTypeStream;
    loop = music = voice = loadedForPlaying = noFade = false;
    requestedVolume = 1.0f;
    volumeEntry = nullptr;
    alternatives.clear();
    lastAlternative = -1;

    std::string text = path() ? path() : "";
    // The markers go first because the folder test and the file lookup need the bare path:
    // "@data/music/theme" loops and, once stripped, is recognised as music.
    loop = takeMarker(text, '@');
    voice = takeMarker(text, '!');
    music = text.rfind(kMusicFolder, 0) == 0;

    if (text.find(':') == std::string::npos) {
        // The Ogg file when there is one; the WAV name otherwise, untested.
        char candidate[KSystem::kPathSize];
        std::snprintf(candidate, sizeof candidate, "%s.ogg", text.c_str());
        if (!fileExists(KSystem::makeDataFilePath(candidate)))
            std::snprintf(candidate, sizeof candidate, "%s.wav", text.c_str());
        text = candidate;
    }
    // From here on path() is the completed name without '@' and '!', which is what load opens.
    setPath(manager.copyPath(text.c_str()));

    const size_t slash = text.rfind('/');
    const std::string fileName = slash == std::string::npos ? text : text.substr(slash + 1);
    // The key is the file name with its extension but without folders: "data/sounds/door.ogg"
    // looks up "door.ogg", so files of the same name in different folders share a factor.
    if (const VyConfiguration *volumes = manager.soundVolumes()) volumeEntry = volumes->findValue(fileName.c_str());

    const size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    if (extension == "wav") type = kTypeWav;
    else if (extension == "caf") type = kTypeCaf;
    else type = kTypeStream;

    // "step:3" stands for step01, step02 and step03, named from the path without the group's
    // markers: an alternative is an ordinary sound of its own name.
    const size_t colon = text.find(':');
    // Only one digit is read and the rest is kept as a tail: "step:2_wet" gives step01_wet and
    // step02_wet. A digit 0 or a colon at the end gives no alternatives.
    if (colon != std::string::npos && colon + 1 < text.size() && text[colon + 1] >= '1' && text[colon + 1] <= '9') {
        const int count = text[colon + 1] - '0';
        const std::string head = text.substr(0, colon);
        const std::string tail = text.substr(colon + 2);
        for (int k = 1; k <= count; ++k) {
            char number[12];
            std::snprintf(number, sizeof number, "%02d", k);
            // The alternatives are only looked up or created here, not acquired; that waits until
            // the group is loaded.
            if (VySound *alternative = VySound::get(manager, std::string(head + number + tail).c_str()))
                alternatives.append(alternative);
        }
    }
}

// ---- load and unload ----

void VySound::load(VyResourceManager *manager) {
    // A reload replaces the previous object, which would otherwise leak when the pointer is
    // overwritten.
    deleteSoundObject();
    if (KSound::isSoundUnavailable()) return;

    if (hasAlternatives()) {
        if (manager)
            for (VySound *alternative : alternatives) manager->acquire(alternative);
        return;
    }

    char resolved[KSystem::kPathSize];
    KSystem::makeDataFilePath(path(), resolved);
    auto *object = new KSound();
    bool loaded;
    {
        FileLock lock(KResource::fileLock());
        // A sample takes its loop flag at load time; a stream gets it later, from playStream.
        loaded = type == kTypeStream ? object->loadStream(resolved) : object->loadSample(resolved, loop);
    }
    if (loaded) {
        sound = object;
        return;
    }

    deleteSound(object);
    clearStoredTime();
    // Only a sample file that exists but fails to load is reported; a missing file or a failing
    // stream leaves the sound unloaded without a message.
    if (type != kTypeStream && fileExists(resolved)) {
        VyEngine *engine = manager ? manager->engine() : nullptr;
        if (engine) {
            char text[VyEngine::kMaxReportText + 1];
            std::snprintf(text, sizeof text, kErrorLoadingSound, path());
            engine->reportError(text);
        }
    }
}

void VySound::unload(VyResourceManager *manager) {
    stop();
    deleteSoundObject();
    if (manager)
        for (VySound *alternative : alternatives) manager->release(alternative);
}

// ---- playing ----

void VySound::play(float volume, VyEngine *engine, bool randomStart, bool noFadeFlag, bool loopOnce) {
    if (!engine || !engine->packages().current() || !sound) return;
    // Only the '@' flag keeps a sound off this list, so one played with loopOnce still joins it;
    // repeated plays add it once.
    if (VyMedia *media = loop ? nullptr : engine->module<VyMedia>()) media->oneShotSounds().addUnique(this);
    // The flag must be set before setVolume, which reads it through effectiveVolume, and it also
    // holds for later volume updates until the next play.
    noFade = noFadeFlag;
    setVolume(volume, engine);
    if (type == kTypeStream) sound->playStream(loop || loopOnce, randomStart);
    else sound->playSample();
}

void VySound::stop() {
    if (!sound) return;
    if (type == kTypeStream) sound->stopStream();
    else sound->stopSample();
}

int VySound::effectiveVolume(float volume, VyEngine *engine) const {
    // For example, a sound effect at volume 0.5 with a file factor of 0.5, an sfx option of 0.5
    // and full visibility gives 0.125, so 12.5, rounded to 13. Music with the same volume and file
    // factor skips the option and gives 25.
    double v = volume;
    if (volumeEntry) v *= volumeEntry->number;
    if (!music) {
        if (engine && engine->host())
            v *= engine->host()->optionVolume(voice ? VyEngineHost::kVoice : VyEngineHost::kSfx);
        if (!noFade && engine && engine->packages().current())
            v *= engine->packages().current()->transitionVisibility();
    }
    // The sound object's scale is 0..100, halves rounded away from zero.
    return static_cast<int>(std::lround(v * 100.0));
}

void VySound::setVolume(float volume, VyEngine *engine) {
    if (!sound || !engine || !engine->packages().current()) return;
    requestedVolume = volume;
    sound->volume = effectiveVolume(volume, engine);
    // The new volume is kept in the object even when it reports not loaded; only applying it is
    // skipped.
    if (sound->isLoaded()) sound->applyVolume();
}
