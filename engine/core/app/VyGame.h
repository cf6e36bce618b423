#pragma once
// The application object: the game class of the framework's game skeleton. It reads the game
// description (game.xml) and the player's options (options.cfg), opens the window, shows the
// start-up splash, builds the engine in the first frame after it and runs the frame loop until
// the window is asked to close. Everything here runs on the main thread.
//
// VyGame.cpp: construction, run, the frame step, pause, resume, events, shutdown;
// VyGameDescription.cpp: game.xml and the screen layout;
// VyGameOptions.cpp: options.cfg;
// VyGameWindow.cpp: window creation, HD mode, cursor and full-screen checks, world views.

#include <cstddef>
#include <string>

#include "engine/core/base/ZValue.h"
#include "framework/system/KGame.h"
#include "framework/window/KEvent.h"

class VyEngine;
class VySplashScreen;

class VyGame : public KGame {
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

    // What window creation decides from the description and the desktop: the windowed size, the
    // game size handed to the window and whether wide screen stays on. Computing it also moves
    // the screen layout (visible size, centre, offsets) to the chosen mode.
    struct WindowPlan {
        int windowedWidth = 0;
        int windowedHeight = 0;
        int gameWidth = 0;
        int gameHeight = 0;
        bool wideScreen = false;
    };
    using FitsOnDesktop = bool (*)(void *user, int width, int height);

    static constexpr int kWindowTitleSize = 150;
    static constexpr int kFolderNameSize = 100;
    static constexpr int kMaxFrameRate = 60;

    VyGame();
    ~VyGame() override;

    // The one game of the process (set by gameMain), or null.
    static VyGame *instance() { return s_instance; }
    static void setInstance(VyGame *game) { s_instance = game; }

    // ---- KGame slots ----
    const char *getWindowTitle() override;
    const char *getGameFolderName() override;
    const char *getCompanyFolderName() override;
    const char *getGameVersion() override;
    bool run() override;
    // One pass of the main loop; false ends it.
    virtual bool frame();

    // ---- game.xml and the screen layout ----

    // Reads "game.xml" through the archive chain into gameInfo (reset to the defaults first).
    bool readGameDescription();
    // Parses a game description; info is reset to the defaults first. False (with the defaults,
    // or what was read, in info) when the text is not XML or has no "Game" element.
    static bool parseGameDescription(const char *text, size_t size, GameInfo &info);
    void computeScreenLayout();

    // ---- options ----

    void setDefaultOptions();
    // "<state path>/options.cfg", or "<state path>/CE/options.cfg" for a collector's edition.
    std::string optionsPath() const;
    // Reads options.cfg when it exists; unknown keys are ignored, values are clamped.
    void loadOptions();
    // Writes options.cfg; false when it cannot be written (nothing is reported).
    bool saveOptions();
    // Applies the lines of an options file to the options.
    static void parseOptions(const char *text, ZValue (&values)[kOptionCount]);
    // The text of an options file, numbers written the same way in every locale.
    static std::string formatOptions(const ZValue (&values)[kOptionCount]);

    // An option read as a switch (rounded half away from zero; 0 when it holds no number) or as a
    // volume (the number unchanged, 0 when it holds none).
    int optionSwitch(Option option) const;
    float optionVolume(Option option) const;
    void setOption(Option option, float value) { options[option].setNumber(value); }

    // ---- window and modes ----

    bool loadOptionsAndOpenWindow();
    bool createWindow();
    WindowPlan planWindow(int desktopWidth, int desktopHeight, FitsOnDesktop fits, void *user);
    // Switches HD mode and remounts the packs; false when the mode is already in force.
    bool setHdGraphics(bool on);
    bool applyHardwareCursor();
    bool checkFullscreenMode();
    void setWorldView(float x, float y, float angle, float zoom);
    void restoreWorldView();

    // ---- the loop's parts ----

    // While the splash plays only the splash advances; afterwards the engine runs.
    void engineStep();
    void pause();
    void resume();
    // Quit requested: engine, framework, window and pack loader go; the options are written.
    void shutdown();

    // The window's event callback.
    static bool onWindowEvent(KEvent *event);

    ZValue options[kOptionCount];
    VyEngine *engine = nullptr;        // owned; null until the splash has ended
    VySplashScreen *splash = nullptr;  // owned from run until the splash ends
    bool suspended = false;
    bool collectorsEdition = false;
    bool wideScreen = false;
    bool hdGraphics = false;
    GameInfo gameInfo;
    View currentView;
    View savedView;
    bool clipOn = false;
    float clipRect[4] = {};
    bool atlasesOn = true;
    int atlasFormat = 0;

private:
    void remountPacks();
    void mountResolutionPack();

    static inline VyGame *s_instance = nullptr;

    char m_windowTitle[kWindowTitleSize] = {};
    char m_folderName[kFolderNameSize] = {};
};

// The program's main: seeds the standard random generator, creates the game and its state
// folder, runs it and deletes it. Returns the process exit code (0).
int gameMain();
