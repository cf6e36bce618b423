#pragma once
// A hotspot polygon of a scene element: count points from the scene's point pool, and one spare
// slot after them that finishLoading makes a copy of the first point, closing the polygon.
//
// Ownership: the scene's pools own the polygon and its points; the element's hit area observes
// them.
//
// Threads: as its scene (built on the content's building thread, then main thread only).

#include "engine/content/scenefiles/ZScenePoint.h"

struct ZSceneElementHotspot {
    static constexpr int kMaxPoints = 100;

    ZScenePoint *points = nullptr;
    int count = 0;
};
