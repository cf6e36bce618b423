// The untangle scene: pins, strings and their figures, the tangle check, drawing the strings, the
// save of the strings and the two built-ins.

#include "engine/minigames/untangle/VySceneUntangle.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/figure/VyFigure.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KLog.h"

#include <cstring>

namespace geometry = VyUntangleGeometry;

namespace {

constexpr const char *kPinPrefix = "untangle_pin_";
// Texture addressing that repeats the picture.
constexpr int kWrap = 1;

// Null when the script's scene is of another kind, which makes both built-ins do nothing there.
VySceneUntangle *untangleOf(VySceneScript &script) { return dynamic_cast<VySceneUntangle *>(script.scene()); }

ZSceneElement *elementParam(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value && value->type == ZValueType::Element ? static_cast<ZSceneElement *>(value->object) : nullptr;
}

// new_untangle_string e e: a string between the two elements, in an untangle scene.
void runNewUntangleString(VySceneScript &script, VyScriptCommand &command) {
    VySceneUntangle *scene = untangleOf(script);
    if (!scene) return;
    ZSceneElement *a = elementParam(script, command, 0);
    ZSceneElement *b = elementParam(script, command, 1);
    // Both parameters must hold elements, since newUntangleString() does not check them itself.
    // The message goes to the engine's error callback when one is set, otherwise to the log.
    if (!a || !b) {
        if (VyEngine *engine = scene->engine(); engine && engine->hooks().errorCallback)
            engine->reportError("new_untangle_string() called with invalid params.");
        else KLog::error("Untangle", "new_untangle_string() called with invalid params.");
        return;
    }
    scene->newUntangleString(a, b);
}

// clear_untangle_strings: the puzzle starts again, in an untangle scene.
void runClearUntangleStrings(VySceneScript &script, VyScriptCommand &) {
    if (VySceneUntangle *scene = untangleOf(script)) scene->restart();
}

VyUntanglePoint positionOf(const ZSceneElement &pin) {
    return {pin.cells().x().numberOr0(), pin.cells().y().numberOr0()};
}

}  // namespace

// Defined here because the header only declares VyFigure, and destroying the unique_ptr members
// needs the complete type.
VySceneUntangle::UntangleString::UntangleString() = default;
VySceneUntangle::UntangleString::~UntangleString() = default;

VySceneUntangle::VySceneUntangle(VyScriptContent &content, VyEngine *engine) : VyScene(content, engine) {}

VySceneUntangle::~VySceneUntangle() { clearStrings(); }

void VySceneUntangle::installBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::new_untangle_string, runNewUntangleString);
    runtime.setHandler(ZId::clear_untangle_strings, runClearUntangleStrings);
}

void VySceneUntangle::report(const char *text) {
    if (VyEngine *owner = engine(); owner && owner->hooks().errorCallback) owner->reportError(text);
    else KLog::error("Untangle", "%s: %s", identity().fullName ? identity().fullName : "", text);
}

float VySceneUntangle::numberOr(const char *variableName, float fallback) {
    const ZValue *value = variable(variableName);
    return value && value->isNumber() ? value->number : fallback;
}

// Appends to m_pins without clearing it, so starting again goes through restart(). Any name that
// begins with the prefix counts, such as "untangle_pin_7".
void VySceneUntangle::start() {
    for (ZSceneElement *element : elements())
        if (element->name() && std::strncmp(element->name(), kPinPrefix, std::strlen(kPinPrefix)) == 0)
            m_pins.push_back(element);
    if (m_pins.empty()) {
        report("This scene is Untangle mini game but has no pins. Player can't play it.");
        return;
    }
    armed = true;
    // Each setting falls back to the member's present value, so an unset variable keeps what was
    // there before. The two switches are on only at exactly 1: a value of 2 turns them off.
    lowAngle = numberOr("#UNTANGLE_LOW_ANGLE", lowAngle);
    keepStrings = numberOr("#UNTANGLE_KEEP_STRINGS", keepStrings ? 1.0f : 0.0f) == 1.0f;
    stretchStrings = numberOr("#UNTANGLE_STRETCH_STRINGS", stretchStrings ? 1.0f : 0.0f) == 1.0f;
}

void VySceneUntangle::restart() {
    clearStrings();
    // Without this, start() would list the same pins a second time.
    m_pins.clear();
    start();
}

bool VySceneUntangle::newUntangleString(ZSceneElement *pinA, ZSceneElement *pinB) {
    ZSceneElement *normal = findElement("untangle_string");
    ZSceneElement *tangled = findElement("untangle_string_tangled");
    if (!normal || !tangled) {
        report("new_untangle_string() called but cannot find base elements in scene.");
        return false;
    }
    if (stretchStrings) {
        // A stretched string is one picture placed at the pinA end, so the x pivot is moved to 1
        // for its width to run from there towards pinB. This changes the shared templates
        // themselves; the y pivot is kept.
        normal->setPivot(1.0f, normal->quad().pivotY.numberOr0());
        tangled->setPivot(1.0f, tangled->quad().pivotY.numberOr0());
    }
    auto string = std::make_unique<UntangleString>();
    string->pinA = pinA;
    string->pinB = pinB;
    string->figure = std::make_unique<VyFigure>(this, normal, nullptr);
    string->tangledFigure = std::make_unique<VyFigure>(this, tangled, nullptr);
    // Kept per string, so switching the setting later does not change the mode of strings already
    // made.
    string->stretched = stretchStrings;
    m_strings.push_back(std::move(string));
    // One depth serves all strings: the last one made sets it from the normal template, and the
    // tangled template's z is not read.
    stringLayer = normal->cells().z().numberOr0();
    return true;
}

void VySceneUntangle::clearStrings() { m_strings.clear(); }

bool VySceneUntangle::checkTangles() {
    m_segments.clear();
    for (const auto &string : m_strings) {
        string->tangled = false;
        // Each string adds exactly one segment, with or without pins, so index i means the same
        // string in m_segments, m_tangled and m_strings.
        if (string->pinA && string->pinB)
            m_segments.push_back({string->pinA, string->pinB, positionOf(*string->pinA), positionOf(*string->pinB)});
        else m_segments.push_back({string.get(), string.get(), {}, {}});
    }
    const bool any = geometry::markTangled(m_segments, lowAngle, m_tangled);
    for (size_t i = 0; i < m_strings.size(); ++i) m_strings[i]->tangled = m_tangled[i] != 0;
    return !any;
}

void VySceneUntangle::tickStep() {
    if (!armed) return;
    // checkTangles() stands first so that the tangled flags, which choose the look in
    // drawStrings(), are refreshed even while the game-over call is held back. A puzzle without
    // strings has no tangles either, so it is ruled out separately.
    if (!checkTangles() || m_strings.empty() || numberOr("#UNTANGLE_BLOCK_CHECK", 0.0f) == 1.0f) return;
    // Disarming comes before the call, so that a restart from on_untangle_game_over can arm the
    // puzzle again without being undone here. It also limits the call to once per arming.
    armed = false;
    if (VyScriptFunction *function = script().function("on_untangle_game_over")) function->call(true, 0);
}

bool VySceneUntangle::drawsStringsBefore(const ZSceneElement &element) const {
    // The depth must match exactly; if no element with a picture has that z, drawKind() does not
    // draw the strings.
    return !m_strings.empty() && element.renderable() && element.cells().z().numberOr0() == stringLayer;
}

void VySceneUntangle::drawKind(DrawStep step, ZSceneElement *element, VySceneDrawState &) {
    if (step == DrawStep::BeforeElement && element && drawsStringsBefore(*element)) drawStrings();
}

void VySceneUntangle::drawStrings() {
    // Once the puzzle is solved the strings vanish unless keepStrings is set.
    if (!armed && !keepStrings) return;
    for (const auto &string : m_strings) {
        if (!string->pinA || !string->pinB || !string->figure || !string->tangledFigure) continue;
        VyFigure &figure = string->tangled ? *string->tangledFigure : *string->figure;
        const geometry::Tiling tiling = geometry::tiling(positionOf(*string->pinA), positionOf(*string->pinB),
                                                         figure.scaleX * figure.width, string->stretched);
        VyRenderable *picture = figure.element ? figure.element->renderable() : nullptr;
        KGraphic *graphic = picture ? picture->graphic() : nullptr;
        for (int i = 0; i < tiling.count; ++i) {
            if (graphic) graphic->setTextureWrap(kWrap);
            const VyUntanglePoint at = tiling.tile(i);
            figure.setX(at.x);
            figure.setY(at.y);
            figure.setRotation(tiling.rotation);
            if (string->stretched) {
                // With the scale at 1 the width alone gives the length. The next draw passes that
                // length to tiling() as the tile width, which has no effect because a stretched
                // string uses only tile 0, at the start.
                figure.setScaleX(1.0f);
                figure.setWidth(tiling.length);
            }
            figure.draw(1.0f);
        }
    }
}

// Writing and reading must keep the same order: the count, then two pin names per string. Figures,
// tangled flags and the stretched mode are not stored; newUntangleString() and the next check make
// them anew.
bool VySceneUntangle::serializeKind(VySaveArchive &archive) {
    int32_t count = static_cast<int32_t>(m_strings.size());
    if (archive.isWriting()) {
        if (!archive.serializeInt(count)) return false;
        for (const auto &string : m_strings) {
            const char *a = string->pinA ? string->pinA->name() : "";
            const char *b = string->pinB ? string->pinB->name() : "";
            if (!archive.serializeString(a) || !archive.serializeString(b)) return false;
        }
        return true;
    }
    if (!archive.serializeInt(count)) return false;
    // Tested before clearStrings(), so a damaged count such as 5000 leaves the present strings
    // alone.
    if (count < 0 || count > kMaxSavedStrings) {
        KLog::error("Untangle", "%s: the save holds %d strings, not read", identity().fullName ? identity().fullName : "",
                    count);
        return false;
    }
    // The saved strings are the puzzle's: those the scene's scripts made on loading go.
    clearStrings();
    for (int32_t i = 0; i < count; ++i) {
        const char *a = nullptr;
        const char *b = nullptr;
        if (!archive.serializeString(a) || !archive.serializeString(b)) return false;
        ZSceneElement *pinA = a ? findElement(a) : nullptr;
        ZSceneElement *pinB = b ? findElement(b) : nullptr;
        // Both names have been read by now, so leaving out this string keeps the archive in step
        // for the next pair.
        if (!pinA || !pinB) {
            KLog::warning("Untangle", "%s: the saved string between \"%s\" and \"%s\" has no pins here, left out",
                          identity().fullName ? identity().fullName : "", a ? a : "", b ? b : "");
            continue;
        }
        newUntangleString(pinA, pinB);
    }
    return true;
}
