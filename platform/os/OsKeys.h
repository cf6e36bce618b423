#pragma once
// Keyboard translation: SDL key symbols to virtual keys and PC scan codes, and typed text to the
// UTF-16 units of character messages. The arguments are SDL's SDL_Keycode and SDL_Scancode values.

#include <cstdint>

// The virtual key of a key: letters, digits and the keys with a fixed meaning follow the symbol
// (so the layout decides, as it does for virtual keys), the punctuation keys follow their position.
// Both Shift keys give OsVk::Shift, both Control keys OsVk::Control and both Alt keys OsVk::Menu,
// as key messages carry them; 0 for a key without a virtual key.
uint32_t osVirtualKeyFromSdl(int32_t sdlKeycode, int32_t sdlScancode);

// The side-specific virtual key (left/right Shift, Control, Alt) of a modifier key, else the
// same value as osVirtualKeyFromSdl.
uint32_t osSidedVirtualKeyFromSdl(int32_t sdlKeycode, int32_t sdlScancode);

// PC (set 1) scan code of a key in the low byte, OsMsg::KeyExtendedBit >> 16 (0x100) set for the
// keys that carry the extended prefix; 0 when unknown.
uint32_t osScanCodeFromSdl(int32_t sdlScancode);

// Decodes UTF-8 text into UTF-16 units (surrogate pairs for code points above U+FFFF). Malformed
// bytes become U+FFFD. Writes at most `capacity` units and returns the count written.
int osUtf8ToUtf16Units(const char *text, char16_t *units, int capacity);
