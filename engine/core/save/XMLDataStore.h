#pragma once
// A key/value tree kept in one XML file, "<folder>/<name>_store.xml", for data that outlives
// profiles (mini-game settings, achievements, extras). The document element is "value"; each child
// is one entry named by its key, with the attribute "data" holding "<type code>|<text form>"; a
// child with type="store" is a nested store of its own entries.
//
// Keys and store names come from scripts: a store name must be one safe path component (else the
// store refuses to load or save), and a key that is not a plain XML name ([A-Za-z_][A-Za-z0-9_.-]*,
// not starting "__") is written as "__" and the hex of its bytes, and read back the same.
// A file that is not a well-formed store is moved aside to "<path>.bad" before anything is written
// over it. Saving goes through a flushed ".temp" file moved onto the store.
//
// A file-backed store owns its document; a sub-store (subStore) observes a node of its parent's
// document and lives no longer than the parent. Main thread.

#include <memory>
#include <string>

#include <pugixml.hpp>

class XMLDataStore {
public:
    // The longest "data" attribute written.
    static constexpr size_t kMaxDataLength = 509;

    XMLDataStore(const char *name, const char *folder);
    XMLDataStore(const XMLDataStore &) = delete;
    XMLDataStore &operator=(const XMLDataStore &) = delete;
    virtual ~XMLDataStore() = default;

    // "<folder>/<name>_store.xml"; empty when the name is not one safe path component.
    const std::string &path() const { return m_path; }
    bool isOldVersion() const { return m_oldVersion; }
    int saveVersion() const { return m_saveVersion; }
    int saveRevision() const { return m_saveRevision; }

    // Reads the file; false when it is missing, unreadable or not a store (then moved aside).
    bool load();
    // Parses a store text; false on malformed XML or a missing "value" element.
    bool parseText(const std::string &text);
    // Writes the document to the path (file-backed stores only); true when all of it reached the disk.
    bool save();

    // An empty tree: a new document for a file-backed store, no children for a sub-store.
    void clear();
    void markSaveVersion();
    // Sets the "data" of the entry of that key, creating it; texts longer than kMaxDataLength are cut.
    void setValue(const char *key, const char *data);
    // The "data" of the entry of that key; null when there is none.
    const char *getValue(const char *key) const;
    int valueCount() const;
    // The key and "data" of the n-th entry; false when n is out of range.
    bool valueAt(int n, std::string &key, std::string &data, bool &isStore) const;
    // The nested store of that key (created with type="store" when missing).
    std::unique_ptr<XMLDataStore> subStore(const char *key);

    // The element name a key is written under, and the key an element name stands for.
    static std::string escapeKey(const char *key);
    static std::string unescapeKey(const char *elementName);

private:
    explicit XMLDataStore(pugi::xml_node root);
    void readVersions();
    pugi::xml_node child(const char *key) const;

    std::string m_name;
    std::string m_folder;
    std::string m_path;
    std::unique_ptr<pugi::xml_document> m_document;  // file-backed stores only
    pugi::xml_node m_root;
    int m_saveVersion = 0;
    int m_saveRevision = 0;
    bool m_fileBacked = true;
    bool m_oldVersion = false;
};
