#pragma once
// What the hint search of a content collects (VyHintSearch.cpp): the candidates that the event
// handlers register while a scene's script runs in the hint pass, and the ways (portals) that lead
// from the location the player is in to other scenes. Everything is emptied at the start of each
// search and the portal lists again at its end.
//
// Kept by the content's hint search (VyHintSearch); elements, scenes, items and
// tasks are observed. Main thread only.

#include "engine/content/components/VyScenePortal.h"

#include <optional>
#include <vector>

class VyInventoryItem;
class VyScene;
class VyScriptTask;
class ZSceneElement;

struct VyHintState {
    std::vector<ZSceneElement *> elements;  // something to do in the reached location (no duplicates)
    std::vector<VyInventoryItem *> items;   // items to use on candidates of the active scene
    std::vector<VyScriptTask *> tasks;      // registered by on_hint
    // Elements that lead elsewhere or lie in another top-level scene (no duplicates), the
    // top-level scene each was registered from and the scene it leads to (each without duplicates).
    std::vector<ZSceneElement *> farElements;
    std::vector<VyScene *> farScenes;
    std::vector<VyScene *> farLinkedScenes;
    int candidateCount = 0;  // far candidates found while the start portal was explored

    std::vector<VyScenePortal> toExplore;  // zoom zones of the location being searched
    std::vector<VyScenePortal> found;      // portals to other locations
    std::vector<VyScenePortal> explored;
    std::optional<VyScenePortal> current;  // the portal being explored

    ZSceneElement *previousGlitter = nullptr;

    void clearCandidates() {
        elements.clear();
        items.clear();
        tasks.clear();
        farElements.clear();
        farScenes.clear();
        farLinkedScenes.clear();
        candidateCount = 0;
    }
    void clearPortals() {
        toExplore.clear();
        found.clear();
        explored.clear();
        current.reset();
    }
    // Whether a portal to the scene was explored, is being explored or waits to be.
    bool reaches(const VyScene *scene) const {
        if (current && current->scene == scene) return true;
        for (const std::vector<VyScenePortal> *list : {&explored, &toExplore})
            for (const VyScenePortal &portal : *list)
                if (portal.scene == scene) return true;
        return false;
    }
};
