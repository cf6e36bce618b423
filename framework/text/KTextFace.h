#pragma once
// The framework's text face: the abstract interface every font implements (KTrueText, the bitmap
// font, is the one in use), and the class operations that read and write text in the six
// encodings the framework knows (KTextEncoding: single characters, character and unit counts),
// with in-place insertion and deletion of one character.
//
// Face operations: x, y are pixels of the game view; `spacing` is extra width after every
// character; an encoding of -1 means the current one; a line height below 0 means the face's own.

#include <cstdint>
#include <cstring>

#include "framework/system/KTextEncoding.h"

class KTextFace;

// Called by the clipped drawing for one chosen character: phase 0 before the character is drawn,
// 1 after it, 2 once at the end of the text. The rectangle is the character's cell.
using KTextCallback = void (*)(KTextFace *face, void *value, int phase, float left, float top, float right,
                               float bottom);

class KTextFace : public KTextEncoding {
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

    // ---- Encodings (class operations, KTextEncoding) ----

    // Longest text, terminator included, that insertChar() lets a text grow to, in bytes.
    static constexpr int kMaxEditedTextBytes = 254;

    // The framework-wide encoding every text face measures and draws in (0 at start).
    static inline int currentEncoding = kEncodingAnsi;

    // Insert or delete the character at a character index, in place (encodings 0-4). An index
    // past the end does nothing; inserting at the character count appends. Insertion does nothing
    // when the text would grow beyond kMaxEditedTextBytes including its terminator; callers give
    // buffers of at least 256 bytes.
    static void insertChar(int encoding, void *text, int charIndex, uint32_t codePoint);
    static void deleteChar(int encoding, void *text, int charIndex);
};
