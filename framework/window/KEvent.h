#pragma once
// The record the window hands to the application's event callback. It lives only during the call.
// Fields an event does not set are zero.

#include <cstdint>

struct KEvent {
    // Event types.
    static constexpr int32_t kMouseMove = 1;
    static constexpr int32_t kButtonUp = 2;
    static constexpr int32_t kButtonDown = 3;
    static constexpr int32_t kChar8 = 5;  // 8-bit character, sent before kChar
    static constexpr int32_t kKeyDown = 6;
    static constexpr int32_t kKeyUp = 7;
    static constexpr int32_t kDoubleClick = 8;
    static constexpr int32_t kWheel = 11;
    static constexpr int32_t kContextMenu = 12;
    static constexpr int32_t kActivated = 13;
    static constexpr int32_t kDeactivated = 14;
    static constexpr int32_t kSuspend = 16;
    static constexpr int32_t kResume = 17;
    static constexpr int32_t kChar = 50;        // one UTF-16 unit
    static constexpr int32_t kLowMemory = 102;  // understood by applications, never sent here
    static constexpr int32_t kTouch = 100;
    static constexpr int32_t kDoubleTap = 106;

    // Touch phases.
    static constexpr int32_t kTouchBegan = 0;
    static constexpr int32_t kTouchMoved = 1;
    static constexpr int32_t kTouchEnded = 2;

    int32_t type;
    int32_t x, y;        // pointer in game coordinates; 0 in gesture events
    int32_t button;      // 1 left, 2 right, 3 middle
    int16_t wheelDelta;  // 120 per notch
    uint8_t keyByte;     // key down: scan code; key up: low byte of the virtual key; type 5: the character
    uint32_t virtualKey;
    uint32_t message;  // the window message that produced the event
    int32_t keyCode;   // framework key code, 100 for none
    int32_t lParam;
    uint32_t character;  // type 50: the UTF-16 unit
    int32_t touchPhase;
    int32_t touchCount;
    int32_t touchIndex;
    int32_t touchTaps;
    int32_t touchX, touchY;
    int32_t touchPrevX, touchPrevY;
};

// Application callback: returning false consumes the message.
using KEventCallback = bool (*)(KEvent *event);
