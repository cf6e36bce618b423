// The engine's part in profiles: the current profile's save loaded into a freshly built package.

#include "engine/core/engine/VyEngine.h"
#include "framework/system/KLog.h"

#include <cstdio>
#include <string>

void VyEngine::loadProfile() {
    VyEngineContent *current = currentContent;
    VyEngineContent *loaded = waitingContent();
    if (!current || !loaded) return;
    const char *name = loaded->contentName();
    const std::string path = current->profileSavePath(name);
    if (path.empty() || loaded->loadGame(path.c_str())) {
        current->raiseActiveSignal("profile_loaded");
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        loadedContent.store(nullptr);
        deleteContent(loaded);
    }
    // A failed load put the previous save in the bad one's place: the package is built again.
    if (FILE *again = std::fopen(path.c_str(), "rb")) {
        std::fclose(again);
        KLog::info("Profiles", "loading '%s' again from the previous save", name ? name : "");
        startContentLoad(name);
        return;
    }
    current->raiseActiveSignal("corrupted_profile");
}
