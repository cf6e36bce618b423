#pragma once
// Base of every file-backed asset of the engine: pictures, atlas sprites, particle definitions,
// sounds, videos, configuration files, fonts and Spine atlases.
//
// Resources are made only by the resource manager's getters (engine/core/resources), kept for
// the rest of the run and loaded or unloaded by a use count: the manager loads a resource on its
// first acquire and unloads it when the last user releases it. A resource's data exists only
// while its use count is above zero.
//
// The stored modification time remembers the file as it was last loaded, so that a guarded load
// of an unchanged file does nothing (load policy 1). "No time stored" is kept apart from the
// time itself: a file whose time reads as 0 still loads.
//
// Every load, reload and use-count change runs under the process-wide resource-reload lock
// (reloadLock). Where locks nest, the order is: resource-reload lock, then the configuration
// lock, then the file-access lock or the string-table lock.

#include <atomic>
#include <cstdint>
#include <mutex>

class VyResourceManager;

// The kind number kept in every resource.
enum VyResourceKind : int32_t {
    kVyResourceNone = 0,
    kVyResourceTexture = 1,         // VyTexture
    kVyResourceParticleSystem = 2,  // VyParticleSystem
    kVyResourceSound = 3,           // VySound
    kVyResourceVideo = 4,           // VyVideo
    kVyResourceConfiguration = 5,   // VyConfiguration
    kVyResourceAtlasTexture = 6,    // VyAtlasTexture
    kVyResourceFont = 7,            // VyFont
    kVyResourceSpineAtlas = 8,      // VySpineAtlasResource
};

constexpr int kVyResourceKindCount = 9;  // kinds 0..8

class VyResource {
public:
    // What a guarded load does (loadPolicy).
    enum LoadPolicy : int {
        kLoadNever = 0,
        kLoadWhenChanged = 1,  // only when the file's modification time differs from the stored one
        kLoadAlways = 2,
    };

    VyResource() = default;
    VyResource(const VyResource &) = delete;
    VyResource &operator=(const VyResource &) = delete;
    virtual ~VyResource() = default;

    // ---- the kind's operations ----

    // Frees the object the resource owns (picture, sound object, text face, clip). The manager's
    // destructor calls it for every resource.
    virtual void freeData() {}
    // kLoadNever, kLoadWhenChanged or kLoadAlways.
    virtual int loadPolicy() const { return kLoadWhenChanged; }
    // Reads the file at path() and builds the owned object. A failed load clears the stored
    // time, so that the next first acquire tries again.
    virtual void load(VyResourceManager *manager) = 0;
    // Drops the owned object.
    virtual void unload(VyResourceManager *manager) = 0;

    // ---- common set-up and the guarded load ----

    // Common set-up of a new resource: links cleared, name interned, path = name, use count 0,
    // kind, no stored time.
    void init(VyResourceManager *manager, const char *name, VyResourceKind kind);

    // Loads by the load policy, under the resource-reload lock: never; when the file's
    // modification time (through the archive chain) differs from the stored one, which is then
    // stored; or always. A file that cannot be examined is not loaded under policy 1. Returns
    // the policy.
    int loadIfChanged(VyResourceManager *manager);

    // ---- fields ----

    const char *name() const { return m_name; }  // interned
    const char *path() const { return m_path; }  // the file it loads from
    VyResourceKind kind() const { return m_kind; }
    int useCount() const { return m_useCount.load(std::memory_order_relaxed); }

    // The file time of the last load; 0 and hasStoredTime() false when none is stored.
    int64_t storedTime() const { return m_storedTime; }
    bool hasStoredTime() const { return m_hasStoredTime; }
    void setStoredTime(int64_t time) {
        m_storedTime = time;
        m_hasStoredTime = true;
    }
    void clearStoredTime() {
        m_storedTime = 0;
        m_hasStoredTime = false;
    }

    // Replaces the path (kinds that rewrite it keep the text alive themselves: an interned text,
    // a copy in the manager's string buffer or a member of the resource).
    void setPath(const char *path) { m_path = path; }

    // The next resource of the same name-table bucket, and in creation order.
    VyResource *nextInBucket() const { return m_nextInBucket; }
    VyResource *nextCreated() const { return m_nextCreated; }

    // The process-wide resource-reload lock (re-entrant).
    static std::recursive_mutex &reloadLock();

protected:
    // For kinds made outside the manager (a bare texture that only holds its own picture) and
    // for tests: sets the kind only.
    void setKind(VyResourceKind kind) { m_kind = kind; }

private:
    friend class VyResourceManager;

    VyResource *m_nextInBucket = nullptr;
    VyResource *m_nextCreated = nullptr;
    const char *m_name = nullptr;
    const char *m_path = nullptr;
    // Changed only under the reload lock; read anywhere.
    std::atomic<int16_t> m_useCount{0};
    VyResourceKind m_kind = kVyResourceNone;
    int64_t m_storedTime = 0;
    bool m_hasStoredTime = false;
};
