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
    // Computes the world view (view()) from the current state.
    void updateView();
    // The transition bounce at visibility t.
    void applyBounce(const VyCameraBounce &bounce, float t);

    // Its zoom and the point of the world on the visible screen's centre.
    float zoom() const { return m_zoom; }
    float centreX() const { return m_centreX; }
    float centreY() const { return m_centreY; }
    void setZoom(float zoom) { m_zoom = zoom; }
    void moveTo(float x, float y) {
        m_centreX = x;
        m_centreY = y;
    }
    // Back to zoom 1 on the visible screen's centre, with no bounce (the scene is entered).
    void reset();
    // The scene's element "CAMERA", or null.
    const ZSceneElement *cameraElement() const { return m_cameraElement; }

    // The world view the scene is drawn with, as updateView computed it last: shifted by x, y,
    // scaled (0 before the first update) and turned.
    struct View {
        float x = 0.0f;
        float y = 0.0f;
        float scale = 0.0f;
        float angle = 0.0f;
    };
    const View &view() const { return m_view; }

    // The scene's script members "scale", "x" and "y": snapshots of the zoom and the centre, taken
    // again at every read; writing them moves nothing. Null for any other name.
    ZValue *getMember(const char *memberName);

private:
    VyScene *m_scene;
    const ZSceneElement *m_cameraElement = nullptr;
    ZValue *m_xCell = nullptr;
    ZValue *m_yCell = nullptr;
    ZValue *m_scaleCell = nullptr;
    float m_zoom = 1.0f;
    float m_centreX;
    float m_centreY;
    float m_bounceX = 0.0f;
    float m_bounceY = 0.0f;
    View m_view;
    ZValue m_scaleMember, m_xMember, m_yMember;
};
