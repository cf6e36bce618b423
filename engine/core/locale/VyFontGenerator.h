#pragma once
// The font list of a game: data/texts/fonts.cfg, read once at engine start-up.
//
// The file is a list of words (blanks and line ends separate them, '{' and '}' are words of their
// own). Every word that is not a comment takes the next font number, counting from 1:
//   Arial=24/4     a font "Arial" of size 24 with 4 pixels of extra line spacing; the font's files
//                  are data/texts/font_<number>.ktext and its pages font_<number>_0.<ext>, ...
//   Times          size 10, spacing 0
//   =1             this number is another name for font 1 (it uses font 1's files)
//   ;word          a comment: only this word is skipped
// A size that is not all digits reads as 10; "=x" with x not all digits is skipped and takes no
// number.
//
// The generator turns the list into font resources and stores them in the locale module's font
// table by number; the module then finds a font by number (resolveFontSlot) and acquires it while
// in use.

#include "engine/core/base/ZArray.h"

#include <cstdint>

class VyEngine;
class VyFont;

// The decimal value of a non-empty text of the digits 0-9 only, else -1 (also for null). Values
// beyond the int range saturate at its maximum.
int parseAllDigits(const char *text);

// One alias word while fonts.cfg is read: font number slot is another name for target.
struct MapedFont {
    int16_t slot;
    int16_t target;
};

class VyFontGenerator {
public:
    static constexpr const char *kFolder = "data/texts";
    static constexpr int kDefaultSize = 10;

    // One font of fonts.cfg.
    struct FontData {
        const char *face = nullptr;  // interned
        int16_t size = kDefaultSize;
        int16_t lineSpacing = 0;
        int16_t slot = 0;      // the font's number, from 1 in file order
        int16_t aliasOf = -1;  // the number whose files this font uses, -1 for its own
        uint8_t flag = 0;
    };

    VyFontGenerator() = default;
    VyFontGenerator(const VyFontGenerator &) = delete;
    VyFontGenerator &operator=(const VyFontGenerator &) = delete;
    ~VyFontGenerator() { m_records.deleteElements(); }

    // Reads data/texts/fonts.cfg into the list (appending). False when the file cannot be read.
    static bool readFontsConfig(ZArray<FontData *, 0> &records);
    // Reads the words of a fonts.cfg text into the list (appending): the records in file order,
    // then the copies the aliases make, alias by alias.
    static void parseFontsConfig(const char *text, ZArray<FontData *, 0> &records);

    // Empties the list, reads fonts.cfg, gets every font's resource from the engine's resource
    // manager and stores it in the font table at its number. Fonts are not acquired.
    void generate(VyEngine &engine, ZArray<VyFont *, 0> &fonts);

    const ZArray<FontData *, 0> &records() const { return m_records; }

private:
    ZArray<FontData *, 0> m_records;
};

// The font-table index a font number leads to: an alias number of the remap table is followed to
// a number that holds a font, 0 means 1; -1 for a negative number, an empty table or a number
// past the table's end. The alias chain is walked at most as many steps as the remap table is
// long, so a cycle of empty numbers gives -1 instead of a hang.
int resolveFontSlot(const ZArray<VyFont *, 0> &fonts, const ZArray<int, 0> &remap, int slot);
