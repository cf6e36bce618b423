#pragma once
// The X11 connection and window behind a platform window, for the few services that talk to the
// X server themselves (the picture clipboard, the bell). Included only by files compiled on their
// own: SDL's system header brings in Xlib, whose macros clash with other names.

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/os/OsWindow.h"

// The window's system information; false unless its video driver is X11.
inline bool osX11InfoOf(const OsWindow &window, SDL_SysWMinfo &info) {
    SDL_VERSION(&info.version);
    return window.sdlWindow() && SDL_GetWindowWMInfo(window.sdlWindow(), &info) && info.subsystem == SDL_SYSWM_X11;
}
