#pragma once
// Attachments: what a slot shows. A region attachment is one textured rectangle placed in its
// bone's space; a mesh is a textured triangle list whose vertices sit in its bone's space; a skinned
// mesh's vertices are each a weighted sum of positions in several bones' spaces.
//
// World vertices are in the skeleton's space (y up, or y down when the skeleton's yDown is set);
// the caller adds the skeleton's screen position. Texture coordinates are fractions of the page
// picture, v growing downwards, and do not change with the pose.
//
// Ownership: attachments belong to the skin that holds them (skeleton data); they observe their
// atlas region, so the atlas must outlive the skeleton data. Threads: read-only after loading.

#include "platform/spine/SpAtlas.h"

#include <string>
#include <vector>

class SpBone;
class SpSlot;

enum class SpAttachmentType { Region, Mesh, SkinnedMesh };

struct SpAttachment {
    explicit SpAttachment(SpAttachmentType t) : type(t) {}
    virtual ~SpAttachment() = default;
    SpAttachmentType type;
    std::string name;
    std::string path;  // region name in the atlas
    const SpAtlasRegion *region = nullptr;
    float r = 1, g = 1, b = 1, a = 1;

    // The engine's texture of the region's page, or null.
    void *rendererObject() const { return region && region->page ? region->page->rendererObject : nullptr; }
};

struct SpRegionAttachment : SpAttachment {
    SpRegionAttachment() : SpAttachment(SpAttachmentType::Region) {}
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    // Corners in the order top-left, top-right, bottom-right, bottom-left of the picture, x then y:
    // positions in the bone's space and texture coordinates.
    float offset[8] = {};
    float uvs[8] = {};

    // Computes offset and uvs from the placement and the region; called once the region is set.
    void update();
    // The four corners, in the order of `offset`, in the skeleton's space.
    void computeWorldVertices(const SpBone &bone, float out[8]) const;
};

struct SpMeshAttachment : SpAttachment {
    explicit SpMeshAttachment(SpAttachmentType t = SpAttachmentType::Mesh) : SpAttachment(t) {}
    std::vector<float> regionUVs;  // x, y per vertex, fractions of the unrotated picture
    std::vector<float> uvs;        // the same on the page (computed by updateUVs)
    std::vector<int> triangles;    // vertex indices, three per triangle
    int hullLength = 0;
    std::vector<int> edges;
    float width = 0, height = 0;

    // Mesh: x, y per vertex in the bone's space.
    std::vector<float> vertices;
    // Skinned mesh, per vertex: a bone count n, then n skeleton bone indices; and per weighted
    // position x, y and weight (n triples per vertex).
    std::vector<int> bones;
    std::vector<float> weights;

    int vertexCount() const { return int(regionUVs.size() / 2); }
    // Number of values deform keys hold: 2 per vertex (mesh) or 2 per weighted position (skinned).
    int deformLength() const;
    // Floats that computeWorldVertices writes: 2 per vertex.
    int worldVerticesLength() const { return int(regionUVs.size()); }

    void updateUVs();
    // x, y per vertex in the skeleton's space, deformed by the slot's attachmentVertices when they
    // hold a deform for this mesh.
    void computeWorldVertices(const SpSlot &slot, float *out) const;
};
