#pragma once
// The particle emitters a scene element runs. A plain record the element holds by value and hands
// out behind its own calls (emitters, editEmitters: a change there changes how it draws).
//
// Ownership: the emitters come from the content's particle pool and are given back (and
// forgotten) when they die; the record only observes them.
//
// Threads: as its element (built on the content's building thread, then main thread only).

class VyParticleSystemInstance;

struct ZSceneElementEmitters {
    VyParticleSystemInstance *emitter = nullptr;
    VyParticleSystemInstance *secondEmitter = nullptr;
    float secondEmitterDecay = 0.0f;
    bool emitterStarted = false;
};
