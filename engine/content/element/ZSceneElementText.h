#pragma once
// What an element writes and how: the text or the localised key it shows, the font and the look,
// the typed-out progress, and the text field of a "KUIEdit_" element.
//
// A part an element makes the first time something writes to it (a scene record, a built-in,
// a script member) and owns within its VyElementParts; an element without one reads as it would
// with a text part of defaults. A plain record: the element's code and the built-ins that serve
// it read and write the fields.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include "engine/content/scenefiles/ZTextStyle.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <memory>

class VyTextInput;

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
