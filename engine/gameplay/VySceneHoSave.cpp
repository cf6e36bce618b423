// The hidden-object block of a scene save: the list state, every item, and the hidden-object
// record of every saved element, each part behind a one-byte tag, up to 'X'.

#include "engine/gameplay/VySceneHo.h"

#include "engine/core/save/VySaveArchive.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "framework/system/KLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// File versions from which a field exists. Writing emits all of these fields, while reading an
// older file skips the field and leaves its bytes untouched, so a new field needs a threshold of
// its own.
constexpr int32_t kVersionItemCount = 24;
constexpr int32_t kVersionTotal = 32;
constexpr int32_t kVersionCollected = 13;

// Carries a bool as one byte in either direction. On reading, any nonzero byte counts as true, and
// a failed transfer leaves the flag as it was.
bool serializeByte(VySaveArchive &archive, bool &flag) {
    uint8_t byte = flag ? 1 : 0;
    if (!archive.serializeBytes(&byte, 1)) return false;
    flag = byte != 0;
    return true;
}

bool serializeTag(VySaveArchive &archive, char &tag) { return archive.serializeBytes(&tag, 1); }

// The call order is the file layout for both directions. The name travels through a separate
// pointer because the item keeps its own in a fixed array, which the reader fills afterwards.
bool serializeItem(VySaveArchive &archive, VySceneHOItem &item, const char *&name) {
    return archive.serializeString(name) && archive.serializeInt(item.slot) && archive.serializeInt(item.collected) &&
           archive.serializeInt(item.done) && serializeByte(archive, item.hasTarget) &&
           serializeByte(archive, item.drawn) && archive.serializeFloat(item.hudAlpha);
}

// Reading a file below version 13 stops after the four bounds and returns true with collected and
// enabled unchanged, so the caller has to settle both flags itself.
bool serializeRecord(VySaveArchive &archive, VySceneElementHoInfo &r) {
    if (!serializeByte(archive, r.found) || !archive.serializeInt(r.collectedIndex) ||
        !serializeByte(archive, r.disappearing) || !serializeByte(archive, r.strikePending) ||
        !archive.serializeInt(r.disappearCounter) || !archive.serializeFloat(r.strikeProgress) ||
        !archive.serializeFloat(r.dissolveFront))
        return false;
    for (float *bound : {&r.minX, &r.minY, &r.maxX, &r.maxY})
        if (!archive.serializeFloat(*bound)) return false;
    if (archive.isReading() && archive.fileVersion() < kVersionCollected) return true;
    return serializeByte(archive, r.collected) && serializeByte(archive, r.enabled);
}

}  // namespace

// Writing emits 'H', the items, the elements and 'X', and reading depends on that order: 'H'
// empties the list, 'O' appends to it, and 'L' looks its item up by name, so the items must
// already be there.
bool VySceneHo::serializeKind(VySaveArchive &archive) {
    if (archive.isWriting()) {
        char tag = 'H';
        int32_t itemCount = static_cast<int32_t>(items.size());
        if (!serializeTag(archive, tag) || !serializeByte(archive, active) || !serializeByte(archive, finished) ||
            !archive.serializeInt(currentIteration) || !archive.serializeInt(totalIterations) ||
            !archive.serializeInt(slotCount) || !archive.serializeInt(itemCount) ||
            !archive.serializeValue(totalItemsValue))
            return false;
        for (const auto &item : items) {
            tag = 'O';
            const char *name = item->name;
            if (!serializeTag(archive, tag) || !serializeItem(archive, *item, name)) return false;
        }
        for (ZSceneElement *element : elements()) {
            // A skipped element gets no 'L' block at all, so loading leaves its record and
            // visibility alone.
            if (element->cells().noSerialize().numberOr0() != 0.0f) continue;
            tag = 'L';
            const char *name = element->name();
            VySceneElementHoInfo *record = hoRecord(element);
            // An element without a record still writes its tag, name and a zero byte, since the
            // reader relinks "ho_" elements even when no record follows.
            bool hasRecord = record != nullptr;
            if (!serializeTag(archive, tag) || !archive.serializeString(name) || !serializeByte(archive, hasRecord))
                return false;
            if (!hasRecord) continue;
            const char *itemName = record->item ? record->item->name : nullptr;
            if (!serializeRecord(archive, *record) || !archive.serializeString(itemName)) return false;
        }
        tag = 'X';
        return serializeTag(archive, tag);
    }

    int32_t savedItemCount = 0;
    // The loop ends only at 'X' or at a failed read. A failure partway leaves whatever was already
    // loaded in place.
    for (;;) {
        char tag = 0;
        if (!serializeTag(archive, tag)) return false;
        if (tag == 'X') {
            dropEmptyItems();
            return true;
        }
        if (tag == 'H') {
            if (!serializeByte(archive, active) || !serializeByte(archive, finished) ||
                !archive.serializeInt(currentIteration) || !archive.serializeInt(totalIterations) ||
                !archive.serializeInt(slotCount))
                return false;
            if (archive.fileVersion() >= kVersionItemCount && !archive.serializeInt(savedItemCount)) return false;
            if (archive.fileVersion() >= kVersionTotal && !archive.serializeValue(totalItemsValue)) return false;
            // Runs once the whole header has been read, so a header that fails to load returns
            // before the current items are cleared.
            clearItems();
        } else if (tag == 'O') {
            auto item = std::make_unique<VySceneHOItem>(this, "");
            const char *name = nullptr;
            if (!serializeItem(archive, *item, name)) return false;
            // The name is copied into the item's own array and cut to fit; a null name becomes an
            // empty one.
            std::snprintf(item->name, sizeof item->name, "%s", name ? name : "");
            // The list is still growing here, so the count comes from the header and not from
            // items.size(). Files before version 24 have no count and pass 0.
            item->placeInHud(item->slot, archive.fileVersion() >= kVersionItemCount ? savedItemCount : 0);
            items.push_back(std::move(item));
        } else if (tag == 'L') {
            if (!readElementRecord(archive)) return false;
        }
        // Any other tag byte has no content.
    }
}

// Loads one 'L' block and then rebuilds the pointers between element, item, target and picked copy
// from names, because the file holds no pointers. Returns false only when a read or attachRecord
// fails; an element or item that cannot be found does not stop the load.
bool VySceneHo::readElementRecord(VySaveArchive &archive) {
    const char *name = nullptr;
    bool hasRecord = false;
    if (!archive.serializeString(name) || !serializeByte(archive, hasRecord)) return false;
    ZSceneElement *element = name ? findElement(name) : nullptr;
    if (!element) {
        if (!hasRecord) return true;
        // The record of a vanished element is read into a throwaway, because its bytes must be
        // consumed for the next tag to be read from the right place.
        VySceneElementHoInfo dropped;
        const char *itemName = nullptr;
        if (!serializeRecord(archive, dropped) || !archive.serializeString(itemName)) return false;
        KLog::warning("Hidden-object scene", "%s: the saved element %s is no longer in the scene and was passed over",
                      identity().fullName ? identity().fullName : "", name ? name : "(null)");
        return true;
    }
    if (hasRecord) {
        VySceneElementHoInfo *attached = attachRecord(*element, true);
        if (!attached) return false;
        VySceneElementHoInfo &record = *attached;
        const char *itemName = nullptr;
        if (!serializeRecord(archive, record) || !archive.serializeString(itemName)) return false;
        if (archive.fileVersion() < kVersionCollected) {
            // Older files lack both flags: what this play set must not outlive the load (an
            // element left marked collected would stay hidden and unfound for good).
            record.collected = record.found;
            // The item name stands in for the missing flag: a version 12 element saved with an
            // item comes back enabled, one without comes back disabled.
            record.enabled = itemName != nullptr;
        }
        if (itemName) {
            record.item = findItem(itemName);
            if (!record.item)
                KLog::warning("Hidden-object scene", "%s: element %s names the item %s, which the saved list lacks",
                              identity().fullName ? identity().fullName : "", element->name(), itemName);
        }
    }
    // From here on only "ho_" elements are linked, whether or not the file held a record for them.
    if (std::strncmp(element->name(), "ho_", 3) != 0) return true;
    char key[VySceneHOItem::kMaxName + 1];
    std::snprintf(key, sizeof key, "%s", element->name());
    // Everything from '|' on is cut, so several elements can share an item: "ho_key|1" and
    // "ho_key|2" both look up "ho_key".
    if (char *bar = std::strchr(key, '|')) *bar = 0;
    VySceneHOItem *item = findItem(key);
    if (!item) return true;
    VySceneElementHoInfo *attached = attachRecord(*element, true);
    if (!attached) return false;
    VySceneElementHoInfo &record = *attached;
    char linked[64];
    // The companion names use the full element name, including any '|' part: "ho_key|2" pairs with
    // "target_ho_key|2" and "picked_ho_key|2".
    std::snprintf(linked, sizeof linked, "target_%s", element->name());
    record.target = findElement(linked);
    if (record.target) item->hasTarget = true;
    std::snprintf(linked, sizeof linked, "picked_%s", element->name());
    ZSceneElement *picked = findElement(linked);
    // Without a separate picked copy the element serves as its own, so record.picked is not null
    // after this.
    record.picked = picked ? picked : element;
    if (const VySceneElementHoInfo *copy = hoRecord(picked); copy && copy->found) picked->setVisible(false);
    if (record.found || record.collected) element->setVisible(false);
    forgetEmitters(record);
    record.item = item;
    if (VySceneElementHoInfo *target = hoRecord(record.target)) target->placedElement = element;
    // The element may be linked already. A second entry would raise the item's element count,
    // which the silhouette counter shows as its total.
    if (item->elements.indexOf(element) < 0) item->elements.append(element);
    return true;
}

// Called at 'X', when all 'L' blocks have filled the element lists; any earlier, items would look
// empty merely because their elements had not been read yet.
void VySceneHo::dropEmptyItems() {
    bool dropped = false;
    // Walks from the back so that removing entry i does not shift the ones still to be visited. An
    // empty list ends the loop at once.
    for (size_t i = items.size(); i-- > 0;) {
        if (items[i]->elements.count() > 0) continue;
        KLog::warning("Hidden-object scene",
                      "%s: the saved list names %s, which the scene no longer has; it was dropped",
                      identity().fullName ? identity().fullName : "", items[i]->name);
        removeItemAt(i);
        dropped = true;
    }
    // When nothing was dropped, the slots read from the file stay as they are.
    if (!dropped) return;
    // Closes the gaps left by the removed items. With 6 saved items, 2 dropped and a slotCount of
    // 5, the remaining 4 get slots 0 to 3 and a visible count of 4.
    const int visible = std::min(static_cast<int>(items.size()), slotCount);
    for (size_t i = 0; i < items.size(); i++) items[i]->placeInHud(static_cast<int>(i), visible);
}
