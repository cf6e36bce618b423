/*
 * Edits one line of text in its font's encoding and shows it with a blinking caret. Strokes enter
 * through take, which sends them to typing, key or press handling; an edit changes the buffer,
 * measures it again and raises a flag that update turns into script calls on its next run. The
 * caret is a character index, not a byte offset, and lies between 0 and the measured count, so
 * count and caret have to follow each change of the buffer.
 */
#include "engine/content/element/VyTextInput.h"

#include "engine/content/element/VyElementScene.h"
#include "engine/content/element/VyFontText.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KLog.h"
#include "framework/text/KTrueText.h"

#include <cstring>
#include <string>

namespace {

// Framework key codes the box answers.
constexpr int kKeyLeft = 0;
constexpr int kKeyRight = 3;
constexpr int kKeyBackspace = 22;
constexpr int kKeyDelete = 95;

// Bytes of one code unit of an encoding.
int unitBytesOf(int encoding) {
    // The encoding codes are ordered by unit size, so two comparisons are enough; a new encoding
    // has to keep that order.
    return encoding <= KTextFace::kEncodingUtf8 ? 1 : encoding <= KTextFace::kEncodingUtf16Be ? 2 : 4;
}

// The range is Unicode's private use area of the Basic Multilingual Plane, which has no standard
// characters.
bool isPrivateUse(uint32_t code) { return code >= 0xE000 && code <= 0xF8FF; }

// Copies whole characters of source (in encoding) into a buffer of `bytes` bytes, leaving room for
// a terminator of one unit; returns the number of characters copied.
int copyWholeChars(int encoding, const void *source, char *buffer, int bytes) {
    const int unit = unitBytesOf(encoding);
    // The zero fill supplies the terminator for each unit size, so the loop below writes none.
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    if (!source) return 0;
    int read = 0, written = 0, chars = 0;
    for (;;) {
        const uint32_t c = KTextFace::decodeChar(encoding, source, read);
        if (c == 0) break;
        unsigned char encoded[8];
        int units = 0;
        KTextFace::encodeChar(encoded, units, c, encoding);
        // The added 1 is the terminator's unit. In a 256-byte buffer with UTF-16 and 126 units
        // written, a surrogate pair needs (126 + 2 + 1) * 2 = 258 bytes, so the copy ends before
        // half a character is stored.
        if ((written + units + 1) * unit > bytes) break;
        std::memcpy(buffer + written * unit, encoded, static_cast<size_t>(units * unit));
        written += units;
        chars++;
    }
    return chars;
}

}  // namespace

// ---- binding and the element ----

void VyTextInput::bind(ZSceneElement *element) {
    // The owner has to be set before the sync, which returns at once without one.
    owner = element;
    syncWithElement();
    limit = kElementLimit;
    alphanumericOnly = true;
}

// The element's x and y are its centre, so the edges lie half its size to either side: x 400 with
// width 200 gives left 300 and right 500. makeTextPart creates a missing text part, so there is a
// look to read in any case.
void VyTextInput::syncWithElement() {
    if (!owner) return;
    const float w = owner->quad().width.numberOr0(), h = owner->quad().height.numberOr0();
    left = owner->quad().x.numberOr0() - w / 2.0f;
    right = left + w;
    top = owner->quad().y.numberOr0() - h / 2.0f;
    bottom = top + h;
    const ZSceneElementText &look = owner->makeTextPart();
    fontIndex = look.fontIndex;
    const ZValue *channels[3] = {&look.textColorR, &look.textColorG, &look.textColorB};
    // A colour cell that holds no number counts as full strength.
    for (int i = 0; i < 3; i++) colour[i] = channels[i]->isNumber() ? channels[i]->number : 1.0f;
    spacing = look.textStyle.spacing;
    centred = look.textStyle.centred;
}

KTextFace *VyTextInput::face() const {
    if (m_face) return m_face;
    // Each step from the owner to the locale may be missing, and a gap anywhere ends in null.
    VyElementScene *scene = owner ? owner->sceneSide() : nullptr;
    VyEngine *engine = scene ? scene->engine() : nullptr;
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    return locale ? locale->getFontFace(fontIndex) : nullptr;
}

int VyTextInput::encoding() const {
    KTextFace *font = face();
    return font ? font->getEncoding() : KTextFace::kEncodingUtf8;
}

const char *VyTextInput::textUtf8() {
    const int from = encoding();
    // Text already in UTF-8 is returned from the live buffer, so the pointer then follows later
    // edits; otherwise it points to m_utf8, which the next call overwrites.
    if (from == KTextFace::kEncodingUtf8) return text;
    int read = 0, written = 0;
    const int room = static_cast<int>(sizeof m_utf8) - 1;
    for (;;) {
        const uint32_t c = KTextFace::decodeChar(from, text, read);
        if (c == 0) break;
        unsigned char encoded[8];
        int units = 0;
        KTextFace::encodeChar(encoded, units, c, KTextFace::kEncodingUtf8);
        if (written + units > room) break;
        std::memcpy(m_utf8 + written, encoded, static_cast<size_t>(units));
        written += units;
    }
    m_utf8[written] = 0;
    return m_utf8;
}

float VyTextInput::margin() const {
    const ZSceneElementText *look = owner ? owner->textPart() : nullptr;
    return look && look->textOffsetX.isNumber() ? look->textOffsetX.number : 10.0f;
}

void VyTextInput::measure(KTextFace *font) {
    const int from = font ? font->getEncoding() : KTextFace::kEncodingUtf8;
    // Text in an encoding beyond the UTF-32 codes is not decoded here and counts as empty.
    count = from > KTextFace::kEncodingUtf32 ? 0 : KTextFace::countChars(text, from);
    width = 0.0f;
    if (font) {
        const float textScale = owner ? owner->layout().textScale : 1.0f;
        // Dividing by the text scale turns the font's width into layout units: 300 at scale 1.5 is
        // 200. A scale of 0 or less is taken as 1, which avoids a division by zero.
        const float scale = textScale > 0.0f ? textScale : 1.0f;
        width = font->getStringWidth(text, spacing, 1.0f, from) / scale;
    }
}

void VyTextInput::setText(const char *utf8) {
    KTextFace *font = face();
    // The converted text lies in a buffer shared by all callers, so it is copied into the box at
    // once. The changed flag is not raised: text set by code is not reported to scripts.
    const int to = font ? font->getEncoding() : KTextFace::kEncodingUtf8;
    // A text longer than the box holds is cut after its last whole character.
    if (to <= KTextFace::kEncodingUtf32)
        copyWholeChars(to, convertForFont(utf8 ? utf8 : "", to), text, sizeof text);
    else std::memset(text, 0, sizeof text);
    // Measuring comes first because it sets the count behind which the caret is placed.
    measure(font);
    caret = count;
}

// ---- the tick ----

void VyTextInput::update() {
    if (owner) syncWithElement();
    if (focused && owner) owner->setHoverAmount(1.0f);
    // One blink lasts 101 ticks, 0 to 100: drawCaret shows the caret for the 50 counts from 0 to
    // 49 and hides it for the other 51.
    if (++blinkCounter > kBlinkPeriod) blinkCounter = 0;

    VyElementScene *scene = owner ? owner->sceneSide() : nullptr;
    if (changed) {
        // The flag is cleared before the script runs, so a change raised during the call is kept
        // for the next tick.
        changed = false;
        if (scene) {
            // The function runs before the variable holds the new text.
            if (VyScriptFunction *function = scene->script().function("text_changed")) function->call(true, 0);
            if (owner->name()) {
                // An element named "KUIEdit_name" writes "#KUIEdit_name". The text is interned
                // because textUtf8 returns a buffer that later edits overwrite.
                const std::string variableName = std::string("#") + owner->name();
                if (ZValue *cell = scene->variable(variableName.c_str()))
                    cell->setText(ZStringTable::instance().intern(textUtf8()));
            }
        }
    }
    if (validated) {
        // This comes after the change, so when both fall in one tick the variable is written
        // before "text_validated" runs.
        validated = false;
        if (scene)
            if (VyScriptFunction *function = scene->script().function("text_validated")) function->call(true, 0);
    }
}

// ---- events ----

uint32_t VyTextInput::filterChar(uint32_t code) const {
    // Code 13 survives the filter because typeChar looks for Enter only after filtering.
    if (!alphanumericOnly) return code;
    const bool kept =
        code == 13 || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    return kept ? code : 0;
}

void VyTextInput::take(const VyInputSnapshot::Stroke &stroke) {
    KTextFace *font = face();
    // Focus is not tested here; choosing the box that gets the strokes is the caller's part.
    if (!font || !enabled) return;
    switch (stroke.kind) {
        case VyInputSnapshot::Stroke::kCharacter: typeChar(*font, stroke.code); break;
        case VyInputSnapshot::Stroke::kKey: pressKey(*font, static_cast<int>(stroke.code)); break;
        case VyInputSnapshot::Stroke::kPress: placeCaretAt(*font, stroke.x); break;
    }
}

void VyTextInput::typeChar(KTextFace &font, uint32_t code) {
    // Other control codes skip this block and are dropped further down. The two line-end codes are
    // spared the glyph test, since a font need not draw them.
    if (code == 10 || code == 13 || code >= 32) {
        if (code == 127 || isPrivateUse(code) || (code >= 32 && !font.hasChar(code))) return;
        code = filterChar(code);
        if (code == 0) return;
    }
    if (code == 10 || code == 13) {
        KLog::info("Text input", "RETURN KEY");
        validated = true;
        return;
    }
    // The limit counts characters; the bytes are tested separately below.
    if (code < 32 || count >= limit) return;
    const int to = font.getEncoding();
    // The box holds at most kMaxTextBytes bytes: a character that would not fit whole is dropped.
    unsigned char encoded[8];
    int units = 0;
    KTextFace::encodeChar(encoded, units, code, to);
    const int unit = unitBytesOf(to);
    // Text, new character and terminator must fit together: with 253 bytes of UTF-8 in the box, a
    // 2-byte character makes 256 and goes in, a 3-byte one makes 257 and is dropped.
    if ((KTextFace::unitLength(text, to) + units + 1) * unit > static_cast<int>(sizeof text)) return;
    const int before = KTextFace::countChars(text, to);
    KTextFace::insertChar(to, text, caret, code);
    measure(&font);
    if (count == before) return;  // the framework refused it (an encoding it cannot edit)
    // The caret moves only once the larger count has shown that the character went in; otherwise
    // it could end up past the text.
    caret++;
    changed = true;
}

void VyTextInput::pressKey(KTextFace &font, int keyCode) {
    const int to = font.getEncoding();
    switch (keyCode) {
        case kKeyLeft:
            if (caret > 0) caret--;
            // Moving the caret leaves the text alone, so the arrow keys return before the
            // measuring and the changed flag.
            return;
        case kKeyRight:
            if (caret < count) caret++;
            return;
        case kKeyBackspace:
            if (caret <= 0) return;
            // Backspace deletes at the position before the caret: from 3 the caret goes to 2, and
            // character 2 is removed.
            caret--;
            KTextFace::deleteChar(to, text, caret);
            break;
        case kKeyDelete: KTextFace::deleteChar(to, text, caret); break;
        default: return;
    }
    measure(&font);
    changed = true;
}

void VyTextInput::placeCaretAt(KTextFace &font, float x) {
    // A one-line box needs only x. The view converts it to scene coordinates, in which the box's
    // edges are kept.
    VyPoint point{x, 0.0f};
    if (owner && owner->sceneSide()) point = owner->sceneSide()->cameraView().toScenePoint(point);
    const float relative = point.x - left;
    const float boxWidth = right - left;
    // A press inside the box but past the text puts the caret at the nearest end.
    const bool inBox = relative >= 0.0f && relative <= boxWidth;
    const int index = font.getCharIndexAtF(text, 0.0f, 0.0f, margin(), spacing, relative, inBox);
    // A negative index means that no character was found and leaves the caret where it is; a
    // larger one is held at count, behind the last character.
    if (index >= 0) caret = index < count ? index : count;
}

// ---- drawing ----

void VyTextInput::draw(float alpha) {
    if (!enabled) return;
    KTextFace *font = face();
    VyElementScene *scene = owner ? owner->sceneSide() : nullptr;
    VyEngine *engine = scene ? scene->engine() : nullptr;
    if (!font || !engine) return;
    float offset = margin();
    // Centring adds half of the free width to the margin: a box of 200 with text of 120 and margin
    // 10 starts the text at 10 + 40 = 50.
    if (centred) offset += (right - left - width) / 2.0f;
    const float scale = scene->layout().textScale > 0.0f ? scene->layout().textScale : 1.0f;
    // Half the box less half the line, in layout units, centres the line: box height 60, font
    // height 40 and scale 2 give 30 - 10 = 20.
    const float vertical = (bottom - top) / 2.0f - static_cast<float>(font->getHeight()) / scale / 2.0f;
    // The box's own picture (and the pictures under it) go to the screen first, or the batch
    // would cover the text when it is flushed later.
    engine->unbindTexture();
    font->setBlitColor(colour[0], colour[1], colour[2], alpha);
    // An index of -1 stands for no caret. The box passes itself along as the value that drawCaret
    // casts back.
    engine->drawTextWithCaret(font, text, left, top, right, bottom, offset, vertical, spacing, focused ? caret : -1,
                              &VyTextInput::drawCaret, this);
    // The face may be shared with other texts, so its colour goes back to white.
    font->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void VyTextInput::drawCaret(KTextFace *, void *value, int phase, float left, float top, float right, float bottom) {
    VyTextInput *box = static_cast<VyTextInput *>(value);
    if (!box) return;
    // The cell comes with the character's phases; the caret is drawn once the text is done, as a
    // bar at the left edge of the caret's character.
    if (phase == 0) {
        box->m_caretCell[0] = left, box->m_caretCell[1] = top, box->m_caretCell[2] = right,
        box->m_caretCell[3] = bottom;
        return;
    }
    if (phase != 2) return;
    VyElementScene *scene = box->owner ? box->owner->sceneSide() : nullptr;
    if (!scene) return;
    // The bar is a stretched picture, taken from the element "white" of the scene "images";
    // without it no caret is drawn.
    VyScene *images = scene->content().findScene(ZStringTable::instance().find("images"));
    ZSceneElement *white = images ? scene->content().findElement(images, "white") : nullptr;
    KGraphic *picture = white && white->renderable() ? white->renderable()->graphic() : nullptr;
    if (!picture) return;
    picture->setBlendFactors(4, 5);
    // In the dark part of the blink the bar is still drawn, with alpha 0.
    const float shown = box->blinkCounter < kCaretShownTicks ? 1.0f : 0.0f;
    const float x = box->m_caretCell[0];
    picture->drawRect(x, box->m_caretCell[1], x + 2.0f, box->m_caretCell[3], box->colour[0], box->colour[1],
                      box->colour[2], shown);
}
