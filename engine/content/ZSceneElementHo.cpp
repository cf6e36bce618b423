// Collecting, carrying and placing hidden objects: what a click on a listed object does to its
// element and its hidden-object record, and the calls into the scene's script that follow.

#include "engine/content/VyScene.h"
#include "engine/content/VySceneHoRecords.h"
#include "engine/content/VySceneTickState.h"
#include "engine/content/ZSceneElement.h"
#include "engine/core/engine/VyScreenLayout.h"

namespace {

constexpr int32_t kPickedFadeTicks = 20;
// Taking and putting back use the same length, so a carried object fades out and in at one rate.
constexpr int32_t kTakeFadeTicks = 5;

// In a hidden-object scene: "#ho_found_object" = element, then the scene's function runs.
void callHoFunction(ZSceneElement &element, const char *functionName) {
    VyScene *scene = element.ownerScene;
    if (!scene || !scene->isHo) return;
    // The variable is set before the call, so the script function can read which element it runs
    // for.
    if (ZValue *found = scene->variable("#ho_found_object")) found->setObject(&element, ZValueType::Element);
    if (VyScriptFunction *function = scene->script().function(functionName)) function->call(true, 0);
}

}  // namespace

// Two outcomes share this path: with a visible target the object is placed and hidden, otherwise
// it is marked found and counted. A record without an item, or one already found, is left alone.
void ZSceneElement::pickHoObject() {
    VySceneElementHoInfo *record = hoInfo;
    if (!record || !record->item || record->found) return;
    record->collected = true;

    if (record->target && record->target->visible) {
        if (VySceneTickState *state = ownerScene ? ownerScene->tickState() : nullptr)
            if (state->takenElement == this) state->takenElement = nullptr;
        visible = false;
        callHoFunction(*this, "ho_placed");
        modified = true;
        return;
    }

    record->found = true;
    // Index 0 means not numbered yet. With the item's count at 2, this object raises it to 3 and
    // keeps 3 as its own index; an object that already has an index is not counted again.
    if (record->collectedIndex == 0) {
        record->item->collected++;
        record->collectedIndex = record->item->collected;
    }
    ZSceneElement *picked = record->picked ? record->picked : this;
    if (picked != this) picked->startFade(true, kPickedFadeTicks, true);
    if (VySceneElementHoInfo *copy = picked->hoInfo) {
        copy->disappearing = true;
        copy->disappearCounter = VySceneElementHoInfo::kDisappearStart;
        copy->dissolveFront = 0.0f;
        copy->minX = copy->minY = 0.0f;
        copy->maxX = VyScreenLayout::visibleWidth;
        copy->maxY = VyScreenLayout::visibleHeight;
        // The copy is drawn in front of every element while it disappears.
        zAtPick = picked->z.numberOr0();
        // The first element's world z less 1 becomes the new depth: 5 gives 4, and an empty list
        // gives -1.
        const ZArray<ZSceneElement *, 0> &all = ownerScene->elements();
        const float frontZ = all.count() > 0 ? all[0]->worldZ : 0.0f;
        picked->pendingZSet = true;
        picked->pendingZ = frontZ - 1.0f;
        picked->raised = true;
    }
    callHoFunction(*this, "ho_found");
    modified = true;
}

void ZSceneElement::takeHoObject() {
    VySceneElementHoInfo *record = hoInfo;
    if (!record || !record->item || !ownerScene) return;
    VySceneTickState *state = ownerScene->tickState();
    if (state) state->overclickCount = 0;
    if (!record->target) {
        pickHoObject();
        return;
    }
    startFade(false, kTakeFadeTicks, true);
    if (state) {
        ZSceneElement *previous = state->takenElement;
        // One element is carried at a time, so the former one is put back first and ho_untake is
        // called before ho_take. A second take of the same element skips this.
        if (previous && previous != this && previous->hoInfo) previous->untakeHoObject();
        state->takenElement = this;
    }
    callHoFunction(*this, "ho_take");
}

void ZSceneElement::untakeHoObject() {
    startFade(true, kTakeFadeTicks, true);
    if (VySceneTickState *state = ownerScene ? ownerScene->tickState() : nullptr)
        if (state->takenElement == this) state->takenElement = nullptr;
    callHoFunction(*this, "ho_untake");
}

// Must be called on the element that was picked, since zAtPick was stored there and not on the
// raised copy.
void ZSceneElement::restoreRaisedZ(ZSceneElement &picked) {
    picked.raised = false;
    picked.pendingZSet = false;
    picked.z.setNumber(zAtPick);
}
