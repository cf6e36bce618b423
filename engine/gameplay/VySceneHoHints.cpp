// The hidden-object scene's part of the hint search: a zoom zone other than the active scene
// offers itself while its list is played; otherwise the unfound objects of the listed items are
// offered, so a hint points at something the list still asks for.

#include "engine/content/scene/VySceneHost.h"
#include "engine/script/VyScriptContent.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/gameplay/VyHiddenObjectKind.h"

namespace {

// The record of an element that still waits to be found on the list: listed (its item has a slot
// on the list), not found, and not already handled (collected: placed on its target, or taken by
// an element linked in its place), nor its placing target.
bool waitsOnList(const ZSceneElement &element, int32_t slotCount) {
    const VySceneElementHoInfo *record = hoRecord(&element);
    if (!record || !record->item || record->found || record->collected) return false;
    const VySceneHOItem &item = *record->item;
    if (!item.shown || item.slot < 0 || item.slot >= slotCount || item.isCollected()) return false;
    const VySceneElementHoInfo *partner = record->target ? hoRecord(record->target) : nullptr;
    return !partner || !partner->collected;
}

}  // namespace

bool VySceneHo::collectHints(bool glitter) {
    if (!VyHiddenObjectKind::isHiddenObject(this) || !host()) return false;
    VySceneHost &content = *host();
    if (identity().isZoomZone && this != content.activeScene()) {
        // The zone is a way to something to do while its list is played (the glitter also while
        // none was built yet); a zone that offers nothing is searched as a plain scene.
        const bool offers = glitter ? !finished : active && !finished;
        if (!offers || elements().isEmpty()) return false;
        content.addHintCandidate(elements()[0], nullptr);
        return true;
    }
    bool any = false;
    for (ZSceneElement *element : elements()) {
        if ((!element->isVisible() && !element->cells().isProActive()) || element->cells().isNoHint()) continue;
        if (!waitsOnList(*element, slotCount)) continue;
        // The glitter shows the elements linked in place of a listed object.
        ZSceneElement *offered = glitter ? hoRecord(element)->item->linkedElement : element;
        if (!offered) continue;
        content.addHintCandidate(offered, nullptr);
        any = true;
    }
    return any;
}
