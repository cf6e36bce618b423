/*
 * Name and slot lookups for loaded skeleton data. The find functions share two linear scans over
 * the owning vectors, one giving a position and the other a borrowed pointer; when two items share
 * a name, the first one wins. Skins use a two-level map instead, from slot index to entry name.
 */
#include "platform/spine/SpSkeletonData.h"

namespace {

template <typename T>
int indexByName(const std::vector<std::unique_ptr<T>> &items, std::string_view name) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->name == name) return int(i);
    }
    return -1;
}

template <typename T>
const T *findByName(const std::vector<std::unique_ptr<T>> &items, std::string_view name) {
    int index = indexByName(items, name);
    return index < 0 ? nullptr : items[index].get();
}

}  // namespace

void SpSkin::addAttachment(int slotIndex, const std::string &attachmentName, std::unique_ptr<SpAttachment> attachment) {
    // A second attachment under the same slot and name replaces and destroys the first, so
    // pointers to the old one dangle.
    mAttachments[slotIndex][attachmentName] = std::move(attachment);
}

const SpAttachment *SpSkin::getAttachment(int slotIndex, std::string_view attachmentName) const {
    auto slot = mAttachments.find(slotIndex);
    // Answers for this skin alone; a fallback to the default skin is up to the caller.
    if (slot == mAttachments.end()) return nullptr;
    auto it = slot->second.find(attachmentName);
    return it == slot->second.end() ? nullptr : it->second.get();
}

const SpBoneData *SpSkeletonData::findBone(std::string_view name) const { return findByName(bones, name); }
int SpSkeletonData::findBoneIndex(std::string_view name) const { return indexByName(bones, name); }
const SpSlotData *SpSkeletonData::findSlot(std::string_view name) const { return findByName(slots, name); }
int SpSkeletonData::findSlotIndex(std::string_view name) const { return indexByName(slots, name); }
const SpSkin *SpSkeletonData::findSkin(std::string_view name) const { return findByName(skins, name); }
const SpEventData *SpSkeletonData::findEvent(std::string_view name) const { return findByName(events, name); }
const SpAnimation *SpSkeletonData::findAnimation(std::string_view name) const { return findByName(animations, name); }
