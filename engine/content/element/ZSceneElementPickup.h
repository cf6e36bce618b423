#pragma once
// A picked element: sent to its inventory item once, and first shrinking in place before its
// flight. While the counter runs, the transform step uses scaleX and scaleY (the picking animation
// lowers them every tick) in place of the "sx" and "sy" cells, which keep the element's own scale.
// Counter and duration are ticks; a counter of 0 is no shrink.
//
// A part an element makes the first time something writes to it (a scene record, a built-in,
// a script member) and owns within its VyElementParts; an element without one reads as it would
// with a pickup part of defaults. A plain record: the element's code and the built-ins that serve
// it read and write the fields.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <cstdint>

struct ZSceneElementPickup {
    struct Shrink {
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        int32_t counter = 0;
        int32_t duration = 0;
    };
    Shrink shrink;
    bool pickedUp = false;  // `pick` sent it to its inventory item once
};
