#pragma once
// Shared by the content tests: hosts without a window, and a content that records the script
// functions it calls instead of running them. (The screen layout guard is in TestScenes.h.)

#include "engine/content/package/VyContent.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/script/VyScriptRecords.h"
#include "tests/support/TestScenes.h"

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
    void resetFrameTiming() override {}
    void freeSpareBuffers() override {}
    GameInfo info;
    VyScreenLayout layout;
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
