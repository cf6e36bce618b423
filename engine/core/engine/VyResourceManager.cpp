/*
 * Hands out engine resources by name and moves their data in and out of memory as their use counts
 * leave and reach zero. A request searches the name's bucket; on a miss an object comes from the
 * pool of its kind, is set up and is linked into the bucket and the creation list. Acquiring and
 * releasing then work on that object under the reload lock, apart from the table lock that guards
 * the lookup structures. The graphics switch walks the creation list and drops or reloads the data
 * of resources in use, leaving their counts alone.
 */
#include "engine/core/engine/VyResourceManager.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/engine/VyEngine.h"
#include "framework/system/KLog.h"
#include "framework/window/KWindow.h"

namespace {

// Needs the name that init has stored, so create runs the set-up only after init.
void setUpConfiguration(VyResource *resource, VyResourceManager &) {
    static_cast<VyConfiguration *>(resource)->setPath(resource->name());
}

// Both ends are excluded, so a kind that passes is a usable index into m_kinds and m_pools.
bool validKind(VyResourceKind kind) { return kind > kVyResourceNone && kind < kVyResourceKindCount; }

}  // namespace

// ---- kinds ----------------------------------------------------------------------------------

bool VyResourceManager::registerKind(VyResourceKind kind, const VyResourceKindSetUp &setUp) {
    // A set createPool is also the mark of a registered kind, so an entry without one is refused
    // here.
    if (!validKind(kind) || !setUp.createPool) {
        KLog::error("Resources", "kind %d cannot be registered", static_cast<int>(kind));
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(m_tableLock);
    if (m_kinds[kind].createPool) {
        KLog::error("Resources", "kind %d is already registered", static_cast<int>(kind));
        return false;
    }
    m_kinds[kind] = setUp;
    return true;
}

bool VyResourceManager::isKindRegistered(VyResourceKind kind) const {
    std::lock_guard<std::recursive_mutex> guard(m_tableLock);
    // The range test comes first and keeps a bad kind from indexing the table.
    return validKind(kind) && m_kinds[kind].createPool;
}

// ---- construction ---------------------------------------------------------------------------

VyResourceManager::VyResourceManager(VyEngine *engine) : m_engine(engine), m_mainThread(std::this_thread::get_id()) {
    // Must come before the request below: create finds no pool for an unregistered kind and would
    // return null.
    m_kinds[kVyResourceConfiguration] = {VyResourcePoolOf<VyConfiguration>::create, setUpConfiguration};
    m_soundVolumes = getConfiguration(kSoundVolumesPath, false);
    if (m_soundVolumes) {
        // Set before the acquire, so the step is in place when the load runs.
        m_soundVolumes->setGrowStep(kVolumesGrowStep);
        acquire(m_soundVolumes);
    }
}

// The bucket chains run through the objects themselves, so all data is freed before the pools that
// hold those objects go. Use counts are not consulted.
VyResourceManager::~VyResourceManager() {
    for (VyResource *head : m_buckets)
        for (VyResource *r = head; r; r = r->nextInBucket()) r->freeData();
    std::memset(m_buckets, 0, sizeof m_buckets);
    m_count = 0;
    m_firstCreated = m_lastCreated = nullptr;
    for (auto &pool : m_pools) pool.reset();
    m_soundVolumes = nullptr;
}

// ---- getters --------------------------------------------------------------------------------

VyConfiguration *VyResourceManager::getConfiguration(const char *name, bool acquireNow) {
    return static_cast<VyConfiguration *>(getResource(name, kVyResourceConfiguration, acquireNow));
}

VyResource *VyResourceManager::getResource(const char *name, VyResourceKind kind, bool acquireNew,
                                           VyResourceKind alsoAccepted) {
    if (!name || !validKind(kind)) return nullptr;
    VyResource *resource = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_tableLock);
        // Search and creation share one hold of the lock; otherwise two threads asking for the
        // same new name could each make a resource.
        resource = findOfKind(name, kind, alsoAccepted);
        // A resource that already exists is returned with its use count unchanged, even when
        // acquireNew is set.
        if (resource) return resource;
        resource = create(name, kind);
    }
    // Loaded after it is registered, outside the table lock: a thread that finds it meanwhile
    // and acquires it waits on the reload lock until the data is there.
    if (resource && acquireNew) acquire(resource);
    return resource;
}

VyResource *VyResourceManager::findResource(const char *name) const {
    if (!name) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_tableLock);
    for (VyResource *r = m_buckets[ZStringTable::bucketOf(name)]; r; r = r->nextInBucket())
        if (std::strcmp(r->name(), name) == 0) return r;
    return nullptr;
}

// The caller holds the table lock. Both accepted kinds rank equally, so chain order decides: if a
// plain texture and later an atlas texture were made under one name, a request accepting both gets
// the atlas texture, which is nearer the head.
VyResource *VyResourceManager::findOfKind(const char *name, VyResourceKind kind, VyResourceKind alsoAccepted) const {
    for (VyResource *r = m_buckets[ZStringTable::bucketOf(name)]; r; r = r->nextInBucket()) {
        if (std::strcmp(r->name(), name) != 0) continue;
        if (r->kind() == kind) return r;
        if (alsoAccepted != kVyResourceNone && r->kind() == alsoAccepted) return r;
    }
    return nullptr;
}

// Called with the table lock held.
VyResourcePool *VyResourceManager::poolOf(VyResourceKind kind) {
    // Pools are made on demand. An unregistered kind leaves the entry null, which create passes on
    // as a null resource.
    if (!m_pools[kind] && m_kinds[kind].createPool) m_pools[kind].reset(m_kinds[kind].createPool());
    return m_pools[kind].get();
}

// Called with the table lock held.
VyResource *VyResourceManager::create(const char *name, VyResourceKind kind) {
    VyResourcePool *pool = poolOf(kind);
    VyResource *resource = pool ? pool->allocate() : nullptr;
    if (!resource) return nullptr;
    resource->init(this, name, kind);
    if (m_kinds[kind].setUp) m_kinds[kind].setUp(resource, *this);

    const int bucket = ZStringTable::bucketOf(resource->name());
    resource->m_nextInBucket = m_buckets[bucket];
    m_buckets[bucket] = resource;
    m_count++;
    // Appended at the tail, unlike in the bucket, so that walks see creation order.
    if (m_lastCreated) m_lastCreated->m_nextCreated = resource;
    else m_firstCreated = resource;
    m_lastCreated = resource;
    return resource;
}

const char *VyResourceManager::copyPath(const char *text) {
    // The lock is recursive, so a kind's set-up may call this while create already holds it.
    std::lock_guard<std::recursive_mutex> guard(m_tableLock);
    return m_strings.append(text);
}

int VyResourceManager::resourceCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_tableLock);
    return m_count;
}

// ---- use counts -----------------------------------------------------------------------------

bool VyResourceManager::waitForActiveWindow() {
    // Without an engine, a host or a window there is nothing to wait for and the load may go
    // ahead.
    KWindow *window = m_engine && m_engine->host() ? m_engine->host()->hostWindow() : nullptr;
    if (!window) return true;
    // Only the main thread may pump the window's messages; another thread just waits.
    const bool mainThread = std::this_thread::get_id() == m_mainThread;
    while (!window->isActive()) {
        // Checked on every pass, so a quit requested during the wait ends it; acquire then counts
        // the use but loads nothing.
        if (window->isQuitRequested()) return false;
        if (mainThread) window->processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void VyResourceManager::acquire(VyResource *resource) {
    if (!resource) return;
    // The wait happens before the reload lock is taken, so a waiting thread holds nobody up.
    bool load = true;
    // This count is read without the reload lock and only decides whether to wait. Whether to load
    // is decided below from the count taken under the lock.
    if (resource->kind() != kVyResourceSound && resource->useCount() == 0) load = waitForActiveWindow();

    std::lock_guard<std::recursive_mutex> guard(VyResource::reloadLock());
    const int16_t count = static_cast<int16_t>(resource->m_useCount.load(std::memory_order_relaxed) + 1);
    resource->m_useCount.store(count, std::memory_order_relaxed);
    // If two threads acquire an unused resource together, one gets 1 and loads while holding the
    // lock; the other gets 2 afterwards and returns.
    if (count > 1 || !load) return;
    resource->loadIfChanged(this);
}

void VyResourceManager::release(VyResource *resource) {
    if (!resource) return;
    std::lock_guard<std::recursive_mutex> guard(VyResource::reloadLock());
    const int count = resource->m_useCount.load(std::memory_order_relaxed) - 1;
    // Going from 3 to 2 only stores the count. Going from 1 to 0 unloads, and so does a release at
    // 0: the -1 is stored as 0 and unload runs again, so a kind's unload must cope with having
    // nothing loaded.
    if (count > 0) {
        resource->m_useCount.store(static_cast<int16_t>(count), std::memory_order_relaxed);
        return;
    }
    resource->m_useCount.store(0, std::memory_order_relaxed);
    resource->unload(this);
    resource->clearStoredTime();
}

// ---- graphics switch ------------------------------------------------------------------------

namespace {

// The in-use resources of a kind in creation order, taken under the table lock so that the
// loads and unloads run without it.
std::vector<VyResource *> inUse(VyResourceManager &manager, VyResourceKind kind) {
    // The pointers stay valid after the table lock is dropped, because resources live as long as
    // the manager.
    std::vector<VyResource *> list;
    manager.forEachResource(kind, [&](VyResource *r) {
        if (r->useCount() > 0) list.push_back(r);
    });
    return list;
}

}  // namespace

// Use counts stay as they are; reloadInUse relies on them to find the same resources again.
void VyResourceManager::unloadInUse(VyResourceKind kind) {
    for (VyResource *r : inUse(*this, kind)) {
        r->unload(this);
        r->clearStoredTime();
    }
}

void VyResourceManager::reloadInUse(VyResourceKind kind) {
    for (VyResource *r : inUse(*this, kind)) r->loadIfChanged(this);
}

void VyResourceManager::unloadGraphics() {
    // Held across all three passes so that no acquire or release falls between them, and taken
    // before the table lock that inUse needs, as the lock order demands.
    std::lock_guard<std::recursive_mutex> guard(VyResource::reloadLock());
    unloadInUse(kVyResourceAtlasTexture);
    unloadInUse(kVyResourceTexture);
    unloadInUse(kVyResourceFont);
}

void VyResourceManager::reloadGraphics() {
    std::lock_guard<std::recursive_mutex> guard(VyResource::reloadLock());
    // Textures come back before atlas textures, the reverse of the order in which they were
    // unloaded; fonts are last both ways.
    reloadInUse(kVyResourceTexture);
    reloadInUse(kVyResourceAtlasTexture);
    reloadInUse(kVyResourceFont);
}
