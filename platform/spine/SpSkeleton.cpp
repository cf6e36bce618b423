/*
 * Builds a posable skeleton from shared data, resets it to the setup pose, computes bone world
 * transforms and resolves attachments through skins. Local values are written first, then
 * updateWorldTransform derives the matrices that localToWorld and the attachments read; resetting
 * or editing a pose does not refresh them. Bones, slots and the draw order refer to each other by
 * pointers into two vectors that keep their size after construction. Attachment lookups try the
 * current skin before the default skin, so what the setup pose shows depends on the skin set at
 * that moment.
 */
#include "platform/spine/SpSkeleton.h"

#include <cmath>
#include <numbers>

void SpBone::setToSetupPose() {
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
}

void SpBone::updateWorldTransform(const SpSkeleton &skeleton) {
    // flipY and yDown each mirror top to bottom, so setting both cancels out.
    bool mirrorY = skeleton.flipY != skeleton.yDown;
    if (parent) {
        // The parent must already be updated. Its full matrix places the child even when rotation
        // or scale is not inherited; those flags affect only the child's own matrix.
        worldX = x * parent->m00 + y * parent->m01 + parent->worldX;
        worldY = x * parent->m10 + y * parent->m11 + parent->worldY;
        worldScaleX = data->inheritScale ? parent->worldScaleX * scaleX : scaleX;
        worldScaleY = data->inheritScale ? parent->worldScaleY * scaleY : scaleY;
        worldRotation = data->inheritRotation ? parent->worldRotation + rotation : rotation;
    } else {
        // Only the root mirrors its position here, since children get the mirroring through the
        // parent's matrix. With flipX, a root at x 10 lands at -10, and an unrotated, unscaled
        // child at x 5 lands at -5 - 10 = -15.
        worldX = skeleton.flipX ? -x : x;
        worldY = mirrorY ? -y : y;
        worldScaleX = scaleX;
        worldScaleY = scaleY;
        worldRotation = rotation;
    }
    float radians = worldRotation * float(std::numbers::pi / 180.0);
    float c = std::cos(radians), s = std::sin(radians);
    // Example: rotation 90 and scaleX 2 give m00 = 0 and m10 = 2, so the local point (1, 0) moves
    // by (0, 2).
    m00 = c * worldScaleX;
    m01 = -s * worldScaleY;
    m10 = s * worldScaleX;
    m11 = c * worldScaleY;
    // The matrix is rebuilt from angle and scale instead of being multiplied by the parent's, so
    // the mirroring has to be applied again for each bone.
    if (skeleton.flipX) {
        m00 = -m00;
        m01 = -m01;
    }
    if (mirrorY) {
        m10 = -m10;
        m11 = -m11;
    }
}

void SpBone::localToWorld(float localX, float localY, float &outX, float &outY) const {
    outX = localX * m00 + localY * m01 + worldX;
    outY = localX * m10 + localY * m11 + worldY;
}

void SpSlot::setAttachment(const SpAttachment *attachment) {
    mAttachment = attachment;
    // Deform values fit one mesh only. If they stayed, a new mesh with the same deform length
    // would be drawn with them. Setting the same attachment again clears them too.
    attachmentVertices.clear();
}

void SpSlot::setToSetupPose() {
    r = data->r;
    g = data->g;
    b = data->b;
    a = data->a;
    const SpAttachment *setup = nullptr;
    // An empty name means the slot shows nothing in the setup pose.
    if (!data->attachmentName.empty()) setup = skeleton->getAttachment(data->index, data->attachmentName);
    setAttachment(setup);  // also drops any deform: the setup pose has none
}

SpSkeleton::SpSkeleton(const SpSkeletonData &data) : mData(data) {
    // Sized before any address is taken, because a later resize would leave the parent and slot
    // pointers dangling. The parent's data index must equal its position in data.bones.
    mBones.resize(data.bones.size());
    for (size_t i = 0; i < mBones.size(); ++i) {
        SpBone &bone = mBones[i];
        bone.data = data.bones[i].get();
        if (bone.data->parent) bone.parent = &mBones[bone.data->parent->index];
    }
    mSlots.resize(data.slots.size());
    for (size_t i = 0; i < mSlots.size(); ++i) {
        SpSlot &slot = mSlots[i];
        slot.data = data.slots[i].get();
        slot.bone = &mBones[slot.data->boneData->index];
        slot.skeleton = this;
    }
    // Comes last, as resetting reads the data and skeleton pointers set above.
    setToSetupPose();
}

void SpSkeleton::updateWorldTransform() {
    // Parents come before their children, so one pass in order suffices.
    for (SpBone &bone : mBones) bone.updateWorldTransform(*this);
}

void SpSkeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void SpSkeleton::setBonesToSetupPose() {
    for (SpBone &bone : mBones) bone.setToSetupPose();
}

void SpSkeleton::setSlotsToSetupPose() {
    // Rebuilds the order from the data's slot order, undoing any reordering.
    mDrawOrder.clear();
    for (SpSlot &slot : mSlots) {
        mDrawOrder.push_back(&slot);
        slot.setToSetupPose();
    }
}

SpBone *SpSkeleton::findBone(std::string_view name) {
    int index = mData.findBoneIndex(name);
    return index < 0 ? nullptr : &mBones[index];
}

SpSlot *SpSkeleton::findSlot(std::string_view name) {
    int index = mData.findSlotIndex(name);
    return index < 0 ? nullptr : &mSlots[index];
}

void SpSkeleton::setSkin(const SpSkin *skin) {
    if (skin) {
        if (mSkin) {
            // Matches by pointer, so only slots still showing an attachment of the old skin
            // change. If the new skin lacks that name, the slot keeps the old attachment.
            for (const auto &[slotIndex, named] : mSkin->attachments()) {
                if (slotIndex < 0 || size_t(slotIndex) >= mSlots.size()) continue;
                SpSlot &slot = mSlots[slotIndex];
                for (const auto &[name, attachment] : named) {
                    if (slot.attachment() != attachment.get()) continue;
                    if (const SpAttachment *replacement = skin->getAttachment(slotIndex, name)) {
                        slot.setAttachment(replacement);
                    }
                }
            }
        } else {
            for (size_t i = 0; i < mSlots.size(); ++i) {
                const std::string &name = mSlots[i].data->attachmentName;
                if (name.empty()) continue;
                if (const SpAttachment *attachment = skin->getAttachment(int(i), name)) {
                    mSlots[i].setAttachment(attachment);
                }
            }
        }
    }
    // Assigned last because the loops above need the old skin. Passing null changes only later
    // lookups; slots keep what they show until something sets them again.
    mSkin = skin;
}

bool SpSkeleton::setSkinByName(std::string_view name) {
    const SpSkin *skin = mData.findSkin(name);
    // An unknown name leaves the current skin in place.
    if (!skin) return false;
    setSkin(skin);
    return true;
}

const SpAttachment *SpSkeleton::getAttachment(int slotIndex, std::string_view name) const {
    if (mSkin) {
        // A name missing from the current skin falls through to the default skin, so a skin needs
        // to hold only what differs.
        if (const SpAttachment *attachment = mSkin->getAttachment(slotIndex, name)) return attachment;
    }
    if (mData.defaultSkin) return mData.defaultSkin->getAttachment(slotIndex, name);
    return nullptr;
}
