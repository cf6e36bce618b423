#pragma once
// The framework's text face: the abstract interface every font implements (KTrueText, the bitmap
// font, is the one in use), and the class operations that read and write text in the six
// encodings the framework knows: single characters, character and unit counts, and in-place
// insertion and deletion of one character.
//
// Encodings: 0 ANSI (one byte per character), 1 UTF-8, 2 native UTF-16, 3 UTF-16 little-endian
// (the same as native here), 4 UTF-16 big-endian, 5 UTF-32 (native order). A text ends at a zero
// code unit of its encoding. Positions are indexes in code units (bytes for 0 and 1, 16-bit units
// for 2-4, 32-bit units for 5), never in characters. Texts are passed as untyped pointers so that
// char, char16_t and char32_t buffers all fit; units are read and written unaligned-safe.
//
// Face operations: x, y are pixels of the game view; `spacing` is extra width after every
// character; an encoding of -1 means the current one; a line height below 0 means the face's own.

#include <cstdint>
#include <cstring>

class KTextFace;

// Called by the clipped drawing for one chosen character: phase 0 before the character is drawn,
// 1 after it, 2 once at the end of the text. The rectangle is the character's cell.
using KTextCallback = void (*)(KTextFace *face, void *value, int phase, float left, float top, float right,
                               float bottom);

class KTextFace {
public:
    virtual ~KTextFace() = default;

    // ---- The face interface, in slot order ----

    virtual int getEncoding() = 0;
    virtual bool hasChar(uint32_t codePoint) = 0;
    virtual int getHeight() = 0;
    virtual float getStringWidth(const void *text, float spacing = 0.0f, float scale = 1.0f, int encoding = -1) = 0;
    virtual float getCharsWidth(const void *text, int count, float spacing = 0.0f, float scale = 1.0f) = 0;
    virtual float getCharWidth(uint32_t codePoint, float spacing = 0.0f) = 0;
    virtual float getCharBearing(uint32_t codePoint) = 0;
    virtual void setColor(float red, float green, float blue, float alpha) = 0;
    virtual void setBlitColor(float red, float green, float blue, float alpha) = 0;
    virtual void setOpacity(float opacity) = 0;
    virtual void setAlphaMode(int mode) = 0;
    // Corners: 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left.
    virtual void drawStringOnQuad(const void *text, float x1, float y1, float x2, float y2, float x3, float y3,
                                  float x4, float y4, float spacing = 0.0f, int encoding = -1, bool vertical = false,
                                  bool centre = false, bool wrap = false) = 0;
    virtual void drawNumber(long number, int x, int y, float spacing = 0.0f) = 0;
    virtual void drawString(const void *text, int x, int y, float spacing = 0.0f, int encoding = -1) = 0;
    virtual void drawNumberFromRight(long number, int x, int y, float spacing = 0.0f) = 0;
    virtual void drawStringFromRight(const void *text, int x, int y, float spacing = 0.0f) = 0;
    virtual void drawNumberCentered(long number, int x1, int x2, int y, float spacing = 0.0f) = 0;
    virtual void drawStringCentered(const void *text, int x1, int x2, int y, float spacing = 0.0f) = 0;
    virtual void drawStringClipped(const void *text, int left, int top, int right, int bottom, int xOffset, int yOffset,
                                   float spacing = 0.0f, int callbackIndex = -1, KTextCallback callback = nullptr,
                                   void *callbackValue = nullptr, int encoding = -1) = 0;
    // The cell of the character at `index` on a line drawn at x (+ xOffset); y is not used.
    virtual bool getCharPosition(const void *text, int x, int y, int xOffset, float spacing, int index, int &left,
                                 int &right, int encoding = -1) = 0;
    // The index of the character under pointX, -1 (or with clamp the nearest end) when none.
    virtual int getCharIndexAt(const void *text, int x, int y, int xOffset, float spacing, int pointX, bool clamp,
                               int encoding = -1) = 0;
    virtual void drawNumberF(long number, float x, float y, float spacing = 0.0f, float scale = 1.0f) = 0;
    virtual void drawStringF(const void *text, float x, float y, float spacing = 0.0f, float scale = 1.0f,
                             int encoding = -1) = 0;
    virtual void drawNumberFromRightF(long number, float x, float y, float spacing = 0.0f) = 0;
    virtual void drawStringFromRightF(const void *text, float x, float y, float spacing = 0.0f) = 0;
    virtual void drawNumberCenteredF(long number, float x1, float x2, float y, float spacing = 0.0f) = 0;
    virtual void drawStringCenteredF(const void *text, float x1, float x2, float y, float spacing = 0.0f) = 0;
    virtual void drawStringClippedF(const void *text, float left, float top, float right, float bottom, float xOffset,
                                    float yOffset, float spacing = 0.0f, int callbackIndex = -1,
                                    KTextCallback callback = nullptr, void *callbackValue = nullptr,
                                    int encoding = -1) = 0;
    virtual bool getCharPositionF(const void *text, float x, float y, float xOffset, float spacing, int index,
                                  float &left, float &right, int encoding = -1) = 0;
    virtual int getCharIndexAtF(const void *text, float x, float y, float xOffset, float spacing, float pointX,
                                bool clamp, int encoding = -1) = 0;
    virtual bool canDrawChar(uint32_t codePoint) = 0;
    virtual float getLineSpacing() = 0;
    virtual void setLineSpacing(float spacing) = 0;
    virtual void setSpaceExtraWidth(float width) = 0;

    // Multi-line text in a box. Styles: 0 left, 1 right, 2 centred, 3 left justified, 4 left
    // broken anywhere and justified, 5 as 4 keeping spaces at line ends, 6 centred broken anywhere.
    // maxChars limits what is drawn (-1: everything).
    virtual void drawMultiline(const void *text, int maxChars, int left, int right, int top, int style,
                               float spacing = 0.0f, float lineHeight = -1.0f) = 0;
    virtual void drawMultilineF(const void *text, int maxChars, float left, float right, float top, int style,
                                float spacing = 0.0f, float lineHeight = -1.0f) = 0;
    virtual int getMultilineWidth(const void *text, int maxChars, int left, int right, int top, int style,
                                  float spacing = 0.0f, float lineHeight = -1.0f) = 0;
    virtual int getMultilineHeight(const void *text, int maxChars, int left, int right, int top, int style,
                                   float spacing = 0.0f, float lineHeight = -1.0f) = 0;
    virtual void drawMultilineEx(const void *text, int maxChars, int left, int top, int right, int bottom, int style,
                                 int xOffset, int yOffset, float spacing, int callbackIndex, KTextCallback callback,
                                 void *callbackValue, float lineHeight = -1.0f) = 0;
    // The rectangle of one character; y1 and y2 are relative to the box top.
    virtual bool getMultilineCharRect(const void *text, int maxChars, int left, int top, int right, int bottom,
                                      int style, int xOffset, int yOffset, float spacing, int index, int &x1, int &y1,
                                      int &x2, int &y2, float lineHeight = -1.0f) = 0;
    // pointY is relative to the box top.
    virtual int getMultilineCharIndexAt(const void *text, int maxChars, int left, int top, int right, int bottom,
                                        int style, int xOffset, int yOffset, float spacing, int pointX, int pointY,
                                        float lineHeight = -1.0f) = 0;

    // ---- Encodings (class operations) ----

    enum Encoding {
        kEncodingAnsi = 0,
        kEncodingUtf8 = 1,
        kEncodingUtf16 = 2,
        kEncodingUtf16Le = 3,
        kEncodingUtf16Be = 4,
        kEncodingUtf32 = 5,
    };

    // Longest text, terminator included, that insertChar() lets a text grow to, in bytes.
    static constexpr int kMaxEditedTextBytes = 254;

    // The framework-wide encoding every text face measures and draws in (0 at start).
    static inline int currentEncoding = kEncodingAnsi;

    // The code point at `position`. Forward: moves the position past the character. Backward:
    // moves it to the start of the character before the position and returns that character
    // (one code unit for every encoding but UTF-8). A zero result means the end of the text and
    // leaves the position on the terminator, also when the terminator cuts a UTF-8 sequence, so
    // decoding never reads past it; stepping backward from position 0 gives 0 and leaves it at 0.
    // An unknown encoding gives 0 and leaves the position.
    static uint32_t decodeChar(int encoding, const void *text, int &position, bool forward = true);

    // Writes one character at `position` and advances it; no terminator. A character the
    // encoding cannot hold becomes "?". Needs room for 4 bytes (UTF-8), two 16-bit units or one
    // 32-bit unit.
    static void encodeChar(void *buffer, int &position, uint32_t codePoint, int encoding);

    // Characters before the terminator: UTF-8 counts bytes that are not continuation bytes,
    // UTF-16 counts units that are not high surrogates.
    static int countChars(const void *text, int encoding);

    // Code units before the terminator.
    static int unitLength(const void *text, int encoding);

    // Insert or delete the character at a character index, in place (encodings 0-4). An index
    // past the end does nothing; inserting at the character count appends. Insertion does nothing
    // when the text would grow beyond kMaxEditedTextBytes including its terminator; callers give
    // buffers of at least 256 bytes.
    static void insertChar(int encoding, void *text, int charIndex, uint32_t codePoint);
    static void deleteChar(int encoding, void *text, int charIndex);

private:
    static uint16_t readUnit16(const void *text, int position, bool swapped) {
        uint16_t unit;
        memcpy(&unit, static_cast<const char *>(text) + position * 2, 2);
        return swapped ? static_cast<uint16_t>((unit << 8) | (unit >> 8)) : unit;
    }
    static void writeUnit16(void *text, int position, uint32_t value, bool swapped) {
        uint16_t unit = static_cast<uint16_t>(value);
        if (swapped) unit = static_cast<uint16_t>((unit << 8) | (unit >> 8));
        memcpy(static_cast<char *>(text) + position * 2, &unit, 2);
    }
    static uint32_t readUnit32(const void *text, int position) {
        uint32_t unit;
        memcpy(&unit, static_cast<const char *>(text) + position * 4, 4);
        return unit;
    }
    static uint32_t decodeUtf8(const unsigned char *bytes, int &position);
    static int unitBytes(int encoding) { return encoding <= kEncodingUtf8 ? 1 : encoding <= kEncodingUtf16Be ? 2 : 4; }
};

// ---- Inline definitions: these run for every character drawn or measured. ----

inline uint32_t KTextFace::decodeUtf8(const unsigned char *bytes, int &position) {
    uint32_t lead = bytes[position];
    if (lead == 0) return 0;
    ++position;
    int following;
    uint32_t value;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        following = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        following = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        following = 3;
        value = lead & 0x07;
    } else {
        return lead;  // a stray continuation byte or 0xF8-0xFF stands for itself
    }
    for (int i = 0; i < following; ++i) {
        uint32_t next = bytes[position];
        if (next == 0) return 0;  // cut by the terminator: stay on it
        ++position;
        value = (value << 6) | (next & 0x3F);
    }
    return value;
}

inline uint32_t KTextFace::decodeChar(int encoding, const void *text, int &position, bool forward) {
    if (encoding < kEncodingAnsi || encoding > kEncodingUtf32) return 0;
    const unsigned char *bytes = static_cast<const unsigned char *>(text);
    if (!forward) {
        if (position <= 0) return 0;
        switch (encoding) {
            case kEncodingAnsi: return bytes[--position];
            case kEncodingUtf8: {
                int start = position - 1;
                while (start > 0 && (bytes[start] & 0xC0) == 0x80) --start;
                position = start;
                int cursor = start;
                return decodeUtf8(bytes, cursor);
            }
            case kEncodingUtf32: return readUnit32(text, --position);
            default: return readUnit16(text, --position, encoding == kEncodingUtf16Be);
        }
    }
    switch (encoding) {
        case kEncodingAnsi: {
            uint32_t c = bytes[position];
            if (c != 0) ++position;
            return c;
        }
        case kEncodingUtf8: return decodeUtf8(bytes, position);
        case kEncodingUtf32: {
            uint32_t c = readUnit32(text, position);
            if (c != 0) ++position;
            return c;
        }
        default: {
            bool swapped = encoding == kEncodingUtf16Be;
            uint32_t unit = readUnit16(text, position, swapped);
            if (unit == 0) return 0;
            ++position;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                uint32_t next = readUnit16(text, position, swapped);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    ++position;
                    return (((unit - 0xD800) << 10) | (next - 0xDC00)) + 0x10000;
                }
            }
            return unit;
        }
    }
}

inline void KTextFace::encodeChar(void *buffer, int &position, uint32_t codePoint, int encoding) {
    unsigned char *bytes = static_cast<unsigned char *>(buffer);
    switch (encoding) {
        case kEncodingAnsi: bytes[position++] = codePoint < 256 ? static_cast<unsigned char>(codePoint) : '?'; return;
        case kEncodingUtf8:
            if (codePoint < 0x80) {
                bytes[position++] = static_cast<unsigned char>(codePoint);
            } else if (codePoint <= 0x7FF) {
                bytes[position++] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
                bytes[position++] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            } else if (codePoint <= 0xFFFF) {
                bytes[position++] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
                bytes[position++] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
                bytes[position++] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            } else if (codePoint <= 0x10FFFF) {
                bytes[position++] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
                bytes[position++] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
                bytes[position++] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
                bytes[position++] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            } else {
                bytes[position++] = '?';
            }
            return;
        case kEncodingUtf16:
        case kEncodingUtf16Le:
        case kEncodingUtf16Be: {
            bool swapped = encoding == kEncodingUtf16Be;
            if (codePoint < 0x10000) {
                writeUnit16(buffer, position++, codePoint, swapped);
            } else if (codePoint <= 0x10FFFF) {
                writeUnit16(buffer, position++, 0xD800 + ((codePoint - 0x10000) >> 10), swapped);
                writeUnit16(buffer, position++, 0xDC00 + (codePoint & 0x3FF), swapped);
            } else {
                writeUnit16(buffer, position++, '?', swapped);
            }
            return;
        }
        case kEncodingUtf32:
            memcpy(bytes + position * 4, &codePoint, 4);
            ++position;
            return;
        default: return;
    }
}

inline int KTextFace::countChars(const void *text, int encoding) {
    const unsigned char *bytes = static_cast<const unsigned char *>(text);
    int count = 0;
    switch (encoding) {
        case kEncodingAnsi: return static_cast<int>(strlen(static_cast<const char *>(text)));
        case kEncodingUtf8:
            for (; *bytes; ++bytes) count += (*bytes & 0xC0) != 0x80;
            return count;
        case kEncodingUtf16:
        case kEncodingUtf16Le:
        case kEncodingUtf16Be: {
            bool swapped = encoding == kEncodingUtf16Be;
            for (int i = 0;; ++i) {
                uint16_t unit = readUnit16(text, i, swapped);
                if (unit == 0) return count;
                count += !(unit >= 0xD800 && unit <= 0xDBFF);
            }
        }
        case kEncodingUtf32: return unitLength(text, encoding);
        default: return 0;
    }
}

inline int KTextFace::unitLength(const void *text, int encoding) {
    if (encoding < kEncodingAnsi || encoding > kEncodingUtf32) return 0;
    if (encoding <= kEncodingUtf8) return static_cast<int>(strlen(static_cast<const char *>(text)));
    int length = 0;
    if (encoding == kEncodingUtf32) {
        while (readUnit32(text, length) != 0) ++length;
    } else {
        while (readUnit16(text, length, false) != 0) ++length;
    }
    return length;
}
