#pragma once
// The input of one logic tick as a plain value, made by the engine's input producer
// (VyInputProducer) and read by everything that plays: where the pointer is, the buttons and keys
// with their presses and releases, the wheel, and the keystrokes in their order for text boxes.
// The content keeps the tick's snapshot and scenes read it through their host
// (VySceneHost::input); no reader finds a press or a release again. Index 0 of the button tables
// is the primary button, 1 the secondary; keys are indexed by the framework's key codes
// (KInput::translateKey).

#include <cstdint>
#include <vector>

struct VyInputSnapshot {
    static constexpr int kButtonCount = 2;
    static constexpr int kKeyCount = 100;
    // Key codes the engine reads itself.
    static constexpr int kKeyEnter = 7;
    static constexpr int kKeyEscape = 24;
    static constexpr int kKeyNumLock = 80;
    static constexpr int kKeyScrollLock = 81;

    float pointerX = 0.0f;  // game coordinates, view offsets included
    float pointerY = 0.0f;
    // Down as the tick sees it: down at the last tick, or pressed since.
    bool buttonDown[kButtonCount] = {};
    // Down at the frame's reading of the window (a click pressed and released between two
    // readings is held for the one frame that read it).
    bool buttonHeld[kButtonCount] = {};
    bool buttonPressed[kButtonCount] = {};   // went down since the last tick
    bool buttonReleased[kButtonCount] = {};  // down as the tick sees it, up at the reading
    bool keyDown[kKeyCount] = {};            // as buttonDown, for each key
    bool keyHeld[kKeyCount] = {};            // as buttonHeld (Num Lock and Scroll Lock: toggled on)
    bool keyPressed[kKeyCount] = {};         // as buttonPressed
    int16_t wheel = 0;                       // the last wheel step since the last tick: up > 0, down < 0

    // What a text box takes, in the order the window reported it since the last tick.
    struct Stroke {
        enum Kind : uint8_t {
            kCharacter,  // a character typed (code: the character; control characters included)
            kKey,        // a key went down, or repeats while held (code: the key code)
            kPress,      // the primary button or a touch went down (at x, y)
        };
        Kind kind = kCharacter;
        uint32_t code = 0;
        float x = 0.0f, y = 0.0f;  // game coordinates, view offsets included
    };
    std::vector<Stroke> strokes;
    // The system's pointer is over the game's window; while it is outside, the game's own pointer
    // and its tooltip are not drawn (they would stand still at the window's edge).
    bool pointerInWindow = true;
};
