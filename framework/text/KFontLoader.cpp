// The ".ktext" description and the page pictures of a bitmap font.
//
// The description is one header line "%ktext <version> <pages> <glyphs>" and then one line per
// glyph of ten decimal integers: code point, source x1 y1 x2 y2 (inclusive) on the page picture,
// advance, font height, page, x offset, y offset. The description is game data: counts, code
// points, page indexes and the height are range-checked; the first line that does not hold a good glyph ends
// the table.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/graphics/KGraphic.h"
#include "framework/resource/KResource.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"
#include "framework/text/KTrueText.h"

namespace {

constexpr int kFormatVersion = 2;
constexpr int kLineLimit = 255;  // characters used of each glyph line
constexpr long kMaxCodePoint = 0x10FFFF;
// The font height is pixels like the 16-bit page coordinates: anything beyond that range is
// damage, and would push the layout's line sums out of the int range.
constexpr long kMaxMetric = 32767;

char s_pageName[KFontLoader::kNameSize];

// One decimal integer as "%ld" reads it: leading blanks skipped, an optional sign, digits.
bool readLong(const char *&cursor, long &value) {
    char *end = nullptr;
    errno = 0;
    value = strtol(cursor, &end, 10);
    if (end == cursor || errno == ERANGE) return false;
    cursor = end;
    return true;
}

bool isMetric(long value) { return value >= -kMaxMetric - 1 && value <= kMaxMetric; }

float wrap16(long value) { return float(int16_t(uint16_t(uint64_t(value) & 0xFFFFu))); }

// One glyph line; false when it does not hold ten numbers or a value is out of range.
bool parseGlyphLine(const char *line, int pageCount, KTrueTextGlyph &glyph, int &height) {
    long v[10];
    const char *cursor = line;
    for (long &value : v)
        if (!readLong(cursor, value)) return false;
    if (v[0] < 1 || v[0] > kMaxCodePoint) return false;
    if (!isMetric(v[6])) return false;
    if (v[7] < 0 || v[7] >= pageCount || v[7] >= KTrueText::kMaxPages) return false;
    glyph.codePoint = int32_t(v[0]);
    glyph.x1 = wrap16(v[1]);
    glyph.y1 = wrap16(v[2]);
    glyph.x2 = wrap16(v[3]);
    glyph.y2 = wrap16(v[4]);
    glyph.advance = wrap16(v[5]);
    glyph.page = int32_t(v[7]);
    glyph.xOffset = float(v[8]);
    glyph.yOffset = float(v[9]);
    height = int(v[6]);
    return true;
}

}  // namespace

char *KFontLoader::pageName() { return s_pageName; }

bool KFontLoader::parseDescriptionText(const char *data, int size, int &pageCount, int &glyphCount, const char *name) {
    face->installGlyphs({});
    if (!data || size < 8 || memcmp(data, "%ktext ", 7) != 0) {
        KLog::info("Resource", "%s is not a font description", name);
        return false;
    }
    // A private NUL-terminated copy: the numbers are read with the C library.
    const std::string text(data, size_t(size));
    const char *cursor = text.c_str() + 7;
    long version = 0, pages = 0, glyphs = 0;
    if (!readLong(cursor, version) || !readLong(cursor, pages) || !readLong(cursor, glyphs)) {
        KLog::info("Resource", "font description %s has a bad header", name);
        return false;
    }
    if (version != kFormatVersion) {
        KLog::info("Resource", "font description %s has version %ld, not %d", name, version, kFormatVersion);
        return false;
    }
    if (pages < 0 || pages > INT32_MAX || glyphs < 0 || glyphs > INT32_MAX) {
        KLog::info("Resource", "font description %s announces %ld pages and %ld glyphs", name, pages, glyphs);
        return false;
    }

    // The glyph lines follow the header line. The table only grows with lines actually read, so
    // a huge announced count costs nothing.
    std::vector<KTrueTextGlyph> table;
    const char *end = text.c_str() + text.size();
    while (cursor < end && *cursor != '\n' && *cursor != '\r') ++cursor;
    int height = face->height;
    bool badLine = false;
    while (cursor < end && long(table.size()) < glyphs) {
        while (cursor < end && (*cursor == '\n' || *cursor == '\r')) ++cursor;  // empty lines
        if (cursor >= end) break;
        const char *lineEnd = cursor;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r' && *lineEnd != '\0') ++lineEnd;
        char line[kLineLimit + 1];
        const size_t length = std::min<size_t>(size_t(lineEnd - cursor), kLineLimit);
        memcpy(line, cursor, length);
        line[length] = '\0';
        cursor = lineEnd;
        KTrueTextGlyph glyph;
        int lineHeight = 0;
        if (!parseGlyphLine(line, int(pages), glyph, lineHeight)) {
            badLine = true;
            break;
        }
        table.push_back(glyph);
        height = lineHeight;
        if (*lineEnd == '\0') break;
    }
    if (badLine)
        KLog::info("Resource", "font description %s: glyph line %d is bad, the table ends there", name,
                   int(table.size()) + 1);
    face->height = height;
    pageCount = int(pages);
    glyphCount = int(table.size());
    table.push_back(KTrueTextGlyph{});  // the terminating record
    buildGlyphLookup(std::move(table));
    return true;
}

bool KFontLoader::parseDescription(const char *path, int &pageCount, int &glyphCount) {
    face->installGlyphs({});
    char *data = nullptr;
    int size = 0;
    if (!path || !KResource::loadFile(path, &data, &size) || !data) {
        delete[] data;
        KLog::info("Resource", "cannot read font description %s", path ? path : "(null)");
        return false;
    }
    const bool result = parseDescriptionText(data, size, pageCount, glyphCount, path);
    delete[] data;
    return result;
}

bool KFontLoader::loadPage(const char *path, int index) {
    if (index < 0 || index >= KTrueText::kMaxPages) return false;
    delete face->pages[index];
    face->pages[index] = KGraphic::create();
    KGraphic *page = face->pages[index];
    if (!page) return false;
    page->setTextureQuality(true);
    const bool loaded = page->loadPicture(path, 0);
    page->setBlitColor(face->color[0], face->color[1], face->color[2], face->color[3]);
    page->setAlphaMode(face->alphaMode);
    return loaded;
}

bool KFontLoader::nextPageFileName() {
    const size_t length = strlen(s_pageName);
    const char *dot = strrchr(s_pageName, '.');
    const size_t digitsEnd = dot ? size_t(dot - s_pageName) : length;
    size_t digitsStart = digitsEnd;
    while (digitsStart > 0 && s_pageName[digitsStart - 1] >= '0' && s_pageName[digitsStart - 1] <= '9') --digitsStart;
    long number = 1;
    if (digitsStart < digitsEnd) {
        // More than nine digits are read as their last nine; the run is replaced whole.
        const size_t first = digitsEnd - digitsStart > 9 ? digitsEnd - 9 : digitsStart;
        number = strtol(std::string(s_pageName + first, digitsEnd - first).c_str(), nullptr, 10);
    }
    char digits[24];
    const int digitCount = snprintf(digits, sizeof digits, "%ld", number + 1);
    const size_t newLength = digitsStart + size_t(digitCount) + (length - digitsEnd);
    if (newLength >= size_t(kNameSize)) return false;
    memmove(s_pageName + digitsStart + digitCount, s_pageName + digitsEnd, length - digitsEnd + 1);
    memcpy(s_pageName + digitsStart, digits, size_t(digitCount));
    return true;
}

bool KFontLoader::load(const char *descriptionPath, const char *pagePath) {
    if (!descriptionPath || !pagePath) return false;
    char resolved[KSystem::kPathSize];
    KSystem::makeDataFilePath(descriptionPath, resolved);
    int pageCount = 0, glyphCount = 0;
    if (!parseDescription(resolved, pageCount, glyphCount)) return false;

    snprintf(s_pageName, sizeof s_pageName, "%s", pagePath);
    for (int index = 0; index < pageCount; ++index) {
        if (index > 0) nextPageFileName();
        KSystem::makeDataFilePath(s_pageName, resolved);
        if (!loadPage(resolved, index)) {
            KLog::info("Resource", "font %s: cannot load page %d from %s", descriptionPath, index, s_pageName);
            return false;
        }
    }
    return true;
}
