#pragma once
// A sound played while the pointer is over a scene element (hover_sound): a part the element has
// only when it uses one (ZSceneElement::makeHoverSoundPart). Its level rises toward the target
// while the element owns the sound and falls back after; several elements may share one sound,
// and the one the scene's hover pass claimed last is heard.
//
// Threads: as its element (main thread once the content is swapped in).

class VyEngine;
class VySound;

struct ZSceneElementHoverSound {
    // The scene's hover pass: the sound is heard for owner (the element), its level rising.
    void claim(const void *owner);
    // The pointer left: the level falls back.
    void release() { target = 0.0f; }
    // The level one step toward its target; then, when owner owns the sound, it plays at the
    // volume times the level (started when it is loaded, not playing and audible).
    void update(const void *owner, VyEngine *engine);

    float target = 0.0f;
    float level = 0.0f;
    VySound *sound = nullptr;  // the resource manager's
    float volume = 1.0f;
};
