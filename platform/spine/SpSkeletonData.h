#pragma once
// Skeleton data: the setup pose and everything a skeleton file defines, shared read-only by every
// skeleton made from it. Bones come parents first; slots in setup drawing order; skins map a slot
// index and an attachment name to an attachment; the skin named "default" also answers for every
// other skin. Skins and animations keep the order of the file.
//
// Ownership: the data owns bones, slots, skins (and their attachments), event data and animations.
// It observes the atlas its attachments were made from. Threads: read-only once loaded.

#include "platform/spine/SpAnimation.h"
#include "platform/spine/SpAttachment.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SpBoneData {
    std::string name;
    int index = 0;
    const SpBoneData *parent = nullptr;
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    bool inheritScale = true;
    bool inheritRotation = true;
};

enum class SpBlendMode { Normal, Additive, Multiply, Screen };

struct SpSlotData {
    std::string name;
    int index = 0;
    const SpBoneData *boneData = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachmentName;  // empty: no attachment in the setup pose
    SpBlendMode blendMode = SpBlendMode::Normal;
};

struct SpEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

class SpSkin {
public:
    explicit SpSkin(std::string skinName) : name(std::move(skinName)) {}
    std::string name;

    void addAttachment(int slotIndex, const std::string &attachmentName, std::unique_ptr<SpAttachment> attachment);
    const SpAttachment *getAttachment(int slotIndex, std::string_view attachmentName) const;
    // Slot index to attachment name to attachment.
    using SlotAttachments = std::map<std::string, std::unique_ptr<SpAttachment>, std::less<>>;
    const std::map<int, SlotAttachments> &attachments() const { return mAttachments; }

private:
    std::map<int, SlotAttachments> mAttachments;
};

class SpSkeletonData {
public:
    std::vector<std::unique_ptr<SpBoneData>> bones;
    std::vector<std::unique_ptr<SpSlotData>> slots;
    std::vector<std::unique_ptr<SpSkin>> skins;
    const SpSkin *defaultSkin = nullptr;  // the skin named "default", also in skins
    std::vector<std::unique_ptr<SpEventData>> events;
    std::vector<std::unique_ptr<SpAnimation>> animations;

    const SpBoneData *findBone(std::string_view name) const;
    int findBoneIndex(std::string_view name) const;  // -1 when missing
    const SpSlotData *findSlot(std::string_view name) const;
    int findSlotIndex(std::string_view name) const;
    const SpSkin *findSkin(std::string_view name) const;
    const SpEventData *findEvent(std::string_view name) const;
    const SpAnimation *findAnimation(std::string_view name) const;
};
