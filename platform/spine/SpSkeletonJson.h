#pragma once
// Reads skeleton data from the 2.x skeleton JSON text: "bones" (name, parent, length, x, y, rotation,
// scaleX, scaleY, inheritScale, inheritRotation), "slots" (name, bone, color, attachment, blend or
// additive), "skins" (skin -> slot -> attachment name -> attachment of type "region", "mesh" or
// "skinnedmesh"/"weightedmesh"; "boundingbox" attachments are read past), "events", and "animations"
// (per bone "rotate", "translate", "scale"; per slot "attachment", "color"; "events"; "draworder";
// "ffd"/"deform"). Colours are "rrggbbaa" hexadecimal. Region and mesh attachments take their
// picture from the atlas region named by their "path", else by their name.
//
// A damaged or inconsistent file (bad JSON, a parent or bone or slot or event that is not defined,
// indices outside their arrays, a region missing from the atlas) gives null and an error text; the
// kit does not log.
//
// Ownership: the reader observes the atlas, which must outlive the skeleton data it makes.
// Threads: one reader per thread.

#include "platform/spine/SpAtlas.h"
#include "platform/spine/SpSkeletonData.h"

#include <memory>
#include <string>
#include <string_view>

class SpSkeletonJson {
public:
    explicit SpSkeletonJson(const SpAtlas &atlas) : mAtlas(atlas) {}

    // Multiplies every length and position the file holds (bones, attachments, translations, deforms).
    float scale = 1;
    // Why the last read failed; empty after a success.
    std::string error;

    std::unique_ptr<SpSkeletonData> readSkeletonData(std::string_view json);

private:
    const SpAtlas &mAtlas;
};
