/*
 * Maps the pointer and keys into game coordinates and framework key codes, posts synthetic key
 * messages, draws the software cursor and can present left-button mouse input as touch. It all
 * runs on static state around one window: initialize attaches it, forgetWindow drops it, and
 * without it positions read 0 and posting returns false. For touch, emulateTouchBeforeDispatch
 * rewrites a mouse event in place, the application then receives it, and emulateTouchAfterDispatch
 * follows with matching mouse events. The button release is held back until updateTouchEmulation
 * has counted down its delay.
 */
#include "framework/window/KInput.h"

#include "framework/system/KSystem.h"
#include "framework/window/KDeviceHooks.h"
#include "framework/window/KWindow.h"
#include "platform/os/OsKeys.h"
#include "platform/os/OsWindow.h"

#include <cstring>
#include <vector>

KWindow *KInput::s_window = nullptr;
// Inverse of kCodeKeys. Static storage starts as zeros and 0 is a real code (virtual key 37), so
// the table must be filled with kNoKey before any lookup.
int KInput::s_keyMap[256];
// Client-to-game mapping: game = (client - offset) * scale. With offset 100 and scale 0.5, client
// 300 becomes game 100.
int KInput::s_offsetX = 0;
int KInput::s_offsetY = 0;
float KInput::s_scaleX = 1.0f;
float KInput::s_scaleY = 1.0f;
// Position of the keyboard-driven cursor in game coordinates, used while mouseEnabled is false.
int KInput::s_virtualX = 500;
int KInput::s_virtualY = 500;
bool KInput::s_cursorHidden = false;
void *KInput::s_cursorPicture = nullptr;

bool KInput::mouseEnabled = true;
float KInput::cursorSpeed = 1.0f;
bool KInput::touchEmulation = false;

namespace {

// Virtual key of each framework key code (index = code).
constexpr uint8_t kCodeKeys[100] = {
    37,  38,  40,  39,  32,  160, 161, 13,  163, 162,                // 0-9
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,      // 10-21 F1-F12
    8,   9,   27,                                                    // 22-24
    65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  // 25-37 A-M
    78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  // 38-50 N-Z
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,                 // 51-60 0-9
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105,                // 61-70 pad 0-9
    106, 107, 109, 110, 111,                                         // 71-75 pad operators
    12,  18,  91,  92,  144, 145,                                    // 76-81
    186, 187, 188, 189, 190, 191, 192,                               // 82-88
    219, 220, 221, 222,                                              // 89-92
    35,  36,  46,  45,  44,  33,  34,                                // 93-99
};

// Read at each left press to time double taps; replaceable through setTouchClock.
int (*g_touchClock)() = &KSystem::getMilliseconds;

// Touch-emulation state.
bool g_gestureActive = false;
// Last point of the running gesture, reported as the previous point of the next touch event; -1
// outside a gesture.
int32_t g_lastX = -1, g_lastY = -1;
// Milliseconds left before the delayed button release is sent; -1 when none is waiting.
int32_t g_pendingReleaseMs = -1;
int32_t g_pendingReleaseX = 0, g_pendingReleaseY = 0;
// Time of a press that a second one may still pair with, or -1 when there is none.
int32_t g_lastTapMs = -1;
int32_t g_pendingDoubleClicks = 0;

// One axis of the keyboard-driven cursor: the arrow keys move it by the cursor speed, and it stays
// 10 pixels inside the game area.
void stepKeyboardCursor(int &position, uint32_t lessKey, uint32_t moreKey, int extent) {
    // The speed is cut to whole units, so a cursorSpeed below 1 does not move the cursor at all.
    const int step = static_cast<int>(KInput::cursorSpeed);
    if (KInput::isKeyDown(lessKey)) position -= step;
    else if (KInput::isKeyDown(moreKey)) position += step;
    if (position > extent - 10) position = extent - 10;
    // The lower bound is applied last and wins when the extent is under 20: an extent of 15 gives
    // 5, then 10.
    if (position < 10) position = 10;
}

void send(KEventCallback callback, int32_t type, int32_t button, int32_t x, int32_t y) {
    KEvent event{};
    event.type = type;
    event.button = button;
    event.x = x;
    event.y = y;
    callback(&event);
}

}  // namespace

// Can be called again: the mapping, keyboard cursor and speed return to their defaults, and an
// earlier cursor picture is deleted before its pointer is replaced. With no createCursorPicture
// hook the picture stays null and drawSoftwareCursor does nothing.
void KInput::initialize(KWindow *window) {
    for (int &code : s_keyMap) code = kNoKey;
    for (int code = 0; code < 100; ++code) s_keyMap[kCodeKeys[code]] = code;

    s_window = window;
    s_offsetX = s_offsetY = 0;
    s_scaleX = s_scaleY = 1.0f;
    s_virtualX = s_virtualY = 500;
    mouseEnabled = true;
    cursorSpeed = 1.0f;

    KDeviceHooks &hooks = KDeviceHooks::get();
    if (s_cursorPicture && hooks.deleteCursorPicture) hooks.deleteCursorPicture(s_cursorPicture);
    s_cursorPicture = nullptr;
    if (hooks.createCursorPicture) {
        size_t size = 0;
        const uint8_t *png = builtinCursorPng(&size);
        s_cursorPicture = hooks.createCursorPicture(png, size);
    }
}

// Deletes the picture through the same hooks that made it, then clears both pointers so that later
// calls take their no-window paths.
void KInput::forgetWindow() {
    KDeviceHooks &hooks = KDeviceHooks::get();
    if (s_cursorPicture && hooks.deleteCursorPicture) hooks.deleteCursorPicture(s_cursorPicture);
    s_cursorPicture = nullptr;
    s_window = nullptr;
}

int KInput::translateKey(uint32_t virtualKey) {
    if (virtualKey > 255) return kNoKey;
    // Runs once, on the first lookup. When initialize has already filled the table, this writes
    // the same values again.
    static const bool built = [] {
        // The table is ready before the window exists, so key codes can be asked for at any time.
        for (int &code : s_keyMap) code = kNoKey;
        for (int code = 0; code < 100; ++code) s_keyMap[kCodeKeys[code]] = code;
        return true;
    }();
    (void)built;
    return s_keyMap[virtualKey];
}

// Returns 0 for a code outside 0 to 99; no entry of kCodeKeys is 0, so the result cannot be
// mistaken for a key.
uint32_t KInput::virtualKeyOf(int keyCode) { return keyCode >= 0 && keyCode < 100 ? kCodeKeys[keyCode] : 0; }

// Returns whether anything changed, comparing the scales exactly. Both scales must be nonzero
// because setMousePosition divides by them.
bool KInput::setMouseMapping(int offsetX, int offsetY, float scaleX, float scaleY) {
    const bool changed = offsetX != s_offsetX || offsetY != s_offsetY || scaleX != s_scaleX || scaleY != s_scaleY;
    s_offsetX = offsetX;
    s_offsetY = offsetY;
    s_scaleX = scaleX;
    s_scaleY = scaleY;
    return changed;
}

bool KInput::clientCursor(int &x, int &y) {
    OsWindow *os = s_window ? s_window->getHwnd() : nullptr;
    if (!os) {
        x = y = 0;
        return false;
    }
    return os->cursorPosition(x, y);
}

// The keyboard-driven cursor lives in game coordinates, so it is reported as it is.
int KInput::getMouseX() {
    if (!s_window) return 0;
    if (mouseEnabled) {
        int x, y;
        clientCursor(x, y);
        return static_cast<int>(static_cast<float>(x - s_offsetX) * s_scaleX);
    }
    // Each call in keyboard mode moves the cursor one step while an arrow key is held, so reading
    // twice in a frame moves it twice. The system pointer is then warped to the same place. Use
    // getCursorX to read without moving.
    stepKeyboardCursor(s_virtualX, 37, 39, s_window->getGameWidth());
    setMousePosition(s_virtualX, s_virtualY);
    return s_virtualX;
}

int KInput::getMouseY() {
    if (!s_window) return 0;
    if (mouseEnabled) {
        int x, y;
        clientCursor(x, y);
        return static_cast<int>(static_cast<float>(y - s_offsetY) * s_scaleY);
    }
    stepKeyboardCursor(s_virtualY, 38, 40, s_window->getGameHeight());
    setMousePosition(s_virtualX, s_virtualY);
    return s_virtualY;
}

int KInput::getCursorX() {
    if (!s_window) return 0;
    if (!mouseEnabled) return s_virtualX;
    int x, y;
    clientCursor(x, y);
    // Maps the centre of the client pixel rather than its left edge. At scale 2 and offset 0,
    // client 10 gives 21 here and 20 in getMouseX.
    return static_cast<int>((static_cast<float>(x) + 0.5f - static_cast<float>(s_offsetX)) * s_scaleX);
}

int KInput::getCursorY() {
    if (!s_window) return 0;
    if (!mouseEnabled) return s_virtualY;
    int x, y;
    clientCursor(x, y);
    return static_cast<int>((static_cast<float>(y) + 0.5f - static_cast<float>(s_offsetY)) * s_scaleY);
}

// Inverse of the client-to-game mapping: with offset 100 and scale 0.5, game 100 goes to client
// 300. The result is cut to whole pixels, so reading the position back can differ slightly.
void KInput::setMousePosition(int x, int y) {
    OsWindow *os = s_window ? s_window->getHwnd() : nullptr;
    if (!os) return;
    const int clientX = static_cast<int>(static_cast<float>(x) / s_scaleX + static_cast<float>(s_offsetX));
    const int clientY = static_cast<int>(static_cast<float>(y) / s_scaleY + static_cast<float>(s_offsetY));
    os->warpCursor(clientX, clientY);
}

void KInput::showCursor() {
    s_cursorHidden = false;
    // One call may not be enough: show is repeated until its result is no longer negative, and
    // hideCursor repeats until it is.
    while (OsCursor::show(true) < 0) {}
}

void KInput::hideCursor() {
    s_cursorHidden = true;
    while (OsCursor::show(false) >= 0) {}
}

void KInput::drawSoftwareCursor() {
    KDeviceHooks &hooks = KDeviceHooks::get();
    if (!s_cursorPicture || !s_window || !hooks.drawCursorPicture) return;
    s_window->setWorldView(0, 0, 0, 1, false);
    // Uses getCursorX and getCursorY because getMouseX and getMouseY would also advance the
    // keyboard cursor. The picture's corner lies one unit up and left of the position.
    hooks.drawCursorPicture(s_cursorPicture, static_cast<float>(getCursorX() - 1),
                            static_cast<float>(getCursorY() - 1));
}

bool KInput::isKeyDown(uint32_t virtualKey) { return OsInputState::isDown(virtualKey); }

bool KInput::isKeyToggled(uint32_t virtualKey) { return OsInputState::isToggled(virtualKey); }

bool KInput::postText(const char *utf8) {
    OsWindow *os = s_window ? s_window->getHwnd() : nullptr;
    if (!os || !utf8) return false;
    // A UTF-8 string never yields more UTF-16 units than it has bytes, so its length plus one is
    // enough room. A character outside the basic plane takes four bytes and is posted as two Char
    // messages.
    std::vector<char16_t> units(strlen(utf8) + 1);
    const int count = osUtf8ToUtf16Units(utf8, units.data(), static_cast<int>(units.size()));
    for (int i = 0; i < count; i++) os->postMessage(OsMsg::Char, units[static_cast<size_t>(i)], 1);
    return true;
}

bool KInput::postKeyTap(uint32_t virtualKey, uint32_t scanCode, char16_t character) {
    OsWindow *os = s_window ? s_window->getHwnd() : nullptr;
    if (!os) return false;
    // Repeat count 1 in the low word, scan code from bit 16 up: scan code 0x1E gives 0x001E0001. A
    // scan code above 0xFF would spill into the flag bits.
    const int32_t lParam = static_cast<int32_t>(1u | (scanCode << 16));
    os->postMessage(OsMsg::KeyDown, virtualKey, lParam);
    os->postMessage(OsMsg::Char, character, lParam);
    os->postMessage(
        OsMsg::KeyUp, virtualKey,
        static_cast<int32_t>(static_cast<uint32_t>(lParam) | OsMsg::KeyPreviousDownBit | OsMsg::KeyReleasedBit));
    return true;
}

// ---- touch emulation ----------------------------------------------------------------------------

void KInput::setTouchClock(int (*clock)()) { g_touchClock = clock ? clock : &KSystem::getMilliseconds; }

// Drops a running gesture and any waiting release or double click without sending events for them.
void KInput::resetTouchEmulation() {
    g_gestureActive = false;
    g_lastX = g_lastY = -1;
    g_pendingReleaseMs = -1;
    g_pendingReleaseX = g_pendingReleaseY = 0;
    g_lastTapMs = -1;
    g_pendingDoubleClicks = 0;
}

// Changes the event itself: a left press, drag or release becomes a touch phase, and mouse events
// with no touch counterpart get type 0. Other types pass through unchanged.
void KInput::emulateTouchBeforeDispatch(KEvent *event, KEventCallback callback) {
    if (event->type == KEvent::kButtonDown || event->type == KEvent::kDoubleClick) {
        if (event->button != 1) {
            event->type = 0;
            return;
        }
        const int now = g_touchClock();
        // A press can arrive before the previous release has been sent. That release goes out
        // first, so the application sees the old button go up before the new one goes down.
        if (g_gestureActive || g_pendingReleaseMs >= 0) {
            g_pendingReleaseMs = -1;
            g_gestureActive = false;
            g_lastX = g_lastY = -1;
            if (callback) {
                send(callback, KEvent::kButtonUp, 1, g_pendingReleaseX, g_pendingReleaseY);
                // Moves the pointer far outside the game area, so it does not rest on the spot
                // that was touched.
                send(callback, KEvent::kMouseMove, 1, -1000, -1000);
            }
        }
        event->type = KEvent::kTouch;
        event->touchPhase = KEvent::kTouchBegan;
        event->touchCount = 1;
        event->touchIndex = 0;
        event->touchTaps = 1;
        event->touchX = event->x;
        event->touchY = event->y;
        event->touchPrevX = event->touchPrevY = -1;
        event->x = event->y = 0;
        g_gestureActive = true;
        g_lastX = event->touchX;
        g_lastY = event->touchY;
        // Times run from press to press. Presses at 1000 and 1400 ms make a double tap; clearing
        // the time then makes a third at 1600 start a new pair. A gap of exactly 500 ms does not
        // count.
        if (g_lastTapMs >= 0 && now - g_lastTapMs < 500) {
            if (callback) {
                KEvent tap{};
                tap.type = KEvent::kDoubleTap;
                tap.touchX = event->touchX;
                tap.touchY = event->touchY;
                callback(&tap);
            }
            // Only counted here, so that the double click follows the touch and button-down events
            // of the same press; kDoubleTap has already gone out before them.
            ++g_pendingDoubleClicks;
            g_lastTapMs = -1;
        } else {
            g_lastTapMs = now;
        }
    }

    switch (event->type) {
        case KEvent::kMouseMove:
            if (g_gestureActive) {
                event->type = KEvent::kTouch;
                event->touchPhase = KEvent::kTouchMoved;
                event->touchCount = 1;
                event->touchIndex = 0;
                event->touchTaps = 1;
                event->touchX = event->x;
                event->touchY = event->y;
                event->touchPrevX = g_lastX;
                event->touchPrevY = g_lastY;
                event->x = event->y = 0;
                g_lastX = event->touchX;
                g_lastY = event->touchY;
            } else {
                // Movement with no button held has no touch equivalent.
                event->type = 0;
            }
            break;
        case KEvent::kButtonUp:
        case KEvent::kDeactivated:
            // Losing activation also ends a gesture, and that event itself becomes the touch end.
            // Outside a gesture kDeactivated passes through unchanged.
            if (g_gestureActive && (event->type == KEvent::kDeactivated || event->button == 1)) {
                event->type = KEvent::kTouch;
                event->touchPhase = KEvent::kTouchEnded;
                event->touchCount = 1;
                event->touchIndex = 0;
                event->touchTaps = 1;
                event->touchX = event->x;
                event->touchY = event->y;
                event->touchPrevX = g_lastX;
                event->touchPrevY = g_lastY;
                event->x = event->y = 0;
                g_gestureActive = false;
                g_lastX = g_lastY = -1;
            } else if (event->type == KEvent::kButtonUp) {
                event->type = 0;
            }
            break;
        case KEvent::kDoubleClick: event->type = 0; break;
        default: break;
    }
}

// Reads the touch fields after the application callback has run, so they must still hold what
// emulateTouchBeforeDispatch stored.
void KInput::emulateTouchAfterDispatch(KEvent *event, KEventCallback callback) {
    if (!callback) return;
    if (event->type == KEvent::kTouch) {
        if (event->touchPhase == KEvent::kTouchBegan)
            send(callback, KEvent::kButtonDown, 1, event->touchX, event->touchY);
        if (event->touchPhase == KEvent::kTouchBegan || event->touchPhase == KEvent::kTouchMoved)
            send(callback, KEvent::kMouseMove, 0, event->touchX, event->touchY);
        if (event->touchPhase == KEvent::kTouchEnded) {
            g_pendingReleaseX = event->touchX;
            g_pendingReleaseY = event->touchY;
            // The button stays down after the touch ends until updateTouchEmulation has counted
            // off 20 ms.
            g_pendingReleaseMs = 20;
        }
    }
    while (g_pendingDoubleClicks > 0) {
        send(callback, KEvent::kDoubleClick, 1, event->touchX, event->touchY);
        --g_pendingDoubleClicks;
    }
}

void KInput::updateTouchEmulation(int elapsedMs, KEventCallback callback) {
    if (g_pendingReleaseMs < 0) return;
    // With 16 ms frames, the first call leaves 4 ms and the second sends the release.
    if (elapsedMs < g_pendingReleaseMs) {
        g_pendingReleaseMs -= elapsedMs;
        return;
    }
    // Cleared before the callbacks, so a nested call does not send the release twice.
    g_pendingReleaseMs = -1;
    if (callback) {
        send(callback, KEvent::kButtonUp, 1, g_pendingReleaseX, g_pendingReleaseY);
        send(callback, KEvent::kMouseMove, 1, -1000, -1000);
    }
}
