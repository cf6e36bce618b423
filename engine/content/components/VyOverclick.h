#pragma once
// The over-click of a content: clicking about at random in a hidden-object scene (or one with
// "#has_overclick") is punished. Missed clicks (ones no scene took) that follow each other within
// a window of "hud.overclick.timeout" seconds are counted; at the root's "##overclick_limit" the
// scene's "ho_punishment" runs and the penalty counts down "hud.overclick.pause" seconds, keeping
// the game waiting while the pointer shows its penalty shape. The penalty emitter (the particles
// layer's "ho_punishment", in the HUD layer) follows the pointer and sparks while it runs.
//
// Owned by its content (VyContent::overclick), which steps it once per tick after the input, and
// its emitter in the HUD step and with the pointer. It keeps its own counters; a click a scene
// takes and a hidden object found clear them through the scenes' host (VySceneHost::
// clearMissedClicks, endOverclickPenalty), which the content forwards here. The emitter is the
// content's pool's, held from the load to the content's end. It reads the content's scene stack
// and asks the content the rest through its Context. Main thread only.

#include <cstdint>

class VyParticleSystemInstance;
class VyScene;
class VySceneStack;
class VySceneDrawState;
struct VyScreenLayout;
struct VySceneTickState;

class VyOverclick {
public:
    // What the over-click asks of its content besides the scene stack.
    class Context {
    public:
        virtual ~Context() = default;
        // A scene took this tick's click.
        virtual bool clickTaken() const = 0;
        // A click nothing took: the scene's "dummy_click" signal is raised.
        virtual void raiseMissedClick(VyScene &scene) = 0;
        // The penalty starts: the scene's "ho_punishment" function runs.
        virtual void punish(VyScene &scene) = 0;
        // A game.cfg reading: the fallback without a configuration or the key.
        virtual float configFloat(const char *key, float fallback) const = 0;

        // ---- the emitter ----
        // A looping emitter of the particles layer's "ho_punishment" in the HUD layer, or null
        // when the layer or the element is missing; given back with releaseEmitter.
        virtual VyParticleSystemInstance *startPenaltyEmitter() = 0;
        virtual void releaseEmitter(VyParticleSystemInstance &emitter) = 0;
        // The frame's shared drawing state, and the engine's texture let go after drawing (no
        // engine: nothing).
        virtual VySceneDrawState &drawState() = 0;
        virtual void unbindTexture() = 0;
    };

    // The over-click of the stack's scenes: it reads this tick's click and pointer, the active and main scene
    // ("#singleplay"), the root's "##overclick_limit", the waiting, the pause and the screen there,
    // and counts its penalty as busy work.
    VyOverclick(VySceneStack &stack, Context &context) : m_stack(stack), m_context(context) {}
    VyOverclick(const VyOverclick &) = delete;
    VyOverclick &operator=(const VyOverclick &) = delete;

    // One tick, after the input: the missed click's signal, the window's decay, the penalty's
    // countdown, and a missed click counted (the penalty at the limit).
    void update();

    // The penalty emitter starts (once the particles layer is built; nothing when one runs) and
    // is given back (the content goes).
    void startEmitter();
    void stopEmitter();
    // One tick of the emitter: it follows the pointer, sparking only while the penalty runs.
    void updateEmitter();
    // Drawn with the pointer, under it.
    void drawEmitter();
    // The running emitter, or null.
    VyParticleSystemInstance *emitter() const { return m_emitter; }

    // ---- the counters ----
    // Missed clicks counted within their window so far.
    int32_t missedClicks() const { return m_missedClicks; }
    // Ticks the penalty still runs (0: none).
    int32_t penaltyTicks() const { return m_penaltyTicks; }
    // A click a scene took or a hidden object found: the count starts again.
    void clearMissedClicks() { m_missedClicks = 0; }
    // The penalty runs that many ticks more; 0 ends it (a clicked target).
    void setPenaltyTicks(int32_t ticks) { m_penaltyTicks = ticks; }

private:
    VySceneStack &m_stack;
    Context &m_context;
    VyParticleSystemInstance *m_emitter = nullptr;  // the pool's; held until stopEmitter
    int32_t m_missedClicks = 0;
    int32_t m_windowTicks = 0;  // ticks left in which a missed click counts
    int32_t m_penaltyTicks = 0;
};
