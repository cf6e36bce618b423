#pragma once
// What the tar and zip archives share: both read their directory once when they open, keep its
// entries in stored order, and hand out streams that keep their own position over one entry.

#include "framework/resource/KResource.h"
#include "framework/resource/KResourceNames.h"

#include <string>
#include <unordered_map>
#include <vector>

// A stream over one entry of known size. Any position is accepted; what a read outside the
// entry gives is up to the archive kind.
class KResourceFileEntry : public KResourceFile {
public:
    explicit KResourceFileEntry(int64_t size) : m_size(size) {}

    int seek(int origin, int64_t offset) override {
        switch (origin) {
            case kSeekStart: m_position = offset; break;
            case kSeekCurrent: m_position += offset; break;
            case kSeekEnd: m_position = m_size + offset; break;
            default: break;
        }
        return K_RES_OK;
    }

    int tell(int64_t *position) override {
        if (position) *position = m_position;
        return K_RES_OK;
    }

protected:
    int64_t m_size;
    int64_t m_position = 0;
};

// An archive's entries in stored order (Entry has `name` and `isFolder`), found by name ignoring
// ASCII case and '\' against '/'. The first entry of a name wins; a file lookup passes over
// folders of the same name.
template <class Entry>
class KResourceEntryTable {
public:
    const std::vector<Entry> &entries() const { return m_entries; }

    void clear() {
        m_entries.clear();
        m_firstAny.clear();
        m_firstFile.clear();
    }

    void add(Entry entry) {
        const size_t index = m_entries.size();
        std::string key = KResourceNames::lookupKey(entry.name);
        if (!entry.isFolder) m_firstFile.emplace(key, index);
        m_firstAny.emplace(std::move(key), index);
        m_entries.push_back(std::move(entry));
    }

    const Entry *find(const char *name, bool filesOnly) const {
        if (!name) return nullptr;
        const auto &table = filesOnly ? m_firstFile : m_firstAny;
        auto found = table.find(KResourceNames::lookupKey(name));
        return found == table.end() ? nullptr : &m_entries[found->second];
    }

    bool enumerate(const char *folder, KResourceArchive::EnumerateCallback callback, void *user) const {
        std::vector<KResourceNames::EntryView> views;
        views.reserve(m_entries.size());
        for (const Entry &entry : m_entries) views.push_back({entry.name, entry.isFolder});
        return KResourceNames::enumerateChildren(views, folder, callback, user);
    }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_firstAny;   // lookup key -> first entry
    std::unordered_map<std::string, size_t> m_firstFile;  // lookup key -> first file entry
};
