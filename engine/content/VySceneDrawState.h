#pragma once
// What the drawing of one frame shares across scenes and elements: the masked drawer, the crop
// element whose shape is in the stencil, the element whose glow follows it, the elements the
// pointer hovers, presses or drags, the content's tick counter and the camera view used for
// culling.
//
// The content owns one and hands it to every scene draw of its frame (tests make their own).
// Everything here is observed, never owned. Main thread only.

class VyDrawnElement;
class VyMaskedDrawer;
class ZSceneElement;

struct VySceneDrawState {
    VyMaskedDrawer *masks = nullptr;  // null: masked elements draw unmasked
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
