// The window procedure: window messages become KEvent records for the application's callback;
// power, system-command and close messages are answered here.

#include "framework/window/KInput.h"
#include "framework/window/KWindowD3D9.h"
#include "platform/os/OsWindow.h"

namespace {

// The call returns a running count, as the Win32 cursor counter does, so one call may not be
// enough. Starting at -3, results of -2, -1 and 0 take three calls, and the loop stops once the
// count is no longer negative.
void showSystemCursor() {
    while (OsCursor::show(true) < 0) {}
}

// The mirror of showSystemCursor: repeats until the count is negative, so earlier surplus show
// calls can't keep the pointer visible.
void hideSystemCursor() {
    while (OsCursor::show(false) >= 0) {}
}

}  // namespace

// Finds the object through the window's user data. Messages that come while no object is attached
// get the default handling, and a null window gives 0.
int32_t KWindowD3D9::windowProc(OsWindow *window, uint32_t message, uint32_t wParam, int32_t lParam) {
    auto *self = window ? static_cast<KWindowD3D9 *>(window->userData()) : nullptr;
    if (!self) return window ? window->defaultProcedure(message, wParam, lParam) : 0;
    return self->handleMessage(message, wParam, lParam);
}

// Works in two stages. The first turns the message into a KEvent for the callback and can end the
// handling early; the second does the window's own work, then passes what is left to the default
// procedure.
int32_t KWindowD3D9::handleMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    // A filter that returns false skips only the event stage. The second switch still runs, so
    // closing works whatever the filter says.
    if (!messageFilter || messageFilter(hwnd, message, wParam, lParam)) {
        // The record starts zeroed, and type 0 means there is nothing to report. Messages without
        // a case keep it.
        KEvent event{};
        event.keyCode = KInput::kNoKey;
        switch (message) {
            case OsMsg::Activate:
                // Full screen takes activation from this message, a window from the focus messages
                // below, so one change is not reported twice. The state is in the low word.
                if (fullscreen) {
                    const uint16_t state = static_cast<uint16_t>(wParam & 0xFFFFu);
                    if (state == OsMsg::Inactive) event.type = KEvent::kDeactivated;
                    else if (state == OsMsg::Active || state == OsMsg::ClickActive) event.type = KEvent::kActivated;
                }
                break;
            case OsMsg::SetFocus:
                if (!fullscreen && hwnd && hwnd->hasFocus()) {
                    event.type = KEvent::kActivated;
                    if (KInput::isCursorHidden()) hideSystemCursor();
                }
                break;
            case OsMsg::KillFocus:
                if (!fullscreen) {
                    event.type = KEvent::kDeactivated;
                    // Frees the pointer from its confinement so that it can reach other windows.
                    if (hwnd) hwnd->clipCursor(nullptr);
                    if (KInput::isCursorHidden()) showSystemCursor();
                    skipInactiveWait = true;
                }
                break;
            case OsMsg::ContextMenu: event.type = KEvent::kContextMenu; break;
            case OsMsg::KeyDown:
                event.type = KEvent::kKeyDown;
                event.virtualKey = wParam;
                event.keyCode = KInput::translateKey(wParam);
                // Takes bits 16 to 23 of lParam: 0x001E0001 gives 0x1E.
                event.keyByte = static_cast<uint8_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFu);
                break;
            case OsMsg::KeyUp:
                event.type = KEvent::kKeyUp;
                event.virtualKey = wParam;
                event.keyCode = KInput::translateKey(wParam);
                event.keyByte = static_cast<uint8_t>(wParam & 0xFFu);
                if (event.keyCode == 97 && fullscreen) copyBackBufferToClipboard();
                break;
            case OsMsg::Char:
                // Values below 256 are sent twice, first as kChar8 and then as kChar. This early
                // copy goes out before message, lParam and position are filled in, and its result
                // is ignored.
                if (wParam < 256 && eventCallback) {
                    KEvent narrow = event;
                    narrow.type = KEvent::kChar8;
                    narrow.keyByte = static_cast<uint8_t>(wParam);
                    eventCallback(&narrow);
                }
                event.type = KEvent::kChar;
                event.character = wParam;
                break;
            case OsMsg::MenuChar: return 0x10000;
            case OsMsg::MouseMove: event.type = KEvent::kMouseMove; break;
            case OsMsg::LButtonDown:
                event.type = KEvent::kButtonDown;
                event.button = 1;
                break;
            case OsMsg::RButtonDown:
                event.type = KEvent::kButtonDown;
                event.button = 2;
                break;
            case OsMsg::MButtonDown:
                event.type = KEvent::kButtonDown;
                event.button = 3;
                break;
            case OsMsg::LButtonUp:
                event.type = KEvent::kButtonUp;
                event.button = 1;
                break;
            case OsMsg::RButtonUp:
                event.type = KEvent::kButtonUp;
                event.button = 2;
                break;
            case OsMsg::MButtonUp:
                event.type = KEvent::kButtonUp;
                event.button = 3;
                break;
            case OsMsg::LButtonDblClk:
                event.type = KEvent::kDoubleClick;
                event.button = 1;
                break;
            case OsMsg::RButtonDblClk:
                event.type = KEvent::kDoubleClick;
                event.button = 2;
                break;
            case OsMsg::MButtonDblClk:
                event.type = KEvent::kDoubleClick;
                event.button = 3;
                break;
            case OsMsg::MouseWheel:
                event.type = KEvent::kWheel;
                event.wheelDelta = osHighWord(wParam);
                break;
            case OsMsg::PowerBroadcast:
                if (wParam == OsMsg::PowerSuspend) {
                    // Leaves full screen before the callback hears of the suspend.
                    if (fullscreen) minimize();
                    event.type = KEvent::kSuspend;
                } else if (wParam == OsMsg::PowerResumeAutomatic) {
                    event.type = KEvent::kResume;
                } else if (wParam == OsMsg::PowerQuerySuspend) {
                    // A game played full screen with the focus keeps the machine awake.
                    return fullscreen && hwnd && hwnd->hasFocus() ? OsMsg::BroadcastQueryDeny : 1;
                }
                break;
            default: break;
        }

        event.message = message;
        event.lParam = lParam;
        // The position comes from KInput, not from lParam, so events of every kind carry one.
        event.x = KInput::getCursorX();
        event.y = KInput::getCursorY();
        if (eventCallback) {
            if (touchEmulation) {
                KInput::emulateTouchBeforeDispatch(&event, eventCallback);
            } else if (event.type == KEvent::kDoubleClick) {
                // Without touch emulation, a double click is preceded by a plain press, so a
                // callback that only handles presses doesn't miss the second click.
                KEvent press = event;
                press.type = KEvent::kButtonDown;
                eventCallback(&press);
            }
            if (event.type != 0) {
                // A callback that returns false consumes the message: the cursor handling below
                // and the default procedure are both skipped.
                if (!eventCallback(&event)) return 0;
                if (touchEmulation) KInput::emulateTouchAfterDispatch(&event, eventCallback);
            }
        }
    }

    switch (message) {
        case OsMsg::Close:
        case OsMsg::Destroy:
            // Returns without the default procedure, so closing only sets the flag and posts the
            // quit; the main loop decides when to stop.
            setQuitRequested(true);
            OsWindow::postQuit();
            return 1;
        case OsMsg::NcMouseMove:
            // Over the window's frame the system pointer replaces a hidden one. The flag limits
            // this to once per crossing, since each extra show call would raise the count.
            if (!fullscreen && !systemCursorShown) {
                if (KInput::isCursorHidden()) showSystemCursor();
                systemCursorShown = true;
            }
            break;
        case OsMsg::MouseMove:
            // Back over the client area, the pointer is hidden again only if the window is active.
            if (!fullscreen && systemCursorShown && isActive()) {
                if (KInput::isCursorHidden()) hideSystemCursor();
                systemCursorShown = false;
            }
            break;
        case OsMsg::SysCommand: {
            // The low four bits are masked off because the system uses them itself: 0xF102
            // compares as 0xF100.
            const uint32_t command = wParam & 0xFFF0u;
            // Swallowed in both modes, so the keyboard doesn't open the window menu; the test
            // below covers the remaining key-menu values in full screen.
            if (command == OsMsg::ScKeyMenu && osHighWord(static_cast<uint32_t>(lParam)) <= 0) return 0;
            if ((command == OsMsg::ScKeyMenu || command == OsMsg::ScScreenSave || command == OsMsg::ScMonitorPower) &&
                fullscreen)
                return 0;
            break;
        }
        default: break;
    }
    return hwnd ? hwnd->defaultProcedure(message, wParam, lParam) : 0;
}
