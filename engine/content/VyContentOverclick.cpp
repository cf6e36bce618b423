// Clicking about at random in a hidden-object scene is punished: missed clicks that follow each
// other quickly enough are counted, and at the limit the pointer shows its penalty shape for a
// while, the scene's "ho_punishment" runs and the penalty emitter of the particles layer sparks
// at the pointer. Also the content's named particle emitters.

#include "engine/content/VyContent.h"
#include "engine/content/VyContentScripts.h"
#include "engine/content/VyScene.h"
#include "engine/content/ZSceneElement.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VySceneScript.h"

#include <cmath>

namespace {

int32_t roundedTicks(float seconds) { return static_cast<int32_t>(std::lround(seconds * 100.0f)); }

}  // namespace

VyParticleSystemInstance *VyContent::startNamedParticles(const char *name, ZSceneElement *anchor, bool looping,
                                                         VyScene *scene, float x, float y, bool keepRunning) {
    ZSceneElement *element = layerParticles && name ? layerParticles->findElement(name) : nullptr;
    return element ? startEmitter(element, anchor, looping, scene, x, y, keepRunning) : nullptr;
}

void VyContent::startPenaltyEmitter() {
    ZSceneElement *element = layerParticles ? layerParticles->findElement("ho_punishment") : nullptr;
    if (!element || penaltyEmitter) return;
    penaltyEmitter = startEmitter(element, nullptr, true, layerHud, 0.0f, 0.0f, false);
}

void VyContent::stopPenaltyEmitter() {
    if (penaltyEmitter) particlePool.giveBackInstance(penaltyEmitter);
    penaltyEmitter = nullptr;
}

void VyContent::updatePenaltyEmitter() {
    if (!penaltyEmitter) return;
    penaltyEmitter->offsetX = m_pointer.position().x;
    penaltyEmitter->offsetY = m_pointer.position().y;
    penaltyEmitter->update(tickState.penaltyCountdown > 0 ? 2 : 0);
}

// The emitter sits at the pointer position, which counts the wide-screen offsets: it is drawn in
// the view that takes them off again, so that it sparks where the pointer shows.
void VyContent::drawPenaltyEmitter() {
    if (!penaltyEmitter) return;
    drawState.setWorldView(VySceneDrawState::screenView(layout()));
    penaltyEmitter->draw(1.0f);
    if (m_engine) m_engine->unbindTexture();  // its quads reach the screen in this view
    drawState.setWorldView(VySceneDrawState::View{});
}

void VyContent::updateOverclick() {
    VySceneTickState &s = tickState;
    VyScene *active = activeScene;
    const bool missed = s.clicked && !pendingClickTarget();
    if (missed && active) VyContentScripts::raise(active->script().signal("dummy_click"));
    if (mainScene && isExactly(mainScene->variable("#singleplay"), 1.0f)) return;

    const int32_t window = roundedTicks(configFloat("hud.overclick.timeout", 0.2f));
    // The count decays by one every window while nothing is clicked.
    if (s.overclickWindow > 0 && --s.overclickWindow == 0 && s.overclickCount > 0) {
        s.overclickCount--;
        s.overclickWindow = window;
    }
    if (!(pausedCell && pausedCell->isNumber() && pausedCell->number >= 1.0f) && s.penaltyCountdown > 0)
        if (--s.penaltyCountdown > 0) busyCounter++;

    if (VyScriptContent::waiting || !active || !s.clicked) return;
    const ZValue *hasOverclick = active->variable("#has_overclick");
    if (!active->hasKind(kVySceneHiddenObject) &&
        !(hasOverclick && hasOverclick->isNumber() && hasOverclick->number > 0.0f))
        return;
    if (!missed) {
        s.overclickCount = 0;
        return;
    }
    if (s.overclickWindow > 0 && s.pointer.y < configFloat("hud.overclick.limit_y", 1300.0f)) {
        s.overclickCount++;
        const ZValue *limitCell = m_root ? m_root->variable("##overclick_limit") : nullptr;
        const int32_t limit =
            limitCell && limitCell->isNumber() ? static_cast<int32_t>(std::lround(limitCell->number)) : 0;
        // A limit below 1 would punish every click in the window: no limit is set then.
        if (limit >= 1 && s.overclickCount >= limit) {
            s.clicked = false;
            s.overclickCount = 0;
            s.penaltyCountdown = roundedTicks(configFloat("hud.overclick.pause", 20.0f));
            callScript(active->punishmentFunction, nullptr);
            busyCounter++;
        }
    }
    s.overclickWindow = window;
}
