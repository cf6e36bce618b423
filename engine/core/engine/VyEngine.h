#pragma once
// The engine object: one per run (rebuilt for a restart), passed by reference to what needs it.
// It owns the resource manager, the engine configuration (data/game.cfg, links.cfg), the content
// packages with their loader (VyContentPackages.h), the quad batch every engine drawing goes
// through, the input producer, and its modules (VyEngineModule.h: resources and atlases, sounds
// and videos, fonts and localisation, and the subsystems above). What it read, where its run
// stands and what is hooked into it are plain records it hands out. It reaches the program only
// through its host (VyEngineHost.h). Main thread, except what VyEngineContent.h allows the
// content loader.
//
// VyEngine.cpp: construction, start-up sequence, destruction;
// VyEngineFrame.cpp: the per-frame work (with the swap of a loaded package), options, texture
// binding, error report, survey link, the text-scale bracket, pause and resume, the HD/SD
// graphics switch;
// VyEngineText.cpp: the text drawing operations.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/engine/VyContentPackages.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyEngineModule.h"
#include "engine/core/engine/VyResourceManager.h"
#include "framework/text/KTextFace.h"

class KBatch;
class KGraphic;
class VyConfiguration;
class VyInputProducer;
class VySaveWriter;

// What the engine read from the game's configuration files when it was made and started (the
// configurations are the resource manager's; the engine observes them), and the settings taken
// from them. Written by the engine's start-up; a test may set what it needs.
struct VyEngineConfig {
    static constexpr int kLanguageSize = 32;

    VyConfiguration *gameConfig = nullptr;   // data/game.cfg
    VyConfiguration *linksConfig = nullptr;  // links.cfg
    VyConfiguration *atlasConfig = nullptr;
    VyConfiguration *texturesConfig = nullptr;
    VyConfiguration *hoverConfig = nullptr;
    VyConfiguration *systemScenesConfig = nullptr;
    VyConfiguration *missingSoundsConfig = nullptr;
    // The texture format game.cfg chose (VyEngine::selectTextureFormat): atlases on, and the atlas
    // picture format (0 dds, 1 pvrt, 2 png, 3 pkm, 4 tga).
    bool atlasesOn = true;
    int atlasFormat = 0;
    char language[kLanguageSize] = "English";
    int qpxAdsPosition = -1;
    // Below 0, reportError is silent.
    int reportLevel = 0;
    // Line breaks after any character ("localization.charset").
    int localizationCharset = 0;
};

// Where the engine stands in its run: set by the start-up, the game loop and the scripts' quit
// and restart, read by the game loop and the modules. Main thread.
struct VyEngineRunState {
    bool initialised = false;
    // Frames run (the window has the focus).
    bool active = false;
    bool quitRequested = false;
    bool restartRequested = false;
    bool shuttingDown = false;
};

// What the program and the modules hook into the engine. Main thread.
struct VyEngineHooks {
    using ErrorCallback = void (*)(const char *text, void *user);

    // Where reportError sends its text (the program logs it); none: reports go nowhere.
    ErrorCallback errorCallback = nullptr;
    void *errorUserData = nullptr;
    // The script function "on_forced_fullscreen_mode", bound by the content set-up.
    std::function<void()> forcedFullscreenHandler;
};

class VyEngine {
public:
    static constexpr int kBatchQuads = 1024;
    static constexpr int kRestartSceneNameSize = 64;
    static constexpr int kMaxReportText = 259;

    // host may be null (tests, tools). The modules attach here, in order.
    explicit VyEngine(VyEngineHost *host, VyEngineModuleList modules = {});
    VyEngine(const VyEngine &) = delete;
    VyEngine &operator=(const VyEngine &) = delete;
    ~VyEngine();

    // The program that runs the engine (observed; null in tests and tools).
    VyEngineHost *host() const { return m_host; }
    // Another host from now on (a test's own; the layout is then the new host's).
    void setHost(VyEngineHost *host) { m_host = host; }
    // The screen layout: the host's, or the engine's own when it has no host (tests, tools).
    VyScreenLayout &layout() { return m_host ? m_host->screenLayout() : m_ownLayout; }
    const VyScreenLayout &layout() const { return m_host ? m_host->screenLayout() : m_ownLayout; }
    VyEngineConfig &config() { return m_config; }
    const VyEngineConfig &config() const { return m_config; }
    VyEngineRunState &runState() { return m_runState; }
    VyEngineHooks &hooks() { return m_hooks; }
    // The engine's resources (any thread, see VyResourceManager.h); null once the engine is
    // going (its modules stopped).
    VyResourceManager *resourceManager() const { return m_resourceManager.get(); }
    // Puts another resource manager in the engine's place and hands back the one it had: a test's
    // own, made after the test wrote the files a manager reads when it is made.
    std::unique_ptr<VyResourceManager> replaceResourceManager(std::unique_ptr<VyResourceManager> manager) {
        m_resourceManager.swap(manager);
        return manager;
    }
    // The content packages and their loader.
    VyContentPackages &packages() { return *m_packages; }
    const VyContentPackages &packages() const { return *m_packages; }

    // ---- modules ----

    // The first module of a class, or null when the list has none.
    template <class T>
    T *module() const {
        for (const auto &m : m_modules)
            if (auto *found = dynamic_cast<T *>(m.get())) return found;
        return nullptr;
    }
    const VyEngineModuleList &modules() const { return m_modules; }

    // ---- start-up ----

    // startModules, beginInit, then finishInit.
    void init();
    // The start in steps, for a game that starts its engine while its splash still plays, a step
    // a frame: startModules registers the predefined names, picks the texture format and starts
    // the modules; beginInit (after startModules, which it runs first when it has not run) makes
    // the batch, reads the configuration files, makes the first package and starts its build on
    // the loader thread (VyContentPackages::startFirstBuild); finishInit, some frames later, waits
    // for that build, hands the package the options it set, and opens its first scene.
    void startModules();
    void beginInit();
    void finishInit();
    void selectTextureFormat();
    // Reads data/atlas/atlas.cfg and lets the modules read their atlas maps.
    void loadAtlasMaps();
    void createBatch();

    // ---- per frame (VyEngineFrame.cpp) ----

    void frame();
    // The engine's one input producer: it reads the window once a frame (in frame) and hands each
    // logic tick of the content its input (VyInputProducer::takeTick).
    VyInputProducer &input() { return *m_input; }
    // True on the thread that made the engine (the main thread), false on the loader thread.
    bool onMainThread() const { return std::this_thread::get_id() == m_mainThread; }

    // ---- pause, resume, graphics switch ----

    // The window lost the focus: the current package pauses (VyEngineContent::pause), the engine
    // stops running frames and the modules pause (videos).
    void pause();
    // The window has the focus again: frames run, the modules resume, the current package resumes
    // with the particle multiplier, and the mouse settings of game.cfg are applied.
    void resume();
    // game.cfg's "disable_mouse" and "cursor_speed" go to the framework's input (main thread:
    // the resume and a content built on it apply them).
    void applyInputSettings();
    // Whether sounds stopped by the pause stay stopped at the resume (the package has a paused menu).
    bool keepsSoundsPausedOnResume() const;
    // After the data packs were remounted for the other resolution: graphics in use are unloaded,
    // the atlas maps read again and the graphics reloaded from the new packs.
    void switchGraphics();

    // ---- options, drawing, reports ----

    void applyOptions();
    // The quad batch every engine drawing goes through (null when it could not be made). Main
    // thread.
    KBatch *batch() const { return m_batch.get(); }
    // Binds a picture to the engine batch with a blend mode, flushing what was bound before. The
    // same binding again (every sprite after the first of a picture) is decided here, inline.
    void bindPicture(KGraphic *picture, int blendMode) {
        if (picture != m_bound.picture || blendMode != m_bound.blendMode) rebindPicture(picture, blendMode);
    }
    void unbindTexture();
    // The picture the batch is bound to (null: none).
    KGraphic *boundPicture() const { return m_bound.picture; }
    void reportError(const char *text);
    void openSurveyLink();
    void beginTextScale();
    void endTextScale();
    // A position or a length under the text scale: p' = (p - c) * textScale + c.
    float textScaleX(float x) const;
    float textScaleY(float y) const;

    // ---- text drawing (VyEngineText.cpp) ----
    // Texts are in the face's encoding. Colours are r, g, b, a; an outline or a text whose alpha is
    // 0 or less is not drawn. Positions are game pixels, mapped by the text scale.

    // One line: alignment 0 left at x, 2 centred on x; the outline is the text at the four
    // diagonal one-pixel offsets.
    void drawTextOutlined(KTextFace *face, const void *text, int alignment, float x, float y, const float outline[4],
                          const float colour[4]);
    void drawTextLine(KTextFace *face, const void *text, float x, float y, const float colour[4]);
    // A block between x1 and x2 from y in a layout style (KTextFace::drawMultiline), at most maxChars
    // characters (-1: all); the outline is a filled square of offsets up to the radius (at least 1).
    void drawTextBlock(KTextFace *face, const void *text, int maxChars, int style, float x1, float x2, float y,
                       const float outline[4], const float colour[4], float spacing = 0.0f, int outlineRadius = 1,
                       float lineHeight = -1.0f);
    // The same block, centred, placed so that its middle is on y.
    void drawTextBlockCentred(KTextFace *face, const void *text, int maxChars, float x1, float x2, float y,
                              const float outline[4], const float colour[4], float spacing = 0.0f,
                              int outlineRadius = 1, float lineHeight = -1.0f);
    // Corners x, y: top-left, top-right, bottom-right, bottom-left.
    void drawTextOnQuad(KTextFace *face, const void *text, const float corners[8], float spacing = 0.0f,
                        bool vertical = false, bool centre = false, bool wrap = false);
    // A clipped line with a per-character callback (the text-input caret) for the character at
    // caretIndex (-1: none) and its caller's record.
    void drawTextWithCaret(KTextFace *face, const void *text, float left, float top, float right, float bottom,
                           float xOffset, float yOffset, float spacing, int caretIndex, KTextCallback caret,
                           void *caller);

    // The interned copy of a text (added to the string table when new); null stays null.
    static const char *intern(const char *text);

    // ---- saves ----

    // Writes the player's saves off the main thread, shared by every package of the run; the
    // engine waits for it as it goes, after the packages.
    VySaveWriter &saveWriter() { return *m_saveWriter; }

    // ---- configuration ----

    // The configuration of a data file, from the resource manager, loaded at once.
    VyConfiguration *getConfiguration(const char *path);
    // data/game.cfg readings with a default for an absent key.
    int configInt(const char *key, int fallback) const;
    float configFloat(const char *key, float fallback) const;
    bool hasConfigValue(const char *key) const;

    // The scene the main content opens first after a (re)start; empty: its start-up scene.
    static const char *restartSceneName() { return s_restartSceneName; }
    // Sets it; a name of 64 characters or more is refused (logged) and leaves it empty.
    static void setRestartSceneName(const char *name);

private:
    void showNoContentError();
    // bindPicture for a binding that differs from m_bound.
    void rebindPicture(KGraphic *picture, int blendMode);

    static inline char s_restartSceneName[kRestartSceneNameSize] = {};

    VyEngineHost *m_host;  // observed; may be null
    // The destructor deletes the packages and the resource manager before the modules go.
    VyEngineModuleList m_modules;
    std::unique_ptr<VyResourceManager> m_resourceManager;
    VyEngineConfig m_config;
    VyEngineRunState m_runState;
    VyEngineHooks m_hooks;
    std::unique_ptr<VyContentPackages> m_packages;
    bool m_modulesStarted = false;
    // The first package between beginInit and finishInit; observed.
    VyEngineContent *m_startingContent = nullptr;
    // Held by the main thread around a frame's update and draw; never taken by the loader thread.
    std::recursive_mutex m_engineLock;
    std::thread::id m_mainThread = std::this_thread::get_id();
    // The layout of an engine without a host.
    VyScreenLayout m_ownLayout;
    std::unique_ptr<KBatch> m_batch;
    // What bindPicture last bound to the batch, so that binding it again costs nothing.
    struct Bound {
        KGraphic *picture = nullptr;
        int blendMode = 0;
    };
    Bound m_bound;
    // Whether the window is in full screen, as applyOptions last made it.
    bool m_fullscreen = false;
    std::unique_ptr<VySaveWriter> m_saveWriter;
    std::unique_ptr<VyInputProducer> m_input;
};

// The blend factors of an engine blend mode on a picture: mode 1 (0, 5), 2 (4, 1), 3 (2, 3),
// any other (4, 5).
void applyEngineBlendMode(KGraphic *picture, int blendMode);
