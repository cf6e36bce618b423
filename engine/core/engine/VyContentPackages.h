#pragma once
// The engine's content packages: the list of data/content.cfg and the packages made at run time
// from another one, the packages alive (the current one, a pushed one, one the loader built and
// handed over for the swap), and the loader thread that builds a package while the main thread
// runs the current one. Owned by the engine (VyEngine::packages), which builds the first package
// at its start and swaps a loaded one in at the start of a frame.
//
// Threads: main thread, except what VyEngineContent.h allows the content loader (the lists, the
// loading percentage). The packages are owned here; the pointers handed out only observe them.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZValue.h"
#include "engine/core/engine/VyEngineHost.h"
#include "framework/system/KRandom.h"
#include "framework/system/KThread.h"

class VyEngine;
class VyEngineContent;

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

// The packages a game can switch to: read from data/content.cfg at the start, and the ones the
// scripts make from another package.
struct VyContentList {
    std::vector<ZContentInfo> named;  // data/content.cfg, in file order
    std::vector<std::unique_ptr<ZGeneratedContentInfo>> generated;
};

class VyContentPackages {
public:
    explicit VyContentPackages(VyEngine &engine);
    VyContentPackages(const VyContentPackages &) = delete;
    VyContentPackages &operator=(const VyContentPackages &) = delete;
    ~VyContentPackages() { deleteAll(); }
    // Waits for the loader, then deletes a package waiting for the swap, a pushed one and the
    // current one, and forgets the list of data/content.cfg (the engine's end).
    void deleteAll();

    VyContentList &list() { return m_list; }
    const VyContentList &list() const { return m_list; }
    // The content-list entry of an interned name, or null.
    const ZContentInfo *findContent(const char *name) const;
    const ZGeneratedContentInfo *findGeneratedContent(const char *name) const;
    // Whether a package of that name is listed; reports the name through the engine when not.
    bool checkContentExists(const char *name);

    // ---- the packages alive (main thread) ----

    VyEngineContent *current() const { return m_current; }
    VyEngineContent *pushed() const { return m_pushed; }
    // Makes a package the current one; owned from now on (null: none).
    void setCurrentContent(std::unique_ptr<VyEngineContent> content);
    // Makes content the current one, observed and not owned (null: none): a test's own package.
    void observeCurrent(VyEngineContent *content) { m_current = content; }
    // A package the first module that builds packages makes; null (logged) when none does.
    std::unique_ptr<VyEngineContent> createContent(const char *folder, const char *name);

    // ---- switching ----

    // Starts building the named content on the loader thread; refused while another load runs.
    bool startContentLoad(const char *name);
    // Keeps the current package alive as the pushed one and starts loading the named one.
    void pushContent(const char *name);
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
    // caller then uses contentLoadThread). With loadsProfile the current profile's save of that
    // content is read into the package before the thread starts to build it, so the build cannot
    // be done before it is asked for. Main thread.
    bool startContentBuild(const char *name, std::function<void(VyEngineContent &)> afterBuild,
                           bool loadsProfile = false);
    // Main thread: waits for the build startContentBuild (or startFirstBuild) started and moves
    // the random sequence on past its draws. Nothing without one.
    void finishContentBuild();
    // Builds the current package, the game's first, on the loader thread (at once on this thread
    // when none can be started), far behind the main thread, which meanwhile plays the splash:
    // work that would otherwise take one frame. Like a build for a switch, it draws from a fork
    // of the random sequence and keeps its option values apart; finishContentBuild ends it, and
    // the engine then hands the package its options. Main thread.
    void startFirstBuild();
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
    bool hasWaitingContent() const { return m_switchBuild || m_loaded.load(); }
    // The content the loader built and handed over, waiting to be swapped in (null: none). Any
    // thread.
    VyEngineContent *loadedContent() const { return m_loaded.load(); }
    // Makes content the loaded one, observed and not owned (null: none): a test's own package
    // standing for one the loader built. Main thread, with no loader running.
    void observeLoadedContent(VyEngineContent *content) { m_loaded.store(content); }
    // A content that finished loading replaces the current one once the current content's script
    // has moved its transition to the switching state (the start of a frame). A pushed content
    // stays alive; any other is deleted. A pushed content that comes back reloads its profile list
    // then.
    void swapInLoadedContent();
    // Loads the current profile's game save into the package the loader builds, before it
    // becomes current: the scripts of the current package get "profile_loaded", or, when the save
    // does not load, the loaded package is deleted and either built again, loading the previous
    // save that took the bad one's place, or the scripts get "corrupted_profile". While a build
    // for a switch runs, the save is read on its thread once the package is built and the
    // scripts hear of it when the build has ended (frames go on meanwhile); otherwise the loader
    // is waited for and the save read at once.
    void loadProfile();

    // ---- the loader ----

    // The content loader's progress report.
    void setLoadingPercentage(float percentage) { m_loadingPercentage.store(percentage); }
    float loadingPercentage() const { return m_loadingPercentage.load(); }
    bool isLoading() const { return m_loading.load(); }
    // The player's option as it stood when the loader thread started, copied on the main thread:
    // a content built there reads these, for the game's own cells are the main thread's
    // (VyEngineContent::adoptOptions hands its changes over at the swap).
    ZValue &optionAtLoadStart(VyEngineHost::Option option) { return m_optionsAtLoadStart[option]; }
    // True while a loader thread exists that has not finished.
    bool isLoaderRunning() const;
    // Waits for the content loader thread to end and lets it go (nothing without one). Main
    // thread.
    void waitForLoader();

private:
    static void loaderThreadMain(void *user, void *argument);
    static void switchBuildThreadMain(void *user, void *argument);
    static void firstBuildThreadMain(void *user, void *argument);
    // Starts a build for a switch or the first package's on the loader thread (threadMain), after
    // the one before has ended, loading the current profile's save into it with loadsProfile;
    // false, with nothing started, when no thread could be.
    bool startBuildThread(KThread::Function threadMain, bool loadsProfile = false);
    // Builds a content the list names and hands it over as the loaded one, in the loading state,
    // then signals current. A build for a switch (current null) runs its after-build work instead
    // and leaves the loading state and the signal alone.
    void buildContent(const char *folder, const char *name, VyEngineContent *current);
    // Loader thread, after a build for a switch: the profile's save asked for meanwhile is read
    // into the package.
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
    // Deletes a package owned here (with the hand-over lock held).
    void deleteContent(VyEngineContent *content);

    VyEngine &m_engine;
    VyContentList m_list;
    // The packages: owned in m_owned, observed here (or a test's own).
    VyEngineContent *m_current = nullptr;
    VyEngineContent *m_pushed = nullptr;
    // The package the loader built, handed over for the swap; the loader's progress and whether
    // a load for the current content runs.
    std::atomic<VyEngineContent *> m_loaded{nullptr};
    // The pushed package the loader handed back as the loaded one (under m_handOverLock): it
    // reloads its profile list at the swap.
    VyEngineContent *m_cameBack = nullptr;
    std::atomic<float> m_loadingPercentage{0.0f};
    std::atomic<bool> m_loading{false};
    ZValue m_optionsAtLoadStart[VyEngineHost::kOptionCount];
    // The content loader; resetting it waits for the thread to end.
    std::unique_ptr<KThread, KThread::Joiner> m_loaderThread;
    // Guards the hand-over between the loader thread and the main thread (the current, loaded
    // and pushed packages, and the packages owned). The engine lock is never taken by the loader
    // thread.
    std::mutex m_handOverLock;
    // Every package alive: the current one, a pushed one, one loaded and waiting for the swap.
    std::vector<std::unique_ptr<VyEngineContent>> m_owned;
    // The content the loader thread builds (interned): set before the thread starts.
    const char *m_loaderContentName = nullptr;
    // A build for a switch (startContentBuild) or the first package's (startFirstBuild) runs until
    // finishContentBuild: its random numbers' fork and the work to run after it, set before the
    // thread starts and read by it; the flag is the main thread's.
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
