#include "platform/os/OsBell.h"

#include "platform/os/OsX11Info.h"

#include <X11/Xlib.h>
#include <canberra.h>

bool OsBell::ring(const OsWindow &window) {
    SDL_SysWMinfo info;
    if (!osX11InfoOf(window, info)) return false;
    // 0: the desktop's own bell volume.
    XBell(info.info.x11.display, 0);
    XFlush(info.info.x11.display);
    return true;
}

bool OsBell::playSoundEvent() {
    // One context for the whole run: a sound still playing ends with its context, and the
    // library's start (its sound driver, the theme's index) is paid once.
    static ca_context *s_context = [] {
        ca_context *context = nullptr;
        if (ca_context_create(&context) != CA_SUCCESS) return static_cast<ca_context *>(nullptr);
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "game", nullptr);
        return context;
    }();
    return s_context && ca_context_play(s_context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION, "Attention",
                                        nullptr) == CA_SUCCESS;
}
