#pragma once
// What the pointer mapping undoes of a scene's camera: its zoom and centre, and its "CAMERA"
// element when it has one and it is visible. A value taken from the scene's camera for one
// mapping (VyScene::cameraView). Main thread.

#include "engine/objects/VyQuadTransform.h"

#include "engine/core/engine/VyScreenLayout.h"

struct VySceneView {
    float zoom = 1.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    // The scene's visible "CAMERA" element: its world scale, its angle and its centre cells.
    struct CameraElement {
        bool shown = false;
        float scale = 1.0f;
        float angle = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
    };
    CameraElement cameraElement;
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
