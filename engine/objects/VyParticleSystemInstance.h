#pragma once
// A running emitter of a particle definition (VyParticleSystem) and its particles. The emitter
// counts its frames in ticks (negative during the start delay), spawns particles at the
// definition's rate until its duration is over or its limit reached (a looping one starts again
// after the loop length), ages them, draws them, and runs one child emitter per child definition.
//
// The emitter belongs to its user: a scene element, a script built-in's list, an inventory item, a
// mini-game. Its particles come from the pool it was made with (VyParticlePool) and go back there
// when they die or the emitter is cleared; its children are its own heap objects. The owner and
// anchor elements are observed: the user keeps them alive while the emitter runs. The definition
// is the emitter's own (its template), else the owner element's; nothing happens without one or
// with an invalid one.
//
// Update modes: 0 resets the emission clock, 1 ages particles without spawning, 2 spawns and
// ages (elements use their emission level x 2, rounded). Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

class VyDrawnElement;
class VyParticlePool;
class VyParticleSystem;
class VyParticleSystemInstance;
class VyRenderable;
class VyScene;

struct VyParticle {
    VyParticle *next = nullptr;  // link in the pool's free list
    int lifetime = 0;            // ticks
    int age = 0;                 // ticks
    float lifeProgress = 0.0f;   // age / lifetime
    float x = 0.0f, y = 0.0f;    // spawn position (relative to the emitter unless in world space)
    float vx = 0.0f, vy = 0.0f;  // per tick
    float sizeRandom = 0.0f, heightRandom = 0.0f;
    float wiggleAmplitudeRandomX = 0.0f, wiggleAmplitudeRandomY = 0.0f;
    float wigglePeriodRandomX = 0.0f, wigglePeriodRandomY = 0.0f;
    float rotationRandom = 0.0f;
    float ownerWidth = -1.0f, ownerHeight = -1.0f;  // captured owner size; -1 until captured

    // Sets the particle up for an emitter at its progress; false when it must not be kept (no
    // lifetime, or outside the emitter's bounds).
    bool spawn(VyParticleSystemInstance &instance);
};

class VyParticleSystemInstance {
public:
    static constexpr float kNoBound = 1000000.0f;

    // What the pool's blocks hold: no pool until the pool hands the emitter out.
    VyParticleSystemInstance();
    // pool: where particles come from and go back to (null: the emitter spawns nothing).
    explicit VyParticleSystemInstance(VyParticlePool *pool, VyParticleSystem *definition = nullptr);
    VyParticleSystemInstance(const VyParticleSystemInstance &) = delete;
    VyParticleSystemInstance &operator=(const VyParticleSystemInstance &) = delete;
    // Deletes the children; live particles are not given back (the pool frees them with itself).
    ~VyParticleSystemInstance();

    // (Re)starts emission: the previous particles go back to the pool, the start delay is drawn,
    // and the children are made afresh, one per child definition.
    void start(VyDrawnElement *owner, bool looping, VyScene *scene, VyDrawnElement *anchor, float offsetX,
               float offsetY);
    // One tick (see the modes above).
    void update(int mode);
    // Runs the emitter for the longest particle lifetime, so that a fire starts full.
    void preEmit();
    // Draws the particles and then the children. alpha multiplies every particle's opacity; flag
    // is only passed on to the children; preferOwnerImage draws with the owner's picture rather
    // than the definition's (for this emitter, not its children).
    void draw(float alpha, bool flag = false, bool preferOwnerImage = false);
    // Gives every live particle (of the children too) back to the pool.
    void clear();

    // The offset a wiggle adds at an age (ticks): a triangle wave between -amplitude / 2 and
    // +amplitude / 2 over the period; a period that is not above 0 adds nothing.
    static float wiggleOffset(float age, float period, float amplitude);

    // The definition in use: the template, else the owner's.
    VyParticleSystem *definition() const;
    int liveCount() const { return int(m_particles.size()); }
    // Live particles of this emitter and all its children.
    int totalLiveCount() const;
    const std::vector<VyParticle *> &particles() const { return m_particles; }
    const std::vector<std::unique_ptr<VyParticleSystemInstance>> &children() const { return m_children; }
    VyParticlePool *pool() const { return m_pool; }

    VyParticleSystemInstance *next = nullptr;  // link in the pool's free list
    VyDrawnElement *owner = nullptr;           // observed
    bool active = false;
    bool running = false;
    bool looping = false;
    bool stopped = false;
    VyScene *scene = nullptr;  // observed; as passed to start
    int frame = 0;             // ticks since the start of emission; negative during the delay
    float progress = 0.0f;     // frame / duration
    int countdown = 0;         // ticks to the next spawn
    int remaining = 0;         // particles still allowed; 0 no limit
    float alphaFactor = 1.0f;
    VyDrawnElement *anchor = nullptr;  // observed
    float offsetX = 0.0f, offsetY = 0.0f;
    float positionX = 0.0f, positionY = 0.0f;  // copied to the children every tick
    float boundX = kNoBound, boundY = kNoBound;
    float density = 1.0f;               // multiplies the spawn count
    VyParticleSystem *templ = nullptr;  // the emitter's own definition, or null

private:
    friend class VyParticlePool;

    // Steps 1-6 of a tick; false while the start delay runs (the children then wait too).
    bool tick(int mode, const VyParticleSystem &definition);
    void spawnBatch(const VyParticleSystem &definition);
    void drawParticles(const VyParticleSystem &definition, VyRenderable &picture, float alpha);
    void returnParticles();

    VyParticlePool *m_pool = nullptr;
    std::vector<VyParticle *> m_particles;  // live; the pool's
    std::vector<std::unique_ptr<VyParticleSystemInstance>> m_children;
};
