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

}  // namespace

struct ZStringTable::Slots {
    // One text: its canonical pointer (null: the slot is empty), with its hash and length written
    // before the pointer is published.
    struct Slot {
        std::atomic<const char *> text{nullptr};
        uint32_t hash = 0;
        uint32_t length = 0;
    };

    Slots(uint32_t size, std::unique_ptr<Slot[]> empty)
        : mask(size - 1), shift(static_cast<uint32_t>(64 - std::countr_zero(size))), slots(std::move(empty)) {}

    // Where a hash starts its search: the top bits of its product with 2^64 / phi, which spreads
    // names that differ only in their last character (lamp_1, lamp_2, ...) over the whole array.
    uint32_t first(uint32_t hash) const {
        return static_cast<uint32_t>((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> shift) & mask;
    }

    const uint32_t mask;
    const uint32_t shift;
    const std::unique_ptr<Slot[]> slots;
    // The array this one replaced: a lookup that started before the growth may still read it.
    std::unique_ptr<Slots> replaced;
};

ZStringTable::ZStringTable()
    : m_slots(new Slots(kStringTableFirstSlots, std::make_unique<Slots::Slot[]>(kStringTableFirstSlots))) {}

ZStringTable::~ZStringTable() { delete m_slots.load(std::memory_order_relaxed); }

ZStringTable &ZStringTable::instance() {
    static ZStringTable *table = new ZStringTable;
    return *table;
}

ZStringTable::Key ZStringTable::keyOf(const char *text) {
    const auto length = static_cast<uint32_t>(strlen(text));
    return {text, hashOfLength(text, length), length};
}

const char *ZStringTable::findKey(const Key &key) const {
    const Slots *table = m_slots.load(std::memory_order_acquire);
    for (uint32_t i = table->first(key.hash);; i = (i + 1) & table->mask) {
        const Slots::Slot &slot = table->slots[i];
        const char *text = slot.text.load(std::memory_order_acquire);
        if (!text) return nullptr;
        if (slot.hash == key.hash && slot.length == key.length && memcmp(text, key.text, key.length) == 0) return text;
    }
}

ZInternedString ZStringTable::find(const char *text) const { return text ? findKey(keyOf(text)) : nullptr; }

const char *ZStringTable::addLocked(const char *permanentText, const Key &key) {
    if (static_cast<uint64_t>(m_used + 1) * 2 > uint64_t(m_slots.load(std::memory_order_relaxed)->mask) + 1)
        growLocked();
    const Slots *table = m_slots.load(std::memory_order_relaxed);
    // A full array (no memory to grow past half) takes no more texts: a search needs an empty slot
    // to end on.
    if (static_cast<uint64_t>(m_used + 1) >= uint64_t(table->mask) + 1) return nullptr;
    for (uint32_t i = table->first(key.hash);; i = (i + 1) & table->mask) {
        Slots::Slot &slot = table->slots[i];
        const char *text = slot.text.load(std::memory_order_relaxed);
        if (text && !(slot.hash == key.hash && slot.length == key.length && memcmp(text, key.text, key.length) == 0))
            continue;
        if (!text) {
            slot.hash = key.hash;
            slot.length = key.length;
            m_used++;
        }
        slot.text.store(permanentText, std::memory_order_release);
        m_count.fetch_add(1, std::memory_order_relaxed);
        return permanentText;
    }
}

void ZStringTable::growLocked() {
    Slots *current = m_slots.load(std::memory_order_relaxed);
    const uint64_t size = (uint64_t(current->mask) + 1) * 2;
    if (size > kStringTableMostSlots) return;
    // Without the memory for it the table keeps its array.
    std::unique_ptr<Slots::Slot[]> slots(new (std::nothrow) Slots::Slot[size]);
    if (!slots) return;
    std::unique_ptr<Slots> grown(new (std::nothrow) Slots(static_cast<uint32_t>(size), std::move(slots)));
    if (!grown) return;
    for (uint32_t i = 0; i <= current->mask; i++) {
        const Slots::Slot &old = current->slots[i];
        const char *text = old.text.load(std::memory_order_relaxed);
        if (!text) continue;
        uint32_t at = grown->first(old.hash);
        while (grown->slots[at].text.load(std::memory_order_relaxed)) at = (at + 1) & grown->mask;
        Slots::Slot &slot = grown->slots[at];
        slot.hash = old.hash;
        slot.length = old.length;
        slot.text.store(text, std::memory_order_relaxed);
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
    std::lock_guard<std::mutex> lock(m_lock);
    if (const char *found = findKey(key)) return found;
    const char *copy = m_buffer.append(text);
    return copy ? addLocked(copy, key) : nullptr;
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
