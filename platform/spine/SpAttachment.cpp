/*
 * Places attachment vertices in skeleton space and maps their texture coordinates onto the atlas
 * page. The work is split in two: update and updateUVs do the part that does not depend on the
 * pose, and the computeWorldVertices methods run per pose on top of it. The latter read the bones'
 * world matrices, so SpSkeleton::updateWorldTransform must have run for the current pose.
 */
#include "platform/spine/SpAttachment.h"

#include "platform/spine/SpSkeleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void SpRegionAttachment::update() {
    // Without a region, offset and uvs keep their previous values. Changing the placement or the
    // region later has no effect until this runs again.
    if (!region) return;
    // The packed picture inside the original picture, scaled to the attachment's size; y up.
    float regionScaleX = region->originalWidth > 0 ? width / float(region->originalWidth) * scaleX : 0.0f;
    float regionScaleY = region->originalHeight > 0 ? height / float(region->originalHeight) * scaleY : 0.0f;
    // The original picture is centred on the attachment's origin, and cut borders shift the packed
    // part inside it. Example with scaleX 1: width 100, original width 50, offsetX 5, packed width
    // 30 gives regionScaleX 2, left = -50 + 10 = -40 and right = -40 + 60 = 20.
    float left = -width / 2 * scaleX + float(region->offsetX) * regionScaleX;
    float bottom = -height / 2 * scaleY + float(region->offsetY) * regionScaleY;
    float right = left + float(region->width) * regionScaleX;
    float top = bottom + float(region->height) * regionScaleY;
    float radians = rotation * float(std::numbers::pi / 180.0);
    float c = std::cos(radians), s = std::sin(radians);
    const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
    for (int i = 0; i < 8; i += 2) {
        // Rotation comes first and x, y are added after it, so the position itself is neither
        // turned nor scaled.
        offset[i] = corners[i] * c - corners[i + 1] * s + x;
        offset[i + 1] = corners[i] * s + corners[i + 1] * c + y;
    }
    float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    if (region->rotate) {
        // Stored turned counter-clockwise: the picture's top edge runs up the left of the page area.
        const float rotated[8] = {u, v2, u, v, u2, v, u2, v2};
        std::copy(rotated, rotated + 8, uvs);
    } else {
        const float straight[8] = {u, v, u2, v, u2, v2, u, v2};
        std::copy(straight, straight + 8, uvs);
    }
}

void SpRegionAttachment::computeWorldVertices(const SpBone &bone, float out[8]) const {
    for (int i = 0; i < 8; i += 2) bone.localToWorld(offset[i], offset[i + 1], out[i], out[i + 1]);
}

int SpMeshAttachment::deformLength() const {
    // Weights hold three floats per weighted position and deforms two: 12 weights are 4 positions,
    // hence 8 values.
    return type == SpAttachmentType::SkinnedMesh ? int(weights.size() / 3 * 2) : int(vertices.size());
}

void SpMeshAttachment::updateUVs() {
    // Resized before the region check, so uvs matches the vertex count even without a region.
    uvs.resize(regionUVs.size());
    if (!region) return;
    float u = region->u, v = region->v, w = region->u2 - u, h = region->v2 - v;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        float s = regionUVs[i], t = regionUVs[i + 1];
        // The picture's x runs up the page and its y runs right. Example: u 0 to 0.2, v 0 to 0.4,
        // s = 0.25, t = 0.5 gives (0.1, 0.4 - 0.1 = 0.3).
        if (region->rotate) {
            uvs[i] = u + t * w;
            uvs[i + 1] = v + h - s * h;
        } else {
            uvs[i] = u + s * w;
            uvs[i + 1] = v + t * h;
        }
    }
}

void SpMeshAttachment::computeWorldVertices(const SpSlot &slot, float *out) const {
    const std::vector<float> &deform = slot.attachmentVertices;
    // A deform of another length is ignored and the undeformed mesh is used. For a plain mesh the
    // deform replaces the vertices; for a skinned mesh it is added to each weighted position.
    bool deformed = !deform.empty() && int(deform.size()) == deformLength();
    if (type == SpAttachmentType::Mesh) {
        const std::vector<float> &source = deformed ? deform : vertices;
        for (size_t i = 0; i + 1 < source.size(); i += 2) {
            slot.bone->localToWorld(source[i], source[i + 1], out[i], out[i + 1]);
        }
        return;
    }
    const std::vector<SpBone> &skeletonBones = slot.skeleton->bones();
    // Three cursors advance together: b through counts and bone indices, w by 3 and f by 2 per
    // weighted position. With bones {2, 0, 3, 1, 3}, vertex 0 blends bones 0 and 3 using
    // weights[0..5], and vertex 1 takes bone 3 from weights[6]. The weights are not normalised
    // here.
    size_t b = 0, w = 0, f = 0;
    for (int v = 0, n = vertexCount(); v < n; ++v) {
        float wx = 0, wy = 0;
        int count = bones[b++];
        for (int j = 0; j < count; ++j, w += 3, f += 2) {
            const SpBone &bone = skeletonBones[bones[b++]];
            float vx = weights[w], vy = weights[w + 1], weight = weights[w + 2];
            if (deformed) {
                vx += deform[f];
                vy += deform[f + 1];
            }
            float px, py;
            bone.localToWorld(vx, vy, px, py);
            wx += px * weight;
            wy += py * weight;
        }
        out[v * 2] = wx;
        out[v * 2 + 1] = wy;
    }
}
