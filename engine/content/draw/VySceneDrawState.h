#pragma once
// What the drawing of one frame shares across scenes and elements: the masked drawer, the crop
// element whose shape is in the stencil, the element whose glow follows it, the elements the
// pointer hovers, presses or drags, the content's tick counter, the camera view used for culling
// and the world view the window draws with now.
//
// The content owns one and hands it to every scene draw of its frame (tests make their own).
// Everything here is observed, never owned. Main thread only.
//
// World views are in the window's terms (KWindow::setWorldView): a point (x, y) of the world is
// zoomed and turned about the centre of the visible screen, then moved by (viewX, -viewY). The
// camera's view (VySceneCamera) moves the world by (viewX, viewY) on the screen, so a scene is
// drawn with the window view (viewX, -viewY).

class VyDrawnElement;
class VyEngineHost;
class VyMaskedDrawer;
class VyScene;
class ZSceneElement;
struct VyScreenLayout;

struct VySceneDrawState {
    // A world view as the window takes it.
    struct View {
        float x = 0.0f;
        float y = 0.0f;
        float angle = 0.0f;
        float zoom = 1.0f;
    };

    // Makes the view current: through the host when there is one (so that text drawing reads it),
    // else on the current window; kept in `view`.
    void setWorldView(const View &next);
    // The view of the visible screen with no camera (offsets of the wide-screen picture undone).
    static View screenView(const VyScreenLayout &screen);
    // Draws a scene with its camera (VySceneCamera::updateView) and alpha, then resets the view to
    // the plain one (0, 0, angle 0, zoom 1). cull with the camera's scale only once the scene has
    // been drawn as a main scene (mainDrawCount above 0).
    void drawScene(VyScene &scene, float alpha);

    VyMaskedDrawer *masks = nullptr;  // null: masked elements draw unmasked
    VyEngineHost *host = nullptr;     // null: views go to the current window only
    View view;                        // the world view current now
    // The crop element whose shape is in the stencil now, or none.
    VyDrawnElement *currentCrop = nullptr;
    // The element whose faint glow is drawn after it, with the source rectangle (left, top, right,
    // bottom) its picture was drawn from; none when null.
    ZSceneElement *highlight = nullptr;
    float highlightSource[4] = {};
    // The elements the pointer is over, presses and drags (glow and text hover); null: none.
    const ZSceneElement *hovered = nullptr;
    const ZSceneElement *pressed = nullptr;
    const ZSceneElement *dragTarget = nullptr;
    // The content's tick counter ("animate_frames" above 0 follows it).
    int contentTick = 0;
    // The camera's view: offset and scale; elements outside the visible area are not drawn.
    float viewX = 0.0f;
    float viewY = 0.0f;
    float viewScale = 1.0f;
    // The stencil test is on for a crop and must be switched off at the end of the scene.
    bool stencilUsed = false;
};
