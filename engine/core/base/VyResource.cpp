/*
 * Sets up a resource's identity and decides whether a guarded load has to read its file. init
 * leaves no stored time, so under kLoadWhenChanged the first loadIfChanged that finds the file
 * loads it.
 */
#include "engine/core/base/VyResource.h"

#include "engine/core/base/ZStringTable.h"
#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"

std::recursive_mutex &VyResource::reloadLock() {
    static std::recursive_mutex lock;
    return lock;
}

void VyResource::init(VyResourceManager *, const char *name, VyResourceKind kind) {
    m_nextInBucket = nullptr;
    m_nextCreated = nullptr;
    m_name = ZStringTable::instance().intern(name);
    m_path = m_name;
    m_useCount.store(0, std::memory_order_relaxed);
    m_kind = kind;
    clearStoredTime();
}

int VyResource::loadIfChanged(VyResourceManager *manager) {
    const int policy = loadPolicy();
    if (policy == kLoadNever) return policy;

    std::lock_guard<std::recursive_mutex> guard(reloadLock());
    if (policy == kLoadWhenChanged) {
        char resolved[KSystem::kPathSize];
        KSystem::makeDataFilePath(m_path ? m_path : "", resolved);
        KResourceFileInfo info;
        // A file that cannot be examined is not there to load.
        if (!KResource::getFileInfo(resolved, &info) || info.isFolder) return policy;
        // Any difference counts, so a file replaced by an older one is loaded again.
        if (m_hasStoredTime && info.modificationTime == m_storedTime) return policy;
        // Stored before load runs, so that a load which clears the time on failure has the last
        // word.
        setStoredTime(info.modificationTime);
    }
    load(manager);
    return policy;
}
