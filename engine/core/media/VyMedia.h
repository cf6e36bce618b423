#pragma once
// The media module: sounds and videos for the engine. It registers the resource kinds 3
// (VySound) and 4 (VyVideo) with the engine's resource manager, owns the engine's video manager
// (made at start-up, one decoded frame ahead per clip, its log lines in the framework log) and
// the engine's sound lists, pauses and resumes the playing videos with the game, and applies the
// player's volume options to the looping sounds. One per engine; main thread.

#include <memory>

#include "engine/core/base/ZArray.h"
#include "engine/core/engine/VyEngineModule.h"

class TheoraVideoManager;
class VyResourceManager;
class VySound;

class VyMedia final : public VyEngineModule {
public:
    VyMedia();
    // Deletes the video manager (after the resource manager, whose videos' clips belong to it).
    ~VyMedia() override;

    const char *moduleName() const override { return "media"; }
    void attach(VyEngine &engine) override;
    void start(VyEngine &engine) override { createVideoManager(); }
    void pause(VyEngine &engine) override;
    void resume(VyEngine &engine) override;
    void optionsApplied(VyEngine &engine) override { updateSoundVolumes(engine); }

    // Registers kinds 3 and 4 with a manager (attach does it for the engine's).
    static bool registerKinds(VyResourceManager &manager);

    // ---- the video manager ----

    // Makes the video manager when there is none.
    void createVideoManager();
    TheoraVideoManager *videoManager() const { return m_videoManager.get(); }

    // ---- sounds ----

    // Looping sounds started by scripts, and one-shot sounds that were played.
    ZArray<VySound *, 0> &loopingSounds() { return m_loopingSounds; }
    ZArray<VySound *, 0> &oneShotSounds() { return m_oneShotSounds; }

    // Run-time sound loading only: releases the sounds of the one-shot list, then of the looping
    // list, that finished playing and carry the loaded-for-playing mark (the one-shot pass passes
    // over looping sounds that are not music).
    void releaseFinishedSounds(VyEngine &engine);
    // Re-applies the effective volume of every looping sound that has a sound object.
    void updateSoundVolumes(VyEngine &engine);
    // Stops every sound of the looping list and empties the list.
    void stopAllSounds();

private:
    std::unique_ptr<TheoraVideoManager> m_videoManager;
    ZArray<VySound *, 0> m_loopingSounds;
    ZArray<VySound *, 0> m_oneShotSounds;
};
