#pragma once
// Interned strings.
//
// Every name the engine handles is interned once: the process-wide string table maps each text
// to one canonical copy, and from then on names are compared by pointer. The canonical copies
// live in a permanent store of 64 KB blocks (ZStringBuffer) and are never freed singly.
//
// The table is an array of eight-byte slots, each holding a text's hash beside the number of its
// entry (the canonical pointers, kept in the order they came), searched from the slot the hash
// picks onward to the first empty one: a lookup compares numbers in the array and reads an entry
// and the bytes of its text only when the hash matches. It keeps at least a quarter of its slots
// empty, taking an array twice as large when the names reach three quarters of them, so a
// lookup's cost does not grow with the names a session has interned, and the slots of a large
// game's names still fit the caches. Before its slot, a lookup tries the entry after each of the
// last two its thread found: a scene's second load reads its names in the order its first
// interned them.
//
// Threads: the main thread and the content loader thread both intern. Every insertion and every
// append to the store runs under the table's insertion lock; plain lookups take no lock. A slot is
// filled once (after its entry, with a release store), and an entry only ever changes to a newer
// copy of the same text (addString); a larger array is filled whole before it is published, and
// the arrays it replaced are kept until the table ends, since a lookup may still be reading one.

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
    // Buckets of a chained name table (the resource manager keeps one), for bucketOf.
    static constexpr int kBucketCount = 6151;

    ZStringTable();
    ZStringTable(const ZStringTable &) = delete;
    ZStringTable &operator=(const ZStringTable &) = delete;
    ~ZStringTable();

    // The game's table. It lives until the process ends, so interned names stay valid to the
    // very end.
    static ZStringTable &instance();

    // The bucket of text among kBucketCount buckets.
    static int bucketOf(const char *text) { return static_cast<int>(hashString(text) % kBucketCount); }

    // The interned handle of text when it is in the table, else null (also for null). Adds
    // nothing, takes no lock.
    ZInternedString find(const char *text) const;

    // Enters an already permanent text and returns it. A text already in the table is replaced by
    // this copy: lookups find the newer one from then on (handles given out before stay valid).
    const char *addString(const char *permanentText);

    // The interned handle of text: the existing one, else a store copy that is added. A text
    // already present is found without the lock; a missing one is looked up again, copied and
    // inserted as one step under the insertion lock. Null stays null.
    ZInternedString intern(const char *text);
    // The interned handles of count texts (interned[i] for texts[i], as intern gives it), looked
    // up together: each text's slot, entry and canonical copy are fetched a few texts ahead of its
    // lookup, so that the memory reads of several lookups overlap where one at a time each waits
    // for its own. For names that come in an order the table does not know (a scene's parent
    // names); the guess of findKey is not made.
    void internAll(const char *const *texts, ZInternedString *interned, int count);

    // A permanent copy of text in the store (under the insertion lock), without interning it.
    const char *appendText(const char *text);

    // Adds the program's constant texts of the predefined identifiers (ZIdentifiers.h) in their
    // order; only the first call does anything.
    void registerPredefinedIdentifiers();
    bool predefinedIdentifiersRegistered() const;

    // The texts added, each addString counting (also of a text already present).
    int count() const { return m_count.load(std::memory_order_relaxed); }

private:
    // A text's hash, measured once for a lookup and the insertion after it.
    struct Key {
        const char *text;
        uint32_t hash;
    };
    static Key keyOf(const char *text);
    // The slot array with its entries and the array it replaced (ZStringTable.cpp).
    struct Slots;

    const char *findKey(const Key &key) const;
    // The slot of key's text in table, or 0 when the text is not there (the search of findKey
    // without its guess).
    static uint64_t findSlot(const Slots &table, const Key &key);
    // The copy added for a text findKey did not find (or the one another thread added meanwhile).
    const char *addMissing(const Key &key);
    const char *addLocked(const char *permanentText, const Key &key);
    // Moves the texts into an array twice as large when they fill half the slots.
    void growLocked();

    std::atomic<Slots *> m_slots;
    std::atomic<int> m_count{0};
    uint32_t m_used = 0;  // slots holding a text (entries made); under the lock
    ZStringBuffer m_buffer;
    mutable std::mutex m_lock;
    bool m_predefinedRegistered = false;
};
