#pragma once
// A skeleton: one posable instance of skeleton data, with its own bones, slots, draw order, skin,
// colour and flips. Animations write the local values of bones and slots; updateWorldTransform turns
// the local values into world transforms, parents first.
//
// World transform of a bone: its position is the parent's world matrix applied to (x, y) plus the
// parent's world position; its world rotation is the parent's plus its own (only the own rotation
// when inheritRotation is off), its world scale the parent's times its own (only its own when
// inheritScale is off); its world matrix is built from that rotation and scale. The root bone is
// placed at (x, y) in skeleton space. flipX mirrors the skeleton left to right, flipY top to bottom;
// yDown turns the y axis downwards (screen space), which mirrors top to bottom once more. World
// rotations are the angles of the data (counter-clockwise with y up) and ignore the flips.
//
// Ownership: the skeleton observes its data (which must outlive it) and owns its bones and slots.
// Threads: one thread at a time.

#include "platform/spine/SpSkeletonData.h"

#include <string_view>
#include <vector>

class SpSkeleton;

class SpBone {
public:
    const SpBoneData *data = nullptr;
    SpBone *parent = nullptr;
    // Local pose, written by animations; setBonesToSetupPose copies the data's values.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World transform, computed by SpSkeleton::updateWorldTransform.
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    float worldX = 0, worldY = 0, worldRotation = 0, worldScaleX = 1, worldScaleY = 1;

    void setToSetupPose();
    void updateWorldTransform(const SpSkeleton &skeleton);
    // A point in the bone's space into skeleton space.
    void localToWorld(float localX, float localY, float &outX, float &outY) const;
};

class SpSlot {
public:
    const SpSlotData *data = nullptr;
    SpBone *bone = nullptr;
    const SpSkeleton *skeleton = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    // Deformed vertices of the current attachment (deform timelines); emptied when the attachment
    // changes.
    std::vector<float> attachmentVertices;

    const SpAttachment *attachment() const { return mAttachment; }
    void setAttachment(const SpAttachment *attachment);
    void setToSetupPose();

private:
    const SpAttachment *mAttachment = nullptr;
};

class SpSkeleton {
public:
    // Builds bones and slots in the setup pose, with no skin; world transforms are not computed yet.
    explicit SpSkeleton(const SpSkeletonData &data);
    SpSkeleton(const SpSkeleton &) = delete;
    SpSkeleton &operator=(const SpSkeleton &) = delete;

    const SpSkeletonData &data() const { return mData; }
    std::vector<SpBone> &bones() { return mBones; }
    const std::vector<SpBone> &bones() const { return mBones; }
    std::vector<SpSlot> &slots() { return mSlots; }
    const std::vector<SpSlot> &slots() const { return mSlots; }
    // Slots in the order they are drawn (back to front).
    std::vector<SpSlot *> &drawOrder() { return mDrawOrder; }
    const std::vector<SpSlot *> &drawOrder() const { return mDrawOrder; }
    SpBone *rootBone() { return mBones.empty() ? nullptr : &mBones[0]; }

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    // Colours, attachments (through the skin) and the draw order of the setup pose.
    void setSlotsToSetupPose();

    SpBone *findBone(std::string_view name);
    SpSlot *findSlot(std::string_view name);
    int findSlotIndex(std::string_view name) const { return mData.findSlotIndex(name); }

    const SpSkin *skin() const { return mSkin; }
    // Switches skin. Where the old skin's attachments were showing, the new skin's attachments of the
    // same names take their place; without an old skin, the new skin's attachments named by the
    // setup pose are shown. Null leaves only the default skin.
    void setSkin(const SpSkin *skin);
    // False when the data has no skin of that name.
    bool setSkinByName(std::string_view name);
    // The attachment of that name for the slot: from the skin, else from the default skin.
    const SpAttachment *getAttachment(int slotIndex, std::string_view name) const;

    // Seconds the skeleton has lived (advanced by update); animations do not read it.
    void update(float delta) { time += delta; }

    float r = 1, g = 1, b = 1, a = 1;
    bool flipX = false, flipY = false;
    bool yDown = false;
    float time = 0;

private:
    const SpSkeletonData &mData;
    std::vector<SpBone> mBones;  // sized once: bones and slots point into these
    std::vector<SpSlot> mSlots;
    std::vector<SpSlot *> mDrawOrder;
    const SpSkin *mSkin = nullptr;
};
