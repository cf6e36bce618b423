// Picking animations: starting, stepping, landing, finishing and drawing the flights of picked
// things into the bar, and the built-in `pick`.

#include "engine/content/components/VySceneStack.h"
#include "engine/core/engine/VyInputSnapshot.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/gameplay/VySceneHo.h"

#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryIhoItem.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"
#include "framework/graphics/KGraphic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char *kFoundEmitterNames[VyPickingAnimation::kFoundEmitters] = {"object_found", "object_found2",
                                                                                "object_found3", "object_found4"};
constexpr int32_t kBarShowTicks = 200;
// With a duration of 150 the emitters are marked stopped from count 145 on, while the picture is
// still in flight.
constexpr int32_t kStopBeforeEnd = 5;
// Multiplied by t - t * t, which peaks at 0.25 halfway, so the picture rises at most 100 above the
// straight line.
constexpr float kArcHeight = 400.0f;
constexpr float kJournalSize = 60.0f;
// A shrinking element is hidden once it is down to this part of its scale.
constexpr float kShrinkEnd = 0.2f;
// An emitter's reset mode: its clock goes back to the start and nothing spawns; its particles age.
constexpr int kResetMode = 0;

float numberOf(const ZValue &value) { return value.numberOr0(); }

// The two digits of a name ending in '_' and two digits (at least four characters), else 0.
int partOf(const char *name) {
    // "lens_07" gives 7, while "_07" is too short and gives 0. A name ending in "_00" gives 0 as
    // well, the same as a name without a part.
    const size_t n = name ? std::strlen(name) : 0;
    if (n < 4 || name[n - 3] != '_' || !std::isdigit(static_cast<unsigned char>(name[n - 2])) ||
        !std::isdigit(static_cast<unsigned char>(name[n - 1])))
        return 0;
    return (name[n - 2] - '0') * 10 + (name[n - 1] - '0');
}

// Clearing the caller's pointer makes a second call harmless. A landing flight depends on this:
// update raises the signal and deliverPicked then comes to the same field again.
void raise(VyScriptSignal *&signal) {
    if (signal) signal->fired = true;
    signal = nullptr;
}

void drawEmitter(VyParticleSystemInstance *emitter) {
    if (emitter && emitter->running) emitter->draw(1.0f);
}

}  // namespace

// Records belong to m_pool; m_free only lists those ready for reuse. The prefill lets the first
// kPrefill flights start without asking the pool.
VyPickingAnimations::VyPickingAnimations(VyInventory &inventory) : m_inventory(inventory) {
    for (int i = 0; i < kPrefill; i++)
        if (VyPickingAnimation *record = m_pool.allocate()) m_free.push_back(record);
}

// The inventory must still be usable here: finishing releases images through its engine, gives
// emitters back through its context and delivers items that are still under way.
VyPickingAnimations::~VyPickingAnimations() { finishAll(); }

VyPickingAnimation *VyPickingAnimations::take() {
    VyPickingAnimation *record = nullptr;
    if (!m_free.empty()) {
        record = m_free.back();
        m_free.pop_back();
    } else {
        record = m_pool.allocate();
    }
    // Reused records still hold the values of their last flight, such as delivered and itemDone,
    // so each one is reset before it is handed out. The result is null when the pool has none to
    // give.
    if (record) record->reset();
    return record;
}

// The item is dereferenced without a test, so callers check it first. For flights to an item
// update calls this every tick, which keeps the target on the slot while the bar moves.
void VyPickingAnimations::targetCell(VyPickingAnimation &record) const {
    const VyInventoryItem &item = *record.item;
    record.targetX = item.targetLeft + item.width / 2.0f;
    record.targetY = item.targetTop + item.height / 2.0f;
    record.targetW = item.width;
    record.targetH = item.height;
}

// Gives what startPicking subtracts from an element's position to get the start of its flight.
// With zoom 1, a visible width of 1000, offsetX 0 and a camera centre at 700, dx is 200 + 500 -
// 500 = 200, so an element at 750 starts at 550. Without a camera both offsets stay 0, and a zoom
// of 0 counts as 1 to avoid dividing by it.
void VyPickingAnimations::cameraOffset(VyScene *scene, float &dx, float &dy) const {
    dx = dy = 0.0f;
    const VySceneCamera *camera = scene ? scene->view().camera() : nullptr;
    if (!camera) return;
    const float z = camera->zoom() != 0.0f ? camera->zoom() : 1.0f;
    const VyScreenLayout &screen = scene->layout();
    const float mx = screen.visibleWidth / 2.0f, my = screen.visibleHeight / 2.0f;
    dx = (camera->centreX() - mx) / z + mx - (screen.offsetX + mx) / z;
    dy = (camera->centreY() - my) / z + my - my / z;
    // A camera element adds its own centre less half the wide screen, scaled by its sx, to dx
    // only; dy keeps the camera's value.
    if (const ZSceneElement *k = camera->cameraElement()) {
        const float sx = numberOf(k->cells().sx()) != 0.0f ? numberOf(k->cells().sx()) : 1.0f;
        dx = numberOf(k->cells().cx()) - (screen.wideScreenWidth / 2.0f) / sx + dx;
    }
}

// The source is looked up by name in the Particles layer and the Hud layer is passed on for the
// new instance. A missing layer, element or particle system gives null, so each emitter pointer of
// a record may be null and is tested wherever it is used.
VyParticleSystemInstance *VyPickingAnimations::startNamed(const char *name, bool looping, bool keepRunning, float x,
                                                          float y) {
    VyContentInventory::Context &content = m_inventory.context();
    VyScene *particles = content.stack().layer(VySceneStack::Layer::Particles);
    ZSceneElement *source = particles ? particles->findElement(name) : nullptr;
    if (!source || !source->particleSystem()) return nullptr;
    VyParticleSystemInstance *emitter = content.startEmitter(
        source, nullptr, looping, content.stack().layer(VySceneStack::Layer::Hud), 0.0f, 0.0f, keepRunning);
    if (emitter) {
        emitter->positionX = x;
        emitter->positionY = y;
    }
    return emitter;
}

// Only marks the emitters; the record keeps them until tickEmitter finds them no longer running.
// The click sparkles are left alone because the record does not own them.
void VyPickingAnimations::stopEmitters(VyPickingAnimation &record) {
    for (VyParticleSystemInstance *emitter : record.foundEmitters)
        if (emitter) emitter->stopped = true;
    if (record.startEmitter) record.startEmitter->stopped = true;
}

void VyPickingAnimations::giveBackAll(VyPickingAnimation &record) {
    for (VyParticleSystemInstance *&emitter : record.foundEmitters) giveBack(emitter);
    giveBack(record.startEmitter);
    // The click sparkles are the content's (its list gives them back when they end).
    record.clickEmitter = nullptr;
}

// The pointer comes by reference so that giving the instance back also clears the record's field.
// That is how foundEmitters[0] becomes null, which update waits for before it recycles a finished
// record.
void VyPickingAnimations::tickEmitter(VyParticleSystemInstance *&emitter, int mode) {
    if (!emitter) return;
    if (emitter->running) emitter->update(mode);
    else giveBack(emitter);
}

void VyPickingAnimations::giveBack(VyParticleSystemInstance *&emitter) {
    if (!emitter) return;
    m_inventory.context().particles().giveBackInstance(emitter);
    emitter = nullptr;
}

// ---- starting ----

VyPickingAnimation *VyPickingAnimations::startPicking(int kind, ZSceneElement *element, VyInventoryItem *item,
                                                      VyScriptSignal *signal) {
    VyPickingAnimation *record = take();
    if (!record) return nullptr;
    // The record is listed before anything can finish it. On the early exit below it stays in
    // m_running as kIdle, and a later update moves it to m_free, although the caller gets null.
    m_running.push_back(record);
    record->kind = kind;
    record->item = item;
    record->signal = signal;
    record->element = element;
    // Seconds become ticks at 100 each: the default 1.5 gives a flight of 150 ticks.
    record->duration = roundToInt(m_inventory.configFloat("hud.inventory.picking_anim_time", 1.5f) * 100.0f);
    const bool used = item && item->isUsed();
    const bool iho = item && item->kind() == VyInventoryItem::kIho;
    // The pendingPicks raised in this branch is lowered again once by deliverPicked, guarded by
    // pendingReleased. A hidden-object piece is also marked inFlight, which is what drawFlight
    // looks at to choose the pieces it draws.
    if (item && !used) {
        if (item->kind() == VyInventoryItem::kIho && element)
            if (VyInventoryIhoItem::Piece *piece = static_cast<VyInventoryIhoItem *>(item)->findPiece(element->name()))
                piece->inFlight = true;
        item->pendingPicks++;
        // An interactive hidden-object item lives in its scene's strip, never in the bar.
        if (kind != VyPickingAnimation::kBackToSlot && !iho) m_inventory.addToInventoryBar(item);
        m_inventory.scrollToItem = item;
        m_inventory.pickingWithItem = true;
    } else if (item) {
        // Marking the item as done keeps deliverPicked from adding a unit to an item that is used
        // up.
        record->itemDone = true;
    }

    VyRenderable *renderable = element ? element->renderable() : nullptr;
    bool imageAcquired = false;
    if (used || !renderable) {
        // Only a return to the slot can fly without an element to show. The other kinds finish at
        // once, which still raises their signal through deliverPicked.
        if (kind != VyPickingAnimation::kBackToSlot) {
            finishPicking(*record);
            return nullptr;
        }
        record->image = item ? item->image : nullptr;
        const VyInputSnapshot &input = m_inventory.context().stack().input();
        record->startX = input.pointerX;
        record->startY = input.pointerY;
        record->startW = item ? item->width : 0.0f;
        record->startH = item ? item->height : 0.0f;
        // For this kind the target is taken once, at the start; update refreshes it only for
        // flights to an item.
        if (item) targetCell(*record);
        // Back to its slot the item flies without counting as the game's busy action at its start.
        acquireImage(*record, false);
        record->phase = 1;
        record->counter = 0;
        return record;
    } else {
        // The flight shows the element's "_picked" variant when its scene has one.
        char pickedName[ZSceneElement::kMaxNameLength + 8];
        // The 8 extra characters hold "_picked" (7) and the terminating zero, so a name of full
        // length still fits.
        std::snprintf(pickedName, sizeof pickedName, "%s_picked", element->name() ? element->name() : "");
        ZSceneElement *picked = element->scene() ? element->scene()->findElement(pickedName) : nullptr;
        if (picked && picked->renderable()) record->image = picked->renderable()->texture();
        const float scaleAllowed = m_inventory.configFloat("inventory.pickup.scale.allowed", 0.0f);
        // Into the bar (not the journal, not back to a slot) the element may first shrink in place.
        const bool shrink =
            scaleAllowed == 1.0f && kind != VyPickingAnimation::kToJournal && kind != VyPickingAnimation::kBackToSlot;
        bool barImage = false;
        // startShrink may choose the bar picture and may already have acquired it. barImage then
        // selects the start size below, and imageAcquired keeps the common acquire at the end from
        // counting the picture twice.
        if (shrink) startShrink(*record, *element, barImage, imageAcquired);
        if (!record->image) record->image = renderable->texture();
        float dx = 0.0f, dy = 0.0f;
        cameraOffset(element->scene(), dx, dy);
        record->startX = numberOf(element->quad().x) - dx;
        record->startY = numberOf(element->quad().y) - dy;
        record->startW = numberOf(element->quad().width);
        record->startH = numberOf(element->quad().height);
        // What flies here is the item's picture or its pieces rather than the element's own
        // picture, so the flight starts at the item's size instead of the element's quad.
        if (item && (iho || barImage)) {
            record->startW = item->width;
            record->startH = item->height;
        }
        record->startPivotX = numberOf(element->quad().pivotX);
        record->startPivotY = numberOf(element->quad().pivotY);
        if (shrink) record->clickEmitter = startNamed("object_pick_click", false, true, record->startX, record->startY);
        // The element's angle is used only when the setting is neither 0 nor 1. Both target
        // branches copy it to targetAngle, so the picture keeps one angle for the whole flight.
        record->startAngle = scaleAllowed != 0.0f && scaleAllowed != 1.0f ? numberOf(element->quad().angle) : 0.0f;
        if (kind == VyPickingAnimation::kToItem && item) {
            targetCell(*record);
            record->targetAngle = record->startAngle;
        } else if (kind == VyPickingAnimation::kToJournal) {
            // The journal has a fixed target from the configuration and no item, so nothing moves
            // the target later. The diaryPicked function is called now, at the start of the
            // flight, not on arrival.
            record->targetX = m_inventory.configFloat("journal.pick_to_x", 60.0f);
            record->targetY = m_inventory.configFloat("journal.pick_to_y", 673.0f);
            record->targetW = record->targetH = kJournalSize;
            record->targetAngle = record->startAngle;
            m_inventory.callFunction(m_inventory.functions.diaryPicked, nullptr);
        }
        for (int i = 0; i < VyPickingAnimation::kFoundEmitters; i++)
            record->foundEmitters[i] = startNamed(kFoundEmitterNames[i], false, false, record->startX, record->startY);
        if (iho) record->startEmitter = startNamed("iho_start_pick", false, false, record->startX, record->startY);
    }
    // A record holds one acquire on its image, paired with the release in finishPicking. The image
    // must therefore not be swapped in between without moving that acquire along.
    acquireImage(*record, imageAcquired);
    record->phase = 1;
    record->counter = 0;
    m_inventory.context().stack().reportBusy();
    return record;
}

void VyPickingAnimations::acquireImage(VyPickingAnimation &record, bool acquired) {
    if (!record.image || acquired) return;
    if (VyEngine *engine = m_inventory.engine(); engine && engine->resourceManager())
        engine->resourceManager()->acquire(record.image);
}

void VyPickingAnimations::startShrink(VyPickingAnimation &record, ZSceneElement &element, bool &barImage,
                                      bool &imageAcquired) {
    record.savedScaleX = numberOf(element.cells().sx());
    record.savedScaleY = numberOf(element.cells().sy());
    const auto ticks = static_cast<int32_t>(m_inventory.configFloat("hud_inventory_scale_anim_time", 0.2f) * 100.0f);
    // Counter and duration start equal; a negative configured time is clamped to 0. The default
    // 0.2 gives 20 ticks, of which stepShrink uses 16: at 4 / 20 = 0.2 the element has reached
    // kShrinkEnd.
    element.parts().makePickup().shrink = {record.savedScaleX, record.savedScaleY, std::max(ticks, 0), std::max(ticks, 0)};
    // A single item without a picked variant flies as its bar picture (the inventory folder's
    // picture of the element's name, else the item's own).
    VyInventoryItem *item = record.item;
    // With a picked variant, no item, or a total count of two or more, barImage stays false and
    // the flight keeps the element's own size.
    if (record.image || !item || item->getTotalCount() >= 2) return;
    VyEngine *engine = m_inventory.engine();
    if (engine && engine->resourceManager()) {
        std::string path = "data/" + std::string(m_inventory.context().folder()) + "/" +
                           m_inventory.inventoryFolder(VyInventory::kListFolder) +
                           (element.name() ? element.name() : "") + ".png";
        if (path.size() > ZSceneElement::kMaxPathLength) path.resize(ZSceneElement::kMaxPathLength);
        if (VyTexture *picture = VyResources::texture(*engine, path.c_str(), true)) {
            // The picture is acquired before its graphic is tested, so the branch without a
            // graphic has to release it again. When it is kept, imageAcquired passes this acquire
            // on to the record.
            engine->resourceManager()->acquire(picture);
            if (picture->graphic) {
                record.image = picture;
                imageAcquired = true;
            } else {
                engine->resourceManager()->release(picture);
            }
        }
    }
    // The fallback is not acquired here; imageAcquired stays false, so startPicking does it at its
    // end.
    if (!record.image) record.image = item->image;
    barImage = record.image != nullptr;
}

void VyPickingAnimations::stepShrink(VyPickingAnimation &record) {
    ZSceneElement &element = *record.element;
    ZSceneElementPickup::Shrink &shrink = element.parts().makePickup().shrink;
    shrink.counter--;
    // runPick hides the element before it starts the flight, so the shrink has to show it again to
    // be seen.
    element.setVisible(true);
    // The fraction falls evenly from the saved scale towards 0. A duration of 0 gives 0 at once
    // instead of a division by zero.
    const float f = shrink.duration > 0 ? float(shrink.counter) / float(shrink.duration) : 0.0f;
    shrink.scaleX = record.savedScaleX * f;
    shrink.scaleY = record.savedScaleY * f;
    // The click sparkles run in the content's list; while the shrink lasts the flight ticks them
    // in reset mode too.
    if (record.clickEmitter && record.clickEmitter->running) record.clickEmitter->update(kResetMode);
    if (f <= kShrinkEnd) {
        element.setVisible(false);
        shrink.counter = 0;
        // From here on only the content's list holds them: it gives them back to the pool when
        // they end, and the record must not reach an instance the pool may have handed on.
        record.clickEmitter = nullptr;
    }
}

// ---- stepping ----

void VyPickingAnimations::update() {
    // One pass is one tick for each record: shrink in place, then phase 1 until duration, then
    // phase 2 for flights to an item, then kIdle while the sparkles run out, and last the return
    // to m_free. Drawing reads the counter set here but does not advance it.
    VyContentInventory::Context &content = m_inventory.context();
    for (size_t i = 0; i < m_running.size();) {
        VyPickingAnimation &record = *m_running[i];
        // The element shrinks in place first; the flight waits for it.
        if (record.element && record.element->parts().isShrinking()) {
            stepShrink(record);
            i++;
            continue;
        }
        if (record.kind == VyPickingAnimation::kToItem && record.item) targetCell(record);
        if (record.phase == 1) {
            record.counter++;
            if (record.counter < record.duration) {
                if (record.counter >= record.duration - kStopBeforeEnd) stopEmitters(record);
                content.stack().reportBusy();
            } else if (record.kind == VyPickingAnimation::kToItem) {
                // The signal and the item's unit come when the picture arrives, not when the
                // landing ends. finishPicking calls deliverPicked again after phase 2, and the
                // delivered flag turns that call into nothing.
                raise(record.signal);
                deliverPicked(record);
                record.phase = 2;
                record.counter = 0;
                record.duration = VyPickingAnimation::kLandingTicks;
                if (record.item) {
                    for (ZSceneElement *glow : {m_inventory.pickupBack, m_inventory.pickupFront}) {
                        if (!glow) continue;
                        // The two glow elements belong to the inventory and are shared by its
                        // flights, so a later landing moves them to its own item, and a flight
                        // that finishes hides them.
                        glow->holdPosition(record.item->centreX(), record.item->centreY());
                    }
                    // The back glow starts 25 before its first frame and is shown only once phase
                    // 2 sees its frame time reach 0; the front glow is visible at once.
                    if (m_inventory.pickupBack) m_inventory.pickupBack->setFrameTime(-25.0f);
                    if (m_inventory.pickupFront) {
                        m_inventory.pickupFront->setFrameTime(0.0f);
                        m_inventory.pickupFront->setVisible(true);
                    }
                }
                content.stack().reportBusy();
            } else {
                finishPicking(record);
            }
        } else if (record.phase == 2) {
            record.counter++;
            if (record.counter < VyPickingAnimation::kLandingTicks) {
                if (m_inventory.pickupBack && m_inventory.pickupBack->frameTime() >= 0.0f)
                    m_inventory.pickupBack->setVisible(true);
                content.stack().reportBusy();
            } else {
                finishPicking(record);
            }
        }
        // Emitters are also ticked for records that are already kIdle; without this their
        // particles would not run out and the record would stay in the list.
        for (VyParticleSystemInstance *&emitter : record.foundEmitters) tickEmitter(emitter, record.emitterMode);
        tickEmitter(record.startEmitter, record.emitterMode);
        // A finished record whose sparkles are gone leaves the list; the next record moves into
        // this index and is stepped in this same pass.
        if (record.kind == VyPickingAnimation::kIdle && !record.foundEmitters[0]) {
            // Only foundEmitters[0] is waited for, so this takes back whatever the other fields
            // still hold before the record can be reused.
            giveBackAll(record);
            m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(i));
            m_free.push_back(&record);
            continue;
        }
        i++;
    }
    // The flag is worked out again from the list because several flights may carry items, and
    // finishPicking clears only its own record's item and kind.
    m_inventory.pickingWithItem = std::any_of(m_running.begin(), m_running.end(), [](const VyPickingAnimation *r) {
        return r->kind != VyPickingAnimation::kIdle && r->item;
    });
}

void VyPickingAnimations::finishPicking(VyPickingAnimation &record) {
    // An idle record has already been finished. This test lets finishAll walk over records that
    // are only waiting for their sparkles without releasing or delivering twice.
    if (record.kind == VyPickingAnimation::kIdle) return;
    if (record.image)
        if (VyEngine *engine = m_inventory.engine(); engine && engine->resourceManager())
            engine->resourceManager()->release(record.image);
    record.image = nullptr;
    // A shrink cut short leaves the element hidden at its own scale, never half-shrunk.
    if (record.element && record.element->parts().isShrinking()) {
        record.element->parts().pickup()->shrink.counter = 0;
        record.element->setVisible(false);
    }
    // Delivery has to come before the kind and item are cleared below, since it reads both to
    // decide what the item gains.
    deliverPicked(record);
    record.phase = 0;
    if (record.item) m_inventory.showTimer = kBarShowTicks;
    for (ZSceneElement *glow : {m_inventory.pickupBack, m_inventory.pickupFront})
        if (glow) glow->setVisible(false);
    // From now on the record only waits for its emitters. It stays in m_running, and update or
    // finishAll puts it on the free list.
    record.kind = VyPickingAnimation::kIdle;
    record.item = nullptr;
}

void VyPickingAnimations::deliverPicked(VyPickingAnimation &record) {
    if (record.delivered) return;
    if (VyInventoryItem *item = record.item) {
        const bool iho = item->kind() == VyInventoryItem::kIho;
        // A return to the slot adds no unit. Otherwise the element's name gives the part:
        // "lens_03" adds one unit with part 3, "lens" one with part 0.
        if (!record.itemDone && record.kind != VyPickingAnimation::kBackToSlot) {
            const int part = partOf(record.element ? record.element->name() : nullptr);
            if (iho) static_cast<VyInventoryIhoItem *>(item)->pieceFound(part, record.element);
            else item->add(1, part);
            record.itemDone = true;
        }
        if (!record.pendingReleased) {
            item->pendingPicks = std::max(0, item->pendingPicks - 1);
            record.pendingReleased = true;
            if (iho) static_cast<VyInventoryIhoItem *>(item)->taken = false;
        }
    }
    stopEmitters(record);
    // The returned instance is not kept in the record, so this flight neither ticks it nor gives
    // it back.
    if (record.item && record.kind != VyPickingAnimation::kBackToSlot)
        startNamed("item_in_inventory", true, true, record.item->centreX(), record.item->centreY());
    raise(record.signal);
    record.delivered = true;
}

void VyPickingAnimations::finishAll() {
    // Unlike update, this does not wait for sparkles: each flight is delivered and its emitters
    // are given back at once. Signals may be raised and items may gain units during the call.
    for (VyPickingAnimation *record : m_running) {
        finishPicking(*record);
        giveBackAll(*record);
        m_free.push_back(record);
    }
    m_running.clear();
    m_inventory.pickingWithItem = false;
}

// ---- drawing ----

void VyPickingAnimations::drawTexture(VyEngine *engine, VyTexture *image, const float quad[8], float alpha) const {
    if (!image || !image->graphic) return;
    // The corners run from (0, 0) along the width, then down the height and back, in the same
    // order as the quad drawFlight builds; a different order would twist the picture.
    const float source[8] = {0.0f, 0.0f, image->width, 0.0f, image->width, image->height, 0.0f, image->height};
    image->graphic->setBlitColor(1.0f, 1.0f, 1.0f, alpha);
    VyTexture::bindTexture(engine, image, 0);
    image->drawQuad(engine, source, quad);
    if (engine) engine->unbindTexture();
    // The blit colour stays set on the graphic, so full opacity is put back for the next user of
    // the same picture.
    image->graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void VyPickingAnimations::draw() {
    VyEngine *engine = m_inventory.engine();
    for (VyPickingAnimation *record : m_running) {
        // While the element shrinks in its scene only the click sparkles are the flight's.
        if (record->element && record->element->parts().isShrinking()) {
            drawEmitter(record->clickEmitter);
            continue;
        }
        for (VyParticleSystemInstance *emitter : record->foundEmitters) drawEmitter(emitter);
        float cx = 0.0f, cy = 0.0f;
        // The found emitters were drawn just above, so they lie under the picture and the position
        // set here shows from their next draw on. The start emitter is drawn last and stays where
        // it was started.
        if (drawFlight(engine, *record, cx, cy)) {
            for (VyParticleSystemInstance *emitter : record->foundEmitters)
                if (emitter) {
                    emitter->positionX = cx;
                    emitter->positionY = cy;
                }
            if (record->foundEmitters[0]) record->emitterMode = 2;
        }
        drawEmitter(record->startEmitter);
    }
}

bool VyPickingAnimations::drawFlight(VyEngine *engine, const VyPickingAnimation &record, float &cx, float &cy) const {
    // During the landing and after the end nothing is drawn and cx and cy keep the caller's
    // values. The duration test also guards the division below.
    if (record.kind == VyPickingAnimation::kIdle || record.phase != 1 || !record.image || !record.image->graphic ||
        record.duration <= 0)
        return false;
    const float t = float(record.counter) / float(record.duration);
    // Zero at both ends and 0.25 halfway: at t = 0.5 the picture is 100 above the line and, except
    // on the way back to a slot, 1 + 4 * 0.25 = 2 times its size.
    const float arc = t - t * t;
    cx = record.startX + (record.targetX - record.startX) * t;
    cy = record.startY + (record.targetY - record.startY) * t - kArcHeight * arc;
    float w = 0.0f, h = 0.0f;
    // The longer side follows the flight; the other keeps the picture's shape (a side of 0
    // keeps the other at 0 rather than dividing by it).
    if (record.startW > record.startH) {
        w = record.startW + (record.targetW - record.startW) * t;
        h = record.startW != 0.0f ? w * record.startH / record.startW : 0.0f;
    } else {
        h = record.startH + (record.targetH - record.startH) * t;
        w = record.startH != 0.0f ? h * record.startW / record.startH : 0.0f;
    }
    if (record.kind != VyPickingAnimation::kBackToSlot) {
        w *= 1.0f + 4.0f * arc;
        h *= 1.0f + 4.0f * arc;
    }
    // Pivot and angle run ahead of the position and slow down towards the end: at t = 0.5 they
    // have covered 0.75 of their way.
    const float e = 2.0f * t - t * t;
    const float px = record.startPivotX + (record.targetPivotX - record.startPivotX) * e;
    const float py = record.startPivotY + (record.targetPivotY - record.startPivotY) * e;
    const float angle = record.startAngle + (record.targetAngle - record.startAngle) * e;
    const float c = ZTrigTables::cosDeg(angle), s = ZTrigTables::sinDeg(angle);
    // (ax, ay) is the turned width edge and (bx, by) the turned height edge. The first corner is
    // placed so that the pivot, given as fractions of the two sides, falls on (cx, cy): at angle 0
    // with w 80, h 40 and pivots of 0.5 it is (cx - 40, cy - 20).
    const float ax = w * c, ay = -w * s, bx = h * s, by = h * c;
    const float x0 = cx - px * ax - py * bx, y0 = cy - px * ay - py * by;
    const float quad[8] = {x0, y0, x0 + ax, y0 + ay, x0 + ax + bx, y0 + ay + by, x0 + bx, y0 + by};
    // Flights to an item stay opaque. The others are opaque until t = 0.85, where 0.15 * 6.6666665
    // is about 1, then fade: half at t = 0.925 and nothing at t = 1.
    const float alpha =
        record.kind == VyPickingAnimation::kToItem ? 1.0f : std::clamp((1.0f - t) * 6.6666665f, 0.0f, 1.0f);
    if (record.item && record.item->kind() == VyInventoryItem::kIho) {
        // The pieces fly instead of the picture (back to the slot: the pieces found so far),
        // upright in the quad's box.
        const float box[8] = {x0, y0, quad[4], y0, quad[4], quad[5], x0, quad[5]};
        for (const VyInventoryIhoItem::Piece &piece : static_cast<VyInventoryIhoItem *>(record.item)->pieces) {
            const bool flies = record.kind == VyPickingAnimation::kBackToSlot ? piece.found : piece.inFlight;
            if (flies && piece.drawn && piece.drawn->renderable())
                drawTexture(engine, piece.drawn->renderable()->texture(), box, 1.0f);
        }
    } else {
        drawTexture(engine, record.image, quad, alpha);
        // The parts already collected are laid over the item's picture in the same quad and with
        // the same alpha, so the whole moves and fades as one.
        if (record.kind == VyPickingAnimation::kBackToSlot && record.item && record.item->hasParts) {
            for (int part = 0; part < VyInventoryItem::kMaxParts; part++)
                if (record.item->partFlags[part]) drawTexture(engine, record.item->partImages[part], quad, alpha);
        }
    }
    return true;
}

// ---- the built-in ----

namespace {

VyPickingAnimations *picksOf(VySceneScript &script) {
    VyInventory *inventory = VyInventory::of(script);
    return inventory ? &inventory->picking() : nullptr;
}

// pick value signal block: an inventory item gains a unit; an element with an item flies into
// the bar, one marked for the journal flies there; an element picked for a hidden object given
// second takes that object's place and is collected.
void runPick(VySceneScript &script, VyScriptCommand &command) {
    const ZValue *value = command.param(script, 0);
    if (!value) return;
    if (value->type == ZValueType::InventoryItem && value->object) {
        static_cast<VyInventoryItem *>(value->object)->add(1, 0);
        return;
    }
    if (value->type != ZValueType::Element || !value->object) return;
    auto *element = static_cast<ZSceneElement *>(value->object);
    element->bookkeeping().setModified(true);
    const ZValue *second = command.param(script, 1);
    VyScriptSignal *signal = second && second->type == ZValueType::Signal && second->object
                                 ? static_cast<VyScriptSignal *>(second->object)
                                 : nullptr;
    // e_on_pick is called before the kind of pick is decided, so it also runs for an element that
    // turns out to be picked up already.
    if (VyScene *root = script.content().rootScene())
        if (VyScriptFunction *onPick = root->script().function("e_on_pick")) onPick->call(true, 0);

    VyPickingAnimations *picks = picksOf(script);
    if (element->cells().inventory().type == ZValueType::InventoryItem && element->cells().inventory().object) {
        auto *item = static_cast<VyInventoryItem *>(element->cells().inventory().object);
        ZSceneElementPickup &pickup = element->parts().makePickup();
        // The mark is set before the flight starts, so a second pick of the same element only
        // hides it and does not add another unit.
        if (pickup.pickedUp) {
            element->setVisible(false);
            return;
        }
        pickup.pickedUp = true;
        element->setVisible(false);
        // Without an inventory there is no flight, and the item gains its unit at once.
        if (picks) picks->startPicking(VyPickingAnimation::kToItem, element, item, signal);
        else item->add(1, 0);
        return;
    }
    if (element->interaction().isJournalImage()) {
        element->setVisible(false);
        if (picks) picks->startPicking(VyPickingAnimation::kToJournal, element, nullptr, signal);
        return;
    }
    // The second parameter has two uses told apart by its type: a signal for the flights above, an
    // element for the exchange below. Anything else ends the command here.
    if (!second || second->type != ZValueType::Element || !second->object) return;
    auto *other = static_cast<ZSceneElement *>(second->object);
    other->bookkeeping().setModified(true);
    VySceneElementHoInfo *otherRecord = hoRecord(other);
    if (!otherRecord || !otherRecord->item || !element->scene()) return;
    // The element takes the listed item's place: its record comes from the item's scene.
    VySceneElementHoInfo *record = otherRecord->item->scene->attachRecord(*element, true);
    if (!record) return;
    // Record and item are linked in both directions before pickHoObject is called, so it meets the
    // picked element already standing for the listed item.
    record->item = otherRecord->item;
    otherRecord->item->linkedElement = element;
    pickHoObject(*element);
}

}  // namespace

void VyPickingAnimations::installBuiltins(VyScriptRuntime &runtime) { runtime.setHandler(ZId::pick, runPick); }
