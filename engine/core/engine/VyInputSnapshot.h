#pragma once
// The input of one logic tick as a plain value: where the pointer is, which buttons are down,
// held and newly pressed, the wheel and the text typed. Scenes read it through their host
// (VySceneHost::input) instead of the framework's input statics. Index 0 of the button tables is
// the primary button, 1 the secondary.

#include <cstdint>
#include <string>

struct VyInputSnapshot {
    static constexpr int kButtonCount = 2;

    float pointerX = 0.0f;  // game coordinates, view offsets included
    float pointerY = 0.0f;
    bool buttonDown[kButtonCount] = {};     // down this frame
    bool buttonHeld[kButtonCount] = {};     // held since an earlier frame
    bool buttonPressed[kButtonCount] = {};  // went down since the last tick
    int16_t wheel = 0;                      // wheel steps since the last tick: up > 0, down < 0
    std::string typed;                      // UTF-8 text typed since the last tick
    // The system's pointer is over the game's window; while it is outside, the game's own pointer
    // and its tooltip are not drawn (they would stand still at the window's edge).
    bool pointerInWindow = true;
};
