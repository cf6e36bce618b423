#pragma once
// Interned strings.
//
// Every name the engine handles is interned once: the process-wide string table maps each text
// to one canonical copy, and from then on names are compared by pointer. The canonical copies
// live in a permanent store of 64 KB blocks (ZStringBuffer) and are never freed singly.
//
// Threads: the main thread and the content loader thread both intern. Every insertion and every
// append to the store runs under the table's insertion lock; plain lookups take no lock and read
// bucket chains that only ever grow at their heads (heads are published with release stores).

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZProducer.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// A pointer to the canonical copy of a text: two interned names are equal exactly when the
// pointers are equal.
using ZInternedString = const char *;

// 32-bit hash of a text: h = length, step = (length >> 5) | 1; while at least step characters
// remain, the next character c (a signed byte, sign-extended) is mixed in as
// h ^= (h << 5) + (h >> 2) + c. Texts under 64 bytes mix every character, longer ones only their
// first length / step. Null hashes as empty.
uint32_t hashString(const char *text);

// One 64 KB block of NUL-terminated texts of the permanent store.
struct ZStringBufferInstance {
    static constexpr int kSize = 65536;

    char text[kSize];
    int used = 0;  // bytes occupied
};

// The permanent text store. Not synchronised: the string table appends under its lock.
class ZStringBuffer {
public:
    ZStringBuffer() = default;
    ZStringBuffer(const ZStringBuffer &) = delete;
    ZStringBuffer &operator=(const ZStringBuffer &) = delete;
    ~ZStringBuffer();

    // A permanent copy of text, in the first block with room (blocks are tried from the first),
    // else in a new block; null for null. A text of 65,535 bytes or more gets an allocation of
    // its own.
    const char *append(const char *text);

    int blockCount() const { return m_blocks.count(); }

private:
    ZArray<ZStringBufferInstance *, 0> m_blocks;
    ZArray<char *, 1> m_oversize;
};

class ZStringTable {
public:
    static constexpr int kBucketCount = 6151;

    // next: the next entry of the same bucket; text: the canonical pointer (the interned handle);
    // hash and length: the text's, kept beside it so that a chain walk compares two numbers per
    // entry and reads the bytes of a text only when both match.
    struct Entry {
        Entry *next;
        const char *text;
        uint32_t hash;
        uint32_t length;
    };

    ZStringTable() = default;
    ZStringTable(const ZStringTable &) = delete;
    ZStringTable &operator=(const ZStringTable &) = delete;
    ~ZStringTable() = default;

    // The game's table. It lives until the process ends, so interned names stay valid to the
    // very end.
    static ZStringTable &instance();

    static int bucketOf(const char *text) { return static_cast<int>(hashString(text) % kBucketCount); }

    // The entry whose text equals text, searched from its bucket's head; null when absent or for
    // null. Adds nothing, takes no lock.
    const Entry *findStringEntry(const char *text) const;

    // The interned handle of text when it is in the table, else null. Adds nothing.
    ZInternedString find(const char *text) const {
        const Entry *entry = findStringEntry(text);
        return entry ? entry->text : nullptr;
    }

    // Links a new entry for an already permanent text at the head of its bucket and returns the
    // text. Does not look for an existing entry: a text added twice has two entries and lookups
    // find the newer one.
    const char *addString(const char *permanentText);

    // The interned handle of text: the existing one, else a store copy that is added. A text
    // already present is found without the lock; a missing one is looked up again, copied and
    // inserted as one step under the insertion lock. Null stays null.
    ZInternedString intern(const char *text);

    // A permanent copy of text in the store (under the insertion lock), without interning it.
    const char *appendText(const char *text);

    // Adds the program's constant texts of the predefined identifiers (ZIdentifiers.h) in their
    // order; only the first call does anything.
    void registerPredefinedIdentifiers();
    bool predefinedIdentifiersRegistered() const;

    int count() const { return m_count.load(std::memory_order_relaxed); }

private:
    // A text's hash and length, measured once for a lookup and the insertion after it.
    struct Key {
        const char *text;
        uint32_t hash;
        uint32_t length;
    };
    static Key keyOf(const char *text);

    const Entry *findKey(const Key &key) const;
    const char *addLocked(const char *permanentText, const Key &key);

    std::atomic<Entry *> m_buckets[kBucketCount] = {};
    std::atomic<int> m_count{0};
    ZProducer<Entry> m_entries;
    ZStringBuffer m_buffer;
    mutable std::mutex m_lock;
    bool m_predefinedRegistered = false;
};
