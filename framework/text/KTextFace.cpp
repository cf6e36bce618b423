/*
 * Inserts or deletes one character of an encoded text in place: the character index is turned into
 * a code-unit position by decoding from the start, then the tail, terminator included, is moved by
 * the character's bytes.
 */
#include "framework/text/KTextFace.h"

namespace {

// The code-unit position of a character index, found by decoding forward; -1 when the text ends
// before it.
int positionOfChar(int encoding, const void *text, int charIndex) {
    int position = 0;
    for (int i = 0; i < charIndex; ++i) {
        if (KTextFace::decodeChar(encoding, text, position) == 0) return -1;
    }
    return position;
}

}  // namespace

void KTextFace::insertChar(int encoding, void *text, int charIndex, uint32_t codePoint) {
    if (encoding < kEncodingAnsi || encoding > kEncodingUtf16Be || text == nullptr || charIndex < 0) return;
    int position = positionOfChar(encoding, text, charIndex);
    if (position < 0) return;

    int unit = unitBytes(encoding);
    int textBytes = (unitLength(text, encoding) + 1) * unit;
    unsigned char encoded[4];
    int encodedUnits = 0;
    encodeChar(encoded, encodedUnits, codePoint, encoding);
    int encodedBytes = encodedUnits * unit;
    // textBytes already counts the terminator: in a one-byte encoding a text of 253 characters
    // fills the 254 bytes and takes no more.
    if (encodedBytes + textBytes > kMaxEditedTextBytes) return;

    unsigned char *bytes = static_cast<unsigned char *>(text);
    int at = position * unit;
    // The two ranges overlap, so memcpy would not do here; the tail holds at least the terminator.
    memmove(bytes + at + encodedBytes, bytes + at, textBytes - at);
    memcpy(bytes + at, encoded, encodedBytes);
}

void KTextFace::deleteChar(int encoding, void *text, int charIndex) {
    if (encoding < kEncodingAnsi || encoding > kEncodingUtf16Be || text == nullptr || charIndex < 0) return;
    int start = positionOfChar(encoding, text, charIndex);
    if (start < 0) return;
    int end = start;
    // At the character count positionOfChar() still succeeds, but only the terminator stands
    // there.
    if (decodeChar(encoding, text, end) == 0) return;

    int unit = unitBytes(encoding);
    int textBytes = (unitLength(text, encoding) + 1) * unit;
    unsigned char *bytes = static_cast<unsigned char *>(text);
    memmove(bytes + start * unit, bytes + end * unit, textBytes - end * unit);
}
