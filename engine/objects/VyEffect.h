#pragma once
// An effect: a time-driven modifier of one scene element. It moves, turns, scales, recolours or
// redraws the element for a number of 10 ms ticks (or without end), then finishes and runs its
// completion. Kinds derive from VyEffect and override tick, draw, finish and supersede.
//
// Lifecycle: a built-in constructs the effect and hands it to VyEffect::start, which publishes
// "#effect_id" and "#effect_element", reads the completion parameters, finishes a running effect
// of the same kind on the element (supersede) and gives the effect to the effect list of the
// element's scene. The list ticks it once per scene update and, once `finished` is set, runs its
// completion and deletes it at the next retire pass (VyEffectList).
//
// Ownership: the effect list owns its effects; an effect owns its completion closure and the
// pictures and buffers of its kind, and observes its element (VyEffectTarget) and script
// context, both of which outlive it (the scene deletes its effects before its elements).
//
// Threads: main thread only (script passes, scene update, content draw). The id counter is
// touched only there.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/base/ZValue.h"
#include "engine/objects/VyEffectTarget.h"

class VyEffect;
class VyEffectList;
class VySceneScript;
class VyScriptFunction;
struct VyScriptCommand;

// Kind codes; 2, 13 and 16 are never made.
enum VyEffectKind : int32_t {
    kVyEffectGradient = 0,
    kVyEffectMove = 1,
    kVyEffectExplode = 3,
    kVyEffectSand = 4,
    kVyEffectRotate = 5,  // rotate and rotate-to replace each other
    kVyEffectChangePage = 6,
    kVyEffectWobble = 7,
    kVyEffectWobbleOnce = 8,
    kVyEffectRope = 9,
    kVyEffectBlackHole = 10,
    kVyEffectRotateAround = 11,
    kVyEffectBrushCpu = 12,
    kVyEffectTick = 14,
    kVyEffectStretch = 15,
    kVyEffectGhost = 17,
};

// A completion block kept by an effect, made by the script language (a closure of the block with
// the task and locals of its creation). Deleting it takes it out of its task's closure list.
class VyEffectClosure {
public:
    virtual ~VyEffectClosure() = default;
    virtual void run() = 0;
};

// What the effects need of the running half of the script language: closures of completion
// blocks and calls of script functions. The content gives one to every scene's effect list.
class VyEffectScripting {
public:
    virtual ~VyEffectScripting() = default;
    // A closure of the block at a parameter position of the running command (fx off), or null.
    virtual std::unique_ptr<VyEffectClosure> makeClosure(VySceneScript &context, VyScriptCommand &command,
                                                         int index) = 0;
    // Calls a function: a declared one gets the element in its first formal parameter and the id
    // (a number) in its second, when it declares them; locals are not reset.
    virtual void callFunction(VyScriptFunction &function, const ZValue *element, uint32_t id) = 0;
};

class VyEffect {
public:
    // One of the two callbacks of an effect.
    struct Callback {
        enum Kind : int32_t { kNone = 0, kClosure = 1, kFunction = 2, kNative = 3, kSceneMember = 4 };

        int32_t callbackKind = kNone;
        VyScriptFunction *function = nullptr;      // kFunction; the context's
        std::unique_ptr<VyEffectClosure> closure;  // kClosure; owned
        std::function<void(VyEffect &)> native;    // kNative and kSceneMember

        // kClosure: "#effect_id" and "#effect_element" of the effect's context are set, then the
        // closure runs; kFunction: the function is called with the element and id; native kinds
        // get the effect. The effect may be removed meanwhile; it is not deleted before the call
        // returns (the list defers it).
        void invoke(VyEffect &effect);
    };

    VyEffect(VyEffectTarget *target, int32_t kind);
    VyEffect(const VyEffect &) = delete;
    VyEffect &operator=(const VyEffect &) = delete;
    // Clears the element's drawing-effect link when it points here; frees the closures.
    virtual ~VyEffect();

    // One tick while not finished. The base: ticks + 1; below totalTicks onTick runs, else the
    // effect is finished; while running, an effect that draws the element becomes its drawing
    // effect.
    virtual void tick();
    // Draws the element in its place (kinds with drawsElement).
    virtual void draw(float alpha) {}
    // Runs onFinish (the retire pass, once).
    virtual void finish();
    // Called on a new effect with each running effect of the scene: marks one of the same kind on
    // the same element finished.
    virtual void supersede(VyEffect &other);
    // Clips drawing to an element's screen bounds (null: the effect element's crop element); false
    // when there is none. endClip brings back the clip state from before.
    virtual bool beginClip(VyDrawnElement *clipElement);
    virtual void endClip();

    // The common tail of the effect built-ins: binds the creating context, publishes
    // "#effect_id", reads the completion parameters at completionIndex and completionIndex + 1
    // (a negative index: none), supersedes the effects of `searched` (the creating script's scene
    // list, which may not be the element's; null: none), appends the effect to the effect list of
    // the element's scene, publishes "#effect_element". Returns the effect, now owned by the list,
    // or null when the element has no scene list (the effect is deleted).
    static VyEffect *start(std::unique_ptr<VyEffect> effect, int completionIndex, VySceneScript &context,
                           VyScriptCommand &command, VyEffectList *searched);

    // The id the next constructed effect takes; grows by one per effect for the whole run.
    static uint32_t nextId;

    int32_t kind;
    VySceneScript *context = nullptr;  // where the callbacks run; observed
    VyEffectTarget *target;            // the element; observed
    Callback onFinish;
    Callback onTick;
    uint32_t id;
    uint32_t ticks = 0;
    uint32_t totalTicks = 0;
    bool drawn = true;          // false: the element is not drawn at all while this draws it
    bool drawsElement = false;  // the effect draws the element while it runs
    bool finished = false;
    VyClipState savedClip;  // kept by beginClip for endClip

protected:
    // Base tick steps: counting with onTick, then the drawing link. False once finished.
    bool countTick();
    void linkDrawing();
    VyEffectScripting *scripting() const;
    // For an effect kept apart from its element's scene: from then on it lets go of its target
    // once the element is gone, and targetAlive (false from then on) says so before each use.
    void outliveTarget();
    bool targetAlive();

private:
    std::shared_ptr<VyEffectTarget *> m_targetLife;  // outliveTarget's; null for the others
};

// Ticks from seconds: seconds x 100 truncated, negative durations count as 0.
uint32_t effectTicks(float seconds);

// The source rectangle of the frame the element shows now: its custom property "animate_frames"
// below 0 gives frame 0, above 0 the frame at the content's tick counter, else the frame at the
// element's frame time rounded. False when the element has no renderable.
bool currentFrameRect(VyEffectTarget &target, float rect[4]);

// The element draw's question to its drawing effect: true when the effect takes the draw (it was
// drawn by the effect, or not at all); false when the element draws itself as usual.
bool drawThroughEffect(VyDrawnElement &element, float alpha);
