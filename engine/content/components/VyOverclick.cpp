// The over-click (VyOverclick): missed clicks counted within their window, the penalty at the
// limit, and the penalty emitter at the pointer.

#include "engine/content/components/VyOverclick.h"
#include "engine/content/components/VySceneStack.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/objects/VyParticleSystemInstance.h"

#include <cmath>

namespace {

int32_t roundedTicks(float seconds) { return static_cast<int32_t>(std::lround(seconds * 100.0f)); }

}  // namespace

void VyOverclick::startEmitter() {
    if (!m_emitter) m_emitter = m_context.startPenaltyEmitter();
}

void VyOverclick::stopEmitter() {
    if (m_emitter) m_context.releaseEmitter(*m_emitter);
    m_emitter = nullptr;
}

void VyOverclick::updateEmitter() {
    if (!m_emitter) return;
    const VyInputSnapshot &input = m_stack.input();
    m_emitter->offsetX = input.pointerX;
    m_emitter->offsetY = input.pointerY;
    m_emitter->update(m_penaltyTicks > 0 ? 2 : 0);
}

// The emitter sits at the pointer position, which counts the wide-screen offsets: it is drawn in
// the view that takes them off again, so that it sparks where the pointer shows.
void VyOverclick::drawEmitter() {
    if (!m_emitter) return;
    VySceneDrawState &drawState = m_context.drawState();
    drawState.setWorldView(VySceneDrawState::screenView(m_stack.layout()));
    m_emitter->draw(1.0f);
    m_context.unbindTexture();  // its quads reach the screen in this view
    drawState.setWorldView(VySceneDrawState::View{});
}

void VyOverclick::update() {
    VySceneTickState &tick = m_stack.tickState();
    const VyTickPointer &s = tick.pointer();
    VyScene *active = m_stack.activeScene();
    const bool missed = s.clicked && !m_context.clickTaken();
    if (missed && active) m_context.raiseMissedClick(*active);
    VyScene *mainScene = m_stack.mainScene();
    const ZValue *singleplay = mainScene ? mainScene->variable("#singleplay") : nullptr;
    if (singleplay && singleplay->isNumber() && singleplay->number == 1.0f) return;

    const int32_t window = roundedTicks(m_context.configFloat("hud.overclick.timeout", 0.2f));
    // The count decays by one every window while nothing is clicked.
    if (m_windowTicks > 0 && --m_windowTicks == 0 && m_missedClicks > 0) {
        m_missedClicks--;
        m_windowTicks = window;
    }
    if (!m_stack.isPaused() && m_penaltyTicks > 0)
        if (--m_penaltyTicks > 0) m_stack.reportBusy();

    if (m_stack.isWaiting() || !active || !s.clicked) return;
    const ZValue *hasOverclick = active->variable("#has_overclick");
    if (!active->kind().countsMissedClicks() &&
        !(hasOverclick && hasOverclick->isNumber() && hasOverclick->number > 0.0f))
        return;
    if (!missed) {
        m_missedClicks = 0;
        return;
    }
    if (m_windowTicks > 0 && m_stack.input().pointerY < m_context.configFloat("hud.overclick.limit_y", 1300.0f)) {
        m_missedClicks++;
        VyScene *root = m_stack.root();
        const ZValue *limitCell = root ? root->variable("##overclick_limit") : nullptr;
        const int32_t limit =
            limitCell && limitCell->isNumber() ? static_cast<int32_t>(std::lround(limitCell->number)) : 0;
        // A limit below 1 would punish every click in the window: no limit is set then.
        if (limit >= 1 && m_missedClicks >= limit) {
            tick.useClick();
            m_missedClicks = 0;
            m_penaltyTicks = roundedTicks(m_context.configFloat("hud.overclick.pause", 20.0f));
            m_context.punish(*active);
            m_stack.reportBusy();
        }
    }
    m_windowTicks = window;
}
