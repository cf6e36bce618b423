// The engine's part in profiles: the current profile's save loaded into a freshly built package.

#include "engine/core/engine/VyEngine.h"
#include "framework/system/KLog.h"

#include <cstdio>
#include <string>

void VyEngine::loadProfile() {
    if (attachProfileLoad()) return;
    m_loaderThread.reset();  // waits for the loader to end
    VyEngineContent *current = currentContent;
    VyEngineContent *loaded = waitingContent();
    if (!current || !loaded) return;
    const std::string path = current->profileSavePath(loaded->contentName());
    profileLoaded(loaded, path, path.empty() || loaded->loadGame(path.c_str()), nullptr);
}

bool VyEngine::attachProfileLoad() {
    if (!m_switchBuild || !onMainThread() || !currentContent) return false;
    std::string path = currentContent->profileSavePath(m_loaderContentName);
    std::lock_guard<std::mutex> guard(m_handOverLock);
    if (m_switchProfile.closed) return false;
    m_switchProfile.path = std::move(path);
    m_switchProfile.requested = true;
    m_switchProfile.attached = true;
    return true;
}

void VyEngine::loadRequestedProfile(VyEngineContent *content) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_switchProfile.closed = true;
        if (!m_switchProfile.requested) return;
        path = m_switchProfile.path;
    }
    m_switchProfile.read = content && (path.empty() || content->loadGame(path.c_str()));
}

void VyEngine::profileLoaded(VyEngineContent *loaded, std::string path, bool read,
                             std::function<void(VyEngineContent &)> afterBuild) {
    VyEngineContent *current = currentContent;
    if (!current) return;
    if (read) {
        current->raiseActiveSignal("profile_loaded");
        return;
    }
    const char *name = loaded->contentName();
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_loadedContent.store(nullptr);
        deleteContent(loaded);
    }
    // A failed load put the previous save in the bad one's place: the package is built again and
    // that save loaded into it.
    if (FILE *again = std::fopen(path.c_str(), "rb")) {
        std::fclose(again);
        KLog::info("Profiles", "loading '%s' again from the previous save", name ? name : "");
        if (startContentBuild(name, std::move(afterBuild))) attachProfileLoad();
        else startContentLoad(name);
        return;
    }
    current->raiseActiveSignal("corrupted_profile");
}
