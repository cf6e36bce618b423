#pragma once
// A named set of elements of one scene. Groups named "crop_" or "mask_" give their members a
// crop or mask element (bindCropOrMask).
//
// Lives in its scene's pools (freed with the scene); the elements are the scene's and only
// observed. Others read its members through elements() and change them through its operations:
// the scene loader appends them, a script adds or removes one, a save's record replaces them.
// The root group "*" is the scene's element list, which VySceneParts keeps in it. Main thread
// (and the content loader thread while the scene is built).

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <vector>

struct VyDrawCells;
class VyScene;
class VySceneParts;
class ZSceneElement;

class ZSceneGroup {
public:
    ZSceneGroup() { m_elements.setGrowStep(10); }
    ZSceneGroup(const ZSceneGroup &) = delete;
    ZSceneGroup &operator=(const ZSceneGroup &) = delete;

    // Binds the scene, interns the name, makes the self value; no members, the changed flag clear.
    void init(VyScene *scene, const char *groupName);
    // Keeps the two integers of the group's declaration (the first and last frame its members'
    // group animation runs between).
    void keepDeclaration(int32_t first, int32_t last);
    void bindCropOrMask();

    VyScene *owner() const { return m_owner; }
    const char *name() const { return m_name; }  // interned
    // The value scripts hold the group by (the script layer's cell for it).
    ZValue *selfValue() { return &m_selfValue; }
    const ZNamedArray<ZSceneElement *> &elements() const { return m_elements; }
    int32_t declared(int i) const { return m_declared[i]; }
    // A script or a save changed the members since the scene was loaded: the save writes them.
    bool changed() const { return m_changed; }

    // ---- the members ----
    // The scene's file (or a test's scene) lists member after the others.
    void append(ZSceneElement *member) { m_elements.append(member); }
    // A script adds element at the end; false (nothing changed) when it is a member already.
    bool add(ZSceneElement *element);
    // A script takes element out; the group counts as changed even when element was not in it.
    // False when it was not.
    bool remove(ZSceneElement *element);
    // A save's record replaces the members (append them after): the group counts as changed.
    void replaceMembers();
    // The members in world-z order (stable).
    void sortByWorldZ();

    // What the scene's draw found for each place of elements: the element there and its draw
    // record, taken again from the element when another element took the place or the record is
    // no longer that element's (VyDrawCells::owner). The draw reads the records in order instead
    // of the elements.
    struct DrawPlace {
        const ZSceneElement *element = nullptr;
        const VyDrawCells *cells = nullptr;
    };
    // The draw's places for count members, kept from the last draw (new places empty).
    std::vector<DrawPlace> &drawPlaces(size_t count);

private:
    // The scene's element list is the root group's.
    friend class VySceneParts;

    VyScene *m_owner = nullptr;
    const char *m_name = nullptr;
    ZValue m_selfValue;
    ZNamedArray<ZSceneElement *> m_elements;  // not owned
    int32_t m_declared[2] = {};
    bool m_changed = false;
    std::vector<DrawPlace> m_drawPlaces;
};

// ZNamedArray finds a group by its name.
inline const char *zNameOf(const ZSceneGroup *group) { return group->name(); }
