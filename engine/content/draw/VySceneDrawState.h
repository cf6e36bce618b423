#pragma once
// What the drawing of one frame shares across scenes and elements, in two parts with one writer
// each:
//   - the frame's input (VyDrawFrame): the masked drawer, the window host, the elements the
//     pointer hovers, presses or drags and the content's tick counter. The content sets it once
//     per frame (beginFrame); below it is read only.
//   - the draw's working state: the world view the window draws with now, the camera's view used
//     for culling, the crop element whose shape is in the stencil and the element whose glow
//     follows it. Changed only through the operations below, by the scene draws and the elements
//     they draw.
//
// The content owns one and hands it to every scene draw of its frame (a scene drawn outside it, a
// canvas or a test, makes its own). Everything it points at is observed, never owned. Main thread
// only.
//
// World views are in the window's terms (KWindow::setWorldView): a point (x, y) of the world is
// zoomed and turned about the centre of the visible screen, then moved by (x, -y). The camera's
// view (VySceneCamera::view) moves the world by (x, y) on the screen, so a scene is drawn with the
// window view (x, -y).

#include "engine/content/draw/VyDrawFrame.h"

class VyDrawnElement;
class VyEngineHost;
class VyMaskedDrawer;
class ZSceneElement;
struct VyScreenLayout;

class VySceneDrawState {
public:
    // A world view as the window takes it.
    struct View {
        float x = 0.0f;
        float y = 0.0f;
        float angle = 0.0f;
        float zoom = 1.0f;
    };
    // The camera's view of the scene being drawn: offset and scale; elements outside the visible
    // area are not drawn.
    struct Cull {
        float x = 0.0f;
        float y = 0.0f;
        float scale = 1.0f;
    };

    VySceneDrawState() = default;
    explicit VySceneDrawState(const VyDrawFrame &frame) : m_frame(frame) {}

    // ---- the frame's input ----
    const VyDrawFrame &frame() const { return m_frame; }
    // A new frame: its input, and the plain world view (set through the host).
    void beginFrame(const VyDrawFrame &frame);

    // ---- the world view and the culling ----
    // Makes the view current: through the frame's host when there is one (so that text drawing
    // reads it), else on the current window; kept as view().
    void setWorldView(const View &next);
    const View &view() const { return m_view; }
    // The view of the visible screen with no camera (offsets of the wide-screen picture undone).
    static View screenView(const VyScreenLayout &screen);
    // The camera view the scene drawn next culls with (Cull{}: none).
    void setCull(const Cull &cull) { m_cull = cull; }
    const Cull &cull() const { return m_cull; }

    // ---- the crop ----
    // The crop element whose shape is in the stencil now, or null.
    const VyDrawnElement *currentCrop() const { return m_currentCrop; }
    // Makes crop the current one: its shape goes into the stencil (null: the stencil test goes
    // off again). Without a masked drawer only the crop is kept.
    void applyCrop(const VyDrawnElement *crop);
    // The end of a scene's elements: the stencil test off if a crop switched it on.
    void endStencil();
    // The end of a scene's draw: no crop, no glow left over.
    void endScene();

    // ---- the glow of the pressed or dragged element ----
    // The element whose faint glow is drawn after it, with the source rectangle (left, top, right,
    // bottom) its picture was drawn from; null: none.
    ZSceneElement *highlight() const { return m_highlight; }
    const float *highlightSource() const { return m_highlightSource; }
    void setHighlight(ZSceneElement *element, const float source[4]);
    void clearHighlight() { m_highlight = nullptr; }

private:
    VyDrawFrame m_frame;
    View m_view;  // the world view current now
    Cull m_cull;
    const VyDrawnElement *m_currentCrop = nullptr;
    ZSceneElement *m_highlight = nullptr;
    float m_highlightSource[4] = {};
    // The stencil test is on for a crop and must be switched off at the end of the scene.
    bool m_stencilUsed = false;
};
