#pragma once
// The input of one frame to its scene draws: the masked drawer, the window host, the elements the
// pointer hovers, presses or drags and the content's tick counter.
//
// A value record: the content sets it once per frame (VySceneDrawState::beginFrame) and below it
// is read only; everything it points at is observed. Main thread only.

class VyEngineHost;
class VyMaskedDrawer;
class ZSceneElement;

struct VyDrawFrame {
    VyMaskedDrawer *masks = nullptr;  // null: masked elements draw unmasked
    VyEngineHost *host = nullptr;     // null: views go to the current window only
    // The elements the pointer is over, presses and drags (glow and text hover); null: none.
    const ZSceneElement *hovered = nullptr;
    const ZSceneElement *pressed = nullptr;
    const ZSceneElement *dragTarget = nullptr;
    // The content's tick counter ("animate_frames" above 0 follows it).
    int contentTick = 0;
};
