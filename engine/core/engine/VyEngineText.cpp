// The engine's text drawing: every operation runs inside the text-scale bracket when the text
// scale is not 1, so that fonts made for the SD size keep their apparent size, and draws outlines
// first (each only when its colour is visible), then the text.

#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "framework/text/KTextFace.h"

namespace {

// Opens the bracket for the lifetime of one drawing call when the text scale is not 1, and maps
// positions the way the bracket expects.
class TextScaleScope {
public:
    // The choice is made once here and kept in m_scaled, so the destructor closes the bracket
    // exactly when this constructor opened it, whatever the layout's scale is by then.
    explicit TextScaleScope(VyEngine &engine) : m_engine(engine), m_scaled(engine.layout().textScale != 1.0f) {
        if (m_scaled) m_engine.beginTextScale();
    }
    ~TextScaleScope() {
        if (m_scaled) m_engine.endTextScale();
    }
    // A copy would close the same bracket a second time when it went out of scope.
    TextScaleScope(const TextScaleScope &) = delete;
    TextScaleScope &operator=(const TextScaleScope &) = delete;

    // For positions only. Lengths, such as the offsets in drawTextWithCaret, are multiplied by the
    // text scale instead.
    float x(float value) const { return m_scaled ? m_engine.textScaleX(value) : value; }
    float y(float value) const { return m_scaled ? m_engine.textScaleY(value) : value; }

private:
    VyEngine &m_engine;
    bool m_scaled;
};

// A null colour counts as invisible, so callers may pass null for an outline or a text colour they
// do not want. Index 3 is the alpha.
bool visible(const float colour[4]) { return colour && colour[3] > 0.0f; }

}  // namespace

// The outline is four copies of the string, one unit off along the diagonals, with the text drawn
// over them. For a mapped position of (100, 50) the copies go to (99, 49), (101, 49), (99, 51) and
// (101, 51).
void VyEngine::drawTextOutlined(KTextFace *face, const void *text, int alignment, float x, float y,
                                const float outline[4], const float colour[4]) {
    if (!face || !text) return;
    TextScaleScope scope(*this);
    // Rounding comes after the mapping, so the outline's steps of one are whole units from the
    // very point where the text lands.
    const int px = roundToInt(scope.x(x));
    const int py = roundToInt(scope.y(y));
    auto draw = [&](int atX, int atY) {
        // Alignment 2 takes the centred call, with x given as both edges; any other value takes
        // the plain call.
        if (alignment == 2) face->drawStringCentered(text, atX, atX, atY);
        else face->drawString(text, atX, atY);
    };
    if (visible(outline)) {
        face->setBlitColor(outline[0], outline[1], outline[2], outline[3]);
        draw(px - 1, py - 1);
        draw(px + 1, py - 1);
        draw(px - 1, py + 1);
        draw(px + 1, py + 1);
    }
    if (visible(colour)) {
        // The colour is state of the face, so it must be set again here, or the text would come
        // out in the outline's colour.
        face->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
        draw(px, py);
    }
}

void VyEngine::drawTextLine(KTextFace *face, const void *text, float x, float y, const float colour[4]) {
    // Visibility is tested before the scope, so an invisible line never opens the bracket.
    if (!face || !text || !visible(colour)) return;
    TextScaleScope scope(*this);
    face->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
    face->drawString(text, roundToInt(scope.x(x)), roundToInt(scope.y(y)));
}

// The outline pass draws the whole block once for each offset in a square of side 2r + 1, the
// centre included: 9 times for radius 1, 25 for radius 2. A large radius on a long text is
// therefore costly.
void VyEngine::drawTextBlock(KTextFace *face, const void *text, int maxChars, int style, float x1, float x2, float y,
                             const float outline[4], const float colour[4], float spacing, int outlineRadius,
                             float lineHeight) {
    if (!face || !text) return;
    TextScaleScope scope(*this);
    const int left = roundToInt(scope.x(x1));
    const int right = roundToInt(scope.x(x2));
    const int top = roundToInt(scope.y(y));
    if (visible(outline)) {
        // A radius of 0 or less still gives an outline of 1; the outline is turned off by its
        // colour, not by its radius.
        const int r = outlineRadius > 1 ? outlineRadius : 1;
        face->setBlitColor(outline[0], outline[1], outline[2], outline[3]);
        for (int dy = -r; dy <= r; dy++) {
            // Both edges move by the same dx, so the width given for line breaking is the same in
            // every copy.
            for (int dx = -r; dx <= r; dx++)
                face->drawMultiline(text, maxChars, left + dx, right + dx, top + dy, style, spacing, lineHeight);
        }
    }
    if (visible(colour)) {
        face->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
        face->drawMultiline(text, maxChars, left, right, top, style, spacing, lineHeight);
    }
}

// Here y is the vertical middle of the block, not its top.
void VyEngine::drawTextBlockCentred(KTextFace *face, const void *text, int maxChars, float x1, float x2, float y,
                                    const float outline[4], const float colour[4], float spacing, int outlineRadius,
                                    float lineHeight) {
    if (!face || !text) return;
    constexpr int kCentred = 2;
    TextScaleScope scope(*this);
    const float left = scope.x(x1);
    const float right = scope.x(x2);
    // Measured with the same text, limits, style and spacings as the drawing below; changing them
    // in one place alone would put the block off centre.
    const int height =
        face->getMultilineHeight(text, maxChars, roundToInt(left), roundToInt(right), 0, kCentred, spacing, lineHeight);
    // The height is taken off after y is mapped, without being scaled itself. A mapped y of 100
    // and a height of 31 give a top of 84.5, and the float drawing calls keep that half.
    const float top = scope.y(y) - static_cast<float>(height) * 0.5f;
    if (visible(outline)) {
        const int r = outlineRadius > 1 ? outlineRadius : 1;
        face->setBlitColor(outline[0], outline[1], outline[2], outline[3]);
        for (int dy = -r; dy <= r; dy++) {
            for (int dx = -r; dx <= r; dx++)
                face->drawMultilineF(text, maxChars, left + float(dx), right + float(dx), top + float(dy), kCentred,
                                     spacing, lineHeight);
        }
    }
    if (visible(colour)) {
        face->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
        face->drawMultilineF(text, maxChars, left, right, top, kCentred, spacing, lineHeight);
    }
}

// No colour is set here, so the text takes whatever blit colour the face holds. The corners are
// four x, y pairs, passed on in their order and not rounded.
void VyEngine::drawTextOnQuad(KTextFace *face, const void *text, const float corners[8], float spacing, bool vertical,
                              bool centre, bool wrap) {
    if (!face || !text || !corners) return;
    TextScaleScope scope(*this);
    face->drawStringOnQuad(text, scope.x(corners[0]), scope.y(corners[1]), scope.x(corners[2]), scope.y(corners[3]),
                           scope.x(corners[4]), scope.y(corners[5]), scope.x(corners[6]), scope.y(corners[7]), spacing,
                           -1, vertical, centre, wrap);
}

void VyEngine::drawTextWithCaret(KTextFace *face, const void *text, float left, float top, float right, float bottom,
                                 float xOffset, float yOffset, float spacing, int caretIndex, KTextCallback caret,
                                 void *caller) {
    if (!face || !text) return;
    TextScaleScope scope(*this);
    // The four edges are positions and go through the scope; the offsets are lengths and are only
    // multiplied, so an offset of 10 at scale 1.5 becomes 15. The colour is again the one the face
    // holds.
    face->drawStringClippedF(text, scope.x(left), scope.y(top), scope.x(right), scope.y(bottom),
                             xOffset * layout().textScale, yOffset * layout().textScale, spacing, caretIndex, caret,
                             caller);
}
