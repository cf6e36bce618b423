/*
 * Translates SDL keys into virtual-key numbers and set 1 scan codes, and UTF-8 text into UTF-16
 * units. A constant key list is expanded on first use into two arrays indexed by SDL scancode,
 * which the key functions then read. osVirtualKeyFromSdl weighs the key's position against the
 * layout's symbol; the sided variant settles Shift, Ctrl and Alt itself and passes other keys on
 * to it. A result of 0 means that the key has no mapping.
 */
#include "platform/os/OsKeys.h"

#include <SDL.h>

#include "platform/os/OsEvents.h"

namespace {

// One row ties a physical key to its two numbers. Scancodes must not repeat, as a later row would
// overwrite the earlier one, but virtual keys may: both Enter keys give Return and differ only in
// scan code, 0x1C and 0x11C.
struct ScancodeKey {
    SDL_Scancode scancode;
    uint32_t virtualKey;
    uint16_t scanCode;  // set 1, 0x100 = extended prefix
};

// Keys known by position. Letters and digits are listed too: they are the fallback for layouts
// whose symbol for that key is not a plain letter or digit.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E},
    {SDL_SCANCODE_B, 'B', 0x30},
    {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_D, 'D', 0x20},
    {SDL_SCANCODE_E, 'E', 0x12},
    {SDL_SCANCODE_F, 'F', 0x21},
    {SDL_SCANCODE_G, 'G', 0x22},
    {SDL_SCANCODE_H, 'H', 0x23},
    {SDL_SCANCODE_I, 'I', 0x17},
    {SDL_SCANCODE_J, 'J', 0x24},
    {SDL_SCANCODE_K, 'K', 0x25},
    {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_M, 'M', 0x32},
    {SDL_SCANCODE_N, 'N', 0x31},
    {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19},
    {SDL_SCANCODE_Q, 'Q', 0x10},
    {SDL_SCANCODE_R, 'R', 0x13},
    {SDL_SCANCODE_S, 'S', 0x1F},
    {SDL_SCANCODE_T, 'T', 0x14},
    {SDL_SCANCODE_U, 'U', 0x16},
    {SDL_SCANCODE_V, 'V', 0x2F},
    {SDL_SCANCODE_W, 'W', 0x11},
    {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_Y, 'Y', 0x15},
    {SDL_SCANCODE_Z, 'Z', 0x2C},
    {SDL_SCANCODE_1, '1', 0x02},
    {SDL_SCANCODE_2, '2', 0x03},
    {SDL_SCANCODE_3, '3', 0x04},
    {SDL_SCANCODE_4, '4', 0x05},
    {SDL_SCANCODE_5, '5', 0x06},
    {SDL_SCANCODE_6, '6', 0x07},
    {SDL_SCANCODE_7, '7', 0x08},
    {SDL_SCANCODE_8, '8', 0x09},
    {SDL_SCANCODE_9, '9', 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B},
    {SDL_SCANCODE_RETURN, OsVk::Return, 0x1C},
    {SDL_SCANCODE_ESCAPE, OsVk::Escape, 0x01},
    {SDL_SCANCODE_BACKSPACE, OsVk::Back, 0x0E},
    {SDL_SCANCODE_TAB, OsVk::Tab, 0x0F},
    {SDL_SCANCODE_SPACE, OsVk::Space, 0x39},
    {SDL_SCANCODE_MINUS, OsVk::OemMinus, 0x0C},
    {SDL_SCANCODE_EQUALS, OsVk::OemPlus, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, OsVk::Oem4, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, OsVk::Oem6, 0x1B},
    {SDL_SCANCODE_BACKSLASH, OsVk::Oem5, 0x2B},
    {SDL_SCANCODE_NONUSHASH, OsVk::Oem5, 0x2B},
    {SDL_SCANCODE_SEMICOLON, OsVk::Oem1, 0x27},
    {SDL_SCANCODE_APOSTROPHE, OsVk::Oem7, 0x28},
    {SDL_SCANCODE_GRAVE, OsVk::Oem3, 0x29},
    {SDL_SCANCODE_COMMA, OsVk::OemComma, 0x33},
    {SDL_SCANCODE_PERIOD, OsVk::OemPeriod, 0x34},
    {SDL_SCANCODE_SLASH, OsVk::Oem2, 0x35},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56},
    {SDL_SCANCODE_CAPSLOCK, OsVk::Capital, 0x3A},
    {SDL_SCANCODE_F1, OsVk::F1 + 0, 0x3B},
    {SDL_SCANCODE_F2, OsVk::F1 + 1, 0x3C},
    {SDL_SCANCODE_F3, OsVk::F1 + 2, 0x3D},
    {SDL_SCANCODE_F4, OsVk::F1 + 3, 0x3E},
    {SDL_SCANCODE_F5, OsVk::F1 + 4, 0x3F},
    {SDL_SCANCODE_F6, OsVk::F1 + 5, 0x40},
    {SDL_SCANCODE_F7, OsVk::F1 + 6, 0x41},
    {SDL_SCANCODE_F8, OsVk::F1 + 7, 0x42},
    {SDL_SCANCODE_F9, OsVk::F1 + 8, 0x43},
    {SDL_SCANCODE_F10, OsVk::F1 + 9, 0x44},
    {SDL_SCANCODE_F11, OsVk::F1 + 10, 0x57},
    {SDL_SCANCODE_F12, OsVk::F1 + 11, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, OsVk::Snapshot, 0x137},
    {SDL_SCANCODE_SCROLLLOCK, OsVk::Scroll, 0x46},
    {SDL_SCANCODE_PAUSE, OsVk::Pause, 0x45},
    {SDL_SCANCODE_INSERT, OsVk::Insert, 0x152},
    {SDL_SCANCODE_HOME, OsVk::Home, 0x147},
    {SDL_SCANCODE_PAGEUP, OsVk::Prior, 0x149},
    {SDL_SCANCODE_DELETE, OsVk::Delete, 0x153},
    {SDL_SCANCODE_END, OsVk::End, 0x14F},
    {SDL_SCANCODE_PAGEDOWN, OsVk::Next, 0x151},
    {SDL_SCANCODE_RIGHT, OsVk::Right, 0x14D},
    {SDL_SCANCODE_LEFT, OsVk::Left, 0x14B},
    {SDL_SCANCODE_DOWN, OsVk::Down, 0x150},
    {SDL_SCANCODE_UP, OsVk::Up, 0x148},
    {SDL_SCANCODE_NUMLOCKCLEAR, OsVk::NumLock, 0x145},
    {SDL_SCANCODE_KP_DIVIDE, OsVk::Divide, 0x135},
    {SDL_SCANCODE_KP_MULTIPLY, OsVk::Multiply, 0x37},
    {SDL_SCANCODE_KP_MINUS, OsVk::Subtract, 0x4A},
    {SDL_SCANCODE_KP_PLUS, OsVk::Add, 0x4E},
    {SDL_SCANCODE_KP_ENTER, OsVk::Return, 0x11C},
    {SDL_SCANCODE_KP_1, OsVk::Numpad0 + 1, 0x4F},
    {SDL_SCANCODE_KP_2, OsVk::Numpad0 + 2, 0x50},
    {SDL_SCANCODE_KP_3, OsVk::Numpad0 + 3, 0x51},
    {SDL_SCANCODE_KP_4, OsVk::Numpad0 + 4, 0x4B},
    {SDL_SCANCODE_KP_5, OsVk::Numpad0 + 5, 0x4C},
    {SDL_SCANCODE_KP_6, OsVk::Numpad0 + 6, 0x4D},
    {SDL_SCANCODE_KP_7, OsVk::Numpad0 + 7, 0x47},
    {SDL_SCANCODE_KP_8, OsVk::Numpad0 + 8, 0x48},
    {SDL_SCANCODE_KP_9, OsVk::Numpad0 + 9, 0x49},
    {SDL_SCANCODE_KP_0, OsVk::Numpad0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, OsVk::Decimal, 0x53},
    {SDL_SCANCODE_CLEAR, OsVk::Clear, 0x4C},
    {SDL_SCANCODE_APPLICATION, OsVk::Apps, 0x15D},
    {SDL_SCANCODE_LCTRL, OsVk::Control, 0x1D},
    {SDL_SCANCODE_LSHIFT, OsVk::Shift, 0x2A},
    {SDL_SCANCODE_LALT, OsVk::Menu, 0x38},
    {SDL_SCANCODE_LGUI, OsVk::LWin, 0x15B},
    {SDL_SCANCODE_RCTRL, OsVk::Control, 0x11D},
    {SDL_SCANCODE_RSHIFT, OsVk::Shift, 0x36},
    {SDL_SCANCODE_RALT, OsVk::Menu, 0x138},
    {SDL_SCANCODE_RGUI, OsVk::RWin, 0x15C},
};

// The key list spread out for direct indexing. Scancodes missing from the list keep the initial 0,
// which the lookups rely on to mean "no mapping".
struct Tables {
    uint32_t virtualKey[SDL_NUM_SCANCODES] = {};
    uint16_t scanCode[SDL_NUM_SCANCODES] = {};
    Tables() {
        for (const ScancodeKey &key : kScancodeKeys) {
            virtualKey[key.scancode] = key.virtualKey;
            scanCode[key.scancode] = key.scanCode;
        }
        // F13 to F24 are consecutive in both numberings, so i = 11 gives 0x70 + 12 + 11 = 0x87,
        // which is F24. Their scan codes stay 0.
        for (int i = 0; i < 12; ++i) virtualKey[SDL_SCANCODE_F13 + i] = OsVk::F1 + 12 + static_cast<uint32_t>(i);
    }
};

// The tables are built at the first call; C++ runs this initialisation once even if several
// threads arrive together, and afterwards they are only read.
const Tables &tables() {
    static const Tables instance;
    return instance;
}

// Covers the punctuation keys: 0xBA to 0xC0, 0xDB to 0xDE, and 0xE2. 0 lies outside, so an
// unmapped key is not positional.
bool isPositionalKey(uint32_t vk) {
    return (vk >= OsVk::Oem1 && vk <= OsVk::Oem3) || (vk >= OsVk::Oem4 && vk <= OsVk::Oem7) || vk == 0xE2;
}

}  // namespace

// The order of the tests decides the result: punctuation by position, then letters and digits by
// symbol, then other keys by position. Where a French layout types "a" on the key at
// SDL_SCANCODE_Q, the answer is therefore 'A' (0x41), not 'Q'.
uint32_t osVirtualKeyFromSdl(int32_t sdlKeycode, int32_t sdlScancode) {
    const bool validScancode = sdlScancode > 0 && sdlScancode < SDL_NUM_SCANCODES;
    const uint32_t byPosition = validScancode ? tables().virtualKey[sdlScancode] : 0;
    // Position wins here even if the layout puts a letter or digit on a punctuation key.
    if (isPositionalKey(byPosition)) return byPosition;
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) return OsVk::KeyA + static_cast<uint32_t>(sdlKeycode - SDLK_a);
    // Keypad digits have SDL keycodes outside this range, so they fall through to the position
    // lookup and come out as Numpad0 and up.
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) return OsVk::Key0 + static_cast<uint32_t>(sdlKeycode - SDLK_0);
    if (byPosition != 0) return byPosition;
    // Symbols without a key position of their own (synthesised or exotic keys).
    switch (sdlKeycode) {
        case SDLK_RETURN: return OsVk::Return;
        case SDLK_ESCAPE: return OsVk::Escape;
        case SDLK_BACKSPACE: return OsVk::Back;
        case SDLK_TAB: return OsVk::Tab;
        case SDLK_SPACE: return OsVk::Space;
        default: return 0;
    }
}

uint32_t osSidedVirtualKeyFromSdl(int32_t sdlKeycode, int32_t sdlScancode) {
    // The table gives both sides of a modifier the same virtual key, so left and right can only be
    // told apart by scancode, before the fallback.
    switch (sdlScancode) {
        case SDL_SCANCODE_LSHIFT: return OsVk::LShift;
        case SDL_SCANCODE_RSHIFT: return OsVk::RShift;
        case SDL_SCANCODE_LCTRL: return OsVk::LControl;
        case SDL_SCANCODE_RCTRL: return OsVk::RControl;
        case SDL_SCANCODE_LALT: return OsVk::LMenu;
        case SDL_SCANCODE_RALT: return OsVk::RMenu;
        default: return osVirtualKeyFromSdl(sdlKeycode, sdlScancode);
    }
}

uint32_t osScanCodeFromSdl(int32_t sdlScancode) {
    // 0 is SDL's unknown scancode, and the upper bound keeps the index inside the array.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return tables().scanCode[sdlScancode];
}

// Writes at most capacity units without a terminating zero and returns how many were written.
// Malformed input yields U+FFFD and conversion goes on. For the bytes C3 A9 the lead gives 3, and
// (3 << 6) | 0x29 is 0xE9.
int osUtf8ToUtf16Units(const char *text, char16_t *units, int capacity) {
    if (!text || !units || capacity <= 0) return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    int count = 0;
    while (*p && count < capacity) {
        uint32_t cp;
        int extra;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            cp = lead;
            extra = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1Fu;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0Fu;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07u;
            extra = 3;
        } else {
            // A stray continuation byte, or one from 0xF8 up, cannot start a character; it alone
            // is consumed and replaced.
            cp = 0xFFFD;
            extra = -1;
        }
        ++p;
        if (extra > 0) {
            int i = 0;
            // Stops at the first byte that is not a continuation. The final NUL is such a byte, so
            // a cut-off sequence never reads past the end, and the stopping byte is decoded afresh
            // in the next round.
            for (; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3Fu);
            // The smallest value that needs this many bytes. Anything lower is an overlong form:
            // C0 80 decodes to 0, below 0x80, and is replaced.
            const uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
            if (i < extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if (extra < 0) {
            cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            // A surrogate pair is written whole or not at all, so the result may be one unit short
            // of capacity.
            if (count + 2 > capacity) break;
            // For U+1F600 this leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower
            // ten, 0x200, give 0xDE00.
            cp -= 0x10000;
            units[count++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            units[count++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            units[count++] = static_cast<char16_t>(cp);
        }
    }
    return count;
}
