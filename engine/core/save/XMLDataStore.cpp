/*
 * Keeps string values by key in an XML tree: each entry is a child element of the root, its text
 * in a "data" attribute. A store made from a name owns its document and gets a root from load or
 * clear; until then setValue does nothing and getValue returns null. A store made by subStore
 * wraps one element of its parent's tree, so its changes reach the disk only through the parent's
 * save. Keys pass through escapeKey on the way in and unescapeKey on the way out.
 */
#include "engine/core/save/XMLDataStore.h"

#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isSafeComponent(const std::string &name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The unsigned type keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative
    // and being refused as control characters.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20) return false;
    return true;
}

bool isPlainName(const char *key) {
    if (!key || !*key) return false;
    // Two leading underscores mark an escaped key, so a key that starts that way is escaped too
    // and cannot be confused with one.
    if (key[0] == '_' && key[1] == '_') return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(key[0])) return false;
    for (const char *p = key + 1; *p; ++p)
        if (!letter(*p) && !(*p >= '0' && *p <= '9') && *p != '.' && *p != '-') return false;
    return true;
}

// Lowercase only, matching what escapeKey writes; other characters give -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

XMLDataStore::XMLDataStore(const char *name, const char *folder)
    : m_name(name ? name : ""), m_folder(folder ? folder : "") {
    // A refused name leaves m_path empty, which makes load and save return false.
    if (isSafeComponent(m_name)) {
        m_path = m_folder.empty() ? m_name + "_store.xml" : m_folder + "/" + m_name + "_store.xml";
    } else {
        KLog::error("Store", "'%s' is not a store name", m_name.c_str());
    }
}

XMLDataStore::XMLDataStore(pugi::xml_node root) : m_root(root), m_fileBacked(false) {}

// Plain names stay as they are; others become "__" and two hex digits per byte, so "a b" gives
// "__612062". A null or empty key gives "__".
std::string XMLDataStore::escapeKey(const char *key) {
    if (isPlainName(key)) return key;
    static const char kHex[] = "0123456789abcdef";
    std::string out = "__";
    for (const char *p = key ? key : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::string XMLDataStore::unescapeKey(const char *elementName) {
    if (!elementName || elementName[0] != '_' || elementName[1] != '_') return elementName ? elementName : "";
    std::string out;
    for (const char *p = elementName + 2; p[0] && p[1]; p += 2) {
        int hi = hexDigit(p[0]);
        int lo = hexDigit(p[1]);
        // A name that is not hex throughout, such as "__version", is returned unchanged.
        if (hi < 0 || lo < 0) return elementName;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

bool XMLDataStore::load() {
    // A store that already has a root keeps it, so a second call neither rereads the file nor
    // drops changes.
    if (m_root) return true;
    if (m_path.empty()) return false;
    FILE *file = std::fopen(m_path.c_str(), "rb");
    if (!file) return false;
    std::string text;
    char block[16384];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    fclose(file);
    if (parseText(text)) return true;
    // Keep the player's data: a damaged store is set aside before an empty one replaces it.
    std::string aside = m_path + ".bad";
    KLog::error("Store", "'%s' is not a store; kept as '%s'", m_path.c_str(), aside.c_str());
    KSystem::replaceFile(m_path.c_str(), aside.c_str());
    return false;
}

// Parses into a local document and takes it over only once the "value" root is found, so a failure
// leaves the members untouched. m_root stays valid because the move hands over the pointer, not
// the document.
bool XMLDataStore::parseText(const std::string &text) {
    auto document = std::make_unique<pugi::xml_document>();
    if (!document->load_buffer(text.data(), text.size())) return false;
    pugi::xml_node root = document->child("value");
    if (!root) return false;
    m_document = std::move(document);
    m_root = root;
    readVersions();
    return true;
}

// Missing elements or attributes read as "0" through pugixml's empty handles. The revision is the
// number after the bar if there is one: "12|345" and "345" both give 345.
void XMLDataStore::readVersions() {
    m_saveVersion =
        static_cast<int>(strtol(m_root.child("save_version").attribute("data").as_string("0"), nullptr, 10));
    m_oldVersion = m_saveVersion <= 0;
    const char *revision = m_root.child("save_revision").attribute("data").as_string("0");
    const char *bar = strchr(revision, '|');
    m_saveRevision = static_cast<int>(strtol(bar ? bar + 1 : revision, nullptr, 10));
}

void XMLDataStore::clear() {
    // A file-backed store gets a new document, which invalidates nodes held by its sub-stores; a
    // sub-store empties its element in place.
    if (m_fileBacked) {
        m_document = std::make_unique<pugi::xml_document>();
        m_root = m_document->append_child("value");
        return;
    }
    while (m_root.first_child()) m_root.remove_child(m_root.first_child());
}

pugi::xml_node XMLDataStore::child(const char *key) const { return m_root.child(escapeKey(key).c_str()); }

void XMLDataStore::setValue(const char *key, const char *data) {
    if (!m_root || !key) return;
    std::string element = escapeKey(key);
    pugi::xml_node node = m_root.child(element.c_str());
    if (!node) node = m_root.append_child(element.c_str());
    std::string text = data ? data : "";
    if (text.size() > kMaxDataLength) text.resize(kMaxDataLength);
    pugi::xml_attribute attribute = node.attribute("data");
    if (!attribute) attribute = node.append_attribute("data");
    attribute.set_value(text.c_str());
}

// Changes only the tree; m_saveVersion and m_oldVersion keep what readVersions found.
void XMLDataStore::markSaveVersion() { setValue("save_version", "1"); }

// Null means no entry or an entry without "data", such as a new sub-store; a value set from null
// comes back as "". The text belongs to the tree.
const char *XMLDataStore::getValue(const char *key) const {
    if (!m_root || !key) return nullptr;
    pugi::xml_attribute attribute = child(key).attribute("data");
    return attribute ? attribute.value() : nullptr;
}

int XMLDataStore::valueCount() const {
    int count = 0;
    for (pugi::xml_node node = m_root.first_child(); node; node = node.next_sibling()) ++count;
    return count;
}

// Counts from 0 in document order, sub-stores included, walking from the first child on each call.
// Out of range returns false and leaves the outputs alone.
bool XMLDataStore::valueAt(int n, std::string &key, std::string &data, bool &isStore) const {
    pugi::xml_node node = m_root.first_child();
    for (int i = 0; node && i < n; ++i) node = node.next_sibling();
    if (n < 0 || !node) return false;
    key = unescapeKey(node.name());
    data = node.attribute("data").value();
    isStore = static_cast<bool>(node.attribute("type"));
    return true;
}

// The result holds a handle into this store's tree, so it must not be used after this store is
// cleared or destroyed.
std::unique_ptr<XMLDataStore> XMLDataStore::subStore(const char *key) {
    if (!m_root || !key) return nullptr;
    std::string element = escapeKey(key);
    pugi::xml_node node = m_root.child(element.c_str());
    if (!node) {
        node = m_root.append_child(element.c_str());
        node.append_attribute("type").set_value("store");
    }
    return std::unique_ptr<XMLDataStore>(new XMLDataStore(node));
}

bool XMLDataStore::save() {
    if (!m_fileBacked || m_path.empty() || !m_document) return false;
    std::string temp = m_path + ".temp";
    FILE *file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        KLog::error("Store", "cannot create '%s'", temp.c_str());
        return false;
    }
    struct FileWriter : pugi::xml_writer {
        FILE *file;
        bool ok = true;
        // Once a write falls short, ok stays false and later blocks are skipped; pugixml takes no
        // result from the writer, so save checks the flag afterwards.
        void write(const void *data, size_t size) override { ok = ok && fwrite(data, 1, size, file) == size; }
    } writer;
    writer.file = file;
    m_document->save(writer);
    bool ok = writer.ok && KSystem::flushFileToDisk(file);
    // fclose comes first in the condition so that the file is closed even after a failed write.
    ok = fclose(file) == 0 && ok;
    // The old file is replaced only after the new one is complete, flushed and closed; an earlier
    // failure leaves it untouched.
    if (ok) ok = KSystem::replaceFile(temp.c_str(), m_path.c_str());
    if (!ok) {
        KLog::error("Store", "cannot write '%s'", m_path.c_str());
        KSystem::removeFile(temp.c_str());
    }
    return ok;
}
