#pragma once
// Shared by the content tests: a guard that puts the screen layout back, and a content that
// records the script functions it calls instead of running them.

#include "engine/content/VyContent.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptRecords.h"

#include <string>
#include <utility>
#include <vector>

// Sets the centre and offsets of the screen layout; everything in the layout is put back at the
// end of the scope.
class ScreenLayoutGuard {
public:
    ScreenLayoutGuard(float centreX, float centreY, float offsetX, float offsetY)
        : m_saved{VyScreenLayout::centreX,        VyScreenLayout::centreY,      VyScreenLayout::offsetX,
                  VyScreenLayout::offsetY,        VyScreenLayout::visibleWidth, VyScreenLayout::visibleHeight,
                  VyScreenLayout::wideScreenWidth} {
        VyScreenLayout::centreX = centreX;
        VyScreenLayout::centreY = centreY;
        VyScreenLayout::offsetX = offsetX;
        VyScreenLayout::offsetY = offsetY;
    }
    ~ScreenLayoutGuard() {
        VyScreenLayout::centreX = m_saved[0];
        VyScreenLayout::centreY = m_saved[1];
        VyScreenLayout::offsetX = m_saved[2];
        VyScreenLayout::offsetY = m_saved[3];
        VyScreenLayout::visibleWidth = m_saved[4];
        VyScreenLayout::visibleHeight = m_saved[5];
        VyScreenLayout::wideScreenWidth = m_saved[6];
    }
    ScreenLayoutGuard(const ScreenLayoutGuard &) = delete;
    ScreenLayoutGuard &operator=(const ScreenLayoutGuard &) = delete;

private:
    float m_saved[7];
};

// A host with no window, the default game description and options that read as 0.
class QuietHost : public VyEngineHost {
public:
    KWindow *hostWindow() const override { return nullptr; }
    const GameInfo &gameDescription() const override { return info; }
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
