#pragma once
// What the engine asks of a content package: its life cycle, the frame, the main-scene
// transition, input, and the game's pause and resume. The content module's package class derives
// from it and an engine module builds it (VyEngineModule::createContent); the engine owns every
// package it holds. Every operation has a neutral default so that a package implements only what
// it has.
//
// Threads: everything runs on the main thread except load() (and the module's createContent
// before it), which runs on the content loader thread for a content switch (on the main thread
// for the first content). While it loads, the main thread keeps running the current package. On
// the loader thread a package may use:
//   - the resource manager (VyEngine::resourceManager) and the resources it hands out: getters,
//     acquire and release are thread-safe; pictures are made there and reach the GPU on the
//     main thread at first use;
//   - VyEngine::getConfiguration and the engine's game.cfg readings (configInt, configFloat,
//     hasConfigValue), the string table (VyEngine::intern), and the content lists;
//   - VyContentPackages::setLoadingPercentage;
//   - the log (KLog).
// Not there: the engine batch, text drawing, fonts in use and localised texts (main thread),
// the window and the host, the current package, and the engine lock (never taken by the loader).

#include <string>

class VyEngine;

class VyEngineContent {
public:
    // Transition states the engine reads and sets.
    static constexpr int kTransitionSwitching = 2;
    static constexpr int kTransitionContentChange = 4;

    VyEngineContent() = default;
    VyEngineContent(const VyEngineContent &) = delete;
    VyEngineContent &operator=(const VyEngineContent &) = delete;
    virtual ~VyEngineContent() = default;

    // ---- life cycle ----

    // The package's interned name.
    virtual const char *contentName() const = 0;

    // Builds scenes and systems (see above for the thread; reports progress through
    // VyContentPackages::setLoadingPercentage). False when the package could not be loaded.
    virtual bool load() { return true; }
    // Opens a scene by name; null or empty lets the package choose its start-up scene.
    virtual void gotoScene(const char *sceneName) {}
    virtual void setResumeMark(int mark) {}

    // Background music: stopped before the package is deleted at a swap, restarted when a pushed
    // package comes back.
    virtual void stopBackgroundMusic() {}
    virtual void replayBackgroundMusic() {}
    // A pushed package that comes back reloads its profile list (main thread, at the swap): what
    // the packages run meanwhile did to the profiles is what it saves from then on.
    virtual void reloadProfiles() {}
    // At the swap, on the main thread: a package built on the loader thread kept its option
    // values apart from the game's (the main thread reads those meanwhile); the values its
    // scripts changed now go to the game, and its option variables share the game's cells.
    virtual void adoptOptions() {}
    // The current profile's game save of a content (the path of its .sav), empty when no profile
    // is selected or its name cannot name a file.
    virtual std::string profileSavePath(const char *contentName) { return {}; }
    // Reads a game save into the package: true when read or when there is none.
    virtual bool loadGame(const char *path) { return true; }
    // Raises a script signal of the active scene.
    virtual void raiseActiveSignal(const char *signalName) {}

    // Each frame while another package loads: the loader's progress (0..100) goes to the active
    // scene's "#e_content_loading_percentage".
    virtual void showLoadingPercentage(float percentage) {}
    // Fires "content_loaded" on the active scene.
    virtual void signalContentLoaded() {}
    // The game is quitting: the root scene's "on_cleanup" runs.
    virtual void cleanUp() {}

    // ---- the frame ----

    // One engine frame: the fixed-tick update and the drawing.
    virtual void update() {}
    virtual void draw() {}

    // ---- main-scene transition ----

    virtual int transitionState() const { return kTransitionSwitching; }
    virtual void setTransitionState(int state) {}
    virtual void setTransitionFactor(float factor) {}
    // How much of the main scene shows: 1 fully shown, 0 faded out (sound volumes follow it).
    virtual float transitionVisibility() const { return 1.0f; }

    // ---- input ----

    // ---- pause and resume of the game ----

    // The window lost the focus: the package releases what the pointer has taken and, when it has
    // a "paused_menu" scene, shows it at once behind a black veil at 0.75 opacity (drawn through the
    // package's plain white picture) over the whole wide-screen picture (VyScreenLayout), centred
    // on the visible screen.
    virtual void pause() {}
    // Whether the package has a "paused_menu" scene: the sounds the pause stopped then stay
    // stopped at the resume, for the menu to decide.
    virtual bool hasPausedMenu() const { return false; }
    // The window has the focus again: the package applies the particle multiplier (game.cfg
    // "particle_multiplier", clamped to 0..1, given here), runs the root scene's "on_resume" and
    // sets its resume mark to 1.
    virtual void resume(float particleMultiplier) {}
};
