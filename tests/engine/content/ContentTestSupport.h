#pragma once
// Shared by the tests of the content and the modules above it: hosts without a window, a content
// that records the script functions it calls instead of running them, and a package loaded on an
// engine made by tests/support/TestEngine.h. (The screen layout guard is in TestScenes.h.)

#include "engine/content/package/VyContent.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyScriptRecords.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestScenes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A host with no window, the default game description and options that read as 0.
class QuietHost : public VyEngineHost {
public:
    KWindow *hostWindow() const override { return nullptr; }
    const GameInfo &gameDescription() const override { return info; }
    VyScreenLayout &screenLayout() override { return layout; }
    int optionSwitch(Option) const override { return 0; }
    float optionVolume(Option) const override { return 0.0f; }
    void setOption(Option, float) override {}
    bool checkFullscreenMode() override { return false; }
    View worldView() const override { return {}; }
    void setWorldView(float, float, float, float) override {}
    void saveWorldView() override {}
    void restoreWorldView() override {}
    void reapplyClip() override {}
    int frameTickCount() const override { return ticksPerFrame; }
    void resetFrameTiming() override { frameTimingResets++; }
    void freeSpareBuffers() override {}
    GameInfo info;
    VyScreenLayout layout;
    int ticksPerFrame = 1;
    int frameTimingResets = 0;
};

// A host with no window whose state folder (profiles and game saves) is a folder of the test.
class StateHost : public QuietHost {
public:
    explicit StateHost(std::string folder) : m_folder(std::move(folder)) {}
    const char *stateFolder() const override { return m_folder.c_str(); }

private:
    std::string m_folder;
};

// A content that records the script functions it calls.
class RecordingContent : public VyContent {
public:
    using VyContent::VyContent;
    std::vector<std::string> calls;

protected:
    void callScript(VyScriptFunction *function, const ZValue *) override {
        if (function) calls.push_back(function->name);
    }
};

// A package of the game folder's content folder, made on the engine's script runtime (the engine
// has the script module) and loaded; Content is VyContent or a test's own kind of it.
template <class Content = RecordingContent>
std::unique_ptr<Content> loadTestContent(VyEngine &engine, const char *folder = "pack", const char *name = "pack") {
    auto content = std::make_unique<Content>(&engine, *engine.module<VyScriptModule>()->runtime(), folder, name);
    EXPECT_TRUE(content->load()) << "the package " << folder;
    return content;
}
