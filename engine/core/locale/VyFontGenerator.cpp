/*
 * Turns the words of fonts.cfg into numbered font resources and resolves font numbers to table
 * indexes. Parsing gives each font or alias word the next slot, and fills in the aliases once the
 * whole text is read. Generating then asks the resource manager for one font per record, by the
 * path of its files, and stores it in the font table at the record's slot. Resolving works on the
 * finished table together with a separate remap table.
 */
#include "engine/core/locale/VyFontGenerator.h"

#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyFont.h"
#include "engine/core/engine/VyResourceManager.h"
#include "framework/system/KLog.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

int parseAllDigits(const char *text) {
    if (!text || !*text) return -1;
    long long value = 0;
    for (const char *c = text; *c; c++) {
        if (*c < '0' || *c > '9') return -1;
        // Growth stops once the value reaches INT_MAX, so long long cannot overflow: 2147483646
        // followed by a 9 gives 21474836469, which the return clamps. The loop still runs on, so a
        // later non-digit gives -1.
        if (value < INT_MAX) value = value * 10 + (*c - '0');
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool VyFontGenerator::readFontsConfig(ZArray<FontData *, 0> &records) {
    char path[256];
    snprintf(path, sizeof path, "%s/fonts.cfg", kFolder);
    VyResourceFile file;
    if (!file.readFile(path)) return false;
    parseFontsConfig(file.data, records);
    return true;
}

void VyFontGenerator::parseFontsConfig(const char *text, ZArray<FontData *, 0> &records) {
    if (!text) return;
    ZStringTable &strings = ZStringTable::instance();
    ZArray<MapedFont, 0> aliases;
    int slot = 1;

    ZBraceTokenizer words;
    words.setText(text);
    while (words.nextToken()) {
        const char *word = words.token();
        if (!word || !*word || word[0] == ';') continue;

        if (word[0] == '=') {
            int target = parseAllDigits(word + 1);
            if (target < 0) {
                KLog::warning("Game", "fonts.cfg line %d: '%s' names no font number, skipped", words.lineNumber(),
                              word);
                continue;
            }
            // Only noted for now, though it uses up a number. "Arial=24 =1 Times" gives Arial slot
            // 1, the alias 2 and Times 3, and the list ends up in the order 1, 3, 2.
            aliases.append(MapedFont{static_cast<int16_t>(slot), static_cast<int16_t>(target)});
            slot++;
            continue;
        }

        // face, face=size, face/spacing or face=size/spacing
        std::string entry(word);
        std::string spacing;
        bool hasSpacing = false;
        // The spacing is cut off first, then the size: "Arial=24/4" becomes "Arial=24" and "4",
        // then "Arial" and "24".
        size_t slash = entry.find('/');
        if (slash != std::string::npos) {
            spacing = entry.substr(slash + 1);
            entry.resize(slash);
            hasSpacing = true;
        }
        std::string size;
        size_t equals = entry.find('=');
        if (equals != std::string::npos) {
            size = entry.substr(equals + 1);
            entry.resize(equals);
        }

        auto *record = new FontData;
        record->face = strings.intern(entry.c_str());
        int sizeValue = parseAllDigits(size.c_str());
        // An empty size also parses as -1, so the test for '=' keeps a plain "Times" from being
        // warned about; "Times=" is.
        if (sizeValue < 0 && equals != std::string::npos)
            KLog::warning("Game", "fonts.cfg line %d: size of '%s' is not a number, %d is used", words.lineNumber(),
                          word, kDefaultSize);
        record->size = static_cast<int16_t>(sizeValue < 0 ? kDefaultSize : sizeValue);
        record->lineSpacing = static_cast<int16_t>(hasSpacing ? parseInt(spacing.c_str()) : 0);
        record->slot = static_cast<int16_t>(slot);
        record->aliasOf = -1;
        records.append(record);
        slot++;
    }

    // Every alias copies the records of its target as they stand, earlier copies included. The
    // records of each slot are indexed (in list order) so that an alias costs only its copies.
    std::unordered_map<int16_t, std::vector<int>> bySlot;
    for (int i = 0; i < records.count(); i++) bySlot[records[i]->slot].push_back(i);
    for (const MapedFont &alias : aliases) {
        const auto found = bySlot.find(alias.target);
        // Aliases are handled in file order, so a target with no records at this point adds
        // nothing for this slot.
        if (found == bySlot.end()) continue;
        // Copied because the push below would grow this same vector during the loop if slot and
        // target were equal.
        const std::vector<int> sources = found->second;  // as they stand before this alias
        for (int index : sources) {
            auto *copy = new FontData(*records[index]);
            copy->slot = alias.slot;
            copy->aliasOf = alias.target;
            copy->flag = 0;
            // The count before the append is the index the copy is about to get.
            bySlot[alias.slot].push_back(records.count());
            records.append(copy);
        }
    }
}

void VyFontGenerator::generate(VyEngine &engine, ZArray<VyFont *, 0> &fonts) {
    const int useAtlas = engine.configInt("font.use_atlas", 1);
    m_records.deleteElements();
    readFontsConfig(m_records);
    // Tested after reading, so records() is filled even when no fonts can be made.
    if (!engine.resourceManager()) {
        if (m_records.count() > 0) KLog::error("Game", "no resource manager, the fonts of fonts.cfg are not made");
        return;
    }

    const int format = engine.config().atlasFormat;
    const char *extension = format == 0 ? "dds" : format == 2 ? "png" : "tga";
    ZStringTable &strings = ZStringTable::instance();
    for (const FontData *record : m_records) {
        if (record->slot < 0) continue;
        // A copy in slot 2 with aliasOf 1 asks for font_1.ktext and so gets the same VyFont as
        // slot 1. Both table entries then share one face and one use count.
        const int files = record->aliasOf != -1 ? record->aliasOf : record->slot;
        char path[256];
        snprintf(path, sizeof path, "%s/font_%d.ktext", kFolder, files);
        VyFont *font = VyFont::get(*engine.resourceManager(), path);
        if (!font) continue;
        font->size = record->size;
        font->lineSpacing = record->lineSpacing;
        font->faceName = record->face;
        font->useAtlas = useAtlas != 0;
        snprintf(path, sizeof path, "%s/font_%d_0.%s", kFolder, files, extension);
        // Interned because path is a local buffer, while the font keeps the pointer until its
        // load.
        font->pagePath = strings.intern(path);
        fonts.setAt(record->slot, font);
    }
}

int resolveFontSlot(const ZArray<VyFont *, 0> &fonts, const ZArray<int, 0> &remap, int slot) {
    if (fonts.count() == 0) return -1;
    // A positive remap entry wins even if the number itself holds a font. From there the chain
    // goes on only past empty numbers: with remap[5] = 7, no font at 7 and remap[7] = 2, number 5
    // leads to 2 if a font is there.
    if (slot >= 0 && slot < remap.count() && remap[slot] > 0) {
        int current = remap[slot];
        for (int steps = 0; !(current < fonts.count() && fonts[current]); steps++) {
            if (current >= remap.count() || steps > remap.count()) return -1;
            current = remap[current];
            if (current <= 0) return -1;
        }
        slot = current;
    }
    // Comes after the remap, so an entry for 0 takes precedence over the default of 1.
    if (slot == 0) slot = 1;
    if (slot < 0 || slot >= fonts.count()) return -1;
    // A number that was not remapped may still be an empty table entry, so callers test the
    // pointer.
    return slot;
}
