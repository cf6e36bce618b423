#pragma once
// What the engine and the game ask of a content package: the narrow face through which they
// build, load, switch, update, draw, pause and resume contents. The content module's package
// class derives from it and its factory is installed in VyEngineHooks::createContent. Every
// operation has a neutral default so that a package implements only what it has.

class KEvent;
class KGraphic;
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

    // The package's interned name.
    virtual const char *contentName() const = 0;

    // Builds scenes and systems (may run on the loader thread; reports progress through
    // VyEngine::setLoadingPercentage). False when the package could not be loaded.
    virtual bool load() { return true; }
    // Opens a scene by name; null or empty lets the package choose its start-up scene.
    virtual void gotoScene(const char *sceneName) {}
    virtual void setResumeMark(int mark) {}

    // Main-scene transition.
    virtual int transitionState() const { return kTransitionSwitching; }
    virtual void setTransitionState(int state) {}
    virtual void setTransitionFactor(float factor) {}
    // How much of the main scene shows: 1 fully shown, 0 faded out (sound volumes follow it).
    virtual float transitionVisibility() const { return 1.0f; }

    // Background music: stopped before the package is deleted at a swap, restarted when a pushed
    // package comes back.
    virtual void stopBackgroundMusic() {}
    virtual void replayBackgroundMusic() {}
    // A pushed package that comes back reloads its profile list.
    virtual void reloadProfiles() {}

    // The active scene's "#e_content_loading_percentage" variable, while another package loads.
    virtual void showLoadingPercentage(float percentage) {}
    // Fires "content_loaded" on the active scene.
    virtual void signalContentLoaded() {}

    // One engine frame: the fixed-tick update and the drawing.
    virtual void update() {}
    virtual void draw() {}

    // Calls a script function of the root scene ("on_cleanup", "on_resume"); false when there
    // is none.
    virtual bool callRootFunction(const char *name) { return false; }
    // Releases an element the pointer has taken.
    virtual void releaseTakenElement() {}
    virtual void setParticleMultiplier(float multiplier) {}

    // Pause screen: whether a scene of that name exists, the picture of the package's plain white
    // image, and drawing that scene at once around a camera centre.
    virtual bool hasScene(const char *sceneName) const { return false; }
    virtual KGraphic *plainWhitePicture() { return nullptr; }
    virtual void drawSceneNow(const char *sceneName, float cameraX, float cameraY) {}

    // Hands an input event to the focused text-input element of the active scene; false when
    // there is none.
    virtual bool routeTextInputEvent(KEvent *event) { return false; }
};
