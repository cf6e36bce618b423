#pragma once
// A named set of elements of one scene. Groups named "crop_" or "mask_" give their members a
// crop or mask element (bindCropOrMask).
//
// Lives in its scene's pools (freed with the scene); the elements are the scene's and only
// observed. Main thread (and the content loader thread while the scene is built).

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <vector>

struct VyDrawCells;
class VyScene;
class ZSceneElement;

class ZSceneGroup {
public:
    ZSceneGroup() { elements.setGrowStep(10); }
    ZSceneGroup(const ZSceneGroup &) = delete;
    ZSceneGroup &operator=(const ZSceneGroup &) = delete;

    // Binds the scene, interns the name, makes the self value; the changed flag clear.
    void init(VyScene *scene, const char *groupName);
    void bindCropOrMask();

    VyScene *owner = nullptr;
    const char *name = nullptr;  // interned
    ZValue selfValue;
    ZNamedArray<ZSceneElement *> elements;  // not owned
    int32_t declared[2] = {};               // the two integers of the group's declaration, kept only
    bool changed = false;

    // What the scene's draw found for each place of elements: the element there and its draw
    // record, taken again from the element when another element took the place or the record is
    // no longer that element's (VyDrawCells::owner). The draw reads the records in order instead
    // of the elements.
    struct DrawPlace {
        const ZSceneElement *element = nullptr;
        const VyDrawCells *cells = nullptr;
    };
    std::vector<DrawPlace> drawPlaces;
};
