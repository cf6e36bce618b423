#pragma once
// An engine for tests, in the test program's game folder (GameFolder.h): the modules the test
// names, in start order; data/game.cfg and data/content.cfg as the test gives them (by default an
// empty game.cfg and a content list that names no package, so the engine builds none of its own);
// the 1024 x 768 screen the scene tests lay out on; and, when asked, the engine's error reports
// collected. Needs only the engine library: the content tests' support
// (tests/engine/content/ContentTestSupport.h) adds the package a test loads on it.
//
//   engine = TestEngineBuilder().with<VyScriptModule>().with<VyContentModule>().gameCfg("startup=room\n").start();
//
// Main thread of the test only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineModule.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "tests/support/GameFolder.h"

class TestEngineBuilder {
public:
    // The screen most tests lay scenes out on: 1024 x 768, centred.
    static VyScreenLayout screen1024() {
        VyScreenLayout layout;
        layout.visibleWidth = 1024.0f;
        layout.visibleHeight = 768.0f;
        layout.centreX = 512.0f;
        layout.centreY = 384.0f;
        return layout;
    }

    // A module made from the arguments, after those added before.
    template <class Module, class... Arguments>
    TestEngineBuilder &with(Arguments &&...arguments) {
        m_modules.push_back(std::make_unique<Module>(std::forward<Arguments>(arguments)...));
        return *this;
    }
    // Modules made elsewhere (the program's list), after those added before.
    TestEngineBuilder &with(VyEngineModuleList modules) {
        for (auto &module : modules) m_modules.push_back(std::move(module));
        return *this;
    }
    TestEngineBuilder &gameCfg(std::string text) {
        m_gameCfg = std::move(text);
        return *this;
    }
    TestEngineBuilder &contentCfg(std::string text) {
        m_contentCfg = std::move(text);
        return *this;
    }
    // The engine's host (observed; it must outlive the engine); none by default.
    TestEngineBuilder &host(VyEngineHost *host) {
        m_host = host;
        return *this;
    }
    // Another screen; with a host it is the host's layout that is set.
    TestEngineBuilder &screen(const VyScreenLayout &layout) {
        m_screen = layout;
        return *this;
    }
    // The layout stays as the host (or a new engine) has it.
    TestEngineBuilder &keepScreen() {
        m_screen.reset();
        return *this;
    }
    // The engine's error reports (script errors, engine messages) are added to reports, which
    // must outlive the engine.
    TestEngineBuilder &reportsTo(std::vector<std::string> &reports) {
        m_reports = &reports;
        return *this;
    }

    // The engine with its modules attached, not started: a test may register what the modules
    // take before the start (scene kinds), then call init.
    std::unique_ptr<VyEngine> make() {
        gameFolder();
        writeGameFile("data/game.cfg", m_gameCfg);
        writeGameFile("data/content.cfg", m_contentCfg);
        auto engine = std::make_unique<VyEngine>(m_host, std::move(m_modules));
        if (m_screen) engine->layout() = *m_screen;
        if (m_reports) {
            engine->hooks().errorCallback = [](const char *text, void *reports) {
                static_cast<std::vector<std::string> *>(reports)->emplace_back(text);
            };
            engine->hooks().errorUserData = m_reports;
        }
        return engine;
    }
    // The engine, started (init): the modules started, the content list's main package built.
    std::unique_ptr<VyEngine> start() {
        std::unique_ptr<VyEngine> engine = make();
        engine->init();
        return engine;
    }

private:
    VyEngineModuleList m_modules;
    std::string m_gameCfg;
    std::string m_contentCfg = "none=none\n";
    VyEngineHost *m_host = nullptr;
    std::optional<VyScreenLayout> m_screen = screen1024();
    std::vector<std::string> *m_reports = nullptr;
};
