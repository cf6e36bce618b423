#include "engine/core/base/ZStringTable.h"

#include "engine/core/base/ZIdentifiers.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

uint32_t hashOfLength(const char *text, uint32_t length) {
    uint32_t h = length;
    uint32_t step = (length >> 5) | 1;
    const signed char *c = reinterpret_cast<const signed char *>(text);
    for (uint32_t remaining = length; remaining >= step; remaining -= step)
        h ^= (h << 5) + (h >> 2) + static_cast<uint32_t>(static_cast<int32_t>(*c++));
    return h;
}

}  // namespace

uint32_t hashString(const char *text) { return text ? hashOfLength(text, static_cast<uint32_t>(strlen(text))) : 0; }

// ---- ZStringBuffer ----

ZStringBuffer::~ZStringBuffer() {
    m_blocks.deleteElements();
    m_oversize.deleteElementArrays();
}

const char *ZStringBuffer::append(const char *text) {
    if (!text) return nullptr;
    size_t length = strlen(text);
    if (length + 1 >= static_cast<size_t>(ZStringBufferInstance::kSize)) {
        char *copy = new (std::nothrow) char[length + 1];
        if (!copy) return nullptr;
        memcpy(copy, text, length + 1);
        m_oversize.append(copy);
        return copy;
    }
    int needed = static_cast<int>(length) + 1;
    ZStringBufferInstance *block = nullptr;
    for (ZStringBufferInstance *candidate : m_blocks) {
        if (candidate->used + needed < ZStringBufferInstance::kSize) {
            block = candidate;
            break;
        }
    }
    if (!block) {
        block = new (std::nothrow) ZStringBufferInstance;
        if (!block) return nullptr;
        m_blocks.append(block);
    }
    char *copy = block->text + block->used;
    memcpy(copy, text, static_cast<size_t>(needed));
    block->used += needed;
    return copy;
}

// ---- ZStringTable ----

namespace {

// The slots a table starts with, and the most it takes (a power of two each).
constexpr uint32_t kStringTableFirstSlots = 8192;
constexpr uint32_t kStringTableMostSlots = 1u << 30;

// The texts an array of `slots` slots holds: three quarters of them, so that a search always
// ends on an empty slot, and mostly within the cache line it starts in.
uint32_t entriesFor(uint64_t slots) { return static_cast<uint32_t>(slots / 4 * 3); }

}  // namespace

struct ZStringTable::Slots {
    // A slot is 0 when empty, else a text's hash in its high 32 bits and its entry's number plus
    // one in its low 32: eight bytes, so that as many slots as possible stay in the caches.
    using Slot = std::atomic<uint64_t>;

    // An empty array of `size` slots, or null without the memory for it.
    static std::unique_ptr<Slots> make(uint32_t size) {
        std::unique_ptr<Slots> made(new (std::nothrow) Slots(size));
        return made && made->slots && made->texts ? std::move(made) : nullptr;
    }

    // Where a hash starts its search: the top bits of its product with 2^64 / phi, which spreads
    // names that differ only in their last character (lamp_1, lamp_2, ...) over the whole array.
    uint32_t first(uint32_t hash) const {
        return static_cast<uint32_t>((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> shift) & mask;
    }

    static uint32_t hashOf(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
    static uint32_t entryOf(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }
    const char *textOf(uint64_t slot) const { return texts[entryOf(slot)].load(std::memory_order_acquire); }

    const uint32_t mask;
    const uint32_t shift;
    const uint32_t capacity;  // entries it holds
    const std::unique_ptr<Slot[]> slots;
    // The canonical pointers in the order their texts came: the names a load reads together
    // were mostly interned together, so their entries share cache lines.
    const std::unique_ptr<std::atomic<const char *>[]> texts;
    // The array this one replaced: a lookup that started before the growth may still read it.
    std::unique_ptr<Slots> replaced;

private:
    explicit Slots(uint32_t size)
        : mask(size - 1), shift(static_cast<uint32_t>(64 - std::countr_zero(size))), capacity(entriesFor(size)),
          slots(new (std::nothrow) Slot[size]()), texts(new (std::nothrow) std::atomic<const char *>[capacity]()) {}
};

ZStringTable::ZStringTable() : m_slots(Slots::make(kStringTableFirstSlots).release()) {
    if (!m_slots.load(std::memory_order_relaxed)) throw std::bad_alloc();
}

ZStringTable::~ZStringTable() { delete m_slots.load(std::memory_order_relaxed); }

ZStringTable &ZStringTable::instance() {
    static ZStringTable *table = new ZStringTable;
    return *table;
}

ZStringTable::Key ZStringTable::keyOf(const char *text) {
    return {text, hashOfLength(text, static_cast<uint32_t>(strlen(text)))};
}

namespace {

// The entries of the calling thread's last two finds, for the guess findKey makes first.
thread_local uint32_t t_lastFoundEntries[2] = {};

void rememberFoundEntry(uint32_t entry) {
    t_lastFoundEntries[1] = t_lastFoundEntries[0];
    t_lastFoundEntries[0] = entry;
}

}  // namespace

const char *ZStringTable::findKey(const Key &key) const {
    const Slots *table = m_slots.load(std::memory_order_acquire);
    // A load reads a scene's names in the order the scene's first load interned them, so the
    // entry after one of the last two found is tried first: it shares a cache line with them,
    // where the name's slot is anywhere in the array. An entry whose text is equal is the text's
    // one entry, however it was found.
    for (const uint32_t last : t_lastFoundEntries) {
        const uint32_t next = last + 1;
        if (next >= table->capacity) continue;
        const char *text = table->texts[next].load(std::memory_order_acquire);
        if (text && strcmp(text, key.text) == 0) {
            rememberFoundEntry(next);
            return text;
        }
    }
    const uint64_t slot = findSlot(*table, key);
    if (!slot) return nullptr;
    rememberFoundEntry(Slots::entryOf(slot));
    return table->textOf(slot);
}

uint64_t ZStringTable::findSlot(const Slots &table, const Key &key) {
    for (uint32_t i = table.first(key.hash);; i = (i + 1) & table.mask) {
        const uint64_t slot = table.slots[i].load(std::memory_order_acquire);
        if (!slot) return 0;
        if (Slots::hashOf(slot) == key.hash && strcmp(table.textOf(slot), key.text) == 0) return slot;
    }
}

ZInternedString ZStringTable::find(const char *text) const { return text ? findKey(keyOf(text)) : nullptr; }

const char *ZStringTable::addLocked(const char *permanentText, const Key &key) {
    if (m_used + 1 > m_slots.load(std::memory_order_relaxed)->capacity) growLocked();
    const Slots *table = m_slots.load(std::memory_order_relaxed);
    // A full array (no memory to grow) takes no more texts: a search needs an empty slot to end on.
    if (m_used + 1 > table->capacity) return nullptr;
    for (uint32_t i = table->first(key.hash);; i = (i + 1) & table->mask) {
        const uint64_t slot = table->slots[i].load(std::memory_order_relaxed);
        if (slot && !(Slots::hashOf(slot) == key.hash && strcmp(table->textOf(slot), key.text) == 0)) continue;
        if (slot) {
            table->texts[Slots::entryOf(slot)].store(permanentText, std::memory_order_release);
        } else {
            // Released, since findKey's guess reads entries without their slots.
            table->texts[m_used].store(permanentText, std::memory_order_release);
            m_used++;
            table->slots[i].store((uint64_t(key.hash) << 32) | m_used, std::memory_order_release);
        }
        m_count.fetch_add(1, std::memory_order_relaxed);
        return permanentText;
    }
}

void ZStringTable::growLocked() {
    Slots *current = m_slots.load(std::memory_order_relaxed);
    const uint64_t size = (uint64_t(current->mask) + 1) * 2;
    if (size > kStringTableMostSlots) return;
    // Without the memory for it the table keeps its array.
    std::unique_ptr<Slots> grown = Slots::make(static_cast<uint32_t>(size));
    if (!grown) return;
    // Entries keep their numbers, so a slot moves as it is.
    for (uint32_t i = 0; i < m_used; i++)
        grown->texts[i].store(current->texts[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    for (uint32_t i = 0; i <= current->mask; i++) {
        const uint64_t slot = current->slots[i].load(std::memory_order_relaxed);
        if (!slot) continue;
        uint32_t at = grown->first(Slots::hashOf(slot));
        while (grown->slots[at].load(std::memory_order_relaxed)) at = (at + 1) & grown->mask;
        grown->slots[at].store(slot, std::memory_order_relaxed);
    }
    grown->replaced.reset(current);
    m_slots.store(grown.release(), std::memory_order_release);
}

const char *ZStringTable::addString(const char *permanentText) {
    if (!permanentText) return nullptr;
    const Key key = keyOf(permanentText);
    std::lock_guard<std::mutex> lock(m_lock);
    return addLocked(permanentText, key);
}

ZInternedString ZStringTable::intern(const char *text) {
    if (!text) return nullptr;
    const Key key = keyOf(text);
    // Most names a load reads are already in the table: those are answered without the lock,
    // as find answers them. A miss is looked up again under the lock, since another thread may
    // have added the text in between.
    if (const char *found = findKey(key)) return found;
    return addMissing(key);
}

const char *ZStringTable::addMissing(const Key &key) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const char *found = findKey(key)) return found;
    const char *copy = m_buffer.append(key.text);
    return copy ? addLocked(copy, key) : nullptr;
}

void ZStringTable::internAll(const char *const *texts, ZInternedString *interned, int count) {
    // Text i + kReadAhead is fetched itself (to be hashed), i + kSlotAhead has its slot fetched,
    // i + kEntryAhead its entry (read from the slot, if its hash is there) and i + kTextAhead its
    // canonical copy, while text i is looked up. The keys of the texts between live in a ring.
    constexpr int kReadAhead = 16, kSlotAhead = 12, kEntryAhead = 8, kTextAhead = 4, kRing = 16;
    Key keys[kRing];
    auto firstSlot = [](const Slots &table, const Key &key) -> const Slots::Slot & {
        return table.slots[table.first(key.hash)];
    };
    for (int i = -kSlotAhead; i < count; i++) {
        // A larger array published meanwhile is taken up by the next text; the one replaced stays
        // readable until the table ends.
        const Slots &table = *m_slots.load(std::memory_order_acquire);
        if (const int read = i + kReadAhead; read < count && texts[read]) __builtin_prefetch(texts[read]);
        if (const int a = i + kSlotAhead; a < count && texts[a]) {
            keys[a % kRing] = keyOf(texts[a]);
            __builtin_prefetch(&firstSlot(table, keys[a % kRing]));
        }
        for (const int ahead : {i + kEntryAhead, i + kTextAhead}) {
            if (ahead < 0 || ahead >= count || !texts[ahead]) continue;
            const Key &key = keys[ahead % kRing];
            const uint64_t slot = firstSlot(table, key).load(std::memory_order_acquire);
            if (!slot || Slots::hashOf(slot) != key.hash) continue;
            if (ahead == i + kEntryAhead) __builtin_prefetch(&table.texts[Slots::entryOf(slot)]);
            else __builtin_prefetch(table.textOf(slot));
        }
        if (i < 0) continue;
        if (!texts[i]) {
            interned[i] = nullptr;
            continue;
        }
        const Key &key = keys[i % kRing];
        const uint64_t slot = findSlot(table, key);
        interned[i] = slot ? table.textOf(slot) : addMissing(key);
    }
}

const char *ZStringTable::appendText(const char *text) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_buffer.append(text);
}

void ZStringTable::registerPredefinedIdentifiers() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_predefinedRegistered) return;
    m_predefinedRegistered = true;
    for (int i = 0; i < ZId::kCount; i++) addLocked(ZId::kAll[i], keyOf(ZId::kAll[i]));
}

bool ZStringTable::predefinedIdentifiersRegistered() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_predefinedRegistered;
}
