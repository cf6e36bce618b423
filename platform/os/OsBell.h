#pragma once
// The desktop's bell: under the X11 video driver the X server rings it for the game's display
// (its volume and sound are the desktop's settings). Main thread only.

class OsWindow;

class OsBell {
public:
    // Rings the bell of the window's display; false when its video driver has none (not X11).
    static bool ring(const OsWindow &window);
};
