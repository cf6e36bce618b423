#pragma once
// The hint search of a content. Every scene's script runs once in the hint pass, in which its
// event handlers register candidates (and ways on) here instead of acting; a breadth-first search
// follows zoom zones and portals from the active scene, and the choice goes into the HUD layer's
// "#hint_..." variables. The glitter hint picks a random candidate of the active scene and its
// zoom zones; the location check answers whether a location still has something to do.
//
// Owned by its content (VyContent::hints), which offers it to the script side
// (VySceneScriptContent::hintSearch): the registrations (addHintCandidate, ...) come here. It reads the content's scene stack and
// asks the content the rest through its Context. The records (VyHintState) observe elements, scenes, items and tasks.
// Main thread only.

#include "engine/content/components/VyHintState.h"

class VyInventoryItem;
class VyScene;
class VySceneStack;
class VySceneReplay;
class VyScriptTask;
class ZSceneElement;
struct ZValue;

class VyHintSearch {
public:
    // What the hint search asks of its content besides the scene stack.
    class Context {
    public:
        virtual ~Context() = default;
        // The inventory item of a scene by name, and a member of an item (interned name); null
        // without either.
        virtual VyInventoryItem *findInventoryItem(VyScene *scene, const char *name) = 0;
        virtual ZValue *itemMember(VyInventoryItem *item, const char *name) = 0;
        // Runs the scene's script once in the hint pass (glitter: for the glitter hint): its
        // handlers register what they offer through the content, which forwards it here.
        virtual void runHintPass(VyScene &scene, bool glitter) = 0;
    };

    // The search over the stack's scenes: it starts from the active scene, writes into the HUD
    // layer's "#hint_..." variables (none: no hint is written) and reads the root's
    // "##check_location_name" and "##location_tasks_state" there.
    VyHintSearch(const VySceneStack &stack, Context &context) : m_stack(stack), m_context(context) {}
    VyHintSearch(const VyHintSearch &) = delete;
    VyHintSearch &operator=(const VyHintSearch &) = delete;

    // ---- what the HUD and journal ask ----
    // "engine_request_hint": the search, then the HUD's "#hint_..." variables.
    void requestHint();
    // "engine_request_glitter_hint": a random interactive element of the active scene and its
    // zoom zones (never the same twice in a row while there is another).
    void requestGlitterHint();
    // "check_location_tasks": 0 into result (else "##location_tasks_state") when the location (the
    // scene given with a result, else the one named by "##check_location_name") or a scene below
    // it has something left to do, -1 when not.
    void checkLocationTasks(ZValue *result, VyScene *scene);

    // ---- what the event handlers register in the hint pass ----
    // A handler's candidate: 2 when it leads elsewhere, 1 when it counts here (or is skipped), 0
    // for none.
    int addCandidate(ZSceneElement *element, VyInventoryItem *item);
    void addTask(VyScriptTask *task);
    // A zoom zone or popup of the location (toExplore: a zone already reached is not queued
    // again, so zones that lead to each other end), or a portal to another location (not when one
    // to that scene was explored, nor in a glitter pass).
    void addPortal(ZSceneElement *element, VyScene *scene, bool toExplore);
    bool portalExplored(VyScene *scene) const;
    // True while a portal with an element is explored: the start location's portal has none, so
    // its tasks are hinted as tasks and its ways lead through their own elements.
    bool exploredPortal(ZSceneElement **element) const;

    // A scene's scripts were replayed: the records point at the new elements and tasks, and drop
    // what went with the old ones.
    void mendReplayed(const VySceneReplay &replay);

    // What the last search left (its candidates; the portal records are emptied at its end).
    const VyHintState &state() const { return m_state; }

private:
    // The search from the active scene through zoom zones and portals.
    void search();
    // One scene's part of the hint pass: its kind's own candidates, or its script.
    void collectScene(VyScene *scene, bool glitter);
    // Explores one portal (see VyHintSearch.cpp).
    void explore(const VyScenePortal &portal, bool glitter, bool skipRule, bool zoomZonesToo);
    void exploreZoomZones();

    const VySceneStack &m_stack;
    Context &m_context;
    VyHintState m_state;
    bool m_glitterPass = false;  // a glitter hint pass runs
};
