#pragma once
// The particle emitters a scene element runs: the one it emits from (its own definition's, or one
// a "particles" built-in started from another element's), and the one it stopped that fades out.
// Each is taken from the particle pool of the scene's host and goes back to it when it dies or the
// element drops it.
//
// Ownership: a component the element owns by value; it knows its element (an emitter runs at the
// element, and every change here tells the element's drawn part that its drawing changed). It
// observes the emitters; the pool owns them. Everyone reads it through the element's const
// accessor and changes it through the operations below; the element runs its tick.
//
// Threads: as its element (built on the content's building thread, then main thread only).

class VyParticlePool;
class VyParticleSystemInstance;
class ZSceneElement;

class ZSceneElementEmitters {
public:
    explicit ZSceneElementEmitters(ZSceneElement &element) : m_element(element) {}
    ZSceneElementEmitters(const ZSceneElementEmitters &) = delete;
    ZSceneElementEmitters &operator=(const ZSceneElementEmitters &) = delete;

    // The emitter the element runs, or null.
    VyParticleSystemInstance *emitter() const { return m_emitter; }
    // The emitter the element stopped, fading out (its particles lose fadeStep of their alpha a
    // tick) until it dies; null for none.
    VyParticleSystemInstance *fadingEmitter() const { return m_fading; }
    float fadeStep() const { return m_fadeStep; }
    // Whether the element has either.
    bool any() const { return m_emitter || m_fading; }
    // Whether the emitter the element holds was started; the tick starts the element's own
    // emitter (its particle definition's) only until one was.
    bool started() const { return m_started; }

    // The element's tick: its own emitter is taken and started once it shows; the running one
    // emits by the element's "emission" (none while inactive; "active" below 0 clears it and
    // becomes 0), the fading one fades; a dead one goes back to the pool. A hidden element, or
    // one of a scene still being set up, clears its emitter instead. Nothing without a pool.
    void update();
    // Starts the emitter the element holds (if any) at the element, filled at once when the
    // element emits, and marks it started.
    void startHeld();
    // Holds instance (taken from the pool by the caller), not started: the element's first
    // shown tick starts it (startHeld).
    void hold(VyParticleSystemInstance *instance);
    // Gives both emitters back to the pool and forgets them.
    void drop();
    // The same, and the element starts its own emitter again on its next shown tick.
    void dropAndRearm();
    // The running emitter stops and fades out by step a tick; a fading one before it goes back
    // to pool at once. Nothing when none runs.
    void fadeOut(VyParticlePool &pool, float step);
    // Runs instance (from pool, or null for none) at the element, its particles from source's
    // definition, as the element's started emitter.
    void emitFrom(VyParticleSystemInstance *instance, ZSceneElement &source);
    // A save read back: a new emitter from the pool in place of the one held, started from
    // source's definition at the element (as a scene's load starts it: not marked started).
    void restartFrom(ZSceneElement &source);

private:
    friend class ZSceneElement;

    // The particle pool of the element's scene's host, or null (the element then runs none).
    VyParticlePool *pool() const;
    void changed();
    // Forgets both emitters without giving them back (the element is reset).
    void forget();

    ZSceneElement &m_element;
    VyParticleSystemInstance *m_emitter = nullptr;
    VyParticleSystemInstance *m_fading = nullptr;
    float m_fadeStep = 0.0f;
    bool m_started = false;
};
