#pragma once
// Modal message boxes and the attention sound.

class OsDialogs {
public:
    // True when a modal box can be shown: the video driver is not a headless one ("offscreen",
    // "dummy") and a display is named in the environment.
    static bool hasDisplay();

    // A modal warning box with the caption, the text and one button (default "OK"). Returns false
    // at once, showing nothing, when there is no display or the box cannot be opened; the caller
    // then reports the text another way. Never blocks without a display.
    static bool showMessageBox(const char *caption, const char *text, const char *buttonText = nullptr);

    // Which sound the attention sound made.
    enum class Bell { Display, SoundEvent, Terminal, Silent };
    // The attention sound: the desktop's bell on the game window's display where it has one (X11),
    // else the sound theme's bell, else a bell on the terminal when standard error is one.
    static Bell beep();
};
