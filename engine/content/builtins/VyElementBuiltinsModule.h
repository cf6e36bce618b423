#pragma once
// The engine module of the content's built-ins: it installs the element and scene built-ins
// (VyElementBuiltins.h, VySceneBuiltins.h) into the script module's runtime at engine start, and
// writes the screenshots they ask for once the frame is drawn. Owned by the engine's module list;
// it owns the paths of the screenshots asked for. Main thread.

#include "engine/core/engine/VyEngineModule.h"

#include <string>
#include <vector>

struct VyScreenLayout;

class VyElementBuiltinsModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "element built-ins"; }
    // Installs the handlers into the script module's runtime (listed after the script module).
    void start(VyEngine &engine) override;
    // Writes the screenshots asked for during the frame's ticks.
    void frameDrawn(VyEngine &engine) override;

    // A PNG of the next drawn frame, written to that path (folders made when missing).
    void requestScreenshot(std::string path) { m_screenshots.push_back(std::move(path)); }
    const std::vector<std::string> &pendingScreenshots() const { return m_screenshots; }

private:
    std::vector<std::string> m_screenshots;
};

// Reads the back buffer (the visible width with the wide-screen offset, by the visible height)
// and writes it as a PNG; false, with a log line, when it cannot be read or written.
bool writeScreenshot(const VyScreenLayout &screen, const char *path);
