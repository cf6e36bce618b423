#pragma once
// The game's top-level window on SDL2: creation and style changes, full screen, the message pump
// that turns SDL events into window messages (OsEvents.h), the pointer within the window, and the
// display, cursor, clipboard and power services that go with a window. Main thread only.

#include <cstdint>
#include <deque>
#include <string>

#include "platform/os/OsEvents.h"

class OsSuspendWatch;
struct SDL_Window;
union SDL_Event;

struct OsDisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;  // Hz, 0 when the display does not say
};

// The primary display. Every call starts SDL's video subsystem on first use, without an input
// method where SDL allows that (the environment stays as it was). Main thread, before the game
// starts threads of its own.
class OsDisplay {
public:
    static bool initVideo();
    static bool currentMode(OsDisplayMode &mode);  // the desktop's mode
    static int modeCount();
    static bool mode(int index, OsDisplayMode &mode);
    // The area a window may use (the desktop without panels); false without a display.
    static bool usableArea(int &width, int &height);
};

class OsWindow {
public:
    // The window procedure: called for every dispatched message; returns the message's result.
    using Procedure = int32_t (*)(OsWindow *window, uint32_t message, uint32_t wParam, int32_t lParam);

    // A hidden window with a client area of width x height at (x, y) on the desktop. `popup` gives
    // a borderless window, else a captioned one. Null on failure (the reason is in lastError()).
    static OsWindow *create(const char16_t *title, int x, int y, int width, int height, bool popup,
                            Procedure procedure);
    ~OsWindow();
    OsWindow(const OsWindow &) = delete;
    OsWindow &operator=(const OsWindow &) = delete;

    static const char *lastError();
    // The window made last that is still open (the game's), or null.
    static OsWindow *live();

    SDL_Window *sdlWindow() const { return window_; }
    void setUserData(void *data) { userData_ = data; }
    void *userData() const { return userData_; }

    void setTitle(const char16_t *title);
    // The icon the desktop shows for the window: width x height words 0xAARRGGBB, rows top-down
    // (copied).
    void setIcon(const uint32_t *pixels, int width, int height);
    void setPopup(bool popup);                            // borderless or captioned
    bool setFullscreen(bool fullscreen);                  // borderless over the whole desktop
    void setBounds(int x, int y, int width, int height);  // client rectangle on the desktop
    void show();
    void minimize();
    void restore();
    void bringToFront();  // restores a minimised window and raises it

    bool isMinimized() const;
    bool isVisible() const;
    bool hasFocus() const { return focused_; }
    // Foreground and not minimised. A window that never heard from a window manager counts as
    // focused, so a headless run never waits for a focus that cannot come.
    bool isActive() const;

    // Pointer in client pixels: the last position the pump or a warp reported.
    bool cursorPosition(int &x, int &y) const;
    void warpCursor(int x, int y);
    // Confines the pointer to the client rectangle (x1, y1)-(x2, y2), both corners inside; null
    // frees it.
    void clipCursor(const int *rect);

    // Messages for this window. peekMessage takes the next one without waiting (false when none);
    // waitMessage blocks until one comes and returns false for the quit message.
    bool peekMessage(OsMessage &message);
    bool waitMessage(OsMessage &message);
    int32_t dispatch(const OsMessage &message);
    int32_t sendMessage(uint32_t message, uint32_t wParam, int32_t lParam);
    // What happens to a message the procedure does not handle itself.
    int32_t defaultProcedure(uint32_t message, uint32_t wParam, int32_t lParam);
    // Adds a message to the end of this window's queue.
    void postMessage(uint32_t message, uint32_t wParam, int32_t lParam);
    static void postQuit();

    // Turns one SDL event into this window's messages (queued). Public for the tests.
    void translate(const SDL_Event &event);

    // The system's suspend and resume, read whenever the pump finds no other event: each becomes
    // a power message (PowerSuspend, PowerResumeAutomatic). At that point the pump also asks the
    // procedure whether a suspend may come now (PowerQuerySuspend) and has the watch hold the
    // system's sleep locks while the answer is BroadcastQueryDeny; once a PowerSuspend has been
    // handed out and handled, the watch lets the system go to sleep. Observed, not owned; null
    // stops it.
    void setSuspendWatch(OsSuspendWatch *watch);

private:
    OsWindow() = default;
    bool nextMessage(OsMessage &message, bool wait);
    void queue(uint32_t message, uint32_t wParam, int32_t lParam);
    void queueMouse(uint32_t message, uint32_t wParam, int x, int y);
    bool queueSuspendNews();
    void askWhetherSleepMayCome();

    SDL_Window *window_ = nullptr;
    uint32_t windowId_ = 0;
    Procedure procedure_ = nullptr;
    void *userData_ = nullptr;
    std::deque<OsMessage> queue_;
    bool focused_ = true;
    bool minimized_ = false;
    int cursorX_ = 0, cursorY_ = 0;          // as of the message handed out last
    int lastQueuedX_ = 0, lastQueuedY_ = 0;  // as of the event translated last
    uint32_t buttonsDown_ = 0;               // MK_ style bits for mouse messages' wParam
    OsSuspendWatch *suspendWatch_ = nullptr;
    bool suspendHandedOut_ = false;  // a PowerSuspend went out with the last message
};

// Live keyboard and mouse state as the pump has seen it, by virtual key (both the plain and the
// side-specific keys of Shift, Control and Alt; OsVk::LButton, RButton, MButton for the buttons).
class OsInputState {
public:
    static bool isDown(uint32_t virtualKey);
    static bool isToggled(uint32_t virtualKey);  // Num Lock, Scroll Lock, Caps Lock
    static void set(uint32_t virtualKey, bool down);
    // Everything up (the window lost the focus).
    static void releaseAll();
};

// A picture made into the system's cursor (opaque; made and freed by OsCursor).
struct OsCursorShape;

// The process-wide cursor display count: the cursor shows while the count is 0 or more. And the
// cursor's shape: the system's arrow or a picture of the game's.
class OsCursor {
public:
    static int show(bool show);  // +1 or -1; returns the new count
    static int displayCount();
    // A colour cursor of width x height words 0xAARRGGBB (rows top-down) whose hotspot (inside the
    // picture) is the pointer's position; null when the video system is not up or its driver
    // makes no cursors. The pixels are copied.
    static OsCursorShape *createShape(const uint32_t *pixels, int width, int height, int hotspotX, int hotspotY);
    // Frees a shape; the system's arrow takes the place of a shape that is current.
    static void destroyShape(OsCursorShape *shape);
    // The shape the system draws the pointer with; null: the system's arrow.
    static void setShape(OsCursorShape *shape);
};

class OsClipboard {
public:
    // UTF-8 text of the clipboard; false when it cannot be read or holds no text.
    static bool getText(std::string &text);
    static bool setText(const char *utf8);
};

class OsPower {
public:
    // true keeps the display on (no screensaver) while the game runs, false lets it sleep.
    static void setDisplayRequired(bool required);
};
