// The bitmap font face: glyph lookup, measuring, single-line drawing (plain, from the right,
// centred, clipped with a character callback) and the position queries of one line.

#include "framework/text/KTrueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"

// One batch serves all faces. drawingBatch() makes it when first needed, and makes it again after
// deleteSharedBatch().
KBatch *KTrueText::sharedBatch = nullptr;

namespace {

// findGlyph() answers -1 for this code point even when a fallback glyph exists, so the mark is
// neither drawn nor measured; it still counts as a character in the index queries.
constexpr uint32_t kByteOrderMark = 0xFEFF;

// v moved to the nearest integer, halves upward.
inline float snap(float v) { return std::floor(v + 0.5f); }

inline int resolveEncoding(int encoding) { return encoding < 0 ? KTextFace::currentEncoding : encoding; }

// Reads the characters of a text (null reads as empty).
struct TextReader {
    const void *text;
    int encoding;
    int position = 0;
    TextReader(const void *t, int e) : text(t), encoding(e) {}
    uint32_t next() { return text ? KTextFace::decodeChar(encoding, text, position) : 0; }
};

// Digits of a number in the current encoding (the number operations draw through the string ones).
struct NumberText {
    // At most 15 characters come out of snprintf, and four bytes are set aside for each, 60 in
    // all. The bytes left over stay zero and so terminate the text in units of any width up to
    // four bytes.
    unsigned char bytes[16 * 4 + 4] = {};
    explicit NumberText(long number) {
        char digits[16];
        snprintf(digits, sizeof digits, "%ld", number);
        int position = 0;
        for (const char *c = digits; *c; ++c)
            KTextFace::encodeChar(bytes, position, uint32_t(uint8_t(*c)), KTextFace::currentEncoding);
    }
};

}  // namespace

// Faces may be made on the content loader thread; the shared batch, a device object, is made on
// the main thread by the first drawing instead.
KTrueText::KTrueText() = default;

KBatch *KTrueText::drawingBatch() {
    // A failed creation leaves the pointer null, so the next drawing tries again.
    if (!sharedBatch) {
        sharedBatch = KBatch::create();
        if (sharedBatch) sharedBatch->allocate(kSharedBatchQuads);
    }
    return sharedBatch;
}

// The face owns its page pictures, but not the shared batch, which other faces may still draw
// through.
KTrueText::~KTrueText() {
    for (KGraphic *&page : pages) {
        delete page;
        page = nullptr;
    }
}

// Must not run between beginPage() and endPage(), because drawGlyph() uses the pointer unchecked.
// Clearing it lets the next drawing make a new batch.
void KTrueText::deleteSharedBatch() {
    delete sharedBatch;
    sharedBatch = nullptr;
}

// ---- glyphs -----------------------------------------------------------------------------------

void KTrueText::installGlyphs(std::vector<KTrueTextGlyph> table) {
    // Installing replaces everything: an empty table leaves glyphCount at 0, and findGlyph() then
    // answers -1 without reading the fallback. The table counts up to its first record with code
    // point 0, which ends it.
    lookupPageNumbers.clear();
    lookupPages.clear();
    glyphs = std::move(table);
    glyphCount = 0;
    while (size_t(glyphCount) < glyphs.size() && glyphs[size_t(glyphCount)].codePoint != 0) ++glyphCount;
    // Glyphs are expected in ascending order; a table out of order still finds every glyph (its
    // page entries are merged) and the first glyph of a code point wins.
    for (int index = 0; index < glyphCount; ++index) {
        const uint32_t codePoint = uint32_t(glyphs[size_t(index)].codePoint);
        const int number = int(codePoint / kLookupPageSize);
        // Only the last page is compared first, because the glyphs of an ascending table come in
        // runs of one page. The search below is needed only when the page changes.
        if (lookupPageNumbers.empty() || lookupPageNumbers.back() != number) {
            auto found = std::find(lookupPageNumbers.begin(), lookupPageNumbers.end(), number);
            if (found == lookupPageNumbers.end()) {
                lookupPageNumbers.push_back(number);
                lookupPages.push_back(std::make_unique<int[]>(kLookupPageSize));
            } else {
                // Move the page to the back so that the run continues on it.
                const size_t at = size_t(found - lookupPageNumbers.begin());
                // Both vectors must be rotated alike, since a page number and its entries are
                // paired by position. With pages 0, 1 and then a glyph of page 0 again, the order
                // becomes 1, 0 and the glyph goes into the back page.
                std::rotate(lookupPageNumbers.begin() + long(at), lookupPageNumbers.begin() + long(at) + 1,
                            lookupPageNumbers.end());
                std::rotate(lookupPages.begin() + long(at), lookupPages.begin() + long(at) + 1, lookupPages.end());
            }
        }
        int &entry = lookupPages.back()[codePoint % kLookupPageSize];
        // Entries hold the glyph index plus one, because a new page is filled with zeros and 0 has
        // to mean "no glyph". Glyph 0 is thus stored as 1, and a later duplicate finds the entry
        // taken.
        if (entry == 0) entry = index + 1;
    }
}

// Gives an index into glyphs, the fallback glyph for a character the table lacks, or -1. Callers
// must check for a negative result before indexing; they skip such a character without moving the
// pen.
int KTrueText::findGlyph(uint32_t codePoint) const {
    if (glyphCount == 0 || codePoint == kByteOrderMark) return -1;
    const int number = int(codePoint / kLookupPageSize);
    for (size_t i = 0; i < lookupPageNumbers.size(); ++i) {
        if (lookupPageNumbers[i] != number) continue;
        const int entry = lookupPages[i][codePoint % kLookupPageSize];
        if (entry != 0) return entry - 1;
        // Each page number occurs once, so an empty entry ends the search and leads to the
        // fallback.
        break;
    }
    return fallbackGlyph;
}

bool KTrueText::hasChar(uint32_t codePoint) {
    // The table is scanned directly because findGlyph() would answer with the fallback for a
    // missing character, and that could not be told from a real hit.
    for (int i = 0; i < glyphCount; ++i)
        if (uint32_t(glyphs[size_t(i)].codePoint) == codePoint) return true;
    return false;
}

// ---- measuring ----------------------------------------------------------------------------------

float KTrueText::getStringWidth(const void *text, float spacing, float scale, int encoding) {
    // Spacing is counted after every glyph, the last one included, and is scaled with the
    // advances: two glyphs of advance 10 with spacing 2 at scale 1.5 measure (12 + 12) * 1.5 = 36.
    TextReader reader(text, resolveEncoding(encoding));
    float width = 0.0f;
    while (uint32_t c = reader.next()) {
        const int g = findGlyph(c);
        if (g >= 0) width += glyphs[size_t(g)].advance + spacing;
    }
    return width * scale;
}

// count is in characters, not bytes or code units, and the text is read in the current encoding. A
// text that ends sooner is measured to its end.
float KTrueText::getCharsWidth(const void *text, int count, float spacing, float scale) {
    TextReader reader(text, currentEncoding);
    float width = 0.0f;
    for (int i = 0; i < count; ++i) {
        const uint32_t c = reader.next();
        if (c == 0) break;
        const int g = findGlyph(c);
        if (g >= 0) width += glyphs[size_t(g)].advance + spacing;
    }
    return width * scale;
}

float KTrueText::getCharWidth(uint32_t codePoint, float spacing) {
    // Without this test the terminator would be measured with the width of the fallback glyph.
    if (codePoint == 0) return 0.0f;
    const int g = findGlyph(codePoint);
    return g >= 0 ? glyphs[size_t(g)].advance + spacing : 0.0f;
}

// ---- colour -------------------------------------------------------------------------------------

void KTrueText::setColor(float red, float green, float blue, float alpha) {
    // The colour is kept as well as passed on, because KFontLoader::loadPage() gives it to pages
    // loaded later; the alpha mode is kept for the same reason.
    color[0] = red;
    color[1] = green;
    color[2] = blue;
    color[3] = alpha;
    for (KGraphic *page : pages)
        if (page) page->setBlitColor(red, green, blue, alpha);
}

void KTrueText::setAlphaMode(int mode) {
    alphaMode = mode;
    for (KGraphic *page : pages)
        if (page) page->setAlphaMode(mode);
}

// ---- the shared batch -----------------------------------------------------------------------------

void KTrueText::beginPage(int &pageInUse, int page) {
    // Consecutive glyphs of one page share a batch, and a change of page closes the old batch
    // before opening the next. When the page is missing or no batch can be made, pageInUse stays
    // -1; callers then skip the drawing but still advance the pen.
    if (page == pageInUse) return;
    endPage(pageInUse);
    if (page < 0 || page >= kMaxPages || !pages[page] || !drawingBatch()) return;
    sharedBatch->beginBatch(pages[page]);
    pageInUse = page;
}

void KTrueText::endPage(int &pageInUse) {
    // A pageInUse of -1 means that no batch is open, so a second call does nothing.
    if (pageInUse >= 0 && sharedBatch) sharedBatch->endBatch();
    pageInUse = -1;
}

void KTrueText::drawGlyph(const KTrueTextGlyph &glyph, float x, float y) {
    // x2 and y2 are inclusive, hence the + 1: a glyph from x1 = 10 to x2 = 17 is 8 pixels wide. A
    // batch must be open, which callers make sure of by testing pageInUse after beginPage().
    sharedBatch->addBlitZoomAlpha(glyph.x1, glyph.y1, glyph.x2 + 1.0f, glyph.y2 + 1.0f, x, y, 1.0f, opacity);
}

// ---- single-line drawing ----------------------------------------------------------------------------

void KTrueText::drawString(const void *text, int x, int y, float spacing, int encoding) {
    TextReader reader(text, resolveEncoding(encoding));
    int pageInUse = -1;
    float pen = float(x);
    while (uint32_t c = reader.next()) {
        const int g = findGlyph(c);
        if (g < 0) continue;
        const KTrueTextGlyph &glyph = glyphs[size_t(g)];
        beginPage(pageInUse, glyph.page);
        // Only the drawn position is rounded; the pen keeps its fraction so that errors do not add
        // up. With advance 10 and spacing 0.5 from x = 0, the pen stands at 0, 10.5 and 21, and
        // the glyphs are drawn at 0, 11 and 21.
        if (pageInUse >= 0) drawGlyph(glyph, snap(pen) + glyph.xOffset, float(y) + glyph.yOffset);
        pen += glyph.advance + spacing;
        if (c == ' ') pen += spaceExtraWidth;
    }
    endPage(pageInUse);
}

void KTrueText::drawStringF(const void *text, float x, float y, float spacing, float scale, int encoding) {
    TextReader reader(text, resolveEncoding(encoding));
    int pageInUse = -1;
    float pen = x;
    while (uint32_t c = reader.next()) {
        const int g = findGlyph(c);
        if (g < 0) continue;
        const KTrueTextGlyph &glyph = glyphs[size_t(g)];
        beginPage(pageInUse, glyph.page);
        // Nothing is rounded here. scale affects the steps of the pen alone, as drawGlyph() takes
        // no scale.
        if (pageInUse >= 0) drawGlyph(glyph, pen + glyph.xOffset, y + glyph.yOffset);
        pen += (glyph.advance + spacing) * scale;
        if (c == ' ') pen += spaceExtraWidth * scale;
    }
    endPage(pageInUse);
}

// Draws from the last character back to the first, so the text need not be measured beforehand.
// position starts at the terminator, counted in code units, and each backward decode moves it
// towards 0.
void KTrueText::drawFromRight(const void *text, float x, float y, float spacing, bool snapPen) {
    if (!text) return;
    const int encoding = currentEncoding;
    const bool utf16 = encoding >= kEncodingUtf16 && encoding <= kEncodingUtf16Be;
    int position = unitLength(text, encoding);
    int pageInUse = -1;
    float pen = x;
    while (position > 0) {
        uint32_t c = decodeChar(encoding, text, position, false);
        // Backward reading gives UTF-16 pairs one unit at a time: join them here.
        if (utf16 && c >= 0xDC00 && c <= 0xDFFF && position > 0) {
            int before = position;
            const uint32_t high = decodeChar(encoding, text, before, false);
            if (high >= 0xD800 && high <= 0xDBFF) {
                // The units 0xD83D 0xDE00 give (0x3D << 10 | 0x200) + 0x10000 = 0x1F600. position
                // moves past the high unit only when the pair is complete; otherwise the low unit
                // is looked up by itself and the unit before it is read in the next round.
                c = (((high - 0xD800) << 10) | (c - 0xDC00)) + 0x10000;
                position = before;
            }
        }
        const int g = findGlyph(c);
        if (g < 0) continue;
        const KTrueTextGlyph &glyph = glyphs[size_t(g)];
        // The pen moves before the drawing because x is the right edge. Spacing follows the last
        // character too: with x = 200, advance 10 and spacing 2 its glyph starts at 188.
        pen -= glyph.advance + spacing;
        beginPage(pageInUse, glyph.page);
        if (pageInUse >= 0) drawGlyph(glyph, (snapPen ? snap(pen) : pen) + glyph.xOffset, y + glyph.yOffset);
    }
    endPage(pageInUse);
}

void KTrueText::drawStringFromRight(const void *text, int x, int y, float spacing) {
    drawFromRight(text, float(x), float(y), spacing, true);
}

void KTrueText::drawStringFromRightF(const void *text, float x, float y, float spacing) {
    drawFromRight(text, x, y, spacing, false);
}

void KTrueText::drawStringCentered(const void *text, int x1, int x2, int y, float spacing) {
    const float width = getStringWidth(text, spacing, 1.0f, -1);
    // The 64-bit arithmetic keeps the differences from overflowing. Between 100 and 300 a width of
    // 50 starts at (300 - 50 - 100) / 2 + 100 = 175; a width of 250 starts at 75, sticking out on
    // both sides.
    drawString(text, int((int64_t(x2) - pixelOf(width) - x1) / 2 + x1), y, spacing, -1);
}

void KTrueText::drawStringCenteredF(const void *text, float x1, float x2, float y, float spacing) {
    const float width = getStringWidth(text, spacing, 1.0f, -1);
    drawStringF(text, x1 + (x2 - x1 - width) * 0.5f, y, spacing, 1.0f, -1);
}

void KTrueText::drawNumber(long number, int x, int y, float spacing) {
    // The temporary lives until the whole call has returned, so its bytes stay valid during the
    // drawing. The same holds for the other number operations.
    drawString(NumberText(number).bytes, x, y, spacing, -1);
}
void KTrueText::drawNumberF(long number, float x, float y, float spacing, float scale) {
    drawStringF(NumberText(number).bytes, x, y, spacing, scale, -1);
}
void KTrueText::drawNumberFromRight(long number, int x, int y, float spacing) {
    drawStringFromRight(NumberText(number).bytes, x, y, spacing);
}
void KTrueText::drawNumberFromRightF(long number, float x, float y, float spacing) {
    drawStringFromRightF(NumberText(number).bytes, x, y, spacing);
}
void KTrueText::drawNumberCentered(long number, int x1, int x2, int y, float spacing) {
    drawStringCentered(NumberText(number).bytes, x1, x2, y, spacing);
}
void KTrueText::drawNumberCenteredF(long number, float x1, float x2, float y, float spacing) {
    drawStringCenteredF(NumberText(number).bytes, x1, x2, y, spacing);
}

// ---- clipped drawing ----------------------------------------------------------------------------------

void KTrueText::drawClipped(const void *text, float left, float top, float right, float bottom, float xOffset,
                            float yOffset, float spacing, int callbackIndex, KTextCallback callback,
                            void *callbackValue, int encoding, bool snapPen) {
    // An inverted box becomes an empty one, for which the visible width or height below never
    // comes out above 0.
    if (right < left) right = left;
    if (bottom < top) bottom = top;
    TextReader reader(text, resolveEncoding(encoding));
    const float lineTop = top + yOffset;
    float pen = left + xOffset;
    int pageInUse = -1;
    bool calledAtAll = false;
    for (int index = 0;; ++index) {
        const uint32_t c = reader.next();
        const bool terminator = c == 0;
        // The terminator has the space's metrics so that a caret can stand after the text.
        const int g = findGlyph(terminator ? uint32_t(' ') : c);
        if (g >= 0) {
            const KTrueTextGlyph &glyph = glyphs[size_t(g)];
            float d = pen + glyph.xOffset;
            if (snapPen) d = snap(d);
            // The rest of the line is given up here, the terminator included, so a chosen
            // character that starts at or beyond the right edge gets no callback.
            if (d >= right) break;

            // Vertical cut.
            const float glyphTop = lineTop + glyph.yOffset;
            float sourceTop = glyph.y1;
            // The bottom is cut first, then the top. In a box from 100 to 120, a glyph 30 high at
            // 95 keeps min(30, 25) = 25 rows, then loses 5 at the top: 20 rows are drawn at 100,
            // starting 5 rows down in the source.
            float visibleHeight = std::min(glyph.y2 + 1.0f - glyph.y1, bottom - glyphTop);
            float drawTop = glyphTop;
            if (glyphTop < top) {
                sourceTop += top - glyphTop;
                visibleHeight -= top - glyphTop;
                drawTop = top;
            }

            // Horizontal cut.
            float advance = glyph.advance;
            float width = glyph.x2 + 1.0f - glyph.x1;
            float sourceLeft = glyph.x1;
            float leftCut = 0.0f;
            const bool reachesIn = d + std::max(width, advance) > left;
            if (reachesIn) {
                // The right cut must come before d is moved, since it is measured from the uncut
                // start. With a box from 50 to 60, d = 45 and width 20, width becomes 15, leftCut
                // 5 and d 50, which leaves 10 visible columns.
                if (d + width > right) width = right - d;
                if (d + advance > right) advance = right - d;
                if (d < left) {
                    leftCut = left - d;
                    d = left;
                }
            }

            // The cell is as high as the face, not the glyph, and is cut to the box. A chosen
            // character lying wholly left of the box is still reported, with its horizontal extent
            // uncut.
            const bool chosen = callback && index == callbackIndex;
            float cell[4] = {};
            if (chosen) {
                cell[0] = d;
                cell[1] = std::max(top, lineTop);
                cell[2] = d + std::max(advance, width) - leftCut;
                cell[3] = std::min(bottom, lineTop + float(height));
                const int page = pageInUse;
                // The batch is closed around the callback so that the callback can draw through
                // the shared batch itself. Afterwards the same page is opened again, except at the
                // terminator, where nothing more is drawn.
                endPage(pageInUse);
                callback(this, callbackValue, 0, cell[0], cell[1], cell[2], cell[3]);
                calledAtAll = true;
                if (!terminator) beginPage(pageInUse, page);
            }

            const float visibleWidth = width - leftCut;
            if (!terminator && reachesIn && visibleHeight > 0.0f && visibleWidth > 0.0f) {
                beginPage(pageInUse, glyph.page);
                if (pageInUse >= 0)
                    sharedBatch->addBlitZoomAlpha(sourceLeft + leftCut, sourceTop, sourceLeft + width,
                                                  sourceTop + visibleHeight, d, drawTop, 1.0f, opacity);
            }
            // The full advance of the glyph is used, not the local copy that may have been cut at
            // the right edge.
            pen += glyph.advance + spacing;
            if (c == ' ') pen += spaceExtraWidth;

            if (chosen) {
                const int page = pageInUse;
                endPage(pageInUse);
                callback(this, callbackValue, 1, cell[0], cell[1], cell[2], cell[3]);
                if (!terminator) beginPage(pageInUse, page);
            }
        }
        if (terminator) break;
    }
    endPage(pageInUse);
    // The closing call is made only if the chosen character was reported, and after the last batch
    // has ended.
    if (calledAtAll) callback(this, callbackValue, 2, 0.0f, 0.0f, 0.0f, 0.0f);
}

void KTrueText::drawStringClipped(const void *text, int left, int top, int right, int bottom, int xOffset, int yOffset,
                                  float spacing, int callbackIndex, KTextCallback callback, void *callbackValue,
                                  int encoding) {
    drawClipped(text, float(left), float(top), float(right), float(bottom), float(xOffset), float(yOffset), spacing,
                callbackIndex, callback, callbackValue, encoding, true);
}

void KTrueText::drawStringClippedF(const void *text, float left, float top, float right, float bottom, float xOffset,
                                   float yOffset, float spacing, int callbackIndex, KTextCallback callback,
                                   void *callbackValue, int encoding) {
    drawClipped(text, left, top, right, bottom, xOffset, yOffset, spacing, callbackIndex, callback, callbackValue,
                encoding, false);
}

// ---- position queries --------------------------------------------------------------------------------------

bool KTrueText::charPosition(const void *text, float start, float spacing, int index, float &left, float &right,
                             int encoding, bool snapPen) {
    // A caret position is found by walking the pen to the index. An index equal to the character
    // count gives the cell after the text, as wide as a space; a larger or negative one returns
    // false.
    left = right = start;
    if (index < 0) return false;
    TextReader reader(text, resolveEncoding(encoding));
    float pen = start;
    for (int i = 0;; ++i) {
        const uint32_t c = reader.next();
        if (i == index) {
            const int g = findGlyph(c == 0 ? uint32_t(' ') : c);
            if (g < 0 && c != kByteOrderMark) return false;  // no glyphs at all
            const float advance = g >= 0 ? glyphs[size_t(g)].advance : 0.0f;
            left = snapPen ? snap(pen) : pen;
            // The right edge is cut down to a whole pixel, not rounded: pen 10.4 and advance 7.5
            // give left 10 and right 17.
            right = snapPen ? std::trunc(advance + left) : advance + left;
            return true;
        }
        if (c == 0) return false;
        const int g = findGlyph(c);
        if (g < 0) continue;
        pen += glyphs[size_t(g)].advance + spacing;
        if (c == ' ') pen += spaceExtraWidth;
    }
}

bool KTrueText::getCharPosition(const void *text, int x, int, int xOffset, float spacing, int index, int &left,
                                int &right, int encoding) {
    float l = 0.0f, r = 0.0f;
    const bool found = charPosition(text, float(x + xOffset), spacing, index, l, r, encoding, true);
    // When nothing is found both edges fall back to x without xOffset.
    left = found ? pixelOf(l) : x;
    right = found ? pixelOf(r) : x;
    return found;
}

bool KTrueText::getCharPositionF(const void *text, float x, float, float xOffset, float spacing, int index, float &left,
                                 float &right, int encoding) {
    const bool found = charPosition(text, x + xOffset, spacing, index, left, right, encoding, false);
    // charPosition() leaves the start position, xOffset included, in both edges on failure, so
    // they are set again here.
    if (!found) left = right = x;
    return found;
}

int KTrueText::charIndexAt(const void *text, float start, float spacing, float pointX, bool clamp, int encoding) {
    if (clamp && pointX < start) return 0;
    TextReader reader(text, resolveEncoding(encoding));
    float pen = start;
    int index = 0;
    for (;; ++index) {
        const uint32_t c = reader.next();
        if (c == 0) break;
        const int g = findGlyph(c);
        if (g < 0) continue;
        const float advance = glyphs[size_t(g)].advance;
        // Spacing belongs to the cell so that no gap is left between characters: advance 10 and
        // spacing 2 give cells 0 to 12 and 12 to 24. Negative spacing does not shrink a cell; with
        // -2 the cells 0 to 10 and 8 to 18 overlap, and a point at 9 goes to the first.
        float cellEnd = pen + advance + std::max(spacing, 0.0f);
        if (c == ' ') cellEnd += std::max(spaceExtraWidth, 0.0f);
        if (pointX >= pen && pointX < cellEnd) return index;
        pen += advance + spacing;
        if (c == ' ') pen += spaceExtraWidth;
    }
    const int space = findGlyph(' ');
    // Even without clamp, a point within one space's width after the text gives the character
    // count, the same cell that charPosition() reports for that index.
    if (space >= 0 && pointX >= pen && pointX < pen + glyphs[size_t(space)].advance) return index;
    return clamp ? index : -1;
}

int KTrueText::getCharIndexAt(const void *text, int x, int, int xOffset, float spacing, int pointX, bool clamp,
                              int encoding) {
    return charIndexAt(text, float(x + xOffset), spacing, float(pointX), clamp, encoding);
}

int KTrueText::getCharIndexAtF(const void *text, float x, float, float xOffset, float spacing, float pointX, bool clamp,
                               int encoding) {
    return charIndexAt(text, x + xOffset, spacing, pointX, clamp, encoding);
}

// ---- the character set ------------------------------------------------------------------------------------

namespace {

struct CharacterSet {
    std::vector<uint32_t> codePoints;
    int pageCount = 0;
};

// The set is made on first use, so it does not depend on the order in which static objects are
// initialised.
CharacterSet &characterSetData() {
    static CharacterSet set;
    return set;
}

}  // namespace

// This is a reference to the live set: the next buildCharacterSet() changes the contents under
// whoever holds it.
const std::vector<uint32_t> &KTrueText::characterSet() { return characterSetData().codePoints; }

int KTrueText::characterSetPageCount() { return characterSetData().pageCount; }

// Collects the distinct characters of UTF-8 texts into a sorted list. Null texts are skipped, and
// without any texts the set still holds 0xFFFD and the codes 32 to 127, 97 entries. False means
// that some characters did not fit; the set is complete and usable up to its limit.
bool KTrueText::buildCharacterSet(int count, const char *const *texts) {
    CharacterSet &set = characterSetData();
    std::vector<bool> present(0x110000, false);
    set.codePoints.clear();
    set.codePoints.reserve(kMaxCharacterSet);
    set.codePoints.push_back(0xFFFD);
    for (uint32_t c = 32; c < 128; ++c) {
        set.codePoints.push_back(c);
        present[c] = true;
    }
    bool result = true;
    for (int t = 0; texts && t < count; ++t) {
        if (!texts[t]) continue;
        int position = 0;
        while (uint32_t c = decodeChar(kEncodingUtf8, texts[t], position)) {
            // The range test has to come before present[c], which has one flag for each code up to
            // 0x10FFFF. 0xFFFD is named because it was added above without setting its flag.
            if (c < 32 || c > 0x10FFFF || c == kByteOrderMark || c == 0xFFFD || present[c]) continue;
            present[c] = true;
            if (set.codePoints.size() < size_t(kMaxCharacterSet)) set.codePoints.push_back(c);
            else result = false;
        }
    }
    // This changes the encoding of the whole framework: from here on, texts drawn or measured
    // without an explicit encoding are read as UTF-8.
    currentEncoding = kEncodingUtf8;
    // Sorting must come before the page count, which adds one at every change of page and would
    // count a page again if its characters were scattered.
    std::sort(set.codePoints.begin(), set.codePoints.end());
    set.pageCount = 0;
    int lastPage = -1;
    for (uint32_t c : set.codePoints) {
        const int page = int(c / kLookupPageSize);
        if (page != lastPage) ++set.pageCount;
        lastPage = page;
    }
    return result;
}
