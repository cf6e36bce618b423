// The built-ins that ask about elements and texts: a localised text, the width of an element's
// text, the elements of a name, whether a point hits an element, whether two elements overlap.
#include "engine/content/element/VyFontText.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/builtins/VyElementBuiltins.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRuntime.h"
#include "engine/script/VyScriptValue.h"
#include "framework/text/KTrueText.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

VyLocale *localeOf(VySceneScript &script) {
    VyScene *scene = script.scene();
    VyEngine *engine = scene ? scene->engine() : nullptr;
    return engine ? engine->module<VyLocale>() : nullptr;
}

// get_local_text v key: the key's text in UTF-8. A key without a text gives a text value with no
// text, which every reader of texts takes as the empty one.
void runGetLocalText(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const char *key = command.textParam(script, 1);
    if (!out || !key) return;
    VyLocale *locale = localeOf(script);
    const char *interned = ZStringTable::instance().find(key);
    const char *text = locale && interned ? locale->getLocalizedText(interned, KTextFace::kEncodingUtf8) : nullptr;
    out->setText(text ? ZStringTable::instance().intern(text) : nullptr);
}

// text_width e v: the width of the element's text ("text", else the localised "text_key") in its
// font at scale 1.
void runTextWidth(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    VyLocale *locale = localeOf(script);
    KTextFace *face = element && locale ? locale->getFontFace(element->textLook().fontIndex) : nullptr;
    if (!face) return;
    const int encoding = face->getEncoding();
    const char *shown = nullptr;
    const ZSceneElementText *text = element->textPart();
    if (text && text->text.isText()) {
        shown = convertForFont(text->text.text, encoding);
    } else if (text && text->textKey.isText()) {
        const char *key = ZStringTable::instance().find(text->textKey.text);
        shown = key ? locale->getLocalizedText(key, encoding) : nullptr;
    } else {
        return;
    }
    if (!shown) return command.reportError(script, "Element doesn't have text key in localization");
    if (ZValue *out = command.param(script, 1, true)) out->setNumber(face->getStringWidth(shown, 0.0f, 1.0f, encoding));
}

// A name of the form base_NN (exactly two digits after the base and '_').
bool isNumberedName(const char *name, const char *base) {
    const size_t n = std::strlen(base);
    if (std::strncmp(name, base, n) != 0) return false;
    if (name[n] == 0) return true;
    return name[n] == '_' && std::isdigit(static_cast<unsigned char>(name[n + 1])) &&
           std::isdigit(static_cast<unsigned char>(name[n + 2])) && name[n + 3] == 0;
}

// elements_by_name v name [prefix]: the script scene's elements of that name (or name_NN), or with
// a prefix length n > 0 every element whose name begins with the name's first n bytes; appended
// to an array v already holds.
void runElementsByName(VySceneScript &script, VyScriptCommand &command) {
    const char *wanted = command.textParam(script, 1);
    ZValue *out = command.param(script, 0, true);
    VyScene *scene = script.scene();
    if (!wanted || !out || !scene) return;
    ZScriptArray *array = arrayOf(*out);
    if (!array) {
        array = script.runtime().allocateArray();
        if (!array) return;
        out->setObject(array, ZValueType::Array);
    }
    const float given = command.numberParam(script, 2, 0.0f);
    const size_t prefix = given > 0.0f ? static_cast<size_t>(std::fmin(given, 1e6f)) : 0;
    for (ZSceneElement *element : scene->elements()) {
        if (!element || !element->name()) continue;
        // strncmp stops at either text's end, so a prefix longer than the name compares it whole.
        const bool matches =
            prefix > 0 ? std::strncmp(element->name(), wanted, prefix) == 0 : isNumberedName(element->name(), wanted);
        if (!matches) continue;
        ZValue *cell = script.newValues(1);
        if (!cell) return;
        cell->setObject(element, ZValueType::Element);
        array->append(cell);
    }
}

// in_element e x y { } else { }: a point against the element's hit area (camera undone).
void runInElement(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    const ZValue *x = command.param(script, 1);
    const ZValue *y = command.param(script, 2);
    if (!element || !x || !y || !x->isNumber() || !y->isNumber()) return;
    if (element->hitTest(VyPoint{x->number, y->number})) command.runBlockParam(script, 3, false);
    else command.runBlockParam(script, 5, false);
}

// The drawn rectangle of an element in the world: its corners (local (0,0), (w,0), (w,h), (0,h))
// and what it takes to turn a world point back into local (u, v).
struct Box {
    float x = 0, y = 0, w = 0, h = 0, px = 0, py = 0, c = 1, s = 0;
    float corners[4][2] = {};

    explicit Box(const ZSceneElement &element) {
        x = element.quad().x.numberOr0(), y = element.quad().y.numberOr0();
        w = element.quad().width.numberOr0(), h = element.quad().height.numberOr0();
        px = element.quad().pivotX.numberOr0(), py = element.quad().pivotY.numberOr0();
        const float angle = element.quad().angle.numberOr0();
        c = ZTrigTables::cosDeg(angle), s = ZTrigTables::sinDeg(angle);
        const float local[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (int i = 0; i < 4; i++) {
            const float u = local[i][0] - w * px, v = local[i][1] - h * py;
            corners[i][0] = x + u * c + v * s;
            corners[i][1] = y - u * s + v * c;
        }
    }
    // Whether a world point lies in the rectangle (edges included).
    bool holds(float wx, float wy) const {
        const float dx = wx - corners[0][0], dy = wy - corners[0][1];
        const float u = dx * c - dy * s, v = dx * s + dy * c;
        const float e = 1e-3f;
        return u >= -e && u <= w + e && v >= -e && v <= h + e;
    }
    float halfDiagonal() const { return std::sqrt(w * w + h * h) / 2.0f; }
    float centreX() const { return (corners[0][0] + corners[2][0]) / 2.0f; }
    float centreY() const { return (corners[0][1] + corners[2][1]) / 2.0f; }
};

bool edgesCross(const float a0[2], const float a1[2], const float b0[2], const float b1[2]) {
    const double rx = a1[0] - a0[0], ry = a1[1] - a0[1];
    const double sx = b1[0] - b0[0], sy = b1[1] - b0[1];
    const double cross = rx * sy - ry * sx;
    if (std::fabs(cross) < 1e-8) return false;  // parallel
    const double t = ((b0[0] - a0[0]) * sy - (b0[1] - a0[1]) * sx) / cross;
    const double ix = a0[0] + t * rx, iy = a0[1] + t * ry;
    auto within = [](double v, double p, double q) {
        const double e = 1e-4;
        return v >= std::fmin(p, q) - e && v <= std::fmax(p, q) + e;
    };
    return within(ix, a0[0], a1[0]) && within(iy, a0[1], a1[1]) && within(ix, b0[0], b1[0]) && within(iy, b0[1], b1[1]);
}

bool overlaps(const Box &a, const Box &b) {
    const float dx = a.centreX() - b.centreX(), dy = a.centreY() - b.centreY();
    if (a.halfDiagonal() + b.halfDiagonal() < std::sqrt(dx * dx + dy * dy)) return false;
    // Only B's corners are tried in A: an A wholly inside B, touching none of its edges, is no
    // overlap (scripts test the small one second).
    for (int i = 0; i < 4; i++)
        if (a.holds(b.corners[i][0], b.corners[i][1])) return true;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (edgesCross(a.corners[i], a.corners[(i + 1) % 4], b.corners[j], b.corners[(j + 1) % 4])) return true;
    return false;
}

// is_collided a b { } else { }: whether the drawn rectangles of two elements overlap.
void runIsCollided(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *a = elementParam(script, command, 0);
    ZSceneElement *b = elementParam(script, command, 1);
    if (!a || !b) return;
    if (overlaps(Box(*a), Box(*b))) command.runBlockParam(script, 2, false);
    else command.runBlockParam(script, 4, false);
}

}  // namespace

void installElementQueryBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::get_local_text, runGetLocalText);
    runtime.setHandler(ZId::text_width, runTextWidth);
    runtime.setHandler(ZId::elements_by_name, runElementsByName);
    runtime.setHandler(ZId::in_element, runInElement);
    runtime.setHandler(ZId::is_collided, runIsCollided);
}
