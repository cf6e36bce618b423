#pragma once
// The framework's mouse and keyboard service: the pointer in game coordinates (the window may show
// the game scaled and with bars), a cursor moved by the arrow keys for games played without a
// mouse, the system cursor, the key-code table, the software cursor picture, and the touch
// emulation that the window's event handling runs. Main thread only.

#include <cstddef>
#include <cstdint>

#include "framework/window/KEvent.h"

class KWindow;

class KInput {
public:
    static constexpr int kNoKey = 100;

    // Builds the key table, resets the mapping and the virtual cursor, loads the software cursor.
    static void initialize(KWindow *window);
    // Forgets the window (the window's clean-up) and deletes the software cursor picture.
    static void forgetWindow();

    // Framework key code of a virtual key; 100 above 255 or for a key without a code.
    static int translateKey(uint32_t virtualKey);
    // Virtual key of a framework key code 0..99; 0 for any other value.
    static uint32_t virtualKeyOf(int keyCode);

    // Stores the mapping from client pixels to game units; true when any value changed.
    static bool setMouseMapping(int offsetX, int offsetY, float scaleX, float scaleY);

    static int getMouseX();
    static int getMouseY();
    static int getCursorX();
    static int getCursorY();
    static void setMousePosition(int x, int y);

    static void showCursor();
    static void hideCursor();
    static bool isCursorHidden() { return s_cursorHidden; }

    static void drawSoftwareCursor();

    // Mouse in use; false makes the arrow keys move a virtual cursor and Enter act as the button.
    static bool mouseEnabled;
    // Game pixels the virtual cursor moves per query while an arrow key is held.
    static float cursorSpeed;

    // Live state from the system: a virtual key held (the keys the window reports in no key
    // event, the sided Shift and Control, Alt and F10, are read here); the toggle state of Num
    // Lock, Scroll Lock or Caps Lock.
    static bool isKeyDown(uint32_t virtualKey);
    static bool isKeyToggled(uint32_t virtualKey);

    // Input the program makes itself (a test's replay), queued behind what the system sent: the
    // characters of a UTF-8 text as the keyboard types them; a key pressed and released, with the
    // character it types. False without a window.
    static bool postText(const char *utf8);
    static bool postKeyTap(uint32_t virtualKey, uint32_t scanCode, char16_t character);

    // The window turns mouse records into touches (below).
    static bool touchEmulation;

    // Touch emulation: mouse records become gesture records before they reach the callback, and
    // mouse records are synthesised after them.
    static void emulateTouchBeforeDispatch(KEvent *event, KEventCallback callback);
    static void emulateTouchAfterDispatch(KEvent *event, KEventCallback callback);
    static void updateTouchEmulation(int elapsedMs, KEventCallback callback);
    static void resetTouchEmulation();
    // The millisecond clock the touch emulation reads (KSystem::getMilliseconds unless replaced).
    static void setTouchClock(int (*clock)());

    // The built-in arrow picture (PNG, 16 x 23, tip at (1, 1)).
    static const uint8_t *builtinCursorPng(size_t *size);

private:
    static bool clientCursor(int &x, int &y);

    static KWindow *s_window;
    static int s_keyMap[256];
    static int s_offsetX, s_offsetY;
    static float s_scaleX, s_scaleY;
    static int s_virtualX, s_virtualY;
    static bool s_cursorHidden;
    static void *s_cursorPicture;
};
