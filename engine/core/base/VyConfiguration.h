#pragma once
// Configuration files (.cfg): lines of a key, '=' and a value.
//
// A line starting with ';' and an empty line are skipped; nothing is trimmed. A line without '='
// is a value with the empty key. Keys are interned; several records may share a key and lookups
// find the first. Every value is kept as text (inline below 32 characters, else in the game's
// string store) with its float and integer readings. Readers never keep a value: they look the
// key up at every use and fall back to their own default.
//
// The configuration lock serialises loads, unloads, saves and value insertions of every
// configuration; lookups take no lock.
//
// A configuration is a resource (kind 5): the resource manager makes it by name and loads it on
// its first acquire when the file changed since its last load. It can also be made and loaded on
// its own.

#include "engine/core/base/VyResource.h"
#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZProducer.h"

#include <mutex>
#include <string>

struct VyConfigurationValue {
    static constexpr int kInlineSize = 32;

    const char *key = nullptr;       // interned; the interned empty text for a line without '='
    char text[kInlineSize] = {};     // the value when shorter than 32 characters, else empty
    const char *longText = nullptr;  // a permanent copy of a value of 32 characters or more
    float number = 0.0f;             // parseFloat(text)
    int integer = 0;                 // parseInt(text)

    // The value's text: longText when present, else the inline text.
    const char *value() const { return longText ? longText : text; }

    // Sets the value to the text "file" with its readings.
    void setToFile();
};

inline const char *zNameOf(const VyConfigurationValue *value) { return value->key; }

class VyConfiguration : public VyResource {
public:
    static constexpr int kDefaultGrowStep = 10;
    static constexpr int kMaxWrittenLine = 259;

    VyConfiguration() : VyConfiguration(nullptr) {}
    explicit VyConfiguration(const char *path);
    VyConfiguration(const VyConfiguration &) = delete;
    VyConfiguration &operator=(const VyConfiguration &) = delete;
    ~VyConfiguration() override;

    // The data file this configuration reads and writes (also the resource's path).
    void setPath(const char *path) {
        m_path = path ? path : "";
        VyResource::setPath(m_path.c_str());
    }
    const char *path() const { return m_path.c_str(); }

    // Resource operations: load and unload the file; guarded loads happen when it changed.
    void load(VyResourceManager *) override { load(); }
    void unload(VyResourceManager *) override { unload(); }

    // Reads the file at path(). The list is emptied first; a file that cannot be read leaves the
    // configuration empty.
    void load();
    // Empties the list and frees every value record.
    void unload();
    // Writes every record back in list order ("%s=%s\n", or "%s\n" for the empty key), each line
    // cut to 259 characters before its line end; comments and empty lines of the file read are not
    // kept. False, with nothing written, when the file cannot be opened.
    bool save() const;

    // The first record of that key, or null; a key that was never interned has none.
    VyConfigurationValue *findValue(const char *key) const;
    // The value's text, or fallback when the key is absent.
    const char *getText(const char *key, const char *fallback) const;
    // A new record of that key with empty text and zero readings, appended.
    VyConfigurationValue *addValue(const char *key);

    const ZNamedArray<VyConfigurationValue *> &values() const { return m_values; }
    // Growth step of the value list (the sound volumes use 50).
    void setGrowStep(int step) { m_values.setGrowStep(step); }

    // The process-wide configuration lock.
    static std::recursive_mutex &lock();

private:
    void addLine(const char *line);

    std::string m_path;
    ZNamedArray<VyConfigurationValue *> m_values;
    ZProducer<VyConfigurationValue> m_pool;
};
