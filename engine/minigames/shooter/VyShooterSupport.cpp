/*
 * Helpers through which a shooting game reaches its scene: settings and custom properties are
 * looked up by name, script functions are called or bound, and figures and a drawer are made from
 * elements. Settings are handed back as pointers to the scene's own cells, so a later read sees
 * what the scripts have written since. Missing functions and elements end in null, 0, false or no
 * action, not in an error.
 */
#include "engine/minigames/shooter/VyShooterSupport.h"

#include "engine/content/element/VyElementDrawer.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZValue.h"
#include "engine/script/VySceneScript.h"
#include "framework/system/KRandom.h"

#include <cmath>

void readShooterSettings(VyScene &scene, VyUnsetSetting unset, std::initializer_list<VyShooterSetting> settings) {
    for (const VyShooterSetting &setting : settings) {
        ZValue *cell = scene.variable(setting.name);
        *setting.cell = cell;
        // The pointer is stored before this test, so a setting without a fallback still gets its
        // cell.
        if (!cell || !setting.fallback) continue;
        const bool zero = cell->isNumber() && cell->number == 0.0f;
        // With NoneOrZero a stored 0 becomes the fallback; with None it is kept as the script's
        // own choice.
        if (cell->isNone() || (unset == VyUnsetSetting::NoneOrZero && zero)) cell->setNumber(*setting.fallback);
    }
}

void showKind(VyScene &scene, ZSceneElement &place, ZSceneElement *kind) {
    if (!kind) return;
    place.showPictureOf(*kind, scene.variableIsOne("#runtime_loading"));
}

ZSceneElement *elementIn(const ZValue *cell) {
    return cell && cell->type == ZValueType::Element ? static_cast<ZSceneElement *>(cell->object) : nullptr;
}

float customNumber(ZSceneElement *element, const char *name) {
    ZNamedValue *found = element ? element->findCustomProperty(name, true) : nullptr;
    return found ? found->value.numberOr0() : 0.0f;
}

void bindNative(VyScene &scene, const char *name, VyScriptFunction::NativeHandler handler) {
    if (VyScriptFunction *function = scene.script().function(name)) {
        function->nativeHandler = handler;
        function->nativeContext = &scene.script();
    }
}

bool raiseEvent(VyScene &scene, const char *functionName, std::initializer_list<float> arguments) {
    VyScriptFunction *function = scene.script().function(functionName);
    if (!function || !function->declaration) return false;
    ZValue values[8];
    int count = 0;
    for (float argument : arguments) {
        // Arguments beyond the eighth are dropped, as the array holds eight.
        if (count == 8) break;
        values[count++].setNumber(argument);
    }
    return function->callWithArguments(values, count);
}

// Below 1 it returns without a draw, so the seeded sequence does not move on and no remainder by
// zero is taken.
int randomBelow(int n) { return n < 1 ? 0 : static_cast<int>(KRandom::next() % static_cast<uint32_t>(n)); }

// Passing dx first puts 0 along +y: (1, 0) gives 90, (-1, 0) gives -90 and (0, -1) gives 180.
float directionDegrees(float dx, float dy) { return std::atan2(dx, dy) * 180.0f / 3.14159265358979f; }

std::unique_ptr<VyFigure> makeFigure(VyScene &scene, ZSceneElement *element) {
    return std::make_unique<VyFigure>(&scene, element, nullptr);
}

VyFigure *addFigureChild(VyFigure &parent, ZSceneElement *element) {
    if (!element || !parent.scene) return nullptr;
    std::unique_ptr<VyFigure> child = makeFigure(*parent.scene, element);
    child->setX(parent.x);
    child->setY(parent.y);
    return parent.addChild(std::move(child));
}

std::unique_ptr<VyElementDrawer> drawInPlaceOf(VyScene &scene, const char *elementName,
                                               std::function<void(float alpha)> drawing) {
    ZSceneElement *element = scene.findElement(elementName);
    if (!element || !element->renderable() || !drawing) return nullptr;
    auto drawer = std::make_unique<VyElementDrawer>(
        VyElementExtension::Draws::InsteadOfPicture,
        [drawing = std::move(drawing)](float alpha, VySceneDrawState &) { drawing(alpha); });
    // When hangOn() refuses, the drawer is destroyed on return.
    return drawer->hangOn(*element) ? std::move(drawer) : nullptr;
}
