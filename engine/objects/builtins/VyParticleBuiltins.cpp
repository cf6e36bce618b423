// The particle and render built-ins: an element's own emitter started from another element's
// particle definition or faded out (particles), free-running emitters of the content (emit),
// pre-emission (pre_emit), and a group of elements drawn into a picture an element shows (render).

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/objects/VyCustomImage.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/builtins/VyObjectBuiltins.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRuntime.h"
#include "framework/graphics/KGraphic.h"
#include "framework/window/KWindowD3D9.h"

#include <cmath>

namespace {

using Script = VySceneScript;
using Command = VyScriptCommand;

VySceneHost *hostOf(Script &script) { return script.content().sceneHost(); }

void runParticles(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    VySceneHost *host = hostOf(script);
    if (!element || !host) return;
    VyParticlePool &pool = host->particles();

    // An element that only shows another element's particles passes on the element that owns
    // the definition (unless it is one of the particles layer's own).
    ZSceneElement *source = elementParam(script, command, 1, false);
    // The cast yields null when the emitter's owner is not an element; source then stays as the
    // script gave it.
    if (source && source->emitters().emitter() && source->scene() != script.content().findScene(ZId::particles))
        if (auto *owner = dynamic_cast<ZSceneElement *>(source->emitters().emitter()->owner)) source = owner;

    // The running emitter fades out over the given seconds (50 by default).
    if (element->emitters().emitter()) {
        // Seconds become hundredths, and the fade step is one over their count: 50 seconds give
        // 5000 ticks and a step of 0.0002. Zero, negative or very short times (0.004 rounds to 0
        // ticks) give step 0, which also avoids dividing by zero.
        const double ticks = std::round(double(command.numberParam(script, 2, 50.0f)) * 100.0);
        element->emitters().fadeOut(pool, ticks > 0.0 ? float(1.0 / ticks) : 0.0f);
    }
    // Comes after the fade so that the emitter being faded is the old one, not the one started
    // here. An element without a running emitter skips the fade and starts at once; without a
    // source no instance is taken from the pool.
    if (source) element->emitters().emitFrom(pool.takeInstance(), *source);
}

void runEmit(Script &script, Command &command) {
    ZSceneElement *system = elementParam(script, command, 0, false);
    ZSceneElement *at = elementParam(script, command, 1, false);
    VySceneHost *host = hostOf(script);
    if (!system || !at || !host) return;
    const float dx = command.numberParam(script, 2, 0.0f), dy = command.numberParam(script, 3, 0.0f);
    const bool follows = command.numberParam(script, 4, 0.0f) == 1.0f;
    const bool continuous = command.numberParam(script, 5, 0.0f) >= 0.5f;
    // A following emitter gets the element itself as its anchor and dx, dy as the offset from it.
    // Otherwise the anchor is null and the position is worked out once, here: an element at x 100
    // with dx 20 gives 120, and later moves of the element do not change it.
    if (follows) host->startEmitter(system, at, continuous, script.scene(), dx, dy, true);
    else
        host->startEmitter(system, nullptr, continuous, script.scene(), at->quad().x.numberOr0() + dx,
                           at->quad().y.numberOr0() + dy, true);
}

void runPreEmit(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    // An element with no emitter, or with one that is no longer active, is left alone.
    if (element && element->emitters().emitter() && element->emitters().emitter()->active)
        element->emitters().emitter()->preEmit();
}

void runRender(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (!element || !element->scene()) return;
    VyRenderable *shown = element->renderable();
    // Only an empty element or one that shows a custom image goes on. The static_cast to
    // VyCustomImage further down relies on this test.
    if (shown && shown->kind != VyRenderable::kCustomImage) return;

    // Wraps a lone element so that the drawing below deals with groups only. It lives on the
    // stack, so group may point to it only until this call returns.
    ZSceneGroup single;
    ZSceneGroup *group = nullptr;
    const ZValue *what = command.param(script, 1);
    if (what && what->type == ZValueType::Group) {
        group = static_cast<ZSceneGroup *>(what->object);
    } else if (ZSceneElement *alone = elementParam(script, command, 1)) {
        single.init(element->scene(), "");
        single.append(alone);
        group = &single;
    }
    if (!group) return;

    VyScene *scene = element->scene();
    const ZValue *sceneValue = command.param(script, 2);
    // The optional scene changes only what is drawn and through which camera; the image pool and
    // the screen layout still come from the element's own scene.
    VyScene *drawn = sceneValue && sceneValue->type == ZValueType::Scene && sceneValue->object
                         ? static_cast<VyScene *>(sceneValue->object)
                         : scene;
    auto *image = static_cast<VyCustomImage *>(shown);
    // A picture made by an earlier render is drawn into again, so allocation and acquire happen
    // only the first time.
    if (!image) {
        image = scene->pools().customImage().allocate();
        if (!image) return;
        image->setEngine(scene->engine());
        image->acquire();
        element->setRenderable(image);
    }
    KGraphic *target = image->graphic();
    if (!target) return;
    const VyScreenLayout &screen = scene->layout();
    // The target covers the side margins too: a visible width of 1000 with an offset of 50 gives
    // 1100. The height has no margin.
    const int w = int(screen.visibleWidth + 2.0f * screen.offsetX);
    const int h = int(screen.visibleHeight);
    // Leaves before beginRenderToTarget when there is no size or no target, which keeps the begin
    // and end calls paired.
    if (w <= 0 || h <= 0 || !target->makeRenderTarget(w, h, true, true, false)) return;
    target->beginRenderToTarget();
    // Masked and cropped members draw through the content's masked drawer, as in its frame.
    VyDrawFrame frame;
    if (VySceneHost *host = hostOf(script)) {
        frame.masks = host->maskedDrawer();
        frame.contentTick = host->sceneTick().contentTick();
    }
    VySceneDrawState state(frame);
    KWindowD3D9 *window = KWindowD3D9::current();
    if (VySceneCamera *camera = drawn->view().camera(); camera && window) {
        // The view is read only after this update, so culling and drawing use the camera's current
        // state.
        camera->updateView();
        const VySceneCamera::View &view = camera->view();
        // A scale of zero or less is replaced by 1, and the same corrected value goes to both the
        // culling and the window. The window takes y negated, the culling does not.
        const VySceneDrawState::Cull cull{view.x, view.y, view.scale > 0.0f ? view.scale : 1.0f};
        state.setCull(cull);
        window->setWorldView(cull.x, -cull.y, view.angle, cull.scale, false);
    }
    drawn->draw(1.0f, group, state);
    // Puts the window back to no shift, no turn and scale 1, so that the camera set above does not
    // carry over into later drawing.
    if (window) window->setWorldView(0.0f, 0.0f, 0.0f, 1.0f, false);
    target->endRenderToTarget();

    const float x = element->cells().x().isNumber() ? element->cells().x().number : 0.0f;
    const float y = element->cells().y().isNumber() ? element->cells().y().number : 0.0f;
    // Moves from the element's centre to its left edge, then takes off the side margin: x 400,
    // base width 200 and offset 50 give 250. The vertical offset has no margin term, so y 300 with
    // base height 100 gives 250.
    image->offsetX = x - element->transform().baseWidth() / 2.0f - screen.offsetX;
    image->offsetY = y - element->transform().baseHeight() / 2.0f;
    image->width = element->transform().baseWidth();
    image->height = element->transform().baseHeight();
}

}  // namespace

void installParticleBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::particles, runParticles);
    runtime.setHandler(ZId::emit, runEmit);
    runtime.setHandler(ZId::pre_emit, runPreEmit);
    runtime.setHandler(ZId::render, runRender);
}
