#pragma once
// An ordered list of named script records (variables of a context, a variable set or a local
// scope) with an index by interned name beside it, so that finding a name stays cheap however
// many a scene declares (a scene binds one variable per element, and each binding looks the name
// up first). The order is the order of appending, which the saves and the profile sets write in.
//
// A short list is searched in place; past kIndexFrom entries the index is built and kept from
// then on. find answers the first element of that name, as a search from the front would. The
// list only observes its records; the pools that made them own them.
//
// Threads: whoever owns the list; nothing is locked.

#include "engine/core/base/ZArray.h"

#include <memory>
#include <type_traits>
#include <unordered_map>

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
        if (!m_index) return m_list.find(name);
        auto found = m_index->find(name);
        return found == m_index->end() ? nullptr : found->second;
    }

    // Stores p at the end and returns it (a null p is stored but never found).
    P append(P p) {
        const int before = m_list.count();
        m_list.append(p);
        if (m_list.count() == before) return p;  // the block could not grow
        if (m_index) {
            if (p) m_index->try_emplace(zNameOf(p), p);
        } else if (m_list.count() > kIndexFrom) {
            buildIndex();
        }
        return p;
    }

    // Empties the list and its index; the records are left alone.
    void clear() {
        m_list.clear();
        m_index.reset();
    }

private:
    using Index = std::unordered_map<const char *, P>;

    void buildIndex() {
        auto index = std::make_unique<Index>();
        index->reserve(static_cast<size_t>(m_list.count()) * 2);
        // try_emplace keeps the first of a name, the one a search from the front finds.
        for (P each : m_list)
            if (each) index->try_emplace(zNameOf(each), each);
        m_index = std::move(index);
    }

    ZNamedArray<P> m_list;
    std::unique_ptr<Index> m_index;
};
