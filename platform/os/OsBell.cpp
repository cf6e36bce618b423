#include "platform/os/OsBell.h"

#include "platform/os/OsX11Info.h"

#include <X11/Xlib.h>

bool OsBell::ring(const OsWindow &window) {
    SDL_SysWMinfo info;
    if (!osX11InfoOf(window, info)) return false;
    // 0: the desktop's own bell volume.
    XBell(info.info.x11.display, 0);
    XFlush(info.info.x11.display);
    return true;
}
