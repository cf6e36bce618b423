// Collecting, carrying and placing hidden objects: what a click on a listed object does to its
// element and its hidden-object record, and the calls into the scene's script that follow.

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/gameplay/VySceneHoRecords.h"
#include "engine/gameplay/VyHiddenObjectKind.h"

namespace {

constexpr int32_t kPickedFadeTicks = 20;
constexpr int32_t kTakeFadeTicks = 5;

// In a hidden-object scene: "#ho_found_object" = element, then the scene's function runs.
void callHoFunction(ZSceneElement &element, const char *functionName) {
    VyScene *scene = element.scene();
    if (!scene || !VyHiddenObjectKind::isHiddenObject(scene)) return;
    // Set first, so that the script function can read which element it is called for.
    if (ZValue *found = scene->variable("#ho_found_object")) found->setObject(&element, ZValueType::Element);
    if (VyScriptFunction *function = scene->script().function(functionName)) function->call(true, 0);
}

}  // namespace

void pickHoObject(ZSceneElement &element) {
    VySceneElementHoInfo *record = hoRecord(&element);
    if (!record || !record->item || record->found) return;
    record->collected = true;

    // Placing is not finding: found stays false and the item's count is untouched, so a later pick
    // of the element can still count it.
    if (record->target && record->target->isVisible()) {
        if (VySceneHost *host = element.scene() ? element.scene()->host() : nullptr) {
            if (ZSceneElement *taken = host->takenElement()) taken->releaseTakenPicture();
            host->setTakenElement(nullptr);
        }
        element.setVisible(false);
        callHoFunction(element, "ho_placed");
        element.bookkeeping().setModified(true);
        return;
    }

    // Set before the script runs, so a nested pick of the same element returns at the guard above.
    record->found = true;
    // The index is the order of collecting, counted from 1, with 0 meaning not counted. The
    // element whose index equals the item's element count completed it, and drawItemList strikes
    // the name for that one.
    if (record->collectedIndex == 0) {
        record->item->collected++;
        record->collectedIndex = record->item->collected;
    }
    ZSceneElement *picked = record->picked ? record->picked : &element;
    if (picked != &element) picked->startFade(true, kPickedFadeTicks, true);
    if (VySceneElementHoInfo *copy = hoRecord(picked)) {
        copy->disappearing = true;
        copy->disappearCounter = VySceneElementHoInfo::kDisappearStart;
        copy->dissolveFront = 0.0f;
        // Provisional bounds of the visible screen; with type 1 updateDisappear replaces them with
        // the box of the copy's quad on its next run.
        copy->minX = copy->minY = 0.0f;
        copy->maxX = element.layout().visibleWidth;
        copy->maxY = element.layout().visibleHeight;
        // The copy is drawn in front of every element while it disappears.
        record->zAtPick = picked->cells().z().numberOr0();
        const ZArray<ZSceneElement *, 0> &all = element.scene()->elements();
        // The first element in the scene's list is taken as the frontmost, and a smaller z is
        // nearer: with its z at 5 the copy is pinned at 4.
        const float frontZ = all.count() > 0 ? all[0]->transform().worldZ() : 0.0f;
        picked->transform().pinZ(frontZ - 1.0f);
        copy->raised = true;
    }
    callHoFunction(element, "ho_found");
    element.bookkeeping().setModified(true);
}

void takeHoObject(ZSceneElement &element) {
    VySceneElementHoInfo *record = hoRecord(&element);
    if (!record || !record->item || !element.scene()) return;
    VySceneHost *host = element.scene()->host();
    if (host) host->clearMissedClicks();
    if (!record->target) {
        pickHoObject(element);
        return;
    }
    // As any element is taken: whatever was taken before is put back, and the picture is held.
    element.startFade(false, kTakeFadeTicks, true);
    if (host) {
        // Taking the element that is already held must not put it back first.
        ZSceneElement *previous = host->takenElement();
        if (previous && previous != &element) previous->untake();
        host->setTakenElement(&element);
    }
    element.holdTakenPicture();
    callHoFunction(element, "ho_take");
}

void untakeHoObject(ZSceneElement &element) {
    element.startFade(true, kTakeFadeTicks, true);
    // The host is cleared just when it holds this element, so putting one object back does not
    // drop another that is being carried.
    if (VySceneHost *host = element.scene() ? element.scene()->host() : nullptr)
        if (host->takenElement() == &element) host->setTakenElement(nullptr);
    callHoFunction(element, "ho_untake");
}

void restoreRaisedZ(ZSceneElement &element, ZSceneElement &picked) {
    if (VySceneElementHoInfo *copy = hoRecord(&picked)) copy->raised = false;
    picked.transform().unpinZ();
    const VySceneElementHoInfo *record = hoRecord(&element);
    picked.cells().setDepth(record ? record->zAtPick : 0.0f);
}
