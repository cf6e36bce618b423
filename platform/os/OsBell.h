#pragma once
// The desktop's bell. Under the X11 video driver the X server rings it for the game's display (its
// volume and sound are the desktop's settings). Elsewhere (a Wayland session, no game window yet)
// the sound theme's "bell" event is played through the sound-event library desktops use, on the
// system's default sound device. Main thread only.

class OsWindow;

class OsBell {
public:
    // Rings the bell of the window's display; false when its video driver has none (not X11).
    static bool ring(const OsWindow &window);
    // Starts the sound theme's bell (it plays on while the caller goes on); false when it cannot
    // be played: no sound device, no theme with a bell, or no sound-event library.
    static bool playSoundEvent();
};
