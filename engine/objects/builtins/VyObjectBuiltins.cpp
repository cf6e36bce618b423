/*
 * Gives scripts an element's picture as a canvas whose alpha can be rubbed out, summed and brought
 * back. One handler swaps the element's renderable for a drawable image; the others find that
 * image again on each call through canvasOf and do nothing when the element shows something else.
 * No state is kept here, so the canvas hanging on the element is all that links one command to the
 * next. The module's start hands the script runtime to the install functions, so the runtime has
 * to exist by then.
 */
#include "engine/objects/builtins/VyObjectBuiltins.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/objects/VyDrawableImage.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyScriptRuntime.h"

namespace {

// The canvas the element shows, or null.
VyDrawableImage *canvasOf(ZSceneElement *element) {
    // The kind tag is what makes the static_cast below valid, so it must be tested first.
    if (!element || !element->renderable() || element->renderable()->kind != VyRenderable::kDrawableImage)
        return nullptr;
    return static_cast<VyDrawableImage *>(element->renderable());
}

void runDrawInit(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    // An element already showing a canvas stops here, so a repeated call keeps what was erased.
    if (!element || !element->renderable() || canvasOf(element) || !element->scene()) return;
    VyDrawableImage *canvas = element->scene()->pools().drawableImage().allocate();
    if (!canvas) return;
    // Keeping the old picture and building from the element both come before setRenderable, which
    // replaces that picture.
    element->keepPreviousRenderable();
    canvas->buildFromElement(element);
    element->setRenderable(canvas);
}

void runDrawEraser(VySceneScript &script, VyScriptCommand &command) {
    VyDrawableImage *canvas = canvasOf(elementParam(script, command, 0));
    if (!canvas) return;
    // Strength is scaled to alpha units without a clamp here: 0.5 becomes 127.5.
    canvas->erase(command.numberParam(script, 1, 0.0f), command.numberParam(script, 2, 0.0f),
                  command.numberParam(script, 3, 0.0f), command.numberParam(script, 4, 1.0f) * 255.0f,
                  command.numberParam(script, 5, 1.0f));
}

void runDrawTotalAlpha(VySceneScript &script, VyScriptCommand &command) {
    VyDrawableImage *canvas = canvasOf(elementParam(script, command, 1));
    ZValue *out = canvas ? command.param(script, 0, true) : nullptr;
    if (out) out->setNumber(float(canvas->alphaSum));
}

void runDrawRestore(VySceneScript &script, VyScriptCommand &command) {
    if (VyDrawableImage *canvas = canvasOf(elementParam(script, command, 0))) canvas->restore();
}

}  // namespace

void installObjectBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::draw_init, runDrawInit);
    runtime.setHandler(ZId::draw_eraser, runDrawEraser);
    runtime.setHandler(ZId::draw_total_alpha, runDrawTotalAlpha);
    runtime.setHandler(ZId::draw_restore, runDrawRestore);
    installParticleBuiltins(runtime);
    installEffectBuiltins(runtime);
    installSpineBuiltins(runtime);
}

void VyObjectBuiltinsModule::start(VyEngine &engine) {
    const VyScriptModule *script = engine.module<VyScriptModule>();
    if (script && script->runtime()) installObjectBuiltins(*script->runtime());
}
