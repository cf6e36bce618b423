#pragma once
// The bitmap font: a glyph table read from a ".ktext" description, up to 16 page pictures holding
// the glyph images, and lookup pages mapping a code point to its glyph. Every glyph is drawn as a
// textured quad through one batch shared by all faces, flushed when the next glyph lies on
// another page.
//
// KTrueText.cpp: the face, lookups, measuring, single-line drawing and queries;
// KTrueTextLayout.cpp: multi-line layout and text on a quadrilateral;
// KFontLoader.cpp: the description file and the page pictures.
//
// Main thread only: the shared batch, the character set, the paragraph buffer and the loader's
// page-name buffer are module-level.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/text/KTextFace.h"

class KBatch;
class KGraphic;

// One glyph. x2 and y2 are inclusive: the glyph is x2 - x1 + 1 pixels wide.
struct KTrueTextGlyph {
    int32_t codePoint = 0;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    float advance = 0.0f;
    int32_t page = 0;
    float xOffset = 0.0f, yOffset = 0.0f;
};

// A measured or placed coordinate as a whole pixel: truncated like a plain conversion, but held
// to the int range (and NaN to 0), since font data can make any float.
inline int pixelOf(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int(value);
}

class KTrueText : public KTextFace {
public:
    static constexpr int kMaxPages = 16;
    static constexpr int kLookupPageSize = 2048;
    static constexpr int kSharedBatchQuads = 200;
    static constexpr int kMaxCharacterSet = 4096;
    static constexpr int kParagraphSize = 4094;

    KTrueText();
    ~KTrueText() override;
    KTrueText(const KTrueText &) = delete;
    KTrueText &operator=(const KTrueText &) = delete;

    // ---- KTextFace ----
    int getEncoding() override { return currentEncoding; }
    bool hasChar(uint32_t codePoint) override;
    int getHeight() override { return height; }
    float getStringWidth(const void *text, float spacing = 0.0f, float scale = 1.0f, int encoding = -1) override;
    float getCharsWidth(const void *text, int count, float spacing = 0.0f, float scale = 1.0f) override;
    float getCharWidth(uint32_t codePoint, float spacing = 0.0f) override;
    float getCharBearing(uint32_t) override { return 0.0f; }
    void setColor(float red, float green, float blue, float alpha) override;
    void setBlitColor(float red, float green, float blue, float alpha) override { setColor(red, green, blue, alpha); }
    void setOpacity(float value) override { opacity = value; }
    void setAlphaMode(int mode) override;
    void drawStringOnQuad(const void *text, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4, float spacing = 0.0f, int encoding = -1, bool vertical = false, bool centre = false,
                          bool wrap = false) override;
    void drawNumber(long number, int x, int y, float spacing = 0.0f) override;
    void drawString(const void *text, int x, int y, float spacing = 0.0f, int encoding = -1) override;
    void drawNumberFromRight(long number, int x, int y, float spacing = 0.0f) override;
    void drawStringFromRight(const void *text, int x, int y, float spacing = 0.0f) override;
    void drawNumberCentered(long number, int x1, int x2, int y, float spacing = 0.0f) override;
    void drawStringCentered(const void *text, int x1, int x2, int y, float spacing = 0.0f) override;
    void drawStringClipped(const void *text, int left, int top, int right, int bottom, int xOffset, int yOffset,
                           float spacing = 0.0f, int callbackIndex = -1, KTextCallback callback = nullptr,
                           void *callbackValue = nullptr, int encoding = -1) override;
    bool getCharPosition(const void *text, int x, int y, int xOffset, float spacing, int index, int &left, int &right,
                         int encoding = -1) override;
    int getCharIndexAt(const void *text, int x, int y, int xOffset, float spacing, int pointX, bool clamp,
                       int encoding = -1) override;
    void drawNumberF(long number, float x, float y, float spacing = 0.0f, float scale = 1.0f) override;
    void drawStringF(const void *text, float x, float y, float spacing = 0.0f, float scale = 1.0f,
                     int encoding = -1) override;
    void drawNumberFromRightF(long number, float x, float y, float spacing = 0.0f) override;
    void drawStringFromRightF(const void *text, float x, float y, float spacing = 0.0f) override;
    void drawNumberCenteredF(long number, float x1, float x2, float y, float spacing = 0.0f) override;
    void drawStringCenteredF(const void *text, float x1, float x2, float y, float spacing = 0.0f) override;
    void drawStringClippedF(const void *text, float left, float top, float right, float bottom, float xOffset,
                            float yOffset, float spacing = 0.0f, int callbackIndex = -1,
                            KTextCallback callback = nullptr, void *callbackValue = nullptr,
                            int encoding = -1) override;
    bool getCharPositionF(const void *text, float x, float y, float xOffset, float spacing, int index, float &left,
                          float &right, int encoding = -1) override;
    int getCharIndexAtF(const void *text, float x, float y, float xOffset, float spacing, float pointX, bool clamp,
                        int encoding = -1) override;
    bool canDrawChar(uint32_t codePoint) override { return findGlyph(codePoint) >= 0; }
    float getLineSpacing() override { return lineSpacing; }
    void setLineSpacing(float spacing) override { lineSpacing = spacing; }
    void setSpaceExtraWidth(float width) override { spaceExtraWidth = width; }
    void drawMultiline(const void *text, int maxChars, int left, int right, int top, int style, float spacing = 0.0f,
                       float lineHeight = -1.0f) override;
    void drawMultilineF(const void *text, int maxChars, float left, float right, float top, int style,
                        float spacing = 0.0f, float lineHeight = -1.0f) override;
    int getMultilineWidth(const void *text, int maxChars, int left, int right, int top, int style, float spacing = 0.0f,
                          float lineHeight = -1.0f) override;
    int getMultilineHeight(const void *text, int maxChars, int left, int right, int top, int style,
                           float spacing = 0.0f, float lineHeight = -1.0f) override;
    void drawMultilineEx(const void *text, int maxChars, int left, int top, int right, int bottom, int style,
                         int xOffset, int yOffset, float spacing, int callbackIndex, KTextCallback callback,
                         void *callbackValue, float lineHeight = -1.0f) override;
    bool getMultilineCharRect(const void *text, int maxChars, int left, int top, int right, int bottom, int style,
                              int xOffset, int yOffset, float spacing, int index, int &x1, int &y1, int &x2, int &y2,
                              float lineHeight = -1.0f) override;
    int getMultilineCharIndexAt(const void *text, int maxChars, int left, int top, int right, int bottom, int style,
                                int xOffset, int yOffset, float spacing, int pointX, int pointY,
                                float lineHeight = -1.0f) override;

    // ---- Glyphs ----

    // The glyph index of a code point: its own glyph, else the fallback glyph 0; -1 for U+FEFF
    // and whenever the face holds no glyphs.
    int findGlyph(uint32_t codePoint) const;
    // Glyphs in the table (the terminating record not counted).
    int getGlyphCount() const { return glyphCount; }
    const KTrueTextGlyph *getGlyph(int index) const {
        return index >= 0 && index < glyphCount ? &glyphs[size_t(index)] : nullptr;
    }
    KGraphic *getPage(int index) const { return index >= 0 && index < kMaxPages ? pages[index] : nullptr; }
    float getSpaceExtraWidth() const { return spaceExtraWidth; }

    // ---- Module-level state ----

    // 1: lines may break between any two characters; anything else: only at spaces.
    static inline int lineBreakMode = 0;

    // The batch every face draws through (200 quads); made on the main thread when the first text
    // is drawn.
    static KBatch *sharedBatch;
    static KBatch *drawingBatch();
    // Deletes the shared batch (framework clean-up at shutdown).
    static void deleteSharedBatch();

    // Builds the character set from the texts the game needs (UTF-8; null entries skipped) and
    // makes UTF-8 the current encoding. False when more than kMaxCharacterSet code points were
    // asked for (the first ones are kept).
    static bool buildCharacterSet(int count, const char *const *texts);
    // The character set: sorted code points, empty until built.
    static const std::vector<uint32_t> &characterSet();
    // The number of distinct 2048-code pages of the character set (0 until built).
    static int characterSetPageCount();

    // The multi-line layout routine behind slots 35-41. Modes: 0 measure height, 1 draw, 2 draw
    // with a character callback, 3 character rectangle, 4 character at a point, 5 measure width.
    // Returns the widest line for mode 5, the laid-out height (from top) otherwise.
    float layoutText(const void *text, int maxChars, float left, float top, float right, float bottom, int style,
                     int xOffset, int yOffset, float spacing, float lineHeight, float lineSpacingValue, int mode,
                     int &charIndex, KTextCallback callback, void *callbackValue, float &x1, float &y1, float &x2,
                     float &y2, bool &found);

private:
    friend class KFontLoader;

    // Installs a glyph table (the last record has code point 0) and builds the lookup pages.
    void installGlyphs(std::vector<KTrueTextGlyph> table);
    void beginPage(int &pageInUse, int page);
    static void endPage(int &pageInUse);
    void drawGlyph(const KTrueTextGlyph &glyph, float x, float y);
    void drawClipped(const void *text, float left, float top, float right, float bottom, float xOffset, float yOffset,
                     float spacing, int callbackIndex, KTextCallback callback, void *callbackValue, int encoding,
                     bool snapPen);
    void drawFromRight(const void *text, float x, float y, float spacing, bool snapPen);
    bool charPosition(const void *text, float start, float spacing, int index, float &left, float &right, int encoding,
                      bool snapPen);
    int charIndexAt(const void *text, float start, float spacing, float pointX, bool clamp, int encoding);

    int height = 0;
    float opacity = 1.0f;
    int alphaMode = 1;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float spaceExtraWidth = 0.0f;
    float lineSpacing = 0.0f;
    KGraphic *pages[kMaxPages] = {};
    std::vector<KTrueTextGlyph> glyphs;  // glyphCount records and the terminating one
    int glyphCount = 0;
    int fallbackGlyph = 0;
    std::vector<int> lookupPageNumbers;               // code point / 2048 of each lookup page
    std::vector<std::unique_ptr<int[]>> lookupPages;  // glyph index + 1, 0 for none
};

// Fills a face from a ".ktext" description and its page pictures.
class KFontLoader {
public:
    static constexpr int kNameSize = 260;

    explicit KFontLoader(KTrueText *face) : face(face) {}

    // The description and the pages from pagePath on (page 0; further pages by nextPageFileName).
    bool load(const char *descriptionPath, const char *pagePath);
    // Reads the description into the face: its glyph table, height and lookup.
    bool parseDescription(const char *path, int &pageCount, int &glyphCount);
    // Parses description text held in memory (size bytes) the same way.
    bool parseDescriptionText(const char *data, int size, int &pageCount, int &glyphCount, const char *name);
    void buildGlyphLookup(std::vector<KTrueTextGlyph> table) { face->installGlyphs(std::move(table)); }
    bool loadPage(const char *path, int index);
    // Advances the page-name buffer to the next page's name: font_3_0.png -> font_3_1.png,
    // page.png -> page2.png. False (name unchanged) when the name would not fit.
    static bool nextPageFileName();
    static char *pageName();

private:
    KTrueText *face;
};
