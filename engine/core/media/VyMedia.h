#pragma once
// Plugs sounds and videos into the engine: the resource kinds 3 (VySound) and 4 (VyVideo) with
// their set-up, the resource manager's sound and video housekeeping, and the engine's video
// manager (made at engine start-up, one decoded frame ahead per clip, its log lines in the
// framework log). Call vyInstallMedia once before the first engine or resource manager is built;
// later calls do nothing.

class VyEngine;
class VyResourceManager;

void vyInstallMedia();

// The housekeeping the resource manager runs through its media hooks.
namespace VyMedia {

// Run-time sound loading only: releases the sounds of the one-shot list, then of the looping
// list, that finished playing and carry the loaded-for-playing mark (the one-shot pass passes
// over looping sounds that are not music).
void releaseFinishedSounds(VyResourceManager &manager);
// Re-applies the effective volume of every looping sound that has a sound object.
void updateSoundVolumes(VyResourceManager &manager);
// Stops every sound of the looping list and empties the list.
void stopAllSounds(VyResourceManager &manager);

// The engine's video manager.
void createVideoManager(VyEngine &engine);
void deleteVideoManager(VyEngine &engine);

}  // namespace VyMedia
