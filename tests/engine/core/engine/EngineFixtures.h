#pragma once
// A journal of what the engine asked its neighbour modules for, content packages that record their
// life, and an engine fixture in a game folder made by the test.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/GameFolder.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyEngineHooks.h"

struct Journal {
    static std::mutex &lock() {
        static std::mutex m;
        return m;
    }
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
        list.swap(entries());
        return list;
    }
};

class FakeContent : public VyEngineContent {
public:
    FakeContent(const char *folder, const char *name) : m_name(name), m_folder(folder ? folder : "") { ++alive; }
    ~FakeContent() override {
        Journal::add("delete " + std::string(m_name));
        --alive;
    }

    const char *contentName() const override { return m_name; }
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
    void update() override { ++updates; }
    void draw() override { ++draws; }

    const std::string &folder() const { return m_folder; }

    static inline std::atomic<int> alive{0};
    static inline std::atomic<bool> holdLoads{false};
    std::atomic<int> state{kTransitionSwitching};
    std::atomic<int> loadedSignals{0};
    int resumeMark = 0;
    int updates = 0;
    int draws = 0;

private:
    const char *m_name;
    std::string m_folder;
};

// Hooks that write what they are asked into the journal; contents are FakeContent.
inline void installJournalHooks() {
    VyEngineHooks &hooks = VyEngineHooks::get();
    hooks = VyEngineHooks{};
    hooks.createResourceManager = [](VyEngine &) { Journal::add("create resource manager"); };
    hooks.deleteResourceManager = [](VyEngine &) { Journal::add("delete resource manager"); };
    hooks.createVideoManager = [](VyEngine &) { Journal::add("create video manager"); };
    hooks.registerBuiltinTables = [] { Journal::add("register built-ins"); };
    hooks.loadGlyphSets = [](VyEngine &) { Journal::add("glyph sets"); };
    hooks.runFontGenerator = [](VyEngine &) { Journal::add("fonts"); };
    hooks.setFontInUse = [](VyEngine &, int slot, bool inUse) {
        Journal::add("font " + std::to_string(slot) + (inUse ? " in use" : " released"));
    };
    hooks.loadLocalization = [](VyEngine &) { Journal::add("localisation"); };
    hooks.loadAtlasMaps = [](VyEngine &) { Journal::add("atlas maps"); };
    hooks.createContent = [](VyEngine &, const char *folder, const char *name) -> VyEngineContent * {
        Journal::add("create " + std::string(name) + " from " + folder);
        return new FakeContent(folder, name);
    };
}

// A game (no window) and its engine, built from the configuration texts given.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        removeGameFile("game.xml");
        installJournalHooks();
        Journal::take();
    }
    void TearDown() override {
        engine.reset();
        game.reset();
        VyEngineHooks::get() = VyEngineHooks{};
        VyEngine::setRestartSceneName("");
        EXPECT_EQ(FakeContent::alive.load(), 0) << "every content is deleted with the engine";
    }

    void startEngine(const std::string &gameCfg, const std::string &contentCfg) {
        writeGameFile("data/game.cfg", gameCfg);
        writeGameFile("data/content.cfg", contentCfg);
        if (!game) game = std::make_unique<VyGame>();
        engine = std::make_unique<VyEngine>(game.get());
        engine->init();
        engine->initialised = engine->active = true;
    }

    FakeContent *current() { return static_cast<FakeContent *>(engine->currentContent); }

    std::unique_ptr<VyGame> game;
    std::unique_ptr<VyEngine> engine;
};
