/*
 * Turns an XML document into a table of interned key and text pairs and gives out each text in the
 * encoding asked for. load picks the file and hands its bytes to loadDocument, where
 * readSpreadsheet, or readList if the spreadsheet layout is absent, feeds addEntry. A lookup first
 * resolves the key in the string table, then finds the entry by the interned key. UTF-8 requests
 * get the stored text, while other supported encodings go through convert and its one static
 * buffer. The glyph sets are collected separately and survive clearing the table.
 */
#include "engine/core/locale/VyLocalization.h"

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/VyResourceFile.h"
#include "framework/system/KLog.h"
#include "framework/text/KTextFace.h"

#include <pugixml.hpp>

#include <cstdio>

namespace {

// The shared conversion buffer; aligned for the 16- and 32-bit units written into it.
alignas(4) char g_conversionBuffer[VyLocalization::kConversionBufferSize];

// Bytes of one code unit, 0 for an encoding the conversion does not produce.
int unitBytes(int encoding) {
    switch (encoding) {
        case KTextFace::kEncodingAnsi: return 1;
        case KTextFace::kEncodingUtf16:
        case KTextFace::kEncodingUtf16Le:
        case KTextFace::kEncodingUtf16Be: return 2;
        case KTextFace::kEncodingUtf32: return 4;
        default: return 0;
    }
}

// Bytes KTextFace::encodeChar writes for a code point in an encoding of those unitBytes accepts.
int encodedBytes(uint32_t codePoint, int encoding) {
    if (encoding == KTextFace::kEncodingAnsi) return 1;
    if (encoding == KTextFace::kEncodingUtf32) return 4;
    // Code points from 0x10000 to 0x10FFFF need a surrogate pair in UTF-16: U+1F600 counts 4
    // bytes, U+00E9 counts 2.
    return codePoint >= 0x10000 && codePoint <= 0x10FFFF ? 4 : 2;
}

// The text of an element's first text child, null when it has none (an empty element has none).
const char *textOf(const pugi::xml_node &node) {
    pugi::xml_text text = node.text();
    return text ? text.get() : nullptr;
}

bool isUsableKey(const char *key) { return key && key[0] && key[0] != ';'; }

}  // namespace

VyLocalization::VyLocalization() { m_entries.setGrowStep(kEntryGrowStep); }

// ---- glyph sets ----

int VyLocalization::collectGlyphSets(const VyConfiguration *configuration) {
    m_glyphSets.clear();
    if (configuration) {
        ZStringTable &strings = ZStringTable::instance();
        for (int n = 1;; n++) {
            char key[32];
            snprintf(key, sizeof key, "characters%d", n);
            const VyConfigurationValue *value = configuration->findValue(strings.find(key));
            // The first gap ends the search: with characters1, characters2 and characters4
            // present, only two sets are collected.
            if (!value) break;
            const char *text = value->value();
            KLog::info("Game", "Number of characters #%d: %d", n,
                       KTextFace::countChars(text, KTextFace::kEncodingUtf8));
            // The set keeps its own copy of the text, so it does not depend on the configuration
            // staying alive.
            m_glyphSets.emplace_back(text);
        }
    }
    if (m_glyphSets.empty()) {
        std::string printable;
        for (char c = ' '; c <= '~'; c++) printable += c;
        m_glyphSets.push_back(std::move(printable));
    }

    // Pointers are taken only once m_glyphSets is complete, since a growing vector moves its
    // strings and could leave earlier c_str pointers dangling.
    m_glyphSetList.clear();
    for (const std::string &set : m_glyphSets) m_glyphSetList.push_back(set.c_str());
    m_glyphSetList.push_back(nullptr);
    return glyphSetCount();
}

// ---- the table ----

void VyLocalization::clear() {
    // The array holds pointers into the pool, so both are emptied together, and an entry obtained
    // from find must not be used afterwards.
    m_entries.clear();
    m_pool.clear();
}

bool VyLocalization::load() {
    clear();
    VyResourceFile file;
    for (const char *path : kTablePaths) {
        if (!file.readFile(path)) continue;
        // The first readable file decides the result: if it does not parse, the remaining paths
        // are not tried.
        return loadDocument(file.data, static_cast<size_t>(file.size), path);
    }
    return false;
}

bool VyLocalization::loadDocument(const char *text, size_t size, const char *name) {
    clear();
    if (!text) return false;
    pugi::xml_document document;
    // pugixml works on its own copy and stores the result as UTF-8 whatever the source encoding.
    // The default flags drop text made only of white space, so such a value reads as empty.
    pugi::xml_parse_result result = document.load_buffer(text, size, pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        KLog::error("Game", "cannot read the texts of %s: %s at byte %ld", name ? name : "", result.description(),
                    static_cast<long>(result.offset));
        return false;
    }
    // Any document that parses counts as read, even if neither layout matches and the table stays
    // empty.
    if (!readSpreadsheet(&document)) readList(&document);
    return true;
}

// Workbook/Worksheet/Table: from the table's first Row on, every following sibling is a row whose
// first Cell holds the key and whose next Cell the text.
bool VyLocalization::readSpreadsheet(const void *documentNode) {
    const auto &document = *static_cast<const pugi::xml_document *>(documentNode);
    // A child of an empty node is again an empty node, so a missing level anywhere in the chain
    // ends in the one test below.
    pugi::xml_node table = document.child("Workbook").child("Worksheet").child("Table");
    if (!table) return false;
    for (pugi::xml_node row = table.child("Row"); row; row = row.next_sibling()) {
        pugi::xml_node cell = row.child("Cell");
        if (!cell) continue;
        const char *key = textOf(cell.child("Data"));
        if (!isUsableKey(key)) continue;
        const char *value = textOf(cell.next_sibling("Cell").child("Data"));
        // A key without a text gets an empty string, so a lookup can tell it from an unknown key,
        // which gives null.
        addEntry(key, value ? value : "");
    }
    return true;
}

// LOCALIZATION: from the first TEXT on, every following sibling with a TEXT_KEY.
void VyLocalization::readList(const void *documentNode) {
    const auto &document = *static_cast<const pugi::xml_document *>(documentNode);
    for (pugi::xml_node node = document.child("LOCALIZATION").child("TEXT"); node; node = node.next_sibling()) {
        const char *key = textOf(node.child("TEXT_KEY"));
        if (!isUsableKey(key)) continue;
        const char *value = textOf(node.child("TEXT_VALUE"));
        addEntry(key, value ? value : "");
    }
}

void VyLocalization::addEntry(const char *key, const char *text) {
    VyLocalizationEntry *entry = m_pool.allocate();
    if (!entry) return;
    ZStringTable &strings = ZStringTable::instance();
    entry->key = strings.intern(key);
    entry->text = strings.intern(text);
    // Duplicate keys are not filtered; find returns the first entry, so the earliest one in the
    // document wins.
    m_entries.append(entry);
}

const char *VyLocalization::getLocalizedText(const char *key, int encoding) const {
    if (!key) return nullptr;
    // addEntry interned the table's keys, so a key the string table does not know cannot have an
    // entry.
    ZInternedString interned = ZStringTable::instance().find(key);
    if (!interned) return nullptr;
    const VyLocalizationEntry *entry = m_entries.find(interned);
    if (!entry) return nullptr;
    if (encoding == KTextFace::kEncodingUtf8) return entry->text;
    return convert(entry->text, encoding);
}

const char *VyLocalization::convert(const char *utf8, int encoding) {
    const int unit = unitBytes(encoding);
    if (!utf8 || unit == 0) return nullptr;

    // position counts code units of the target encoding, as KTextFace::encodeChar does.
    int position = 0;
    int read = 0;
    for (int n = 0; n < kMaxConvertedChars; n++) {
        uint32_t codePoint = KTextFace::decodeChar(KTextFace::kEncodingUtf8, utf8, read);
        if (codePoint == 0) break;
        // Room for the terminator is kept before each write. In UTF-16 at position 32766, a
        // two-byte character gives 65532 + 2 + 2 = 65536 and fits, while a surrogate pair gives
        // 65538 and is cut whole.
        if (position * unit + encodedBytes(codePoint, encoding) + unit > kConversionBufferSize) {
            KLog::warning("Game", "a localised text is too long for the text buffer, cut after %d characters", n);
            break;
        }
        KTextFace::encodeChar(g_conversionBuffer, position, codePoint, encoding);
    }
    // One zero unit ends the text, two bytes for UTF-16 and four for UTF-32; bytes of an earlier,
    // longer conversion may remain behind it.
    memset(g_conversionBuffer + position * unit, 0, static_cast<size_t>(unit));
    return g_conversionBuffer;
}
