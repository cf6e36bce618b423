#pragma once
// An ordered list of named script records (variables of a context, a variable set or a local
// scope) with an index by interned name beside it, so that finding a name stays cheap however
// many a scene declares (a scene binds one variable per element, and each binding looks the name
// up first). The order is the order of appending, which the saves and the profile sets write in.
//
// A short list is searched in place; past kIndexFrom entries the index is built and kept from
// then on. find answers the first element of that name, as a search from the front would. The
// index is one array of name and record pairs, searched from the slot the name's address picks
// onward, at most three quarters full: a lookup reads one or two cache lines and no allocation
// is made per name. The list only observes its records; the pools that made them own them.
//
// Threads: whoever owns the list; nothing is locked.

#include "engine/core/base/ZArray.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

template <class P>
class VyScriptNameList {
    static_assert(std::is_pointer_v<P>, "VyScriptNameList holds pointers to named records");

public:
    // A list this short is cheaper to scan than to hash.
    static constexpr int kIndexFrom = 16;

    VyScriptNameList() = default;
    VyScriptNameList(const VyScriptNameList &) = delete;
    VyScriptNameList &operator=(const VyScriptNameList &) = delete;

    void setGrowStep(int step) { m_list.setGrowStep(step); }

    int count() const { return m_list.count(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    P operator[](int i) const { return m_list[i]; }
    P const *begin() const { return m_list.begin(); }
    P const *end() const { return m_list.end(); }
    int indexOf(P p) const { return m_list.indexOf(p); }

    // The first element whose name pointer equals name, else null.
    P find(const char *name) const {
        if (m_index.empty() || !name) return m_list.find(name);
        return m_index[slotOf(name)].record;
    }

    // Stores p at the end and returns it (a null p is stored but never found).
    P append(P p) {
        const int before = m_list.count();
        m_list.append(p);
        if (m_list.count() == before) return p;  // the block could not grow
        if (!m_index.empty()) {
            if (p) addToIndex(p);
        } else if (m_list.count() > kIndexFrom) {
            buildIndex();
        }
        return p;
    }

    // Makes the index ready for total names, so that the list grows to that many without
    // rebuilding it again (a scene about to bind one variable per element).
    void reserve(int total) {
        if (total <= kIndexFrom || total <= m_list.count()) return;
        size_t size = 32;
        while (size_t(total) * 4 > size * 3) size *= 2;
        if (m_index.empty()) {
            buildIndex(size);
        } else if (size > m_index.size()) {
            resize(size);
        }
    }

    // Fetches the index slot where name is or would go, for a find or append of it soon after.
    void prefetch(const char *name) const {
        if (!m_index.empty() && name) __builtin_prefetch(&m_index[firstSlotOf(name)]);
    }

    // Empties the list and its index; the records are left alone.
    void clear() {
        m_list.clear();
        m_index.clear();
        m_index.shrink_to_fit();
        m_indexed = 0;
    }

private:
    struct Slot {
        const char *name = nullptr;  // null: empty
        P record = nullptr;
    };

    // Where the search for name starts: the product's top bits, which every bit of the address
    // stirs.
    size_t firstSlotOf(const char *name) const {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    // The slot holding name, else the empty slot where it would go.
    size_t slotOf(const char *name) const {
        size_t at = firstSlotOf(name);
        while (m_index[at].name && m_index[at].name != name) at = (at + 1) & (m_index.size() - 1);
        return at;
    }

    // Adds p under its name unless the name is there already (the first of a name stays).
    void addToIndex(P p) {
        const char *name = zNameOf(p);
        if (!name) return;
        if ((m_indexed + 1) * 4 > m_index.size() * 3) resize(m_index.size() * 2);
        Slot &slot = m_index[slotOf(name)];
        if (slot.name) return;
        slot = Slot{name, p};
        m_indexed++;
    }

    void resize(size_t size) {
        std::vector<Slot> old(size);
        old.swap(m_index);
        m_shift = 64 - static_cast<unsigned>(std::countr_zero(size));
        for (const Slot &slot : old)
            if (slot.name) m_index[slotOf(slot.name)] = slot;
    }

    // Indexes the list in an array of at least size slots (and at least twice its names).
    void buildIndex(size_t size = 32) {
        while (size_t(m_list.count()) * 2 > size) size *= 2;
        resize(size);
        m_indexed = 0;
        for (P each : m_list)
            if (each) addToIndex(each);
    }

    ZNamedArray<P> m_list;
    std::vector<Slot> m_index;  // empty until the list passes kIndexFrom; a power of two long
    size_t m_indexed = 0;       // names in the index
    unsigned m_shift = 0;       // 64 minus the bits of the index's size
};
