#pragma once
// The camera of one scene: turns its zoom and centre (moved by the content's transitions and
// popups), the scene's script offsets "#CAMERA_X", "#CAMERA_Y", "#CAMERA_SCALE", an optional
// element "CAMERA" and the transition bounce into the world view the scene is drawn with.
//
// Owned by its scene (made by VyScene::init); the variable cells and the element are the scene's
// and only observed. Main thread (and the content loader thread while the scene is built).

#include "engine/content/scene/VyCameraBounce.h"
#include "engine/core/base/ZValue.h"

class VyScene;
class ZSceneElement;

class VySceneCamera {
public:
    // Zoom 1, centred on the visible screen, no element, no bounce.
    explicit VySceneCamera(VyScene *owner);
    VySceneCamera(const VySceneCamera &) = delete;
    VySceneCamera &operator=(const VySceneCamera &) = delete;

    // Defines "#CAMERA_X" = 0, "#CAMERA_Y" = 0, "#CAMERA_SCALE" = 1 in the scene's script context,
    // keeps their cells and finds the element "CAMERA".
    void bindVariables();
    // Computes the world view (viewX, viewY, viewScale, viewAngle) from the current state.
    void updateView();
    // The transition bounce at visibility t.
    void applyBounce(const VyCameraBounce &bounce, float t);

    VyScene *scene;
    ZSceneElement *cameraElement = nullptr;
    ZValue *xCell = nullptr;
    ZValue *yCell = nullptr;
    ZValue *scaleCell = nullptr;
    float zoom = 1.0f;
    float centreX;
    float centreY;
    float bounceY = 0.0f;
    float bounceX = 0.0f;
    float viewX = 0.0f;
    float viewY = 0.0f;
    float viewScale = 0.0f;
    float viewAngle = 0.0f;
    // The scene's script members "scale", "x" and "y": snapshots of the zoom and the centre, taken
    // again at every read (VyScene::getMember); writing them moves nothing.
    ZValue scaleMember, xMember, yMember;
};
