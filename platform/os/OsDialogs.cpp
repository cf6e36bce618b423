/*
 * Shows a one-button SDL message box and makes an attention sound, each telling the caller through
 * its return value what happened. The box is tried only after the environment check finds a
 * display, while the sound falls through a chain of sources until one reports success. Nothing is
 * remembered between calls.
 */
#include "platform/os/OsDialogs.h"
#include "platform/os/OsBell.h"
#include "platform/os/OsWindow.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

bool OsDialogs::hasDisplay() {
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) return false;
    const char *x11 = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != 0) || (wayland != nullptr && wayland[0] != 0);
}

bool OsDialogs::showMessageBox(const char *caption, const char *text, const char *buttonText) {
    if (!hasDisplay()) return false;

    SDL_MessageBoxButtonData button{};
    // Return and Escape both press the single button, so either key closes the box.
    button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    button.buttonid = 0;
    button.text = (buttonText != nullptr && buttonText[0] != 0) ? buttonText : "OK";

    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING;
    box.window = nullptr;
    box.title = caption != nullptr ? caption : "";
    box.message = text != nullptr ? text : "";
    box.numbuttons = 1;
    box.buttons = &button;

    int pressed = -1;
    return SDL_ShowMessageBox(&box, &pressed) == 0;
}

OsDialogs::Bell OsDialogs::beep() {
    if (const OsWindow *window = OsWindow::live(); window && OsBell::ring(*window)) return Bell::Display;
    if (OsBell::playSoundEvent()) return Bell::SoundEvent;
    // With standard error redirected to a file or pipe, the bell byte would end up in the captured
    // output.
    if (!isatty(STDERR_FILENO)) return Bell::Silent;
    static const char bell = '\a';
    return write(STDERR_FILENO, &bell, 1) == 1 ? Bell::Terminal : Bell::Silent;
}
