#pragma once
// The parts of a scene element that only some elements use: its text, its drag and its pickup
// (and its hover sound, ZSceneElementHoverSound.h). An element makes a part the first time
// something writes to it (a scene record, a built-in, a script member) and owns it; an element
// without one reads as it would with a part of defaults, so most elements pay one pointer per
// part. Plain records: the element's code and the built-ins that serve them read and write the
// fields.
//
// Threads: as their element (built on the content's building thread, then main thread only).

#include "engine/content/scenefiles/ZSceneTypes.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <memory>

class VyTextInput;
class ZSceneElement;

// What an element writes and how: the text or the localised key it shows, the font and the look,
// the typed-out progress, and the text field of a "KUIEdit_" element.
struct ZSceneElementText {
    ZSceneElementText() {
        for (ZValue *cell : {&text, &charsSpeed, &textOffsetX, &textOffsetY, &textHoverForce}) cell->setNumber(0.0f);
        for (ZValue *cell : {&textColorR, &textColorG, &textColorB}) cell->setNumber(1.0f);
        charsCount.setNumber(-1.0f);
    }

    // Shows a text: its own ("text") or a localised one by its key ("text_key").
    bool showsText() const { return text.isText() || textKey.isText(); }
    // Takes another text's look: its font, colours, layout and offsets (not the text itself).
    void takeLook(const ZSceneElementText &from) {
        fontIndex = from.fontIndex;
        textColorR = from.textColorR;
        textColorG = from.textColorG;
        textColorB = from.textColorB;
        textStyle = from.textStyle;
        textOffsetX = from.textOffsetX;
        textOffsetY = from.textOffsetY;
    }

    ZValue text, textKey;
    int32_t fontIndex = 0;
    ZValue textColorR, textColorG, textColorB;
    // The text's layout; its rotateWithElement also keeps the element's hotspot points in file order.
    ZTextStyle textStyle;
    // Characters shown (-1: all), grown by charsSpeed each tick while 0 or more.
    ZValue charsCount, charsSpeed;
    ZValue vspace;  // line spacing while the text is drawn, when a number
    ZValue textOffsetX, textOffsetY, textHoverForce;
    // The text field; shared with the element's copies (whichever goes last frees it).
    std::shared_ptr<VyTextInput> textInput;
    bool warned = false;  // its text box of no width was logged
};

// What a press on the element does besides clicking it: drag it inside a target (on_move), or take
// it to drop on another element (a use handler).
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

// A picked element: sent to its inventory item once, and first shrinking in place before its
// flight. While the counter runs, the transform step uses scaleX and scaleY (the picking animation
// lowers them every tick) in place of the "sx" and "sy" cells, which keep the element's own scale.
// Counter and duration are ticks; a counter of 0 is no shrink.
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
