/*
 * Points the shared KDeviceHooks at lambdas that append to two static lists, and gives each test a
 * 320 x 240 window of its own. SetUp installs the hooks before the window is made, then empties
 * the call list, so that a test reads the calls its own steps cause. TearDown destroys the window
 * while the hooks still stand, then puts empty ones back.
 */
#pragma once
// A headless game window for the tests, with the device hooks recording what the window asks of
// the picture, batch and shader layers.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/window/KDeviceHooks.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindowD3D9.h"
#include "platform/os/OsWindow.h"

struct HookLog {
    static std::vector<std::string> &calls() {
        static std::vector<std::string> list;
        return list;
    }
    struct Rect {
        float x1, y1, x2, y2, opacity;
    };
    static std::vector<Rect> &fills() {
        static std::vector<Rect> list;
        return list;
    }

    static void install() {
        calls().clear();
        fills().clear();
        KDeviceHooks &h = KDeviceHooks::get();
        // Starts from empty hooks, so that none set by an earlier test remains.
        h = KDeviceHooks{};
        h.releaseShaders = [] { calls().push_back("releaseShaders"); };
        h.recreateShaders = [] { calls().push_back("recreateShaders"); };
        h.releaseBatches = [] { calls().push_back("releaseBatches"); };
        h.recreateBatchBuffers = [] { calls().push_back("recreateBatchBuffers"); };
        h.bindBatchDeviceState = [] { calls().push_back("bindBatchDeviceState"); };
        // The flag goes into the logged name, so a test can tell a full release from a partial
        // one.
        h.releasePictures = [](bool all) { calls().push_back(all ? "releasePictures(all)" : "releasePictures"); };
        h.reloadRenderTargets = [] { calls().push_back("reloadRenderTargets"); };
        h.bindDeviceState = [](KWindowD3D9 *) { calls().push_back("bindDeviceState"); };
        h.fillRectBlack = [](float x1, float y1, float x2, float y2, float opacity) {
            fills().push_back({x1, y1, x2, y2, opacity});
        };
    }
    static void uninstall() { KDeviceHooks::get() = KDeviceHooks{}; }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        HookLog::install();
        window = std::make_unique<KWindowD3D9>();
        window->setWindowedSize(320, 240);
        if (!window->createGameWindow(320, 240, 32, true, "test")) {
            // TearDown also runs after a skip; resetting an empty pointer there does nothing.
            window.reset();
            GTEST_SKIP() << "no headless OpenGL device";
        }
        HookLog::calls().clear();
    }
    void TearDown() override {
        window.reset();
        HookLog::uninstall();
    }

    // Feeds SDL events through the platform window and pumps them into the window procedure.
    void feed(const std::vector<SDL_Event> &events) {
        for (const SDL_Event &event : events) window->getHwnd()->translate(event);
        window->processEvents();
    }

    std::unique_ptr<KWindowD3D9> window;
};
