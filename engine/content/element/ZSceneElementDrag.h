#pragma once
// What a press on the element does besides clicking it: drag it inside a target (on_move), or take
// it to drop on another element (a use handler).
//
// A part an element makes the first time something writes to it (a scene record, a built-in,
// a script member) and owns within its VyElementParts; an element without one reads as it would
// with a drag part of defaults. A plain record: the element's code and the built-ins that serve it
// read and write the fields.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <cstdint>

class ZSceneElement;

struct ZSceneElementDrag {
    // The pressed element follows the pointer inside moveTarget (none: it stays): 0 both axes,
    // 1 x only, 2 free through "pre_process_move", 3 y only; dragging while it does.
    static constexpr int8_t kMaxMode = 3;
    ZSceneElement *moveTarget = nullptr;  // observed
    int8_t mode = 0;
    bool dragging = false;
    bool takeOnPress = false;  // a click takes the element (kept across input steps)
    // The element an on_use handler accepts this one on once it is taken (observed).
    ZSceneElement *dropTarget = nullptr;
};
