#pragma once
// A one-line text-entry box (profile names and the like): the text, the caret and the input state
// of a scene element whose name begins "KUIEdit_". The element gives the box its place, font and
// colours every tick (syncWithElement); the content hands the focused box of the active scene the
// tick's keystrokes and presses (VyInputSnapshot::strokes) in their order; scripts learn about changes
// through the scene functions "text_changed" and "text_validated" and the scene variable "#"
// followed by the element's name, which holds the text as UTF-8.
//
// Ownership: made by the element when it finishes loading and shared with the element's copies
// (ZSceneElement::textInput); the owner element and its scene are observed. The text is held in
// the font's encoding, at most kMaxTextBytes bytes, always cut after a whole character.
//
// Threads: main thread only (events, update and drawing all run there).

#include <cstdint>

#include "engine/core/engine/VyInputSnapshot.h"

class KTextFace;
class ZSceneElement;

class VyTextInput {
public:
    static constexpr int kMaxTextBytes = 255;  // terminator not counted
    static constexpr int kDefaultLimit = 255;
    // What a "KUIEdit_" element's box takes: 12 letters or digits.
    static constexpr int kElementLimit = 12;
    static constexpr int kBlinkPeriod = 100;  // the counter runs 0..100
    static constexpr int kCaretShownTicks = 50;

    VyTextInput() = default;
    VyTextInput(const VyTextInput &) = delete;
    VyTextInput &operator=(const VyTextInput &) = delete;

    // Binds the element as owner, takes its box and style, and sets the element's rules: at most
    // kElementLimit characters, letters and digits only.
    void bind(ZSceneElement *element);
    // Box from the element's "abs_x", "abs_y", "w", "h"; font index, text colour, character
    // spacing and centring from the element.
    void syncWithElement();
    // The tick: box and style from the element, the highlight while focused, the caret blink, and
    // "text_changed" / "text_validated" with the "#<name>" variable when the text changed or
    // Enter was pressed since the last tick.
    void update();
    // Draws the text in the box, with the blinking caret while focused (nothing while disabled or
    // without a font).
    void draw(float alpha);
    // Replaces the text with a UTF-8 text (converted to the font's encoding, cut after the last
    // whole character that fits) and puts the caret after it.
    void setText(const char *utf8);
    // With the letters-and-digits filter on, keeps 13, '0'..'9', 'A'..'Z', 'a'..'z' and turns
    // every other code into 0; with it off, keeps the code.
    uint32_t filterChar(uint32_t code) const;
    // A character, key or press of the tick (only while enabled and with a font): the character
    // is typed, Left, Right, Backspace and Delete move the caret or delete, a press places the
    // caret at its x (game coordinates).
    void take(const VyInputSnapshot::Stroke &stroke);
    // The per-character callback of the text drawing: remembers the caret's cell and draws the
    // caret at the end of the text.
    static void drawCaret(KTextFace *face, void *value, int phase, float left, float top, float right, float bottom);

    // The font of the font index: the given face when one was set (a box outside any engine:
    // tools and tests), else the engine's font of that slot; null when there is none.
    KTextFace *face() const;
    void useFace(KTextFace *face) { m_face = face; }
    // The text in UTF-8 (what the "#<name>" variable receives), in a buffer of this box.
    const char *textUtf8();
    // The encoding the text is held in (UTF-8 without a font).
    int encoding() const;

    ZSceneElement *owner = nullptr;  // observed
    bool enabled = true;
    char text[kMaxTextBytes + 1] = {};  // in the font's encoding; UTF-16 and UTF-32 end in a whole zero unit
    bool focused = false;
    int32_t count = 0;
    int32_t limit = kDefaultLimit;
    float width = 0.0f;
    int32_t caret = 0;
    int32_t blinkCounter = 1;
    bool alphanumericOnly = false;
    bool changed = false;
    bool validated = false;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    int32_t fontIndex = 0;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float spacing = 0.0f;
    bool centred = false;

private:
    // Count and width of the text again, after a change.
    void measure(KTextFace *face);
    void typeChar(KTextFace &face, uint32_t code);
    void pressKey(KTextFace &face, int keyCode);
    void placeCaretAt(KTextFace &face, float x);
    // The element's "text_offset_x" when it holds a number, else 10.
    float margin() const;

    KTextFace *m_face = nullptr;  // observed
    float m_caretCell[4] = {};    // the caret character's cell of the last drawing
    char m_utf8[4 * (kMaxTextBytes + 1)] = {};
};
