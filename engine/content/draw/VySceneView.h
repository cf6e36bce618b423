#pragma once
// What the pointer mapping undoes of a scene's camera: its zoom and centre, and its "CAMERA"
// element when it has one (used only while visible). A value taken from the scene's camera for
// one mapping; the element is the scene's and only observed. Main thread.

#include "engine/objects/VyQuadTransform.h"

#include "engine/core/engine/VyScreenLayout.h"

class ZSceneElement;

struct VySceneView {
    float zoom = 1.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    const ZSceneElement *cameraElement = nullptr;
    // The screen the pointer is on: its centre and the offsets of the wide-screen picture.
    VyScreenLayout screen;

    // The pointer (screen, offsets included) in scene coordinates as the hit test sees it:
    // through the visible camera element unless ignoreCameraElement, else through the zoom. False
    // when the zoom is 0 (a popup closed to nothing: no point of the scene is under the pointer);
    // out is then the pointer without the offsets.
    bool toHitPoint(const VyPoint &pointer, bool ignoreCameraElement, VyPoint &out) const;
    // The pointer in scene coordinates as text entry places it; a zoom of 0 leaves the zoom step
    // out.
    VyPoint toScenePoint(const VyPoint &pointer) const;
};
