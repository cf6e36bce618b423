#include "engine/core/media/VyMedia.h"

#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHooks.h"
#include "engine/core/media/VySound.h"
#include "engine/core/media/VyVideo.h"
#include "engine/core/resources/VyResourceManager.h"
#include "framework/sound/KSound.h"
#include "framework/system/KSystem.h"
#include "platform/video/TheoraVideoManager.h"

#include <mutex>
#include <string>

namespace VyMedia {

namespace {

constexpr int kVideoWorkerThreads = 1;
constexpr int kPrecachedFrames = 1;

bool isRuntimeSoundLoading(const VyResourceManager &manager) {
    const VyEngine *engine = manager.engine();
    return engine && engine->game && engine->game->gameInfo.runtimeSoundLoading;
}

// One pass over a sound list: finished sounds with the loaded-for-playing mark are released
// and leave the list.
void releaseFinished(VyResourceManager &manager, ZArray<VySound *, 0> &list, bool skipAmbientLoops) {
    for (int i = 0; i < list.count();) {
        VySound *sound = list[i];
        const bool skipped = !sound || (skipAmbientLoops && sound->loop && !sound->music) ||
                             (sound->sound && sound->sound->isPlaying()) || !sound->loadedForPlaying;
        if (skipped) {
            ++i;
            continue;
        }
        sound->loadedForPlaying = false;
        manager.release(sound);
        list.removeAt(i);
    }
}

}  // namespace

void releaseFinishedSounds(VyResourceManager &manager) {
    if (!isRuntimeSoundLoading(manager)) return;
    releaseFinished(manager, manager.oneShotSounds(), true);
    releaseFinished(manager, manager.loopingSounds(), false);
}

void updateSoundVolumes(VyResourceManager &manager) {
    VyEngine *engine = manager.engine();
    if (!engine || !engine->currentContent) return;
    for (VySound *sound : manager.loopingSounds())
        if (sound && sound->sound) sound->setVolume(sound->requestedVolume, engine);
}

void stopAllSounds(VyResourceManager &manager) {
    for (VySound *sound : manager.loopingSounds())
        if (sound) sound->stop();
    manager.loopingSounds().clear();
}

void createVideoManager(VyEngine &engine) {
    if (engine.videoManager) return;
    auto *videos = new TheoraVideoManager(kVideoWorkerThreads);
    videos->setDefaultNumPrecachedFrames(kPrecachedFrames);
    videos->setLogFunction([](const std::string &line) { KSystem::log("%s", line.c_str()); });
    engine.videoManager = videos;
}

void deleteVideoManager(VyEngine &engine) {
    delete engine.videoManager;
    engine.videoManager = nullptr;
}

}  // namespace VyMedia

void vyInstallMedia() {
    static std::once_flag once;
    std::call_once(once, [] {
        VyResourceKindHooks sounds;
        sounds.createPool = &VyResourcePoolOf<VySound>::create;
        sounds.setUp = [](VyResource *resource, VyResourceManager &manager) {
            static_cast<VySound *>(resource)->parseName(manager);
        };
        VyResourceManager::registerKind(kVyResourceSound, sounds);

        VyResourceKindHooks videos;
        videos.createPool = &VyResourcePoolOf<VyVideo>::create;
        videos.setUp = [](VyResource *resource, VyResourceManager &) { static_cast<VyVideo *>(resource)->setUp(); };
        VyResourceManager::registerKind(kVyResourceVideo, videos);

        VyResourceMediaHooks &media = VyResourceManager::mediaHooks();
        media.releaseFinishedSounds = &VyMedia::releaseFinishedSounds;
        media.updateSoundVolumes = &VyMedia::updateSoundVolumes;
        media.stopAllSounds = &VyMedia::stopAllSounds;
        media.pauseVideos = &VyVideo::pauseAll;
        media.resumeVideos = &VyVideo::resumeAll;

        VyEngineHooks &engine = VyEngineHooks::get();
        engine.createVideoManager = &VyMedia::createVideoManager;
        engine.deleteVideoManager = &VyMedia::deleteVideoManager;
    });
}
