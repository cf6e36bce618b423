/*
 * Puts a window-message interface on top of SDL2. SDL events are translated into queued messages,
 * which the caller takes with peekMessage or waitMessage and passes to dispatch, and so to the
 * window's procedure. The same translation keeps a process-wide table of held keys and buttons,
 * while the pointer position moves on only when a mouse message is handed out. When the pump finds
 * nothing to do it looks after system suspend and the quit request. Display, cursor, clipboard and
 * power helpers share the one-time start of SDL's video system, and the cursor's show count
 * applies to all windows.
 */
#include "platform/os/OsWindow.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/OsClipboardImage.h"
#include "platform/os/OsInstance.h"
#include "platform/os/OsKeys.h"
#include "platform/os/OsSuspendWatch.h"

namespace {

// Set once SDL's video system has started and not cleared here. The cursor functions test it
// instead of starting video themselves.
bool g_videoStarted = false;
// Not an owner: create() sets it, and the destructor clears it only if it still points to the
// window being destroyed.
OsWindow *g_liveWindow = nullptr;
// One flag for the whole process, not a queued message. waitMessage turns it into a single Quit
// message and clears it; peekMessage does not report it.
bool g_quitPosted = false;
// Written only when initVideo or create fails and not cleared on success, so it is meaningful only
// right after a failure.
std::string g_lastError;
bool g_keyDown[256] = {};
// Starts at 0, which counts as shown; one hide brings it to -1 and hides the cursor.
int g_cursorCount = 0;

// Bits for the low word of a mouse message's wParam. The button bits are kept in buttonsDown_,
// while Shift and Control are added from SDL's modifier state for each message.
constexpr uint32_t kMkLButton = 0x0001, kMkRButton = 0x0002, kMkShift = 0x0004, kMkControl = 0x0008,
                   kMkMButton = 0x0010;

// Converts zero-terminated UTF-16 to UTF-8; null gives an empty string. A surrogate without its
// partner becomes U+FFFD, so the output stays valid. Looking at p[1] is within bounds because at
// worst it is the terminator.
std::string toUtf8(const char16_t *text) {
    std::string out;
    if (!text) return out;
    for (const char16_t *p = text; *p; ++p) {
        uint32_t cp = *p;
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written below as the four bytes F0 9F 98 80. The extra ++p keeps the second half
            // from being read again as a lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

void fillMode(const SDL_DisplayMode &in, OsDisplayMode &out) {
    out.width = in.w;
    out.height = in.h;
    // Counts the storage of a pixel rather than its colour bits, so a format with 24 colour bits
    // kept in 4 bytes reports 32. Formats smaller than a byte come out as 0 here and take their
    // bit count from the next line.
    out.bitsPerPixel = static_cast<int>(SDL_BYTESPERPIXEL(in.format)) * 8;
    if (out.bitsPerPixel == 0) out.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(in.format));
    out.refreshRate = in.refresh_rate;
}

// A variable of the environment set for a while, then put back as it was.
class EnvironmentFor {
public:
    // Only the name's pointer is kept, so the name must outlive the object; the string literals
    // used here do. The old value is copied because setenv may invalidate what getenv returned.
    // m_had tells an unset variable from an empty one, so that the destructor can unset it again.
    EnvironmentFor(const char *name, const char *value) : m_name(name) {
        const char *old = getenv(name);
        m_had = old != nullptr;
        if (m_had) m_old = old;
        setenv(name, value, 1);
    }
    ~EnvironmentFor() {
        if (m_had) setenv(m_name, m_old.c_str(), 1);
        else unsetenv(m_name);
    }
    EnvironmentFor(const EnvironmentFor &) = delete;
    EnvironmentFor &operator=(const EnvironmentFor &) = delete;

private:
    const char *m_name;
    bool m_had = false;
    std::string m_old;
};

// A surface over width x height words 0xAARRGGBB; it only borrows them.
SDL_Surface *surfaceOfWords(const uint32_t *pixels, int width, int height) {
    // The const_cast is needed only for SDL's signature. The words must stay valid until the
    // surface is freed, and rows must be packed without padding, since the pitch is width * 4
    // bytes.
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t *>(pixels), width, height, 32, width * 4,
                                              SDL_PIXELFORMAT_ARGB8888);
}

// The left Alt makes system keys; the right one is AltGr on many layouts, which types characters.
bool altHeld(uint16_t mod) { return (mod & KMOD_LALT) != 0; }

}  // namespace

// ---- display ------------------------------------------------------------------------------------

bool OsDisplay::initVideo() {
    if (g_videoStarted) return true;
    {
        // The game's text boxes take keys as plain characters: the video system starts without an
        // input method where SDL lets it go without one. The X input method is named by
        // XMODIFIERS, Fcitx by the IM module setting, and IBus is reached through the address
        // file that IBUS_ADDRESS names (SDL goes on without an input method when it cannot read
        // it: under /dev/null no file can be); all three are read only while the video system
        // starts. A Wayland compositor's own input method cannot be refused. The user's own
        // settings are put back at once, so programs the game starts (a browser for a link) keep
        // them.
        const EnvironmentFor noXInputMethod("XMODIFIERS", "@im=none");
        const EnvironmentFor noFcitx("SDL_IM_MODULE", "none");
        const EnvironmentFor noIBus("IBUS_ADDRESS", "/dev/null/no-input-method");
        // The three overrides must be in place during this call. They end with the enclosing
        // block, so the environment is restored on the failure return as well. After a failure
        // g_videoStarted stays false, and the next call tries again.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            g_lastError = SDL_GetError();
            return false;
        }
    }
    g_videoStarted = true;
    // Keep the OpenGL library loaded for the whole run: every game window is an OpenGL window,
    // and loading the driver again for each window would be slow for nothing. A video driver
    // without OpenGL simply says no here.
    (void)SDL_GL_LoadLibrary(nullptr);
    return true;
}

// Leaves `mode` untouched when it returns false.
bool OsDisplay::currentMode(OsDisplayMode &mode) {
    SDL_DisplayMode sdl;
    if (!initVideo() || SDL_GetDesktopDisplayMode(0, &sdl) != 0) return false;
    fillMode(sdl, mode);
    return true;
}

// The display's modes, always including the desktop's own (some drivers list only placeholders).
static std::vector<OsDisplayMode> listModes() {
    std::vector<OsDisplayMode> modes;
    if (!OsDisplay::initVideo()) return modes;
    // A failed query gives a negative count: the loop is then skipped and the desktop's mode can
    // still be added below.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode sdl;
        if (SDL_GetDisplayMode(0, i, &sdl) != 0 || sdl.w <= 0 || sdl.h <= 0) continue;
        OsDisplayMode mode;
        fillMode(sdl, mode);
        modes.push_back(mode);
    }
    OsDisplayMode desktop;
    if (OsDisplay::currentMode(desktop)) {
        bool listed = false;
        // Only width and height are compared, so a listed mode of the desktop's size with another
        // refresh rate or depth is enough to keep the desktop's own entry out.
        for (const OsDisplayMode &mode : modes)
            listed = listed || (mode.width == desktop.width && mode.height == desktop.height);
        if (!listed) modes.push_back(desktop);
    }
    return modes;
}

// The list is built anew for each call, here and in mode(), so an index is only as good as the
// display's state at that moment. Callers going through the modes should still check what mode()
// returns.
int OsDisplay::modeCount() { return static_cast<int>(listModes().size()); }

bool OsDisplay::mode(int index, OsDisplayMode &mode) {
    const std::vector<OsDisplayMode> modes = listModes();
    if (index < 0 || index >= static_cast<int>(modes.size())) return false;
    mode = modes[static_cast<size_t>(index)];
    return true;
}

// Gives the size only, not where the area starts on the desktop. Both outputs stay untouched on
// failure.
bool OsDisplay::usableArea(int &width, int &height) {
    SDL_Rect rect;
    if (!initVideo() || SDL_GetDisplayUsableBounds(0, &rect) != 0) return false;
    width = rect.w;
    height = rect.h;
    return true;
}

// ---- window -------------------------------------------------------------------------------------

const char *OsWindow::lastError() { return g_lastError.c_str(); }

OsWindow *OsWindow::live() { return g_liveWindow; }

// The window starts hidden, so show() has to follow. The caller owns the result and ends it with
// delete.
OsWindow *OsWindow::create(const char16_t *title, int x, int y, int width, int height, bool popup,
                           Procedure procedure) {
    if (!OsDisplay::initVideo()) return nullptr;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (popup) flags |= SDL_WINDOW_BORDERLESS;
    // The framebuffer is chosen with the window: the depth and stencil the renderer draws with, so
    // that it can draw into the window's own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Like the depth size, this must be set before SDL_CreateWindow, because SDL reads the
    // attributes when it makes an OpenGL window.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Sizes of zero or less are raised to 1.
    SDL_Window *sdl =
        SDL_CreateWindow(toUtf8(title).c_str(), x, y, width > 0 ? width : 1, height > 0 ? height : 1, flags);
    if (!sdl) {
        g_lastError = SDL_GetError();
        return nullptr;
    }
    auto *window = new OsWindow();
    g_quitPosted = false;  // a quit request of an earlier window does not end this one's waits
    window->window_ = sdl;
    window->windowId_ = SDL_GetWindowID(sdl);
    window->procedure_ = procedure;
    g_liveWindow = window;
    // Applies the count gathered so far: OsCursor::show calls made before the video system started
    // changed only the number.
    SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    // SDL sends SDL_TEXTINPUT only while text input is on, and translate() makes the Char messages
    // for ordinary characters from those events.
    SDL_StartTextInput();
    return window;
}

OsWindow::~OsWindow() {
    if (g_liveWindow == this) g_liveWindow = nullptr;
    // Makes the watch drop a refusal of sleep made for this window. A watch that is still set must
    // therefore outlive the window, or be removed first with setSuspendWatch(nullptr).
    setSuspendWatch(nullptr);
    if (window_) {
        SDL_SetWindowMouseRect(window_, nullptr);
        SDL_DestroyWindow(window_);
    }
    // The key table is shared by the process, so keys held while the window closes would otherwise
    // stay down for the next one.
    OsInputState::releaseAll();
}

void OsWindow::setTitle(const char16_t *title) { SDL_SetWindowTitle(window_, toUtf8(title).c_str()); }

void OsWindow::setIcon(const uint32_t *pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return;
    SDL_Surface *surface = surfaceOfWords(pixels, width, height);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void OsWindow::setPopup(bool popup) { SDL_SetWindowBordered(window_, popup ? SDL_FALSE : SDL_TRUE); }

bool OsWindow::setFullscreen(bool fullscreen) {
    return SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void OsWindow::setBounds(int x, int y, int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, x, y);
}

// Here and in minimize() and restore(), minimized_ changes at once instead of waiting for SDL's
// window event, so isMinimized() already answers correctly before the pump runs again.
void OsWindow::show() {
    SDL_ShowWindow(window_);
    minimized_ = false;
}

void OsWindow::minimize() {
    SDL_MinimizeWindow(window_);
    minimized_ = true;
}

void OsWindow::restore() {
    SDL_ShowWindow(window_);
    SDL_RestoreWindow(window_);
    minimized_ = false;
}

void OsWindow::bringToFront() {
    if (isMinimized()) restore();
    SDL_RaiseWindow(window_);
}

bool OsWindow::isMinimized() const { return minimized_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

bool OsWindow::isVisible() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

bool OsWindow::isActive() const { return focused_ && isVisible() && !isMinimized(); }

// Reports the position belonging to the message last handed out, or a later warp, not where the
// pointer is right now. While a click is being handled this is the place of the click, even if
// later motion is already queued.
bool OsWindow::cursorPosition(int &x, int &y) const {
    x = cursorX_;
    y = cursorY_;
    return true;
}

// Both positions are set: cursorX_/cursorY_ for cursorPosition(), and the last queued pair for
// wheel and leave messages, whose position is taken from there. Mouse messages queued before the
// warp keep their old coordinates and move the reported position back when they are handed out.
void OsWindow::warpCursor(int x, int y) {
    cursorX_ = lastQueuedX_ = x;
    cursorY_ = lastQueuedY_ = y;
    // Without a window manager (offscreen, dummy) SDL answers a warp with a motion event of its
    // own; that event then simply repeats this position.
    SDL_WarpMouseInWindow(window_, x, y);
}

void OsWindow::clipCursor(const int *rect) {
    if (!rect) {
        SDL_SetWindowMouseRect(window_, nullptr);
        return;
    }
    // Both corners belong to the area, hence the + 1: (10, 20)-(19, 29) becomes 10 x 10 pixels at
    // (10, 20). If the corners are reversed the size falls to zero or below, and the pointer is
    // freed instead.
    SDL_Rect r{rect[0], rect[1], rect[2] - rect[0] + 1, rect[3] - rect[1] + 1};
    if (r.w <= 0 || r.h <= 0) {
        SDL_SetWindowMouseRect(window_, nullptr);
        return;
    }
    SDL_SetWindowMouseRect(window_, &r);
}

// ---- messages -----------------------------------------------------------------------------------

void OsWindow::postQuit() { g_quitPosted = true; }

void OsWindow::queue(uint32_t message, uint32_t wParam, int32_t lParam) {
    queue_.push_back(OsMessage{this, message, wParam, lParam});
}

void OsWindow::postMessage(uint32_t message, uint32_t wParam, int32_t lParam) { queue(message, wParam, lParam); }

// Remembers the position at queueing time, ahead of cursorX_/cursorY_, which follow only when the
// message is handed out.
void OsWindow::queueMouse(uint32_t message, uint32_t wParam, int x, int y) {
    lastQueuedX_ = x;
    lastQueuedY_ = y;
    queue(message, wParam, osMakeLParam(x, y));
}

// Updates the state and queues messages but does not call the window procedure, so the key table
// can be ahead of the message being handled. Events that name another window are dropped; keyboard
// and text events with window ID 0 are accepted too.
void OsWindow::translate(const SDL_Event &event) {
    const SDL_Keymod mods = SDL_GetModState();
    auto mouseKeys = [&]() {
        uint32_t keys = buttonsDown_;
        if (mods & KMOD_SHIFT) keys |= kMkShift;
        if (mods & KMOD_CTRL) keys |= kMkControl;
        return keys;
    };

    switch (event.type) {
        case SDL_QUIT: queue(OsMsg::Close, 0, 0); break;
        case SDL_SYSWMEVENT:
            if (event.syswm.msg) OsClipboardImage::answer(*event.syswm.msg);
            break;
        case SDL_APP_TERMINATING: queue(OsMsg::Close, 0, 0); break;
        case SDL_APP_WILLENTERBACKGROUND: queue(OsMsg::PowerBroadcast, OsMsg::PowerSuspend, 0); break;
        case SDL_APP_DIDENTERFOREGROUND: queue(OsMsg::PowerBroadcast, OsMsg::PowerResumeAutomatic, 0); break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != windowId_) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: queue(OsMsg::Close, 0, 0); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused_ = true;
                    queue(OsMsg::Activate, OsMsg::Active, 0);
                    queue(OsMsg::SetFocus, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focused_ = false;
                    // Releases that happen while another window has the focus are not reported
                    // here, so keys and buttons would seem held forever. Only the state is
                    // cleared: no key-up or button-up messages are queued for them.
                    OsInputState::releaseAll();
                    buttonsDown_ = 0;
                    queue(OsMsg::Activate, OsMsg::Inactive, 0);
                    queue(OsMsg::KillFocus, 0, 0);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN: minimized_ = false; break;
                case SDL_WINDOWEVENT_LEAVE:
                    // The leave event carries no position, so the last queued one is used.
                    queue(OsMsg::NcMouseMove, 0, osMakeLParam(lastQueuedX_, lastQueuedY_));
                    break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.windowID != windowId_ && event.key.windowID != 0) break;
            const SDL_Keysym &sym = event.key.keysym;
            const bool down = event.type == SDL_KEYDOWN;
            // vk is the plain key that messages carry, such as Shift; sided tells left from right,
            // such as LShift. For keys without sides the two are equal, and then a single table
            // entry serves both.
            const uint32_t vk = osVirtualKeyFromSdl(sym.sym, sym.scancode);
            const uint32_t sided = osSidedVirtualKeyFromSdl(sym.sym, sym.scancode);
            if (vk == 0) break;
            // Must be read before the table changes. It looks at the sided key, so pressing right
            // Shift while left Shift is held counts as a new press and not as a repeat.
            const bool wasDown = OsInputState::isDown(sided);
            OsInputState::set(vk, down);
            if (sided != vk) OsInputState::set(sided, down);
            // Shift/Control/Alt stay down while either side is held.
            if (!down && sided != vk) {
                // When LShift goes up while RShift is held, the line above has just cleared Shift,
                // and finding RShift down sets it again. The key-up message is still queued.
                const uint32_t other = sided == OsVk::LShift     ? OsVk::RShift
                                       : sided == OsVk::RShift   ? OsVk::LShift
                                       : sided == OsVk::LControl ? OsVk::RControl
                                       : sided == OsVk::RControl ? OsVk::LControl
                                       : sided == OsVk::LMenu    ? OsVk::RMenu
                                                                 : OsVk::LMenu;
                if (OsInputState::isDown(other)) OsInputState::set(vk, true);
            }
            const uint32_t scan = osScanCodeFromSdl(sym.scancode);
            // The low word is the repeat count, fixed at 1, and bits 16 to 23 hold the low byte of
            // the scan code. Scan code 0x14D gives 0x004D0001, and its 0x100 bit adds the
            // extended-key flag on the next line.
            uint32_t lParam = 1u | ((scan & 0xFFu) << 16);
            if (scan & 0x100u) lParam |= static_cast<uint32_t>(OsMsg::KeyExtendedBit);
            if (down && (event.key.repeat || wasDown)) lParam |= OsMsg::KeyPreviousDownBit;
            if (!down) lParam |= OsMsg::KeyPreviousDownBit | OsMsg::KeyReleasedBit;
            // Alt, F10 and keys pressed with Alt go to the system key messages.
            const bool system = vk == OsVk::Menu || vk == OsVk::F10 || altHeld(sym.mod);
            const uint32_t message =
                system ? (down ? OsMsg::SysKeyDown : OsMsg::SysKeyUp) : (down ? OsMsg::KeyDown : OsMsg::KeyUp);
            queue(message, vk, static_cast<int32_t>(lParam));
            // The characters that no text event carries.
            if (down && !system) {
                // Queued straight after the key-down with the same lParam, and again for each
                // automatic repeat. System keys are left out, so left Alt with Return gives no
                // character.
                char16_t control = 0;
                if (vk == OsVk::Return) control = u'\r';
                else if (vk == OsVk::Back) control = u'\b';
                else if (vk == OsVk::Tab) control = u'\t';
                else if (vk == OsVk::Escape) control = 0x1B;
                if (control) queue(OsMsg::Char, control, static_cast<int32_t>(lParam));
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (event.text.windowID != windowId_ && event.text.windowID != 0) break;
            // The event's text buffer size is enough, because a character never needs more UTF-16
            // units than UTF-8 bytes. Each unit becomes its own Char message, so a character
            // outside the basic plane arrives as two.
            char16_t units[SDL_TEXTINPUTEVENT_TEXT_SIZE];
            const int count = osUtf8ToUtf16Units(event.text.text, units, SDL_TEXTINPUTEVENT_TEXT_SIZE);
            for (int i = 0; i < count; ++i) queue(OsMsg::Char, units[i], 1);
            break;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.windowID != windowId_) break;
            queueMouse(OsMsg::MouseMove, mouseKeys(), event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.windowID != windowId_) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            uint32_t bit, vk, downMsg;
            switch (event.button.button) {
                case SDL_BUTTON_LEFT:
                    bit = kMkLButton;
                    vk = OsVk::LButton;
                    downMsg = OsMsg::LButtonDown;
                    break;
                case SDL_BUTTON_RIGHT:
                    bit = kMkRButton;
                    vk = OsVk::RButton;
                    downMsg = OsMsg::RButtonDown;
                    break;
                case SDL_BUTTON_MIDDLE:
                    bit = kMkMButton;
                    vk = OsVk::MButton;
                    downMsg = OsMsg::MButtonDown;
                    break;
                // Other buttons leave the function before any state changes or a message is
                // queued.
                default: return;
            }
            // The state changes before mouseKeys() is called, so a press includes its own bit and
            // a release does not: left down with Shift held gives 0x0005, and its release 0x0004.
            OsInputState::set(vk, down);
            if (down) buttonsDown_ |= bit;
            else buttonsDown_ &= ~bit;
            // Every second click of a series is the double click, as windows with double clicks see it.
            uint32_t message = downMsg + 1;  // up
            // Relies on each button's messages being numbered down, up, double click in a row.
            // Four quick presses give down, double, down, double.
            if (down) message = (event.button.clicks >= 2 && event.button.clicks % 2 == 0) ? downMsg + 2 : downMsg;
            queueMouse(message, mouseKeys(), event.button.x, event.button.y);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (event.wheel.windowID != windowId_) break;
            float steps = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            // One wheel step is 120 units and fractions are kept: half a step is 60. Movement that
            // rounds to 0 sends nothing.
            const int delta = static_cast<int>(std::lround(steps * 120.0f));
            if (delta == 0) break;
            const int clamped = delta > 32767 ? 32767 : delta < -32768 ? -32768 : delta;
            // The clamp keeps the signed amount within the 16 bits of the high word: one step back
            // is -120, stored as 0xFF88, with the key bits in the low word.
            const uint32_t wParam = (mouseKeys() & 0xFFFFu) | (static_cast<uint32_t>(clamped & 0xFFFF) << 16);
            queue(OsMsg::MouseWheel, wParam, osMakeLParam(lastQueuedX_, lastQueuedY_));
            break;
        }
        default: break;
    }
}

// Queued messages go first, then SDL events, each translated before the queue is looked at again.
// Only when both are empty does it deal with suspend and, if waiting, the quit flag. With wait
// set, false therefore means quit; without it, false means that nothing is pending.
bool OsWindow::nextMessage(OsMessage &message, bool wait) {
    // The caller has handled the news of a suspend it was handed last: the system may sleep.
    if (suspendHandedOut_ && suspendWatch_) suspendWatch_->suspendHandled();
    suspendHandedOut_ = false;
    for (;;) {
        if (OsInstance::takeActivationRequest()) bringToFront();
        if (!queue_.empty()) {
            message = queue_.front();
            queue_.pop_front();
            suspendHandedOut_ = message.message == OsMsg::PowerBroadcast && message.wParam == OsMsg::PowerSuspend;
            // The pointer is where the message being handed out says, as a live query would tell.
            if ((message.message >= OsMsg::MouseMove && message.message <= OsMsg::MouseWheel) ||
                message.message == OsMsg::NcMouseMove) {
                cursorX_ = osLowWord(static_cast<uint32_t>(message.lParam));
                cursorY_ = osHighWord(static_cast<uint32_t>(message.lParam));
            }
            return true;
        }
        SDL_Event event;
        // The wait is cut into 100 ms pieces because activation requests, suspend news and the
        // quit flag are looked at by this loop and need not come with an SDL event.
        int got = wait ? SDL_WaitEventTimeout(&event, 100) : SDL_PollEvent(&event);
        if (got) {
            translate(event);
            continue;
        }
        askWhetherSleepMayCome();
        if (queueSuspendNews()) continue;
        if (!wait) return false;
        if (g_quitPosted) return false;
    }
}

// Takes at most one piece of news per call; true sends the pump round again to hand out the
// message just queued.
bool OsWindow::queueSuspendNews() {
    bool suspending = false;
    if (!suspendWatch_ || !suspendWatch_->take(suspending)) return false;
    queue(OsMsg::PowerBroadcast, suspending ? OsMsg::PowerSuspend : OsMsg::PowerResumeAutomatic, 0);
    return true;
}

void OsWindow::setSuspendWatch(OsSuspendWatch *watch) {
    // A replaced watch must not go on refusing sleep for this window. Setting the same watch again
    // leaves its refusal as it is.
    if (suspendWatch_ && suspendWatch_ != watch) suspendWatch_->refuseSleep(false, nullptr);
    suspendWatch_ = watch;
    // Keeps a new watch from being told that a suspend was handled which it did not report.
    suspendHandedOut_ = false;
}

void OsWindow::askWhetherSleepMayCome() {
    if (!suspendWatch_ || !suspendWatch_->isOpen()) return;
    // Calls the procedure directly from inside peekMessage or waitMessage, at each idle pass,
    // which is about every 100 ms during a quiet wait. The procedure must be ready for this
    // question at any pump call and should answer quickly.
    const bool refuse = sendMessage(OsMsg::PowerBroadcast, OsMsg::PowerQuerySuspend, 0) == OsMsg::BroadcastQueryDeny;
    suspendWatch_->refuseSleep(refuse, SDL_GetWindowTitle(window_));
}

bool OsWindow::peekMessage(OsMessage &message) { return nextMessage(message, false); }

bool OsWindow::waitMessage(OsMessage &message) {
    // A quit posted before this call comes ahead of messages still in the queue. One posted during
    // the wait, for example by the procedure while it answers the suspend question, is noticed
    // only once queue and events are used up. Both ways clear the flag, and the Quit message names
    // no window.
    if (g_quitPosted) {
        g_quitPosted = false;
        message = OsMessage{nullptr, OsMsg::Quit, 0, 0};
        return false;
    }
    if (!nextMessage(message, true)) {
        g_quitPosted = false;
        message = OsMessage{nullptr, OsMsg::Quit, 0, 0};
        return false;
    }
    return true;
}

// Goes to this window's procedure whichever window the message names.
int32_t OsWindow::dispatch(const OsMessage &message) {
    return sendMessage(message.message, message.wParam, message.lParam);
}

// Runs the procedure at once, past the queue, and returns its result.
int32_t OsWindow::sendMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    if (procedure_) return procedure_(this, message, wParam, lParam);
    return defaultProcedure(message, wParam, lParam);
}

// Meant to be called by the procedure for what it leaves alone; it also serves windows created
// without a procedure.
int32_t OsWindow::defaultProcedure(uint32_t message, uint32_t wParam, int32_t lParam) {
    switch (message) {
        case OsMsg::RButtonUp:
            // An unhandled right-button release asks for the context menu.
            return sendMessage(OsMsg::ContextMenu, 0, lParam);
        case OsMsg::SysKeyDown:
            // No check for Alt is needed for translated keys: F4 arrives as a system key only with
            // left Alt held. Close is posted, so it is handled on a later turn of the pump and not
            // inside this call.
            if (wParam == OsVk::F1 + 3) postMessage(OsMsg::Close, 0, 0);  // Alt+F4
            return 0;
        case OsMsg::PowerBroadcast: return 1;
        default: return 0;
    }
}

// ---- input state, cursor, clipboard, power ------------------------------------------------------

bool OsInputState::isDown(uint32_t virtualKey) { return virtualKey < 256 && g_keyDown[virtualKey]; }

// Asks SDL for the lock state instead of the key table, which knows only whether a key is held.
// Keys other than the three locks give false.
bool OsInputState::isToggled(uint32_t virtualKey) {
    const SDL_Keymod mods = SDL_GetModState();
    switch (virtualKey) {
        case OsVk::NumLock: return (mods & KMOD_NUM) != 0;
        case OsVk::Scroll: return (mods & KMOD_SCROLL) != 0;
        case OsVk::Capital: return (mods & KMOD_CAPS) != 0;
        default: return false;
    }
}

// Codes outside the 256-entry table are ignored here, and isDown reports them as up.
void OsInputState::set(uint32_t virtualKey, bool down) {
    if (virtualKey >= 256) return;
    g_keyDown[virtualKey] = down;
}

void OsInputState::releaseAll() { memset(g_keyDown, 0, sizeof g_keyDown); }

// Calls must balance: after two hides the count is -2, and it takes two shows to bring the cursor
// back. Before video starts only the count changes, and create() applies it later.
int OsCursor::show(bool show) {
    g_cursorCount += show ? 1 : -1;
    if (g_videoStarted) SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCount;
}

int OsCursor::displayCount() { return g_cursorCount; }

// Owns its SDL cursor, which destroyShape frees together with it.
struct OsCursorShape {
    SDL_Cursor *cursor = nullptr;
};

OsCursorShape *OsCursor::createShape(const uint32_t *pixels, int width, int height, int hotspotX, int hotspotY) {
    // The hotspot must lie inside the picture: for a width of 32, hotspotX may be 0 to 31.
    if (!g_videoStarted || !pixels || width <= 0 || height <= 0 || hotspotX < 0 || hotspotY < 0 || hotspotX >= width ||
        hotspotY >= height)
        return nullptr;
    // The cursor keeps a copy of its own.
    SDL_Surface *surface = surfaceOfWords(pixels, width, height);
    if (!surface) return nullptr;
    SDL_Cursor *cursor = SDL_CreateColorCursor(surface, hotspotX, hotspotY);
    SDL_FreeSurface(surface);
    if (!cursor) return nullptr;
    return new OsCursorShape{cursor};
}

void OsCursor::destroyShape(OsCursorShape *shape) {
    if (!shape) return;
    if (g_videoStarted) {
        // The current cursor is replaced by the system's arrow first, so that the pointer is not
        // left on a freed shape.
        if (SDL_GetCursor() == shape->cursor) SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(shape->cursor);
    }
    delete shape;
}

void OsCursor::setShape(OsCursorShape *shape) {
    if (!g_videoStarted) return;
    SDL_Cursor *cursor = shape ? shape->cursor : SDL_GetDefaultCursor();
    // Skips the call when the shape is already current, so setting it repeatedly costs little.
    if (cursor && SDL_GetCursor() != cursor) SDL_SetCursor(cursor);
}

bool OsClipboard::getText(std::string &text) {
    if (!OsDisplay::initVideo() || !SDL_HasClipboardText()) return false;
    char *data = SDL_GetClipboardText();
    if (!data) return false;
    // SDL hands over an allocated buffer, so it is copied and then given back with SDL_free.
    // `text` is overwritten even when the result is empty and the function returns false.
    text = data;
    SDL_free(data);
    return !text.empty();
}

bool OsClipboard::setText(const char *utf8) {
    // Null is treated as empty text.
    return OsDisplay::initVideo() && SDL_SetClipboardText(utf8 ? utf8 : "") == 0;
}

void OsPower::setDisplayRequired(bool required) {
    if (!OsDisplay::initVideo()) return;
    if (required) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}
