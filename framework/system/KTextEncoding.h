#pragma once
// The six text encodings the framework knows, as class operations: single characters forward and
// backward, character and unit counts. The text face (framework/text/KTextFace.h) builds on them,
// and the system services convert paths and clipboard texts with them.
//
// Encodings: 0 ANSI (one byte per character), 1 UTF-8, 2 native UTF-16, 3 UTF-16 little-endian
// (the same as native here), 4 UTF-16 big-endian, 5 UTF-32 (native order). A text ends at a zero
// code unit of its encoding. Positions are indexes in code units (bytes for 0 and 1, 16-bit units
// for 2-4, 32-bit units for 5), never in characters. Texts are passed as untyped pointers so that
// char, char16_t and char32_t buffers all fit; units are read and written unaligned-safe. Any
// thread.

#include <cstdint>
#include <cstring>

class KTextEncoding {
public:
    enum Encoding {
        kEncodingAnsi = 0,
        kEncodingUtf8 = 1,
        kEncodingUtf16 = 2,
        kEncodingUtf16Le = 3,
        kEncodingUtf16Be = 4,
        kEncodingUtf32 = 5,
    };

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

    // One unit of a stream of UTF-16 units (typed characters): a character outside the first plane
    // comes as two units, the first kept in pendingHigh until its partner arrives. The character
    // the unit completes, or 0: while the first unit waits, and for a second unit without a first
    // (dropped; a first unit followed by anything but its partner is dropped too).
    static uint32_t joinUtf16Unit(uint32_t &pendingHigh, uint32_t unit) {
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            pendingHigh = unit;
            return 0;
        }
        uint32_t code = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (!pendingHigh) return 0;
            code = 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00);
        }
        pendingHigh = 0;
        return code;
    }

protected:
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

inline uint32_t KTextEncoding::decodeUtf8(const unsigned char *bytes, int &position) {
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

inline uint32_t KTextEncoding::decodeChar(int encoding, const void *text, int &position, bool forward) {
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

inline void KTextEncoding::encodeChar(void *buffer, int &position, uint32_t codePoint, int encoding) {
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

inline int KTextEncoding::countChars(const void *text, int encoding) {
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

inline int KTextEncoding::unitLength(const void *text, int encoding) {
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
