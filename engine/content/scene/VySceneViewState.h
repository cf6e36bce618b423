#pragma once
// How one scene is shown: its camera (made by the scene's init), the pointer's parallax, the
// alpha of the draw under way, how many frames it was drawn as the content's main scene, and the
// frame being drawn while its draw runs.
//
// Owned by value by its scene (VyScene::view); the camera it owns, the draw state it only
// observes. Main thread (and the content loader thread while the scene is built).

#include "engine/content/element/VyElementScene.h"
#include "engine/content/scene/VySceneCamera.h"

#include <cstdint>
#include <memory>

class VyScene;
class VySceneDrawState;
struct VyPoint;
struct VyScreenLayout;

class VySceneViewState {
public:
    VySceneViewState();
    ~VySceneViewState();
    VySceneViewState(const VySceneViewState &) = delete;
    VySceneViewState &operator=(const VySceneViewState &) = delete;

    // The camera, null before makeCamera.
    VySceneCamera *camera() const { return m_camera.get(); }
    // A camera of scene, zoom 1 and centred (VySceneCamera's own), in place of any before.
    VySceneCamera &makeCamera(VyScene &scene);
    void dropCamera() { m_camera.reset(); }
    // The camera's world-to-screen mapping as its elements place themselves with it: the view
    // the camera computed last (its scale only once it has one), none before the camera exists.
    VyElementScene::CameraShift cameraShift() const;

    // The elements follow the pointer's offset from the screen centre (-1..1) with their parallax.
    void setParallaxFollowsPointer(bool follows) { m_parallaxFollowsPointer = follows; }
    // The parallax offset in x, y: taken again first from pointer, when one is given and lies on
    // the visible screen (2 pixels' slack), as its offset from the screen centre. False (and x, y
    // untouched) when the parallax does not follow the pointer.
    bool parallaxPointer(const VyPoint *pointer, const VyScreenLayout &screen, float &x, float &y);

    // The alpha the scene is drawn with now, and the frame being drawn while the draw runs (what
    // effects drawing an element need), else null.
    float drawAlpha() const { return m_drawAlpha; }
    VySceneDrawState *drawing() const { return m_drawing; }
    void beginDraw(float alpha, VySceneDrawState *drawing) {
        m_drawAlpha = alpha;
        m_drawing = drawing;
    }
    void setDrawing(VySceneDrawState *drawing) { m_drawing = drawing; }
    // True the first time a draw found no elements (it is logged once).
    bool firstEmptyDraw();

    // Frames this scene was drawn as the content's main scene (culling follows its camera's
    // scale only from the first); a main-scene switch starts the count again.
    int32_t mainDrawCount() const { return m_mainDrawCount; }
    void countMainDraw() { m_mainDrawCount++; }
    void resetMainDraws() { m_mainDrawCount = 0; }

private:
    std::unique_ptr<VySceneCamera> m_camera;
    bool m_parallaxFollowsPointer = false;
    bool m_emptyDrawWarned = false;
    float m_parallaxPointerX = 0.0f;
    float m_parallaxPointerY = 0.0f;
    float m_drawAlpha = 1.0f;
    int32_t m_mainDrawCount = 0;
    VySceneDrawState *m_drawing = nullptr;
};
