#pragma once
// The localisation table and the glyph sets.
//
// Every player-visible text lives in one table that maps a text key to a UTF-8 text. It is read
// once at engine start-up from the first file found of data/texts/Localization.xml,
// Localization.xml, data/texts/Localization.loc and Localization.loc: either a spreadsheet saved
// as XML (Workbook/Worksheet/Table/Row/Cell/Data, the first cell holds the key, the next the
// text) or a plain list (LOCALIZATION/TEXT with TEXT_KEY and TEXT_VALUE). Keys and texts are
// interned, so a text used under several keys is stored once; lookups compare key pointers.
//
// Texts are handed out in the encoding a font asks for, as bytes (a UTF-16 or UTF-32 text is read
// through KTextFace's encoding operations or cast to its unit type). Every conversion goes into
// one shared buffer of 64 KB and overwrites the one before: the caller uses the result before
// asking again. A text too long for the buffer is cut after its last whole character.
//
// The glyph sets are the texts of data/texts/Localization.cfg's "characters1", "characters2", ...
// keys: every character the game's fonts must cover. They feed the framework's character set.
//
// Main thread only (the conversion buffer is shared).

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZProducer.h"
#include "engine/core/base/ZStringTable.h"

#include <cstddef>
#include <string>
#include <vector>

class VyConfiguration;

// One text of the table: its key and its UTF-8 text, both interned.
struct VyLocalizationEntry {
    ZInternedString key;
    ZInternedString text;
};

inline const char *zNameOf(const VyLocalizationEntry *entry) { return entry->key; }

class VyLocalization {
public:
    static constexpr int kEntryGrowStep = 100;
    // Size of the shared conversion buffer, terminator included.
    static constexpr int kConversionBufferSize = 65536;
    // No conversion reads more characters than this.
    static constexpr int kMaxConvertedChars = 1000000;

    static constexpr const char *kGlyphSetsPath = "data/texts/Localization.cfg";
    // Tried in this order; the first that can be read is the table.
    static constexpr const char *kTablePaths[4] = {
        "data/texts/Localization.xml",
        "Localization.xml",
        "data/texts/Localization.loc",
        "Localization.loc",
    };

    VyLocalization();
    VyLocalization(const VyLocalization &) = delete;
    VyLocalization &operator=(const VyLocalization &) = delete;
    ~VyLocalization() = default;

    // ---- glyph sets ----

    // Collects "characters1", "characters2", ... from the configuration (null: none) until the
    // first number without a value, logging the character count of each; with none found the 95
    // printable ASCII characters form the one set. Returns the number of sets.
    int collectGlyphSets(const VyConfiguration *configuration);
    // The sets collected, followed by a null entry.
    const char *const *glyphSets() const { return m_glyphSetList.data(); }
    int glyphSetCount() const { return static_cast<int>(m_glyphSets.size()); }

    // ---- the table ----

    // Empties the table and frees the entry pool.
    void clear();
    // Empties the table, then reads the first table file that can be read. False when none could
    // be read or it did not parse (the table stays empty).
    bool load();
    // Empties the table and reads one document held in memory (size bytes; its encoding is
    // detected from its first bytes). name only labels log lines. False when it does not parse.
    bool loadDocument(const char *text, size_t size, const char *name);

    // The text of a key in an encoding (KTextFace codes): the stored text itself for UTF-8,
    // otherwise a conversion in the shared buffer. Null for a null key, a key never interned, a
    // key not in the table and an unknown encoding.
    const char *getLocalizedText(const char *key, int encoding) const;

    // The first entry of an interned key, or null.
    const VyLocalizationEntry *find(ZInternedString key) const { return m_entries.find(key); }
    const ZNamedArray<VyLocalizationEntry *> &entries() const { return m_entries; }

    // Converts a UTF-8 text into the shared buffer in encoding 0 or 2-5 and returns the buffer,
    // ended by a terminator of the encoding's unit size. A text that does not fit is cut after its
    // last whole character. Null for UTF-8 (nothing to convert) and unknown encodings.
    static const char *convert(const char *utf8, int encoding);

private:
    void addEntry(const char *key, const char *text);
    bool readSpreadsheet(const void *document);
    void readList(const void *document);

    ZNamedArray<VyLocalizationEntry *> m_entries;
    ZProducer<VyLocalizationEntry> m_pool;
    std::vector<std::string> m_glyphSets;
    std::vector<const char *> m_glyphSetList{nullptr};
};
