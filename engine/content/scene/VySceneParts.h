#pragma once
// What a scene is made of: its elements (the root group "*": file order until sorted by world z),
// the order they update in (parents before their children), its groups, keyframe tracks and
// custom properties, and the effects running on its elements.
//
// Owned by value by its scene (VyScene::parts); the elements, groups and tracks live in the
// scene's pools and are only listed here, the effects are its own. Threads: as the scene (built on
// the content's building thread, then main thread only).

#include "engine/content/scene/ZSceneGroup.h"
#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZPropertiesArray.h"
#include "engine/core/base/ZValue.h"
#include "engine/objects/VyEffectList.h"
#include "engine/objects/VyEffectScriptRunner.h"

class VyScene;
class ZSceneElement;
class ZSceneElementProperty;

class VySceneParts {
public:
    // Nothing yet; the root group "*" is scene's.
    explicit VySceneParts(VyScene &scene);
    VySceneParts(const VySceneParts &) = delete;
    VySceneParts &operator=(const VySceneParts &) = delete;

    // ---- what it is made of ----
    // The root group "*" (its draw keeps what it found for each element in it).
    ZSceneGroup &rootGroup() { return m_rootGroup; }
    const ZSceneGroup &rootGroup() const { return m_rootGroup; }
    // Every element; others append what they make (and put it in the update order too).
    ZArray<ZSceneElement *, 0> &elements() { return m_rootGroup.m_elements; }
    const ZArray<ZSceneElement *, 0> &elements() const { return m_rootGroup.m_elements; }
    const ZArray<ZSceneElement *, 0> &updateOrder() const { return m_updateOrder; }
    const ZNamedArray<ZSceneGroup *> &groups() const { return m_groups; }
    const ZArray<ZSceneElementProperty *, 0> &tracks() const { return m_tracks; }
    ZPropertiesArray &customProperties() { return m_customProperties; }
    const ZPropertiesArray &customProperties() const { return m_customProperties; }
    // Ticked by the scene's update, dropped when its resources go; their completion blocks and
    // callbacks run through the parts' runner.
    VyEffectList &effects() { return m_effects; }
    const VyEffectList &effects() const { return m_effects; }
    // The script member "main_group": the root group, once bindMainGroup ran.
    ZValue *mainGroupValue() { return &m_mainGroupValue; }
    void bindMainGroup() { m_mainGroupValue.setObject(&m_rootGroup, ZValueType::Group); }

    // ---- lookups ----
    // Names are looked up without being interned: a name never interned finds nothing.
    ZSceneElement *findElement(const char *elementName) const;
    ZSceneGroup *findGroup(const char *groupName) const;
    // The first element in update order whose text input has the keyboard focus, or null.
    ZSceneElement *findFocusedTextInput() const;

    // ---- changes ----
    void appendToUpdateOrder(ZSceneElement *element) { m_updateOrder.append(element); }
    void appendTrack(ZSceneElementProperty *track) { m_tracks.append(track); }
    void appendGroup(ZSceneGroup *group) { m_groups.append(group); }
    // A copy the scene made joins the element list and the update order (at their ends).
    void appendCopy(ZSceneElement &copy);
    // Takes every occurrence of element out of the element list and the update order.
    void removeElement(ZSceneElement *element);
    // Builds the update order from the parent names: parents before their children (each element's
    // parent is found again by its name).
    void buildUpdateOrder();
    // The same from the elements' current parents.
    void orderByParents();
    // A stable sort of the element list by world z.
    void sortByWorldZ();
    // One tick of the keyframe tracks: each is evaluated in list order (a curve's tracks, added
    // last, win over the element's own and stay with the scene).
    void evaluateTracks();
    // Forgets every element, group and track (the records stay in the scene's pools).
    void forgetAll();

private:
    ZSceneGroup m_rootGroup;
    ZValue m_mainGroupValue;
    ZNamedArray<ZSceneGroup *> m_groups;
    ZArray<ZSceneElementProperty *, 0> m_tracks;
    ZArray<ZSceneElement *, 0> m_updateOrder;
    ZPropertiesArray m_customProperties;
    VyEffectScriptRunner m_effectRunner;
    VyEffectList m_effects{&m_effectRunner};
};
