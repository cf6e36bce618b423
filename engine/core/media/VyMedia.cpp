/*
 * Connects sounds and videos to the engine: it registers their resource kinds, creates the video
 * manager and maintains two lists of sounds. attach registers the kinds, which must precede
 * requests for such resources, and start creates the video manager. VySound::play fills the
 * one-shot list; releaseFinishedSounds later hands finished sounds of both lists back to the
 * resource manager. The lists hold plain pointers to sounds the manager owns.
 */
#include "engine/core/media/VyMedia.h"

#include <string>

#include "engine/core/engine/VyEngine.h"
#include "engine/core/media/VySound.h"
#include "engine/core/media/VyVideo.h"
#include "framework/sound/KSound.h"
#include "framework/system/KLog.h"
#include "platform/video/TheoraVideoManager.h"

namespace {

constexpr int kVideoWorkerThreads = 1;
constexpr int kPrecachedFrames = 1;

// One pass over a sound list: finished sounds with the loaded-for-playing mark are released
// and leave the list.
void releaseFinished(VyResourceManager &manager, ZArray<VySound *, 0> &list, bool skipAmbientLoops) {
    for (int i = 0; i < list.count();) {
        VySound *sound = list[i];
        // A marked sound without a sound object counts as finished and is released too.
        const bool skipped = !sound || (skipAmbientLoops && sound->loop && !sound->music) ||
                             (sound->sound && sound->sound->isPlaying()) || !sound->loadedForPlaying;
        if (skipped) {
            ++i;
            continue;
        }
        // With the mark cleared, a sound that stands in both lists is released only once.
        sound->loadedForPlaying = false;
        manager.release(sound);
        // The index stays put because another element now occupies this position.
        list.removeAt(i);
    }
}

}  // namespace

VyMedia::VyMedia() = default;

VyMedia::~VyMedia() = default;

bool VyMedia::registerKinds(VyResourceManager &manager) {
    VyResourceKindSetUp sounds;
    sounds.createPool = &VyResourcePoolOf<VySound>::create;
    sounds.setUp = [](VyResource *resource, VyResourceManager &owner) {
        static_cast<VySound *>(resource)->parseName(owner);
    };
    VyResourceKindSetUp videos;
    videos.createPool = &VyResourcePoolOf<VyVideo>::create;
    videos.setUp = [](VyResource *resource, VyResourceManager &) { static_cast<VyVideo *>(resource)->setUp(); };
    // Both registrations run before the results are combined, so a failed first one does not skip
    // the second.
    const bool soundsRegistered = manager.registerKind(kVyResourceSound, sounds);
    const bool videosRegistered = manager.registerKind(kVyResourceVideo, videos);
    return soundsRegistered && videosRegistered;
}

void VyMedia::attach(VyEngine &engine) { registerKinds(*engine.resourceManager()); }

void VyMedia::createVideoManager() {
    if (m_videoManager) return;
    m_videoManager = std::make_unique<TheoraVideoManager>(kVideoWorkerThreads);
    m_videoManager->setDefaultNumPrecachedFrames(kPrecachedFrames);
    // The kit's lines are its own text (the clip it creates, why one is not played): information,
    // since a clip that fails is reported again by the video as an error.
    m_videoManager->setLogFunction([](const std::string &line) { KLog::info("Video", "%s", line.c_str()); });
}

void VyMedia::pause(VyEngine &engine) { VyVideo::pauseAll(*engine.resourceManager()); }

void VyMedia::resume(VyEngine &engine) { VyVideo::resumeAll(*engine.resourceManager()); }

void VyMedia::releaseFinishedSounds(VyEngine &engine) {
    if (!engine.host() || !engine.host()->gameDescription().runtimeSoundLoading) return;
    releaseFinished(*engine.resourceManager(), m_oneShotSounds, true);
    releaseFinished(*engine.resourceManager(), m_loopingSounds, false);
}

void VyMedia::updateSoundVolumes(VyEngine &engine) {
    if (!engine.packages().current()) return;
    // The stored requested volume is passed, not the effective one, so repeated calls do not
    // multiply the option factors again.
    for (VySound *sound : m_loopingSounds)
        if (sound && sound->sound) sound->setVolume(sound->requestedVolume, &engine);
}

void VyMedia::stopAllSounds() {
    for (VySound *sound : m_loopingSounds)
        if (sound) sound->stop();
    // Only the pointers are dropped; no reference is released here, and the one-shot list is
    // untouched.
    m_loopingSounds.clear();
}
