#pragma once
// Window messages as the framework sees them. The platform window turns SDL's events into these
// records; the numbers are the classic window-message numbers, because the framework stores them in
// its event records and callers compare them.

#include <cstdint>

class OsWindow;

namespace OsMsg {
constexpr uint32_t Destroy = 0x0002;
constexpr uint32_t Activate = 0x0006;  // wParam low word: 0 inactive, 1 active, 2 click-active
constexpr uint32_t SetFocus = 0x0007;
constexpr uint32_t KillFocus = 0x0008;
constexpr uint32_t Close = 0x0010;
constexpr uint32_t Quit = 0x0012;
constexpr uint32_t ContextMenu = 0x007B;
constexpr uint32_t NcMouseMove = 0x00A0;  // the pointer left the client area
constexpr uint32_t KeyDown = 0x0100;      // wParam virtual key, lParam repeat/scan code/extended/flags
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t Char = 0x0102;        // wParam one UTF-16 unit
constexpr uint32_t SysKeyDown = 0x0104;  // keys with Alt held, Alt itself and F10
constexpr uint32_t SysKeyUp = 0x0105;
constexpr uint32_t Command = 0x0111;
constexpr uint32_t SysCommand = 0x0112;
constexpr uint32_t MenuChar = 0x0120;
constexpr uint32_t MouseMove = 0x0200;  // lParam: client x in the low word, y in the high word
constexpr uint32_t LButtonDown = 0x0201;
constexpr uint32_t LButtonUp = 0x0202;
constexpr uint32_t LButtonDblClk = 0x0203;
constexpr uint32_t RButtonDown = 0x0204;
constexpr uint32_t RButtonUp = 0x0205;
constexpr uint32_t RButtonDblClk = 0x0206;
constexpr uint32_t MButtonDown = 0x0207;
constexpr uint32_t MButtonUp = 0x0208;
constexpr uint32_t MButtonDblClk = 0x0209;
constexpr uint32_t MouseWheel = 0x020A;  // wParam high word: signed delta, 120 per notch
constexpr uint32_t PowerBroadcast = 0x0218;
constexpr uint32_t DwmSendIconicThumbnail = 0x0323;
constexpr uint32_t DwmSendIconicLivePreviewBitmap = 0x0326;

// Power-broadcast codes (wParam of PowerBroadcast). The query is sent to the procedure by the pump
// whenever it runs out of events: the system asks no program whether it may sleep, it only honours
// the locks programs hold, so the answer is kept as a lock for as long as it is a refusal.
constexpr uint32_t PowerQuerySuspend = 0x0000;
constexpr uint32_t PowerSuspend = 0x0004;
constexpr uint32_t PowerResumeAutomatic = 0x0012;
// The procedure's answer to PowerQuerySuspend that refuses the suspend (any other allows it).
constexpr int32_t BroadcastQueryDeny = 0x424D5144;

// Activate codes.
constexpr uint32_t Inactive = 0;
constexpr uint32_t Active = 1;
constexpr uint32_t ClickActive = 2;

// System commands (wParam of SysCommand, low four bits masked off).
constexpr uint32_t ScKeyMenu = 0xF100;
constexpr uint32_t ScScreenSave = 0xF140;
constexpr uint32_t ScMonitorPower = 0xF170;

// Key-message lParam bits.
constexpr int32_t KeyExtendedBit = 1 << 24;
constexpr uint32_t KeyPreviousDownBit = 1u << 30;
constexpr uint32_t KeyReleasedBit = 1u << 31;
}  // namespace OsMsg

// Virtual-key numbers of the keys the framework names.
namespace OsVk {
constexpr uint32_t LButton = 0x01, RButton = 0x02, MButton = 0x04;
constexpr uint32_t Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D;
constexpr uint32_t Shift = 0x10, Control = 0x11, Menu = 0x12, Pause = 0x13, Capital = 0x14;
constexpr uint32_t Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
constexpr uint32_t Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr uint32_t Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E;
constexpr uint32_t Key0 = 0x30, KeyA = 0x41;
constexpr uint32_t LWin = 0x5B, RWin = 0x5C, Apps = 0x5D;
constexpr uint32_t Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F;
constexpr uint32_t F1 = 0x70, F10 = 0x79, F24 = 0x87;
constexpr uint32_t NumLock = 0x90, Scroll = 0x91;
constexpr uint32_t LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3, LMenu = 0xA4, RMenu = 0xA5;
constexpr uint32_t Oem1 = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF,
                   Oem3 = 0xC0, Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE;
}  // namespace OsVk

// One message for a window, as the pump hands it out.
struct OsMessage {
    OsWindow *window = nullptr;
    uint32_t message = 0;
    uint32_t wParam = 0;
    int32_t lParam = 0;
};

inline constexpr int32_t osMakeLParam(int lo, int hi) {
    return static_cast<int32_t>((static_cast<uint32_t>(lo) & 0xFFFFu) | ((static_cast<uint32_t>(hi) & 0xFFFFu) << 16));
}
inline constexpr int16_t osLowWord(uint32_t value) { return static_cast<int16_t>(value & 0xFFFFu); }
inline constexpr int16_t osHighWord(uint32_t value) { return static_cast<int16_t>(value >> 16); }
