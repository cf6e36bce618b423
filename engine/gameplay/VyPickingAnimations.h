#pragma once
// Picking animations: when the player picks something up, its picture flies from the scene to
// its item's slot in the inventory bar (or to the journal) on an arc, growing half-way, with
// sparkles, and lands with a glow; only then does the item get its unit. An item put back flies
// from the pointer to its slot. Each flight is a record kept in a pool; the inventory steps the
// running ones in its HUD tick and draws them at the end of the bar's drawing. Also the built-in
// `pick`.
//
// Ownership: the inventory owns this object, which owns the records (pool and free list) and
// every particle emitter a record starts (found, click and start sparkles) except
// "item_in_inventory" (the content's running emitters keep that one): a record's emitter is
// ticked, drawn and given back to the content's particle pool only through its record, so no
// emitter is ever stopped or given back by two holders. Elements,
// items and signals are observed; images are acquired for the flight and released when it ends.
// Main thread only.

#include "engine/core/base/ZProducer.h"

#include <cstdint>
#include <vector>

class VyEngine;
class VyInventory;
class VyInventoryItem;
class VyParticleSystemInstance;
class VyScene;
class VyScriptRuntime;
class VyScriptSignal;
class VyTexture;
class ZSceneElement;

struct VyPickingAnimation {
    static constexpr int kIdle = 0;
    static constexpr int kToItem = 1;
    static constexpr int kToJournal = 3;
    static constexpr int kBackToSlot = 4;
    static constexpr int kFoundEmitters = 4;
    static constexpr int32_t kLandingTicks = 79;

    // Every field zero or none.
    void reset() { *this = VyPickingAnimation(); }

    int kind = kIdle;
    VyInventoryItem *item = nullptr;
    bool itemDone = false;
    bool pendingReleased = false;
    VyScriptSignal *signal = nullptr;
    VyTexture *image = nullptr;  // acquired for the flight
    ZSceneElement *element = nullptr;
    float startX = 0.0f, startY = 0.0f, startW = 0.0f, startH = 0.0f, startPivotX = 0.5f, startPivotY = 0.5f,
          startAngle = 0.0f;
    float targetX = 0.0f, targetY = 0.0f, targetW = 0.0f, targetH = 0.0f, targetPivotX = 0.5f, targetPivotY = 0.5f,
          targetAngle = 0.0f;
    // The element's "sx" and "sy" when its pickup shrink started.
    float savedScaleX = 1.0f, savedScaleY = 1.0f;
    // Sparkles at the pick point of a pickup shrink ("object_pick_click").
    VyParticleSystemInstance *clickEmitter = nullptr;
    int phase = 0;  // 0 none, 1 flight, 2 landing
    int32_t duration = 0;
    int32_t counter = 0;
    VyParticleSystemInstance *foundEmitters[kFoundEmitters] = {};
    // An interactive hidden-object piece's start sparkles ("iho_start_pick"), left at the start.
    VyParticleSystemInstance *startEmitter = nullptr;
    int emitterMode = 0;
    bool delivered = false;
};

class VyPickingAnimations {
public:
    static constexpr int kPrefill = 10;

    explicit VyPickingAnimations(VyInventory &inventory);
    VyPickingAnimations(const VyPickingAnimations &) = delete;
    VyPickingAnimations &operator=(const VyPickingAnimations &) = delete;
    // Finishes every running flight (items get their units).
    ~VyPickingAnimations();

    // Starts a flight of a kind for an element and an item (either may be null) with a signal to
    // raise when the item receives the unit. Returns the record, or null when the flight ended at
    // once (nothing to show) or memory ran out.
    VyPickingAnimation *startPicking(int kind, ZSceneElement *element, VyInventoryItem *item, VyScriptSignal *signal);
    // One tick of every running flight, in list order; a record that ends leaves the list without
    // another being passed over.
    void update();
    // Ends a flight at once: its landing work, the glow hidden, the image given back.
    void finishPicking(VyPickingAnimation &record);
    // The landing work, at most once a record: the item gets its unit, the signal is raised.
    void deliverPicked(VyPickingAnimation &record);
    // Every running flight finished and back in the free list (a main-scene change, a save).
    void finishAll();
    void draw();

    const std::vector<VyPickingAnimation *> &running() const { return m_running; }

    // Installs `pick` (value, signal, block) into a runtime's main table.
    static void installBuiltins(VyScriptRuntime &runtime);

private:
    VyPickingAnimation *take();
    void targetCell(VyPickingAnimation &record) const;
    // The camera offset of a scene (its view back to the screen).
    void cameraOffset(VyScene *scene, float &dx, float &dy) const;
    VyParticleSystemInstance *startNamed(const char *name, bool looping, bool keepRunning, float x, float y);
    void stopEmitters(VyPickingAnimation &record);
    void giveBack(VyParticleSystemInstance *&emitter);
    // Every emitter of the record back to the pool.
    void giveBackAll(VyPickingAnimation &record);
    // One tick of an emitter of the record; one that stopped running goes back to the pool.
    void tickEmitter(VyParticleSystemInstance *&emitter, int mode);
    // The pickup shrink of a picked element (the flight image may become the item's bar picture).
    void startShrink(VyPickingAnimation &record, ZSceneElement &element, bool &barImage, bool &imageAcquired);
    // Takes a use of the flight's image unless one was taken already.
    void acquireImage(VyPickingAnimation &record, bool acquired);
    // One tick of a running shrink.
    void stepShrink(VyPickingAnimation &record);
    // The picture of a record in flight on its arc; false when nothing of it is drawn. cx, cy
    // receive the flight's centre.
    bool drawFlight(VyEngine *engine, const VyPickingAnimation &record, float &cx, float &cy) const;
    // A picture drawn into a quad (blit colour white with alpha); nothing without one.
    void drawTexture(VyEngine *engine, VyTexture *image, const float quad[8], float alpha) const;

    VyInventory &m_inventory;
    ZProducer<VyPickingAnimation> m_pool;
    std::vector<VyPickingAnimation *> m_free;
    std::vector<VyPickingAnimation *> m_running;
};
