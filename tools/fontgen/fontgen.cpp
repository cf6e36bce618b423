// vy_fontgen: renders a TrueType font with FreeType into a bitmap font for the runtime: a ".ktext"
// description and its page pictures (PNG, white glyphs whose alpha is the coverage).
//
//   vy_fontgen --out <prefix> [--font <file.ttf>] [--size <pixels>] [--ranges <a-b,c-d,...>]...
//              [--chars <utf-8 text file>]... [--page-size <pixels>]
//
// writes <prefix>.ktext and <prefix>_0.png, <prefix>_1.png, ... (the runtime finds each further
// page by counting up the number before the extension). Ranges are decimal or 0x-hex code points;
// a chars file adds every character of the text. Without either, 32-126 is used.
//
// The first glyph of the table is the one the runtime draws for characters the font lacks, so the
// tool puts a replacement glyph there: the font's U+FFFD (or "?") under code point 1, which no
// text uses.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tools/common/PngFile.h"

namespace {

constexpr const char *kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Cannot clash with a requested character, because parseOptions drops every code point below 32
// before anything is rendered.
constexpr uint32_t kFallbackCodePoint = 1;
constexpr int kPadding = 1;  // empty pixels around every glyph, so filtering never picks up a neighbour

struct Options {
    std::string out;
    std::string font = kDefaultFont;
    int size = 16;
    int pageSize = 512;
    // A set, so overlapping ranges and repeated characters collapse to one entry, and iteration
    // gives ascending order, which pack and the glyph table inherit.
    std::set<uint32_t> codePoints;
};

// Owns a copy of its bitmap, so it outlives the FreeType face. renderGlyph fills everything except
// page, x and y, which pack sets; a glyph with no pixels keeps zeros there.
struct Glyph {
    uint32_t codePoint = 0;
    int width = 0, height = 0;      // bitmap size
    std::vector<uint8_t> coverage;  // width x height
    // In whole pixels. yOffset counts down from the top of the line to the bitmap's first row, not
    // from the baseline.
    int advance = 0, xOffset = 0, yOffset = 0;
    int page = 0, x = 0, y = 0;  // place on its page
};

void usage() {
    fprintf(stderr, "usage: vy_fontgen --out <prefix> [--font <file.ttf>] [--size <pixels>] [--ranges <a-b,c,...>]\n"
                    "                  [--chars <utf-8 file>] [--page-size <pixels>]\n"
                    "writes <prefix>.ktext and <prefix>_0.png, <prefix>_1.png, ...\n");
}

// Accepts the text only if strtoul consumes all of it and the number is at most 0x10FFFF, the last
// Unicode code point. value is left untouched on failure.
bool parseCodePoint(const std::string &text, uint32_t &value) {
    if (text.empty()) return false;
    char *end = nullptr;
    // Base 0 lets the prefix choose the notation: "65" and "0x41" both give 65, while a leading 0
    // alone means octal.
    const unsigned long v = strtoul(text.c_str(), &end, 0);
    if (*end != '\0' || v > 0x10FFFF) return false;
    value = uint32_t(v);
    return true;
}

// Items before a bad one stay in the set when this returns false; parseOptions then gives up, so
// they are not used.
bool addRanges(const std::string &list, std::set<uint32_t> &codePoints) {
    size_t start = 0;
    // The <= lets a list ending in a comma run one more round with an empty item, which is
    // skipped; start then moves past the end and the loop stops.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string item = list.substr(start, comma - start);
        start = comma + 1;
        if (item.empty()) continue;
        const size_t dash = item.find('-');
        uint32_t first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!parseCodePoint(item, first)) return false;
            last = first;
        } else if (!parseCodePoint(item.substr(0, dash), first) || !parseCodePoint(item.substr(dash + 1), last) ||
                   last < first) {
            return false;
        }
        // parseCodePoint keeps last at or below 0x10FFFF, so c cannot wrap around and the loop
        // ends. "32-126" adds 95 code points.
        for (uint32_t c = first; c <= last; ++c) codePoints.insert(c);
    }
    return true;
}

// Decodes the file by hand as UTF-8 and adds each code point; line breaks go in too and are
// removed later by parseOptions.
bool addCharsFile(const std::string &path, std::set<uint32_t> &codePoints) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = uint8_t(text[i]);
        // The lead byte's high bits tell how many bytes follow it; -1 marks a byte that cannot
        // start a character.
        int following = lead < 0x80             ? 0
                        : (lead & 0xE0) == 0xC0 ? 1
                        : (lead & 0xF0) == 0xE0 ? 2
                        : (lead & 0xF8) == 0xF0 ? 3
                                                : -1;
        // The last byte of the sequence sits at i + following, so it must lie inside the text.
        // Skipping a single byte lets decoding pick up again at the next lead byte.
        if (following < 0 || i + size_t(following) >= text.size()) {
            ++i;  // not UTF-8: skipped
            continue;
        }
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes,
        // each of which adds 6 more. For C3 A9: C3 & 1F = 3, then 3 * 64 + 29 hex (41) = 233,
        // U+00E9.
        uint32_t c = following == 0 ? lead : lead & (0x3Fu >> following);
        for (int k = 1; k <= following; ++k) c = (c << 6) | (uint8_t(text[i + size_t(k)]) & 0x3Fu);
        i += size_t(following) + 1;
        codePoints.insert(c);
    }
    return true;
}

bool parseOptions(int argc, char **argv, Options &options) {
    bool anySet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so a last argument standing alone is an error.
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--out") {
            options.out = value;
        } else if (arg == "--font") {
            options.font = value;
        } else if (arg == "--size") {
            options.size = atoi(value.c_str());
        } else if (arg == "--page-size") {
            options.pageSize = atoi(value.c_str());
        } else if (arg == "--ranges") {
            if (!addRanges(value, options.codePoints)) {
                fprintf(stderr, "vy_fontgen: bad ranges \"%s\"\n", value.c_str());
                return false;
            }
            anySet = true;
        } else if (arg == "--chars") {
            if (!addCharsFile(value, options.codePoints)) {
                fprintf(stderr, "vy_fontgen: cannot read %s\n", value.c_str());
                return false;
            }
            anySet = true;
        } else {
            return false;
        }
    }
    // Must come after the loop, since --ranges and --chars may appear anywhere and repeat. An
    // empty chars file still counts as given and suppresses this default.
    if (!anySet) addRanges("32-126", options.codePoints);
    // Control characters and the byte-order mark are never drawn.
    for (auto it = options.codePoints.begin(); it != options.codePoints.end();)
        it = (*it < 32 || *it == 0xFEFF) ? options.codePoints.erase(it) : std::next(it);
    // atoi turns text that is no number into 0, which these limits reject as well.
    return !options.out.empty() && options.size > 0 && options.size <= 1024 && options.pageSize >= 16 &&
           options.pageSize <= 8192;
}

// Draws the character source but files it under codePoint; the two differ only for the replacement
// glyph. glyph is written only after the last check that can fail, so a false return leaves it as
// it was and the caller can try again with it.
bool renderGlyph(FT_Face face, uint32_t source, uint32_t codePoint, int ascender, Glyph &glyph) {
    const FT_UInt index = FT_Get_Char_Index(face, source);
    // FreeType returns index 0 for a character the font lacks.
    if (index == 0 && source != ' ') return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    // The copy below takes one byte per pixel, which only the gray mode gives. An empty bitmap has
    // nothing to copy, so its mode does not matter.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows * bitmap.width != 0) return false;
    glyph.codePoint = codePoint;
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.height));
    // Copied row by row because pitch, the distance between rows in the buffer, may differ from
    // the width; coverage is packed tightly.
    for (int y = 0; y < glyph.height; ++y)
        memcpy(glyph.coverage.data() + size_t(y) * size_t(glyph.width), bitmap.buffer + ptrdiff_t(y) * bitmap.pitch,
               size_t(glyph.width));
    // FreeType gives the advance in 1/64 pixel: 650 / 64 = 10.16 becomes 10.
    glyph.advance = int(std::lround(double(slot->advance.x) / 64.0));
    glyph.xOffset = slot->bitmap_left;
    // bitmap_top is the height of the first row above the baseline. With an ascender of 15 and a
    // bitmap_top of 12 the glyph starts 3 pixels below the line's top.
    glyph.yOffset = ascender - slot->bitmap_top;
    return true;
}

// Shelf packing in code-point order; returns the number of pages. usedHeights gets the rows each
// page uses.
int pack(std::vector<Glyph> &glyphs, int pageSize, std::vector<int> &usedHeights) {
    int page = 0, x = 0, y = 0, shelf = 0;
    usedHeights.assign(1, 0);
    for (Glyph &glyph : glyphs) {
        if (glyph.width == 0 || glyph.height == 0) continue;
        // The cell includes padding on both sides. A 10 x 12 glyph takes 12 x 14: the first lands
        // at (1, 1), and the next on the same shelf starts at x = 13.
        const int w = glyph.width + 2 * kPadding, h = glyph.height + 2 * kPadding;
        // The shelf test comes before the page test, because opening a new shelf moves y down and
        // may push the glyph off the page. main has already made sure that each cell fits an empty
        // page.
        if (x + w > pageSize) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + h > pageSize) {
            ++page;
            x = y = shelf = 0;
            usedHeights.push_back(0);
        }
        glyph.page = page;
        glyph.x = x + kPadding;
        glyph.y = y + kPadding;
        x += w;
        // The tallest cell so far sets where the next shelf begins.
        shelf = std::max(shelf, h);
        usedHeights.back() = std::max(usedHeights.back(), y + h);
    }
    return page + 1;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, options.font.c_str(), 0, &face)) {
        fprintf(stderr, "vy_fontgen: cannot open font %s\n", options.font.c_str());
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(options.size));
    // Rounded away from the baseline on both sides so the line holds the whole extent; the
    // descender is negative. 14.2 and -3.4 become 15 and -4, a line height of 19.
    const int ascender = int(std::ceil(double(face->size->metrics.ascender) / 64.0));
    const int descender = int(std::floor(double(face->size->metrics.descender) / 64.0));
    const int lineHeight = ascender - descender;

    std::vector<Glyph> glyphs;
    Glyph fallback;
    // Has to be pushed before the requested characters to be first in the table. The question mark
    // is tried only if U+FFFD fails; if both fail, no replacement entry is written.
    if (renderGlyph(face, 0xFFFD, kFallbackCodePoint, ascender, fallback) ||
        renderGlyph(face, '?', kFallbackCodePoint, ascender, fallback))
        glyphs.push_back(std::move(fallback));
    // Characters that could not be rendered are left out and counted; they cause a message at the
    // end but not a failing exit code.
    int missing = 0;
    for (uint32_t c : options.codePoints) {
        Glyph glyph;
        if (renderGlyph(face, c, c, ascender, glyph)) glyphs.push_back(std::move(glyph));
        else ++missing;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // pack relies on this: a cell larger than the page would be placed beyond its edge even on a
    // fresh page.
    for (const Glyph &glyph : glyphs)
        if (glyph.width + 2 * kPadding > options.pageSize || glyph.height + 2 * kPadding > options.pageSize) {
            fprintf(stderr, "vy_fontgen: glyph %u does not fit on a %d-pixel page\n", glyph.codePoint,
                    options.pageSize);
            return 1;
        }
    std::vector<int> usedHeights;
    const int pageCount = pack(glyphs, options.pageSize, usedHeights);
    // Checked before any file is opened, so too many pages leave no partial output.
    if (pageCount > 16) {
        fprintf(stderr, "vy_fontgen: %d pages needed, at most 16 allowed; use a larger --page-size\n", pageCount);
        return 1;
    }

    for (int page = 0; page < pageCount; ++page) {
        // A page is as high as the power of two that holds its rows.
        int pageHeight = 16;
        while (pageHeight < usedHeights[size_t(page)]) pageHeight *= 2;
        // The cap matters when the page size is no power of two: 550 used rows on a 600-pixel page
        // would round up to 1024, but get 600.
        pageHeight = std::min(pageHeight, options.pageSize);
        std::vector<uint8_t> rgba(size_t(options.pageSize) * size_t(pageHeight) * 4, 0);
        // Transparent pixels are white as well, so filtering at a glyph's edge blends only alpha
        // and brings in no dark fringe.
        for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
        for (const Glyph &glyph : glyphs) {
            if (glyph.page != page) continue;
            for (int y = 0; y < glyph.height; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    rgba[(size_t(glyph.y + y) * size_t(options.pageSize) + size_t(glyph.x + x)) * 4 + 3] =
                        glyph.coverage[size_t(y) * size_t(glyph.width) + size_t(x)];
        }
        const std::string path = options.out + "_" + std::to_string(page) + ".png";
        if (!vytools::writePngRgba(path, rgba.data(), options.pageSize, pageHeight)) {
            fprintf(stderr, "vy_fontgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }

    const std::string descriptionPath = options.out + ".ktext";
    FILE *description = fopen(descriptionPath.c_str(), "wb");
    if (!description) {
        fprintf(stderr, "vy_fontgen: cannot write %s\n", descriptionPath.c_str());
        return 1;
    }
    // The header carries the page and glyph counts; the doubled percent sign prints as one.
    fprintf(description, "%%ktext 2 %d %d\n", pageCount, int(glyphs.size()));
    for (const Glyph &glyph : glyphs) {
        // Inclusive corners; an empty glyph (a space) has x2 = x1 - 1.
        const int x1 = glyph.width ? glyph.x : 0, y1 = glyph.height ? glyph.y : 0;
        // The corners leave out the padding: x1 = 1 with width 10 gives x2 = 10. The line height
        // is the same in every row.
        fprintf(description, "%u %d %d %d %d %d %d %d %d %d\n", glyph.codePoint, x1, y1, x1 + glyph.width - 1,
                y1 + glyph.height - 1, glyph.advance, lineHeight, glyph.page, glyph.xOffset, glyph.yOffset);
    }
    // Closing writes out text still in the buffer, so an error at that point shows up only here.
    if (fclose(description) != 0) {
        fprintf(stderr, "vy_fontgen: cannot write %s\n", descriptionPath.c_str());
        return 1;
    }
    if (missing > 0) fprintf(stderr, "vy_fontgen: %d characters are not in %s\n", missing, options.font.c_str());
    return 0;
}
