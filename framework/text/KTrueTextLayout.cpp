// Multi-line text in a box (one layout routine behind the seven multi-line operations) and text
// mapped onto a quadrilateral.

#include <algorithm>
#include <cmath>

#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"
#include "framework/text/KTrueText.h"

namespace {

// Skipped when a paragraph is collected, so a mark at the start of the text takes no place in a
// line.
constexpr uint32_t kZeroWidthNoBreakSpace = 0xFEFF;  // also the byte order mark
// Once this many breaks are stored, further ones are dropped and the remaining text runs on along
// the last line.
constexpr int kMaxQuadBreaks = 98;

// The mode numbers layoutText takes as a plain int. Only kDraw obeys maxChars, only
// kDrawWithCallback reads bottom, and xOffset and yOffset act in modes 2 to 4 alone.
enum LayoutMode { kMeasureHeight = 0, kDraw = 1, kDrawWithCallback = 2, kCharRect = 3, kCharAt = 4, kMeasureWidth = 5 };

// The current paragraph as UTF-32, shared by every layout call (main thread only).
char32_t s_paragraph[KTrueText::kParagraphSize + 1];

// Styles 4, 5 and 6 break between any two characters whatever the global mode says; the other
// styles follow lineBreakMode.
bool breaksAnywhere(int style) { return KTrueText::lineBreakMode == 1 || style == 4 || style == 5 || style == 6; }

}  // namespace

// Works paragraph by paragraph: decodes one into s_paragraph, cuts it into lines that fit the box,
// places each line by style, then lets the mode draw, measure or search it. Every mode goes
// through the same breaking and placing, so a measured height or a hit test agrees with what is
// drawn. charIndex, x1 and y1 are inputs in some modes and results in others.
float KTrueText::layoutText(const void *text, int maxChars, float left, float top, float right, float bottom, int style,
                            int xOffset, int yOffset, float spacing, float lineHeight, float lineSpacingValue, int mode,
                            int &charIndex, KTextCallback callback, void *callbackValue, float &x1, float &y1,
                            float &x2, float &y2, bool &found) {
    const int encoding = currentEncoding;
    const bool anywhere = breaksAnywhere(style);
    const bool keepSpaces = style == 5;
    // Style 3 stretches the spaces, unless lineBreakMode is 1; styles 4 and 5 spread the slack
    // between all characters, and 5 also keeps the spaces at line ends.
    const bool justify = style == 3 || style == 4 || style == 5;
    const float pointX = x1, pointY = y1;  // mode 4 reads the point from x1, y1
    // Not constant: a character wider than the box raises it, and the larger value then holds for
    // all later lines and paragraphs, including their centring and justification.
    float boxWidth = right - left;
    float penY = top;
    float widest = 0.0f;
    // Counts every decoded character, line feeds included, so character indexes run through the
    // whole text. In "ab\ncd" the second paragraph starts at 3.
    int counter = 0;
    int position = 0;
    bool done = false;

    while (!done) {
        // Paragraph: up to a line feed or the end of the text.
        const int paragraphStart = counter;
        int n = 0;
        bool lineFeed = false;
        for (;;) {
            // Null text reads as an immediate end, which still lays out one empty line.
            const uint32_t c = text ? decodeChar(encoding, text, position) : 0;
            ++counter;
            if (c == 0) break;
            // Tested before the control characters below, since a line feed is itself less than 32
            // and would be dropped there.
            if (c == '\n') {
                lineFeed = true;
                break;
            }
            if (c < 32 || c == kZeroWidthNoBreakSpace) continue;
            // Characters past kParagraphSize are still decoded and counted but not stored. The
            // array has one element more, so the terminator fits even when n reaches the limit.
            if (n < kParagraphSize) s_paragraph[n++] = char32_t(c);
        }
        s_paragraph[n] = 0;

        int i = 0;
        // The body runs at least once, so an empty paragraph takes up a line. A text ending in a
        // line feed therefore has an empty last line.
        do {
            // Fit characters while the line is no wider than the box.
            float lineWidth = 0.0f;
            int breakIndex = -1;
            int j = i;
            // The character that overflows is measured before the loop stops. With a box of 25 and
            // characters of 10, "abcd" stops after c at 30; when any break is allowed breakIndex
            // is then 2, the index of c, and the line is "ab".
            while (j < n && lineWidth <= boxWidth) {
                const char32_t c = s_paragraph[j];
                if (c == ' ' || anywhere) breakIndex = j;
                const float width = getCharWidth(c, spacing);
                lineWidth += width;
                // Guarantees that the first character of a line fits, so even a very narrow box
                // gets one character per line.
                if (width > boxWidth) boxWidth = width;  // a character wider than the box widens it
                ++j;
            }
            // The rest of the paragraph fits, so it is taken whole and an earlier space is not
            // used as the break.
            if (j >= n && lineWidth <= boxWidth) breakIndex = n;
            if (breakIndex < 0) breakIndex = n;

            int lineEnd = breakIndex;
            // Spaces around a break belong to neither line: those before it are trimmed here and
            // those after it are skipped below. Alignment and justification then see only the
            // visible text.
            if (!keepSpaces)
                while (lineEnd > i && s_paragraph[lineEnd - 1] == ' ') --lineEnd;
            int next = breakIndex;
            if (!keepSpaces)
                while (next < n && s_paragraph[next] == ' ') ++next;
            // Each pass has to consume at least one character, or the loop would never end.
            if (next <= i && i < n) next = i + 1;  // always move on
            const bool lastLine = next >= n;

            // The line is terminated in place instead of being copied. The overwritten character
            // may be the first of the next line, so it must be put back before the next pass. A
            // layout started while this one is drawing would overwrite the shared paragraph.
            const char32_t saved = s_paragraph[lineEnd];
            s_paragraph[lineEnd] = 0;
            const char32_t *line = s_paragraph + i;

            // Justification of full lines.
            float extraPerChar = 0.0f;
            float extraPerSpace = 0.0f;
            // The last line of a paragraph has breakIndex equal to n and keeps its natural width.
            if (justify && breakIndex + 1 < n) {
                const float width = getStringWidth(line, spacing, 1.0f, kEncodingUtf32);
                const int chars = lineEnd - i;
                if (anywhere && chars > 1) {
                    // The slack is divided among the gaps, one fewer than the characters. A box of
                    // 100 and a line of 88 with 5 characters give 12 / 4 = 3 for each gap.
                    extraPerChar = (boxWidth - width) / float(chars - 1);
                } else {
                    const int spaces = int(std::count(line, line + chars, char32_t(' ')));
                    // The same slack of 12 over 3 spaces gives 4 for each; a line without spaces
                    // is left unstretched.
                    if (spaces > 0) extraPerSpace = (boxWidth - width) / float(spaces);
                }
            }
            // The share per space travels through the member, because the calls below accept only
            // a spacing per character. It is set for every line, so one line's stretch is not
            // carried into the drawing of the next.
            spaceExtraWidth = extraPerSpace;

            // Measured again with the justification included, since alignment and the widest line
            // depend on the final width.
            const float w = getStringWidth(line, spacing + extraPerChar, 1.0f, kEncodingUtf32);
            float lineX = left;
            if (style == 1) lineX = right - w;
            else if (style == 2 || style == 6) lineX = (boxWidth - w) * 0.5f + left;
            if (mode != kMeasureHeight) widest = std::max(widest, w);
            // The clipped drawing and query calls get the box edge and an offset from it, so left
            // is taken out of the line position and the caller's shift is added.
            const float lineXOffset = lineX - left + float(xOffset);

            // Where the requested character falls on this line (modes 2 and 3).
            int inLine = -1;
            if (mode == kDrawWithCallback || mode == kCharRect) {
                const int first = paragraphStart + i;
                // The last line of a paragraph accepts one index more, the position just after its
                // final character. For "cd" starting at index 3 the limit is 6, so index 5 gives
                // inLine 2.
                const int limit = paragraphStart + breakIndex + (lastLine ? 1 : 0);
                if (charIndex >= first && charIndex < limit) inLine = charIndex - first;
            }

            switch (mode) {
                case kDraw:
                    // Placement was worked out from the whole line, so text revealed character by
                    // character does not shift as maxChars grows. A negative value means no limit.
                    if (maxChars < 0 || i < maxChars) {
                        // A line holding the last character allowed is cut there.
                        const bool cut = maxChars >= 0 && maxChars < lineEnd;
                        const char32_t kept = cut ? s_paragraph[maxChars] : 0;
                        if (cut) s_paragraph[maxChars] = 0;
                        drawStringF(line, lineX, penY, spacing + extraPerChar, 1.0f, kEncodingUtf32);
                        if (cut) s_paragraph[maxChars] = kept;
                    }
                    break;
                case kDrawWithCallback: {
                    const float lineTop = std::trunc(penY) + float(yOffset);
                    // Lines wholly above or below the box are skipped; a partly visible one is
                    // left to the clipped call.
                    if (lineTop < bottom && lineTop + std::trunc(lineHeight) >= top)
                        drawStringClippedF(line, left, top, right, bottom, lineXOffset, lineTop - top,
                                           spacing + extraPerChar, inLine, callback, callbackValue, kEncodingUtf32);
                    break;
                }
                case kCharRect:
                    if (inLine >= 0 && getCharPositionF(line, left, right, lineXOffset, spacing + extraPerChar, inLine,
                                                        x1, x2, kEncodingUtf32)) {
                        // Vertical results are relative to the top of the box, not to the screen.
                        y1 = std::trunc(penY) - std::trunc(top) + float(yOffset);
                        y2 = y1 + lineHeight;
                        found = true;
                        done = true;
                    }
                    break;
                case kCharAt: {
                    const float lineTop = std::trunc(penY) - std::trunc(top) + float(yOffset);
                    // The point is also relative to the box top. The spacing under a line counts
                    // as part of that line, so a point between two lines still finds a character.
                    if (lineTop <= pointY && pointY < lineTop + lineHeight + lineSpacingValue) {
                        const int index = getCharIndexAtF(line, std::floor(left), std::floor(right), lineXOffset,
                                                          spacing + extraPerChar, pointX, true, kEncodingUtf32);
                        if (index != -1) {
                            charIndex = paragraphStart + i + index;
                            found = true;
                            done = true;
                        }
                    }
                    break;
                }
                default: break;
            }

            s_paragraph[lineEnd] = saved;
            penY += lineHeight + lineSpacingValue;
            i = next;
        } while (!done && i < n);

        if (done || !lineFeed) break;
        // maxChars is compared with indexes inside a paragraph, so the stored characters of the
        // finished one are taken off. With 7 allowed and 5 used, 2 remain; the line feed costs
        // nothing.
        if (maxChars >= 0) maxChars = std::max(0, maxChars - n);
    }

    // A value given earlier through setSpaceExtraWidth does not survive a layout and must be set
    // again.
    spaceExtraWidth = 0.0f;
    // The result is a coordinate, not a distance: the spacing after the last line is removed but
    // top is still included. Three lines of 20 with spacing 4 from top 10 give 82 - 4 = 78.
    return mode == kMeasureWidth ? widest : penY - lineSpacingValue;
}

// ---- the face operations -----------------------------------------------------------------------------

namespace {
// Carries values both ways: the caller fills index or the point before the run, and the layout
// writes its answer over them.
struct LayoutResults {
    int index = -1;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    bool found = false;
};

// Runs the layout with the face's line height (for a negative one) and line spacing.
float runLayout(KTrueText &face, const void *text, int maxChars, float left, float top, float right, float bottom,
                int style, int xOffset, int yOffset, float spacing, float lineHeight, int mode, LayoutResults &r,
                KTextCallback callback = nullptr, void *callbackValue = nullptr) {
    if (lineHeight < 0.0f) lineHeight = float(face.getHeight());
    return face.layoutText(text, maxChars, left, top, right, bottom, style, xOffset, yOffset, spacing, lineHeight,
                           face.getLineSpacing(), mode, r.index, callback, callbackValue, r.x1, r.y1, r.x2, r.y2,
                           r.found);
}

}  // namespace

void KTrueText::drawMultiline(const void *text, int maxChars, int left, int right, int top, int style, float spacing,
                              float lineHeight) {
    drawMultilineF(text, maxChars, float(left), float(right), float(top), style, spacing, lineHeight);
}

void KTrueText::drawMultilineF(const void *text, int maxChars, float left, float right, float top, int style,
                               float spacing, float lineHeight) {
    LayoutResults r;
    runLayout(*this, text, maxChars, left, top, right, 0.0f, style, 0, 0, spacing, lineHeight, kDraw, r, nullptr,
              nullptr);
}

int KTrueText::getMultilineWidth(const void *text, int maxChars, int left, int right, int top, int style, float spacing,
                                 float lineHeight) {
    LayoutResults r;
    return pixelOf(runLayout(*this, text, maxChars, float(left), float(top), float(right), 0.0f, style, 0, 0, spacing,
                             lineHeight, kMeasureWidth, r, nullptr, nullptr));
}

int KTrueText::getMultilineHeight(const void *text, int maxChars, int left, int right, int top, int style,
                                  float spacing, float lineHeight) {
    if (glyphCount == 0) return 0;
    LayoutResults r;
    const float bottom = runLayout(*this, text, maxChars, float(left), float(top), float(right), 0.0f, style, 0, 0,
                                   spacing, lineHeight, kMeasureHeight, r, nullptr, nullptr);
    // The layout returns a bottom coordinate, so top is subtracted: 78 - 10 = 68 for three lines
    // of 20 with spacing 4.
    return pixelOf(bottom - float(top));
}

void KTrueText::drawMultilineEx(const void *text, int maxChars, int left, int top, int right, int bottom, int style,
                                int xOffset, int yOffset, float spacing, int callbackIndex, KTextCallback callback,
                                void *callbackValue, float lineHeight) {
    if (glyphCount == 0) return;
    LayoutResults r;
    // The index counts through the whole text; the layout turns it into a position within a line
    // and passes -1 for lines that do not hold it.
    r.index = callbackIndex;
    runLayout(*this, text, maxChars, float(left), float(top), float(right), float(bottom), style, xOffset, yOffset,
              spacing, lineHeight, kDrawWithCallback, r, callback, callbackValue);
}

bool KTrueText::getMultilineCharRect(const void *text, int maxChars, int left, int top, int right, int bottom,
                                     int style, int xOffset, int yOffset, float spacing, int index, int &x1, int &y1,
                                     int &x2, int &y2, float lineHeight) {
    if (glyphCount == 0) return false;
    LayoutResults r;
    r.index = index;
    runLayout(*this, text, maxChars, float(left), float(top), float(right), float(bottom), style, xOffset, yOffset,
              spacing, lineHeight, kCharRect, r, nullptr, nullptr);
    // The caller's four outputs stay untouched when the character is on no line.
    if (!r.found) return false;
    x1 = pixelOf(r.x1);
    y1 = pixelOf(r.y1);
    x2 = pixelOf(r.x2);
    y2 = pixelOf(r.y2);
    return true;
}

int KTrueText::getMultilineCharIndexAt(const void *text, int maxChars, int left, int top, int right, int bottom,
                                       int style, int xOffset, int yOffset, float spacing, int pointX, int pointY,
                                       float lineHeight) {
    if (glyphCount == 0) return -1;
    LayoutResults r;
    // The point enters through the fields that return a rectangle in the other mode; the layout
    // copies them before anything else.
    r.x1 = float(pointX);
    r.y1 = float(pointY);
    runLayout(*this, text, maxChars, float(left), float(top), float(right), float(bottom), style, xOffset, yOffset,
              spacing, lineHeight, kCharAt, r, nullptr, nullptr);
    return r.found ? r.index : -1;
}

// ---- text on a quadrilateral --------------------------------------------------------------------------

namespace {

struct Vec {
    float x = 0.0f, y = 0.0f;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
inline float length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }
// An edge of zero length gives a zero direction instead of a division by zero.
inline Vec unit(Vec a) {
    const float l = length(a);
    return l > 0.0f ? a * (1.0f / l) : Vec{};
}

}  // namespace

// Corners run top left, top right, bottom right, bottom left. Offsets are measured along the
// middle line and turned into fractions that are applied to the top and bottom edges separately,
// so glyphs follow a tapering shape. Wrapping takes a first pass to collect the breaks and a
// second one to draw.
void KTrueText::drawStringOnQuad(const void *text, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                 float y4, float spacing, int encoding, bool vertical, bool centre, bool wrap) {
    if (!text || glyphCount == 0) return;
    if (encoding < 0) encoding = currentEncoding;
    const Vec c1{x1, y1}, c2{x2, y2}, c3{x3, y3}, c4{x4, y4};
    const Vec topDirection = unit(c2 - c1), bottomDirection = unit(c3 - c4), down = unit(c4 - c1);
    const float topLength = length(c2 - c1), bottomLength = length(c3 - c4);
    const Vec middleStart = (c1 + c4) * 0.5f;
    const float middleLength = length((c2 + c3) * 0.5f - middleStart);
    // Written as a negation so that NaN is refused too; the length is a divisor further down.
    if (!(middleLength > 0.0f)) return;
    const float fontHeight = float(height);

    float startOffset = 0.0f;
    if (centre) {
        // Vertical text stacks one font height per character.
        const float width =
            vertical ? float(countChars(text, encoding)) * fontHeight : getStringWidth(text, spacing, 1.0f, encoding);
        startOffset = (middleLength - width) * 0.5f;
    }

    // Line breaks (positions in code units where a new line begins).
    int breaks[kMaxQuadBreaks];
    int breakCount = 0;
    if (wrap) {
        float width = 0.0f, widthAtOpportunity = 0.0f;
        int opportunity = -1, position = 0;
        while (uint32_t c = decodeChar(encoding, text, position)) {
            const int g = findGlyph(c);
            if (g >= 0) width += glyphs[size_t(g)].advance + spacing;
            if (c == '\n') {
                if (breakCount < kMaxQuadBreaks) breaks[breakCount++] = position;
                width = 0.0f;
                opportunity = -1;
                continue;
            }
            // With a length of 50 and advances of 10, "abc def" overflows at e with 60. The break
            // goes after the space, where the width was 40, and the new line starts with the 20 of
            // "de". A word with no opportunity before it is not split.
            if (width > middleLength && opportunity > 0) {
                if (breakCount < kMaxQuadBreaks) breaks[breakCount++] = opportunity;
                width -= widthAtOpportunity;
                opportunity = -1;
            }
            if (c == ' ' || c == '\t' || lineBreakMode == 1) {
                opportunity = position;
                widthAtOpportunity = width;
            }
        }
    }

    int pageInUse = -1;
    int nextBreak = 0;
    float lineOffset = 0.0f;
    bool firstChar = true;
    int position = 0;
    for (;;) {
        // Both passes decode the same text from 0, so positions match exactly. The test comes
        // before decoding because a break marks the first character of the new line.
        if (wrap && nextBreak < breakCount && position == breaks[nextBreak]) {
            startOffset = 0.0f;
            lineOffset += fontHeight;
            ++nextBreak;
        }
        // A line feed is a character like any other here: it draws its glyph (the fallback one in
        // most fonts) and moves the offset on.
        const uint32_t c = decodeChar(encoding, text, position);
        if (c == 0) break;
        const int g = findGlyph(c);
        if (g < 0) continue;
        const KTrueTextGlyph &glyph = glyphs[size_t(g)];
        if (glyph.page != pageInUse) {
            endPage(pageInUse);
            if (glyph.page >= 0 && glyph.page < kMaxPages && pages[glyph.page] && drawingBatch()) {
                pages[glyph.page]->setBlitColor(color[0], color[1], color[2], color[3]);
                sharedBatch->beginBatch(pages[glyph.page]);
                pageInUse = glyph.page;
            }
        }
        // The inclusive corners become exclusive edges: columns 10 to 17 are 8 pixels wide and are
        // read from 10 to 18.
        const float glyphWidth = glyph.x2 + 1.0f - glyph.x1;
        const float glyphHeight = glyph.y2 + 1.0f - glyph.y1;
        const float sx1 = glyph.x1, sy1 = glyph.y1, sx2 = glyph.x2 + 1.0f, sy2 = glyph.y2 + 1.0f;

        if (!vertical) {
            // The first glyph starts flush; each later one first moves the offset on by its x offset.
            if (!firstChar) startOffset += glyph.xOffset;
            // Unwrapped text is centred on the middle line by stepping back half the font height;
            // wrapped text starts at the top left corner and grows downwards.
            const float offset = startOffset;
            const Vec origin = wrap ? c1 : middleStart - down * (fontHeight * 0.5f);
            // With a middle length of 100, an offset of 25 is the fraction 0.25: 20 along a top
            // edge of 80 and 30 along a bottom edge of 120.
            const float u0 = offset / middleLength, u1 = (offset + glyphWidth) / middleLength;
            const Vec d = down * (lineOffset + glyph.yOffset);
            const Vec topLeft = origin + d + topDirection * (u0 * topLength);
            const Vec topRight = origin + d + topDirection * (u1 * topLength);
            const Vec lower = origin + down * glyphHeight + d;
            const Vec bottomRight = lower + bottomDirection * (u1 * bottomLength);
            const Vec bottomLeft = lower + bottomDirection * (u0 * bottomLength);
            // With no page open the glyph is not drawn, but the offset still moves on, so the
            // glyphs after it keep their places.
            if (pageInUse >= 0)
                sharedBatch->addBlitToQuad(sx1, sy1, sx2, sy1, sx2, sy2, sx1, sy2, topLeft.x, topLeft.y, topRight.x,
                                           topRight.y, bottomRight.x, bottomRight.y, bottomLeft.x, bottomLeft.y);
            startOffset += glyph.advance + spacing;
        } else {
            // Turned a quarter counter-clockwise: the glyph's height runs along the line.
            const Vec origin = wrap ? c1 : middleStart - down * (glyphWidth * 0.5f);
            const float u0 = startOffset / middleLength, u1 = (startOffset + glyphHeight) / middleLength;
            // The glyph's own x axis points up the quad here, so its x offset is subtracted from
            // the downward distance.
            const Vec upper = origin + down * (lineOffset - glyph.xOffset);
            const Vec lower = upper + down * glyphWidth;
            const Vec top0 = upper + topDirection * (u0 * topLength), top1 = upper + topDirection * (u1 * topLength);
            const Vec bottom0 = lower + bottomDirection * (u0 * bottomLength);
            const Vec bottom1 = lower + bottomDirection * (u1 * bottomLength);
            // The source corners are matched to turned targets: the glyph's left edge lies on the
            // lower side and its top faces the start of the line.
            if (pageInUse >= 0)
                sharedBatch->addBlitToQuad(sx1, sy1, sx2, sy1, sx2, sy2, sx1, sy2, bottom0.x, bottom0.y, top0.x, top0.y,
                                           top1.x, top1.y, bottom1.x, bottom1.y);
            // Each turned glyph takes one font height whatever its own size, the same step the
            // centring above counts with.
            startOffset += fontHeight + spacing;
        }
        if (c == ' ') startOffset += spaceExtraWidth;
        firstChar = false;
    }
    // Closes the page still open after the last glyph; the loop closes one only when the page
    // changes.
    endPage(pageInUse);
}
