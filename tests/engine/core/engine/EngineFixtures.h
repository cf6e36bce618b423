/*
 * Lets a test start an engine on two recording modules and read back, as plain strings, which
 * steps it ran and in what order. The fixture starts the engine through TestEngineBuilder, and the
 * second module answers requests for packages with FakeContent objects. Modules and packages write
 * to one static journal, which a test empties with take() and compares. The journal is locked
 * because a package can be built on the loader thread while the test runs. Journal, live count and
 * load hold outlast a test, so SetUp and TearDown put them back in order.
 */
#pragma once
// A journal of what the engine asked its modules for, content packages that record their life,
// and an engine fixture in a game folder made by the test.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/GameFolder.h"
#include "tests/support/TestEngine.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyEngineModule.h"

struct Journal {
    // Function-local statics of inline functions: one mutex and one list for the whole program,
    // however many test files include this header.
    static std::mutex &lock() {
        static std::mutex m;
        return m;
    }
    // Hands out the list unlocked; add() and take() hold lock() around it, and a new caller must
    // do the same.
    static std::vector<std::string> &entries() {
        static std::vector<std::string> list;
        return list;
    }
    static void add(const std::string &entry) {
        std::lock_guard<std::mutex> guard(lock());
        entries().push_back(entry);
    }
    static std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(lock());
        std::vector<std::string> list;
        // The swap reads and empties the list under one lock, so an entry from the loader thread
        // lands in this list or in the next one and is not lost.
        list.swap(entries());
        return list;
    }
};

class FakeContent : public VyEngineContent {
public:
    // The name is kept as a bare pointer, so its text must outlive the package; the folder is
    // copied, with null turned into an empty string.
    FakeContent(const char *folder, const char *name) : m_name(name), m_folder(folder ? folder : "") { ++alive; }
    ~FakeContent() override {
        Journal::add("delete " + std::string(m_name));
        --alive;
    }

    const char *contentName() const override { return m_name; }
    // Waits before it writes its entry, so while holdLoads is set a test can rely on "load" being
    // absent from the journal.
    bool load() override {
        while (holdLoads.load()) std::this_thread::yield();
        Journal::add("load " + std::string(m_name));
        return true;
    }
    void gotoScene(const char *scene) override {
        Journal::add("goto " + std::string(scene ? scene : "<start-up scene>"));
    }
    void setResumeMark(int mark) override { resumeMark = mark; }
    int transitionState() const override { return state.load(); }
    void setTransitionState(int value) override { state.store(value); }
    void stopBackgroundMusic() override { Journal::add("stop music " + std::string(m_name)); }
    void replayBackgroundMusic() override { Journal::add("replay music " + std::string(m_name)); }
    void reloadProfiles() override { Journal::add("reload profiles " + std::string(m_name)); }
    void signalContentLoaded() override { ++loadedSignals; }
    void cleanUp() override { Journal::add("clean up " + std::string(m_name)); }
    void update() override { ++updates; }
    void draw() override { ++draws; }
    void pause() override { Journal::add("pause " + std::string(m_name)); }
    bool hasPausedMenu() const override { return pausedMenu; }
    void resume(float particleMultiplier) override {
        // to_string gives six decimals, so the first four characters keep two of them: 0.25
        // becomes "0.250000" and is written "0.25".
        Journal::add("resume " + std::string(m_name) + " " + std::to_string(particleMultiplier).substr(0, 4));
        resumeMark = 1;
    }

    const std::string &folder() const { return m_folder; }

    static inline std::atomic<int> alive{0};
    static inline std::atomic<bool> holdLoads{false};
    // Starts in the switching state, so a loaded package can replace this one at the next frame
    // unless a test sets another state.
    std::atomic<int> state{kTransitionSwitching};
    std::atomic<int> loadedSignals{0};
    int resumeMark = 0;
    bool pausedMenu = false;
    // Updates and draws are counted, not journalled, so an exact comparison of a frame's journal
    // sees the module steps alone.
    int updates = 0;
    int draws = 0;

private:
    const char *m_name;
    std::string m_folder;
};

// A module that writes every step the engine runs into the journal, with its name; the one made
// with makesContents builds FakeContent packages.
class JournalModule : public VyEngineModule {
public:
    JournalModule(const char *name, bool makesContents) : m_name(name), m_makesContents(makesContents) {}

    const char *moduleName() const override { return m_name; }
    void attach(VyEngine &) override { add("attach"); }
    void start(VyEngine &) override { add("start"); }
    void stop(VyEngine &) override { add("stop"); }
    void loadAtlasMaps(VyEngine &) override { add("atlas maps"); }
    std::unique_ptr<VyEngineContent> createContent(VyEngine &, const char *folder, const char *name) override {
        if (!m_makesContents) return nullptr;
        Journal::add("create " + std::string(name) + " from " + folder);
        return std::make_unique<FakeContent>(folder, name);
    }
    void frame(VyEngine &) override { add("frame"); }
    void pause(VyEngine &) override { add("pause"); }
    void resume(VyEngine &) override { add("resume"); }
    void optionsApplied(VyEngine &) override { add("options"); }

private:
    void add(const std::string &step) { Journal::add(step + " " + m_name); }

    const char *m_name;
    bool m_makesContents;
};

// Two journal modules, "first" and "second"; the second builds the packages.
inline VyEngineModuleList journalModules() {
    VyEngineModuleList modules;
    modules.push_back(std::make_unique<JournalModule>("first", false));
    modules.push_back(std::make_unique<JournalModule>("second", true));
    return modules;
}

// A game (no window) and its engine, built from the configuration texts given.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        removeGameFile("game.xml");
        Journal::take();
    }
    void TearDown() override {
        // A build a failed test held back ends, so that the engine can wait for it.
        FakeContent::holdLoads = false;
        // The engine goes before the game that hosts it, and both go before the live count is
        // checked.
        engine.reset();
        game.reset();
        VyEngine::setRestartSceneName("");
        EXPECT_EQ(FakeContent::alive.load(), 0) << "every content is deleted with the engine";
    }

    void startEngine(const std::string &gameCfg, const std::string &contentCfg) {
        // A second call in one test keeps the game and replaces just the engine.
        if (!game) game = std::make_unique<VyGame>(&journalModules);
        engine = TestEngineBuilder()
                     .with(journalModules())
                     .host(game.get())
                     .keepScreen()
                     .gameCfg(gameCfg)
                     .contentCfg(contentCfg)
                     .start();
        // Set by hand because frame() runs its steps on an active engine only.
        engine->runState().initialised = engine->runState().active = true;
    }

    // The cast holds because JournalModule builds nothing but FakeContent; with no current package
    // the result is null.
    FakeContent *current() { return static_cast<FakeContent *>(engine->packages().current()); }

    std::unique_ptr<VyGame> game;
    std::unique_ptr<VyEngine> engine;
};
