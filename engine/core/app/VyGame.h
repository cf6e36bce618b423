#pragma once
// The application object: the game class of the framework's game skeleton and the engine's host.
// It reads the game description (game.xml) and the player's options (options.cfg), opens the
// window, shows the start-up splash, builds the engine with the program's modules (begun while
// the splash fades out, ended in the first frame after it) and runs the frame loop until the
// window is asked to close. It owns the splash
// and the engine. Everything here runs on the main thread.
//
// VyGame.cpp: construction, run, the frame step, pause, resume, events, shutdown;
// VyGameDescription.cpp: game.xml and the screen layout;
// VyGameOptions.cpp: options.cfg;
// VyGameWindow.cpp: window creation, HD mode, cursor and full-screen checks, world views.

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/app/VySplashScreen.h"
#include "engine/core/engine/VyDrawWarmUp.h"
#include "engine/core/base/ZValue.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyEngineModule.h"
#include "framework/window/KGame.h"
#include "framework/window/KEvent.h"

class VyGame : public KGame, public VyEngineHost {
public:
    // The options (Option), the description (GameInfo) and the world view (View) are the
    // host's types: VyGame::kFullscreen, VyGame::GameInfo.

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

    // modules makes the module list of every engine the game builds (null: engines without
    // modules).
    explicit VyGame(VyEngineModuleFactory modules = nullptr);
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

    // ---- VyEngineHost ----
    KWindow *hostWindow() const override { return window; }
    const GameInfo &gameDescription() const override { return gameInfo; }
    VyScreenLayout &screenLayout() override { return layout; }
    int optionSwitch(Option option) const override;
    float optionVolume(Option option) const override;
    void setOption(Option option, float value) override { options[option].setNumber(value); }
    ZValue *optionCell(Option option) override { return &options[option]; }
    bool checkFullscreenMode() override;
    const char *stateFolder() const override { return statePath; }
    View worldView() const override { return currentView; }
    void setWorldView(float x, float y, float angle, float zoom) override;
    void saveWorldView() override { savedView = currentView; }
    void restoreWorldView() override;
    void reapplyClip() override;
    void clipState(bool &on, float rect[4]) const override;
    void setClipState(bool on, const float rect[4]) override;
    int frameTickCount() const override { return tickCount; }
    double frameMilliseconds() const override { return lastFrameTime; }
    void resetFrameTiming() override;
    void freeSpareBuffers() override { freeBuffers(); }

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
    // Reads options.cfg when it exists (else the copy the last write kept as options.cfg.bak);
    // unknown keys are ignored, values are clamped. A file that cannot be read or is damaged gives
    // a log line, and the defaults stand.
    void loadOptions();
    // Writes options.cfg through the crash-safe sequence of the saves (options.cfg.temp written
    // and flushed, the old file kept as options.cfg.bak); false, with a log line, when it failed.
    // While an engine exists its save writer does it on its own thread (true once handed over; a
    // failure is logged there; the engine's end waits for the write).
    bool saveOptions() override;
    // Applies the lines of an options file to the options; a damaged line (neither "key=value", a
    // comment nor blank, or a known key whose value is no number) is skipped. Returns the number
    // of the first damaged line, or 0; damagedCount, when given, receives how many there were.
    static int parseOptions(const char *text, ZValue (&values)[kOptionCount], int *damagedCount = nullptr);
    // The text of an options file, numbers written the same way in every locale.
    static std::string formatOptions(const ZValue (&values)[kOptionCount]);

    // ---- window and modes ----

    bool loadOptionsAndOpenWindow();
    bool createWindow();
    WindowPlan planWindow(int desktopWidth, int desktopHeight, FitsOnDesktop fits, void *user);
    // Switches HD mode and remounts the packs; false when the mode is already in force.
    bool setHdGraphics(bool on) override;
    bool applyHardwareCursor() override;

    // ---- the loop's parts ----

    // While the splash plays only the splash advances (the engine's start begins as it fades
    // out); afterwards the engine's start ends and the engine runs.
    void engineStep();
    // Makes the engine and starts its modules (VyEngine::startModules); the next step of its
    // start (VyEngine::beginInit) is the next frame's.
    void startEngine();
    void beginEngineInit();
    void pause();
    void resume();
    // Quit requested: engine, framework, window and pack loader go; the options are written.
    void shutdown();

    // The window's event callback.
    static bool onWindowEvent(KEvent *event);

    ZValue options[kOptionCount];
    // Computed from the game description, adjusted by the window; kept over engine restarts.
    VyScreenLayout layout;
    // Null until the splash fades out; initialised from the first frame after the splash.
    std::unique_ptr<VyEngine> engine;
    // The engine startEngine made waits for the next step of its start (beginEngineInit).
    bool engineInitPending = false;
    std::unique_ptr<VySplashScreen> splash;  // from run until the splash ends
    bool suspended = false;
    bool collectorsEdition = false;
    bool wideScreen = false;
    bool hdGraphics = false;
    GameInfo gameInfo;
    View currentView;
    View savedView;
    bool clipOn = false;
    float clipRect[4] = {};

private:
    void remountPacks();

    VyEngineModuleFactory m_modules;
    void mountResolutionPack();

    // The drawing states left to build before the first frame of play (VyDrawWarmUp).
    std::unique_ptr<VyDrawWarmUp> m_drawWarmUp;

    static inline VyGame *s_instance = nullptr;

    char m_windowTitle[kWindowTitleSize] = {};
    char m_folderName[kFolderNameSize] = {};
};

// The program's main: seeds the standard random generator, creates the game with the program's
// module list and its state folder, runs it and deletes it. Returns the process exit code (0).
int gameMain(VyEngineModuleFactory modules);
