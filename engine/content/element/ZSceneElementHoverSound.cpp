/*
 * Fades a hover sound by moving a level in small steps and scaling the volume with it; claim()
 * must run before update() for an element to be heard.
 */
#include "engine/content/element/ZSceneElementHoverSound.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/core/media/VySound.h"
#include "framework/sound/KSound.h"

#include <algorithm>

namespace {

// A full rise from 0 to 1 takes about 100 updates, a full fall about 200.
constexpr float kHoverSoundRise = 0.01f;
constexpr float kHoverSoundFall = 0.005f;

}  // namespace

void ZSceneElementHoverSound::claim(const void *owner) {
    if (!sound) return;
    target = 1.0f;
    sound->hoverOwner = owner;
}

void ZSceneElementHoverSound::update(const void *owner, VyEngine *engine) {
    if (level < target) level = std::min(level + kHoverSoundRise, target);
    else if (level > target) level = std::max(level - kHoverSoundFall, target);
    // The level has already moved, so an element that lost the sound keeps fading without touching
    // the new owner's volume.
    if (!sound || sound->hoverOwner != owner) return;
    const float heard = volume * level;
    if (sound->sound && sound->sound->isPlaying()) {
        sound->setVolume(heard, engine);
        return;
    }
    // A sound that ended is not started again in silence once the pointer has left.
    if (engine && engine->packages().current() && sound->isLoaded() && level > 0.0f)
        sound->play(heard, engine, false, false);
}
