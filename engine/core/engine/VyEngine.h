#pragma once
// The engine object: one per run (rebuilt for a restart), passed by reference to what needs it.
// It owns the resource manager, the engine configuration (data/game.cfg, links.cfg), the content
// list and the content packages, the quad batch every engine drawing goes through, the input
// producer, and its modules (VyEngineModule.h: resources and atlases, sounds and videos,
// fonts and localisation, and the subsystems above). It reaches the program only through its
// host (VyEngineHost.h). Main thread, except what VyEngineContent.h allows the content loader.
//
// VyEngine.cpp: construction, start-up sequence, destruction;
// VyEngineFrame.cpp: the per-frame work, content switching, options, texture binding,
// error report, survey link, the text-scale bracket, pause and resume, the HD/SD graphics switch;
// VyEngineText.cpp: the text drawing operations.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZValue.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyEngineModule.h"
#include "engine/core/engine/VyResourceManager.h"
#include "framework/system/KRandom.h"
#include "framework/system/KThread.h"
#include "framework/text/KTextFace.h"

class KBatch;
class KGraphic;
class VyConfiguration;
class VyInputProducer;
class VySaveWriter;

// A content package named in data/content.cfg.
struct ZContentInfo {
    const char *name = nullptr;    // interned
    const char *folder = nullptr;  // interned
};

// A content package made at run time from another one.
struct ZGeneratedContentInfo {
    const char *name = nullptr;  // interned
    const char *folder = nullptr;
    const char *originalName = nullptr;  // interned
    ZArray<char *, 0> sceneNames;        // interned scene names
};

class VyEngine {
public:
    static constexpr int kBatchQuads = 1024;
    static constexpr int kRestartSceneNameSize = 64;
    static constexpr int kLanguageSize = 32;
    static constexpr int kMaxReportText = 259;

    using ErrorCallback = void (*)(const char *text, void *user);

    // host may be null (tests, tools). The modules attach here, in order.
    explicit VyEngine(VyEngineHost *host, VyEngineModuleList modules = {});
    VyEngine(const VyEngine &) = delete;
    VyEngine &operator=(const VyEngine &) = delete;
    ~VyEngine();

    // The screen layout: the host's, or the engine's own when it has no host (tests, tools).
    VyScreenLayout &layout() { return host ? host->screenLayout() : m_ownLayout; }
    const VyScreenLayout &layout() const { return host ? host->screenLayout() : m_ownLayout; }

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

    // beginInit, then finishInit.
    void init();
    // The start in two steps, for a game that starts its engine while its splash still plays:
    // beginInit starts the modules and builds the first package as far as the pictures its first
    // frames show, which the resources' worker starts decoding (VyEngineContent::beginLoad);
    // finishInit, some frames later, ends that build, taking what the worker decoded, and opens
    // the package's first scene.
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

    // ---- content switching ----

    // Starts building the named content on the loader thread; refused while another load runs.
    bool startContentLoad(const char *name);
    void pushContent(const char *name);
    bool checkContentExists(const char *name);
    // The content-list entry of an interned name, or null.
    const ZContentInfo *findContent(const char *name) const;
    const ZGeneratedContentInfo *findGeneratedContent(const char *name) const;
    // The loader thread's work; called directly it runs on the calling thread.
    void contentLoadThread(const char *name);
    // Starts building the named content on the loader thread for a scene switch into it (the
    // goto built-in), work that would otherwise run at once on the calling thread while the
    // current content's fade-out waits. The build draws its random numbers from a fork of the
    // sequence as it stands now, and the current content's scripts get "content_loaded" now, as
    // after a build on this thread. afterBuild runs on the loader thread once the content is
    // built, before it is handed over. Whatever reads the waiting content waits for the build
    // first (waitingContent). False, with nothing started, when the build is not moved: another
    // load runs, no content has the name, or the content is the current or the pushed one (the
    // caller then uses contentLoadThread). Main thread.
    bool startContentBuild(const char *name, std::function<void(VyEngineContent &)> afterBuild);
    // Main thread: waits for the build startContentBuild started and moves the random sequence
    // on past its draws. Nothing without one.
    void finishContentBuild();
    // The content waiting to be swapped in (null: none), once a build for a switch has finished:
    // waits for it. Main thread.
    VyEngineContent *waitingContent();
    // The content to swap in once the current one's switch is due (null: none yet), asked after
    // each tick of the switching state. A build for the switch is waited for, so that the swap
    // comes at the same frame however long it took, unless it loads a profile's save: frames go
    // on until that is done, and its outcome reaches the current content's scripts a tick before
    // the swap. Main thread.
    VyEngineContent *contentReadyToSwap();
    // The switch waits for the profile's save loaded into the content built for it, or for the
    // scripts to hear how that went: the current content stays in its switching state.
    bool switchOnHold() const { return m_switchProfile.attached || m_switchProfile.announced; }
    // A content waits to be swapped in, or is being built for a switch.
    bool hasWaitingContent() const { return m_switchBuild || m_loadedContent.load(); }
    // The content the loader built and handed over, waiting to be swapped in (null: none). Any
    // thread.
    VyEngineContent *loadedContent() const { return m_loadedContent.load(); }
    // Makes content the loaded one, observed and not owned (null: none): a test's own package
    // standing for one the loader built. Main thread, with no loader running.
    void observeLoadedContent(VyEngineContent *content) { m_loadedContent.store(content); }
    // Loads the current profile's game save into the package the loader builds, before it
    // becomes current: the scripts of the current package get "profile_loaded", or, when the save
    // does not load, the loaded package is deleted and either built again, loading the previous
    // save that took the bad one's place, or the scripts get "corrupted_profile". While a build
    // for a switch runs, the save is read on its thread once the package is built and the
    // scripts hear of it when the build has ended (frames go on meanwhile); otherwise the loader
    // is waited for and the save read at once. (VyEngineProfile.cpp)
    void loadProfile();
    // Makes a package the current one; the engine owns it from now on (null: none).
    void setCurrentContent(std::unique_ptr<VyEngineContent> content);
    // The content loader's progress report.
    void setLoadingPercentage(float percentage) { m_loadingPercentage.store(percentage); }
    float loadingPercentage() const { return m_loadingPercentage.load(); }
    bool isLoading() const { return m_loading.load(); }
    // True on the thread that made the engine (the main thread), false on the loader thread.
    bool onMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    // The player's options as they stood when the loader thread started, copied on the main
    // thread: a content built there reads these, for the game's own cells are the main thread's
    // (VyEngineContent::adoptOptions hands its changes over at the swap).
    ZValue optionsAtLoadStart[VyEngineHost::kOptionCount];
    // True while a loader thread exists that has not finished.
    bool isLoaderRunning() const;
    // Waits for the content loader thread to end and lets it go (nothing without one). Main
    // thread.
    void waitForLoader();

    // ---- options, drawing, reports ----

    void applyOptions();
    // Binds a picture to the engine batch with a blend mode, flushing what was bound before.
    void bindPicture(KGraphic *picture, int blendMode);
    void unbindTexture();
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

    // ---- data ----

    VyEngineHost *host;                  // observed; may be null
    std::vector<ZContentInfo> contents;  // data/content.cfg, in file order
    std::vector<std::unique_ptr<ZGeneratedContentInfo>> generatedContents;
    // The packages: owned by the engine (setCurrentContent, the loader), observed here.
    VyEngineContent *currentContent = nullptr;
    VyEngineContent *pushedContent = nullptr;
    bool initialised = false;
    bool active = false;
    bool quitRequested = false;
    bool restartRequested = false;
    bool shuttingDown = false;
    std::unique_ptr<VyResourceManager> resourceManager;
    // The texture format game.cfg chose (selectTextureFormat): atlases on, and the atlas picture
    // format (0 dds, 1 pvrt, 2 png, 3 pkm, 4 tga).
    bool atlasesOn = true;
    int atlasFormat = 0;
    // Configurations are the resource manager's; the engine observes them.
    VyConfiguration *atlasConfig = nullptr;
    VyConfiguration *texturesConfig = nullptr;
    VyConfiguration *hoverConfig = nullptr;
    VyConfiguration *systemScenesConfig = nullptr;
    VyConfiguration *missingSoundsConfig = nullptr;
    char language[kLanguageSize] = "English";
    std::unique_ptr<KBatch> batch;
    KGraphic *boundGraphic = nullptr;
    int boundBlendMode = 0;
    int qpxAdsPosition = -1;
    VyConfiguration *gameConfig = nullptr;
    VyConfiguration *linksConfig = nullptr;
    int reportLevel = 0;
    bool fullscreenState = false;
    // The script function "on_forced_fullscreen_mode", bound by the content set-up.
    std::function<void()> forcedFullscreenHandler;
    ErrorCallback errorCallback = nullptr;
    void *errorUserData = nullptr;

    // Process-wide: line breaks after any character (data/game.cfg "localization.charset").
    static inline int localizationCharset = 0;

private:
    static void loaderThreadMain(void *user, void *argument);
    static void switchBuildThreadMain(void *user, void *argument);
    // Builds a content the list names and hands it over as the loaded one, in the loading state,
    // then signals current. A build for a switch (current null) runs its after-build work instead
    // and leaves the loading state and the signal alone.
    void buildContent(const char *folder, const char *name, VyEngineContent *current);
    // Loader thread, after a build for a switch: the profile's save asked for meanwhile is read
    // into the package (VyEngineProfile.cpp).
    void loadRequestedProfile(VyEngineContent *content);
    // Main thread: hands the profile's save to the running build for a switch; false when it has
    // gone past taking it.
    bool attachProfileLoad();
    // Main thread: tells the scripts how loading a profile's save into the loaded package went,
    // and on a failure deletes the package and builds it again from the previous save when one
    // took the bad one's place (afterBuild: the work the first build ran after it).
    void profileLoaded(VyEngineContent *loaded, std::string path, bool read,
                       std::function<void(VyEngineContent &)> afterBuild);
    // The player's options as they stand now, for a content built on the loader thread.
    void noteOptionsAtLoadStart();
    void swapInLoadedContent();
    void showNoContentError();
    std::unique_ptr<VyEngineContent> createContent(const char *folder, const char *name);
    // Deletes a package the engine owns (with the hand-over lock held).
    void deleteContent(VyEngineContent *content);

    static inline char s_restartSceneName[kRestartSceneNameSize] = {};

    // The destructor deletes the packages and the resource manager before the modules go.
    VyEngineModuleList m_modules;
    // The package the loader built, handed over for the swap (observes one of m_ownedContents,
    // or a test's own); the loader's progress and whether a load for the current content runs.
    std::atomic<VyEngineContent *> m_loadedContent{nullptr};
    std::atomic<float> m_loadingPercentage{0.0f};
    std::atomic<bool> m_loading{false};
    // Held by the main thread around a frame's update and draw; never taken by the loader thread.
    std::recursive_mutex m_engineLock;
    // The content loader; resetting it waits for the thread to end.
    std::unique_ptr<KThread, KThread::Joiner> m_loaderThread;
    // Guards the hand-over between the loader thread and the main thread (loaded and pushed
    // contents, and the packages owned). The engine lock is never taken by the loader thread.
    std::mutex m_handOverLock;
    // The first package between beginInit and finishInit; observed.
    VyEngineContent *m_startingContent = nullptr;
    // Every package alive: the current one, a pushed one, one loaded and waiting for the swap.
    // The public pointers above only observe these.
    std::vector<std::unique_ptr<VyEngineContent>> m_ownedContents;
    std::thread::id m_mainThread = std::this_thread::get_id();
    // The layout of an engine without a host.
    VyScreenLayout m_ownLayout;
    std::unique_ptr<VySaveWriter> m_saveWriter;
    std::unique_ptr<VyInputProducer> m_input;
    // The content the loader thread builds (interned): set before the thread starts.
    const char *m_loaderContentName = nullptr;
    // A build for a switch (startContentBuild) runs until finishContentBuild: its random numbers'
    // fork and the work to run after it, set before the thread starts and read by it; the flag
    // is the main thread's.
    bool m_switchBuild = false;
    std::unique_ptr<KRandom::Fork> m_switchRandom;
    std::function<void(VyEngineContent &)> m_afterSwitchBuild;
    // A profile's save read into the package of a build for a switch (loadProfile while the build
    // runs). The main thread sets the path and the request under the hand-over lock; the build
    // takes the request once the package is built (closed from then on: a later one is not
    // taken) and leaves whether the save was read, which the main thread reads after the join.
    struct SwitchProfile {
        bool attached = false;   // main thread: the running build loads it
        bool announced = false;  // main thread: the scripts were told; they get a tick before the swap
        std::string path;        // under m_handOverLock
        bool requested = false;  // under m_handOverLock
        bool closed = false;     // under m_handOverLock
        bool read = false;       // loader thread until the join
    };
    SwitchProfile m_switchProfile;
};

// The blend factors of an engine blend mode on a picture: mode 1 (0, 5), 2 (4, 1), 3 (2, 3),
// any other (4, 5).
void applyEngineBlendMode(KGraphic *picture, int blendMode);
