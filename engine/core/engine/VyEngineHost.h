#pragma once
// What the engine needs of the program that runs it: the window, the game description, the
// player's options, the world view and the frame timing. The game object (VyGame) implements it
// and outlives every engine it builds; a test may pass its own or none (the engine then runs
// without a window and with the default description and options). Main thread only.

#include "engine/core/engine/VyScreenLayout.h"

#include <string>

class KWindow;
struct ZValue;

class VyEngineHost {
public:
    // The player's options, in the order options.cfg lists them (music_fade_off is not stored).
    enum Option : int {
        kFullscreen = 0,
        kHardwareCursor,
        kMusic,
        kSfx,
        kVoice,
        kFixedAspectRatio,
        kHdGraphics,
        kMusicFadeOff,
        kOptionCount
    };

    // The game description read from game.xml, with the defaults of a missing file or element.
    struct GameInfo {
        bool collectorsEdition = false;
        float screenWidth = 2048.0f;
        float screenHeight = 1536.0f;
        bool wideScreen = true;
        float wideScreenWidth = 2560.0f;
        bool hdResolution = true;
        bool iPhone = false;
        float fontScale = -1.0f;  // -1: not set
        bool forceEngineFonts = false;
        bool runtimeSoundLoading = false;
        bool portraitMode = false;
        std::string gameName = "VelmorGame";
        std::string safeGameName = "VelmorGame";
        std::string developerName = "Velmor";  // never read from the file
        std::string gameVersion;
    };

    // A world view as passed to the window: position, angle in degrees, zoom.
    struct View {
        float x = 0.0f;
        float y = 0.0f;
        float angle = 0.0f;
        float zoom = 1.0f;
    };

    VyEngineHost() = default;
    VyEngineHost(const VyEngineHost &) = delete;
    VyEngineHost &operator=(const VyEngineHost &) = delete;
    virtual ~VyEngineHost() = default;

    // ---- window and description ----

    // The game window, or null while there is none (tests, tools).
    virtual KWindow *hostWindow() const = 0;
    // Whether a device takes the HD pictures: textures of at least 4096 x 4096. Start-up falls
    // back to the SD pictures without it, and the scripts read it as "##hd_support".
    static constexpr int kHdTextureSize = 4096;
    static bool hdSupport(int maxTextureWidth, int maxTextureHeight);
    // The same for a window's device; false without a window.
    static bool hdSupport(KWindow *window);
    bool hdSupport() const { return hdSupport(hostWindow()); }
    virtual const GameInfo &gameDescription() const = 0;
    // The screen layout of the game description and the window, kept over engine restarts.
    virtual VyScreenLayout &screenLayout() = 0;

    // ---- options ----

    // An option read as a switch (rounded half away from zero; 0 when it holds no number) or as a
    // volume (the number unchanged, 0 when it holds none).
    virtual int optionSwitch(Option option) const = 0;
    virtual float optionVolume(Option option) const = 0;
    virtual void setOption(Option option, float value) = 0;
    // The value cell of an option, which the content's option variables share so that a script
    // assignment changes the option; null when the host keeps none (the variables then get a copy).
    virtual ZValue *optionCell(Option option) { return nullptr; }
    // Forces full screen when the window no longer fits the desktop; true when it did.
    virtual bool checkFullscreenMode() = 0;
    // Writes the options file; false when it cannot be written.
    virtual bool saveOptions() { return false; }
    // Switches the graphics to HD or SD (packs remounted, graphics reloaded); false when that
    // mode is already in force.
    virtual bool setHdGraphics(bool on) { return false; }
    // Shows or hides the system cursor by the "hardware_cursor" option.
    virtual bool applyHardwareCursor() { return false; }

    // ---- per-user state ----

    // The per-user state folder ('/' separators, no trailing '/'); empty when there is none.
    virtual const char *stateFolder() const { return ""; }

    // ---- world view ----

    virtual View worldView() const = 0;
    virtual void setWorldView(float x, float y, float angle, float zoom) = 0;
    // Keeps the current view for restoreWorldView.
    virtual void saveWorldView() = 0;
    virtual void restoreWorldView() = 0;
    // Sets the game's clip rectangle on the window again when clipping is on (a view change
    // drops it).
    virtual void reapplyClip() = 0;
    // The game's clip state (on, and x1, y1, x2, y2 in screen pixels), and a new one, which goes
    // to the window at once. Hosts without a window keep none.
    virtual void clipState(bool &on, float rect[4]) const {
        on = false;
        rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    }
    virtual void setClipState(bool on, const float rect[4]) {}

    // ---- timing and memory ----

    // The whole 10 ms logic ticks due this frame and the frame's time in milliseconds, from the
    // game's fixed-step timer.
    virtual int frameTickCount() const { return 1; }
    virtual double frameMilliseconds() const { return 10.0; }
    // Starts the frame timing afresh: the time spent until now is not owed to the logic.
    virtual void resetFrameTiming() = 0;
    // Frees the spare buffers a game may have attached.
    virtual void freeSpareBuffers() = 0;
};
