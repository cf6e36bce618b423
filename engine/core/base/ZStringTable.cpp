#include "engine/core/base/ZStringTable.h"

#include "engine/core/base/ZIdentifiers.h"

#include <cstring>
#include <new>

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

ZStringTable &ZStringTable::instance() {
    static ZStringTable *table = new ZStringTable;
    return *table;
}

ZStringTable::Key ZStringTable::keyOf(const char *text) {
    const auto length = static_cast<uint32_t>(strlen(text));
    return {text, hashOfLength(text, length), length};
}

const ZStringTable::Entry *ZStringTable::findKey(const Key &key) const {
    for (const Entry *entry = m_buckets[key.hash % kBucketCount].load(std::memory_order_acquire); entry;
         entry = entry->next) {
        if (entry->hash == key.hash && entry->length == key.length && memcmp(entry->text, key.text, key.length) == 0)
            return entry;
    }
    return nullptr;
}

const ZStringTable::Entry *ZStringTable::findStringEntry(const char *text) const {
    return text ? findKey(keyOf(text)) : nullptr;
}

const char *ZStringTable::addLocked(const char *permanentText, const Key &key) {
    Entry *entry = m_entries.allocate();
    if (!entry) return nullptr;
    std::atomic<Entry *> &head = m_buckets[key.hash % kBucketCount];
    entry->text = permanentText;
    entry->hash = key.hash;
    entry->length = key.length;
    entry->next = head.load(std::memory_order_relaxed);
    head.store(entry, std::memory_order_release);
    m_count.fetch_add(1, std::memory_order_relaxed);
    return permanentText;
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
    if (const Entry *entry = findKey(key)) return entry->text;
    std::lock_guard<std::mutex> lock(m_lock);
    if (const Entry *entry = findKey(key)) return entry->text;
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
