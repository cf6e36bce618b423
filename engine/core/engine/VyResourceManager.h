#pragma once
// The resource manager: the one owner of every resource of the engine.
//
// A resource is made on its first request by name (the getters below), registered in a name
// table of 6151 buckets and a creation-order list, and kept until the manager goes. Users acquire
// a resource while they need its data and release it afterwards; the first acquire loads it, the
// last release unloads it. A second request for the same name returns the same object.
//
// The manager keeps the kind table; each kind belongs to the module that owns its class, which
// registers it with every manager (its VyEngineModule::attach) and offers the typed getter:
//   5 VyConfiguration (engine/core/base): built in, getConfiguration below;
//   1 VyTexture, 6 VyAtlasTexture (engine/core/resources): VyTexture::get, VyAtlasTexture::get;
//   3 VySound, 4 VyVideo (engine/core/media): VySound::get, VyVideo::get;
//   7 VyFont (engine/core/locale): VyFont::get;
//   2 VyParticleSystem, 8 VySpineAtlasResource (engine/objects): their own get.
// A kind is registered once per manager (registerKind: the pool that holds the kind's objects and
// the kind's own set-up of a new resource); a second registration or a kind out of range is
// refused with a log line. A request for a kind that nobody registered answers null.
//
// Requests look for a resource of the name whose class fits: the manager never hands out a
// resource of the same name but another kind as the wrong type; it makes a new resource of the
// asked kind instead, at the head of the name's bucket, so that later lookups by name find it
// first. (A request may accept a second kind: the texture getter takes an atlas texture, which
// is a texture, unless its exclusive flag asks for a plain one.)
//
// Threads: the main thread and the content loader thread both use the manager. The name table,
// the creation list, the pools and the string buffer are guarded by the table lock; use counts
// change only under the resource-reload lock (VyResource::reloadLock), which also covers every
// load, so an acquire returns only once the data is there. Lock order: reload lock, then table
// lock; the table lock is never held while a resource loads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/base/VyResource.h"
#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZProducer.h"
#include "engine/core/base/ZStringTable.h"

class VyAtlas;
class VyConfiguration;
class VyEngine;

// The objects of one kind: a pool of blocks of 100 constructed objects, never given back singly.
class VyResourcePool {
public:
    VyResourcePool() = default;
    VyResourcePool(const VyResourcePool &) = delete;
    VyResourcePool &operator=(const VyResourcePool &) = delete;
    virtual ~VyResourcePool() = default;

    // A fresh object of the kind's class, or null when memory runs out.
    virtual VyResource *allocate() = 0;
};

template <class T>
class VyResourcePoolOf final : public VyResourcePool {
public:
    VyResource *allocate() override { return m_pool.allocate(); }

    // For VyResourceKindSetUp::createPool.
    static VyResourcePool *create() { return new VyResourcePoolOf<T>(); }

private:
    ZProducer<T> m_pool;
};

// What the manager needs of a kind that a module provides.
struct VyResourceKindSetUp {
    // A new, empty pool of the kind's objects; made on the kind's first resource.
    VyResourcePool *(*createPool)() = nullptr;
    // The kind's set-up of a new resource, after VyResource::init and before it is registered
    // (a sound parses its name here); may be null.
    void (*setUp)(VyResource *resource, VyResourceManager &manager) = nullptr;
};

class VyResourceManager {
public:
    static constexpr int kBucketCount = 6151;
    static constexpr int kVolumesGrowStep = 50;
    static constexpr const char *kSoundVolumesPath = "data/sounds/volumes.cfg";

    // Registers and acquires "data/sounds/volumes.cfg" before anything else. engine may be null
    // (tools and tests): then nothing waits for the window.
    explicit VyResourceManager(VyEngine *engine);
    VyResourceManager(const VyResourceManager &) = delete;
    VyResourceManager &operator=(const VyResourceManager &) = delete;
    // Frees every resource's data (bucket by bucket, chain order), then the pools.
    ~VyResourceManager();

    // ---- kinds ----

    // Registers a kind with this manager; false (logged) for a kind out of range or one already
    // registered. Main thread, before the kind's first request.
    bool registerKind(VyResourceKind kind, const VyResourceKindSetUp &setUp);
    bool isKindRegistered(VyResourceKind kind) const;

    // ---- get-or-create by name; none acquires unless said ----

    // A new configuration is acquired (loaded) at once when acquire is set.
    VyConfiguration *getConfiguration(const char *name, bool acquire = false);

    // The first resource of the name whose kind is `kind` (or `alsoAccepted`, when not none),
    // else a new one of `kind` (acquired at once when acquireNew is set). Null only for a null
    // name, an unregistered kind or exhausted memory.
    VyResource *getResource(const char *name, VyResourceKind kind, bool acquireNew,
                            VyResourceKind alsoAccepted = kVyResourceNone);

    // The first resource registered under a name, of any kind, or null. Byte comparison.
    VyResource *findResource(const char *name) const;

    // ---- use counts ----

    // One use more; the first loads the resource (guarded load). Waits while the game's window
    // is inactive, except for sounds. Null is ignored.
    void acquire(VyResource *resource);
    // One use less; at zero (never below) the resource is unloaded and its stored time cleared.
    // Null is ignored.
    void release(VyResource *resource);

    // ---- graphics switch (HD/SD) ----

    // Unloads every in-use atlas texture, then texture, then font (stored times cleared).
    void unloadGraphics();
    // Guarded load of every in-use texture, then atlas texture, then font.
    void reloadGraphics();

    // "data/sounds/volumes.cfg", acquired for the whole run.
    VyConfiguration *soundVolumes() const { return m_soundVolumes; }

    // ---- walking and bookkeeping ----

    VyEngine *engine() const { return m_engine; }
    // The atlases atlas sprites are looked up in (set by the module that owns them; null: none).
    const ZArray<VyAtlas *, 0> *atlases() const { return m_atlases; }
    void setAtlases(const ZArray<VyAtlas *, 0> *atlases) { m_atlases = atlases; }
    // A permanent copy of a path text in the manager's string buffer.
    const char *copyPath(const char *text);
    int resourceCount() const;
    VyResource *firstCreated() const { return m_firstCreated; }
    // Calls f(resource) for every resource of that kind (kVyResourceNone: every resource), in
    // creation order, under the table lock.
    template <class F>
    void forEachResource(VyResourceKind kind, F &&f) {
        std::lock_guard<std::recursive_mutex> guard(m_tableLock);
        for (VyResource *r = m_firstCreated; r; r = r->nextCreated())
            if (kind == kVyResourceNone || r->kind() == kind) f(r);
    }

private:
    VyResource *findOfKind(const char *name, VyResourceKind kind, VyResourceKind alsoAccepted) const;
    VyResource *create(const char *name, VyResourceKind kind);
    VyResourcePool *poolOf(VyResourceKind kind);
    // While the window is inactive: false when quitting was asked for, true once it is active.
    bool waitForActiveWindow();
    // Walks the creation list for in-use resources of a kind.
    void unloadInUse(VyResourceKind kind);
    void reloadInUse(VyResourceKind kind);

    VyEngine *m_engine;
    const ZArray<VyAtlas *, 0> *m_atlases = nullptr;
    ZStringBuffer m_strings;
    VyResource *m_buckets[kBucketCount] = {};
    int m_count = 0;
    VyResource *m_firstCreated = nullptr;
    VyResource *m_lastCreated = nullptr;
    VyResourceKindSetUp m_kinds[kVyResourceKindCount] = {};
    std::unique_ptr<VyResourcePool> m_pools[kVyResourceKindCount];
    VyConfiguration *m_soundVolumes = nullptr;
    mutable std::recursive_mutex m_tableLock;
    std::thread::id m_mainThread;
};
