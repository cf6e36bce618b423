// The frame of a content (VyContentFrame): its scenes back to front, the darkening backdrops of
// popups, the pointer and its tooltips, the black fade of a main-scene switch, the paused menu.
#include "engine/content/components/VyContentFrame.h"
#include "engine/content/components/VySceneStack.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KGraphic.h"

#include <string_view>

namespace {

// What the fade of a main-scene switch draws over the frame.
enum class VyFadeOverlay { kNone, kTransitionScene, kBlackVeil };

VyFadeOverlay fadeOverlayOf(const VySceneStack &stack) {
    const VySceneTransition &transition = stack.transition();
    if (transition.visibility() >= 1.0f) return VyFadeOverlay::kNone;
    if (stack.transitionScene()) return VyFadeOverlay::kTransitionScene;
    // Fading out toward the fade-to scene: the cross-fade of the main scene shows the switch.
    const bool leaving =
        transition.state() == VySceneTransition::kFadingOut || transition.state() == VySceneTransition::kSwitching;
    if (leaving && transition.crossFades()) return VyFadeOverlay::kNone;
    return VyFadeOverlay::kBlackVeil;
}

}  // namespace

VyContentFrame::VyContentFrame(const VySceneStack &stack, Context &context) : m_stack(stack), m_context(context) {}

VyContentFrame::~VyContentFrame() = default;

void VyContentFrame::drawScene(VyScene *scene, float alpha) {
    if (scene) scene->drawWithCamera(alpha, m_drawState);
}

VyTexture *VyContentFrame::whiteTexture() const {
    VyScene *images = m_stack.layer(VySceneStack::Layer::Images);
    ZSceneElement *white = images ? images->findElement("white") : nullptr;
    VyTexture *texture = white && white->renderable() ? white->renderable()->texture() : nullptr;
    return texture && texture->graphic ? texture : nullptr;
}

void VyContentFrame::drawBlackVeil(float alpha) {
    VyTexture *white = whiteTexture();
    if (!white) return;
    if (VyEngine *engine = m_stack.engine()) engine->unbindTexture();
    m_drawState.setWorldView(VySceneDrawState::View{});
    KGraphic *picture = white->graphic;
    picture->setBlendFactors(4, 5);
    picture->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
    // A unit past every side: with its edges on pixel centres the top row was left to the device's
    // fill rule, which left it out; the view clips what lies beyond the screen.
    const VyScreenLayout &layout = m_stack.layout();
    picture->drawRect(-1.0f, -1.0f, layout.wideScreenWidth + 1.0f, layout.visibleHeight + 1.0f, 0.0f, 0.0f, 0.0f,
                      alpha);
}

void VyContentFrame::drawPopupStack(const VyPopupStack::Stack &stack) {
    for (const auto &popup : stack) {
        VyScene *scene = popup->scene;
        if (!scene || popup->openAmount <= 0.0f) continue;
        if (!scene->lifecycle().openedTransparent()) {
            const ZValue *fade = scene->cells().backgroundFade;
            const float strength = fade && fade->isNumber() ? fade->number : 0.0f;
            drawBlackVeil(popup->openAmount * 0.75f * strength);
        }
        drawScene(scene, popup->drawAlpha);
    }
}

VyMaskedDrawer *VyContentFrame::maskedDrawer() {
    if (!m_masks) m_masks = std::make_unique<VyMaskedDrawer>(m_stack.engine());
    return m_masks.get();
}

void VyContentFrame::bindDrawers(VyDrawFrame frame) {
    frame.masks = maskedDrawer();
    VyEngine *engine = m_stack.engine();
    frame.host = engine ? engine->host() : nullptr;
    m_drawState.beginFrame(frame);
}

void VyContentFrame::draw() {
    const VySceneTickState &tick = m_stack.tickState();
    VyDrawFrame frame;
    frame.contentTick = m_stack.tickCount();
    frame.hovered = tick.targets().underPointer;
    frame.pressed = tick.drag().pressed;
    frame.dragTarget = tick.targets().drag.hover;
    bindDrawers(frame);

    VyScene *main = m_stack.mainScene();
    const VySceneTransition &transition = m_stack.transition();
    // A black fade gone all the way (the switch, a wait for the next content) hides everything
    // drawn before it: the veil alone is drawn, so those frames fill the screen once.
    if (transition.visibility() <= 0.0f && whiteTexture() && fadeOverlayOf(m_stack) == VyFadeOverlay::kBlackVeil) {
        drawBlackVeil(1.0f);
        m_context.drawItemTooltip();
        return;
    }
    if (main) {
        // Switching to the fade-to scene cross-fades: it lies under the main scene, which fades
        // (and is not drawn once it has faded away).
        if (transition.crossFades()) {
            drawScene(transition.target(), 1.0f);
            if (transition.visibility() > 0.0f) drawScene(main, transition.visibility());
        } else {
            drawScene(main, 1.0f);
        }
    }
    drawPopupStack(m_stack.popups().lower());
    if (m_stack.isHudShown()) drawScene(m_stack.layer(VySceneStack::Layer::Hud), 1.0f);
    drawPopupStack(m_stack.popups().upper());
    drawScene(m_stack.layer(VySceneStack::Layer::OverHud), 1.0f);
    drawScene(m_stack.layer(VySceneStack::Layer::SystemMessages), 1.0f);
    if (main) main->view().countMainDraw();
    m_context.drawPointer();
    drawFadeOverlay();
    m_context.drawItemTooltip();
}

void VyContentFrame::drawFadeOverlay() {
    const float v = m_stack.transition().visibility();
    switch (fadeOverlayOf(m_stack)) {
        case VyFadeOverlay::kTransitionScene: drawScene(m_stack.transitionScene(), 1.0f - v); break;
        case VyFadeOverlay::kBlackVeil: drawBlackVeil(1.0f - v); break;
        case VyFadeOverlay::kNone: break;
    }
}

VyScene *VyContentFrame::pausedMenu() const {
    for (const auto &scene : m_stack.scenes())
        if (scene->identity().fullName && std::string_view(scene->identity().fullName) == "paused_menu") return scene.get();
    return nullptr;
}

void VyContentFrame::drawPausedMenu() {
    VyScene *menu = pausedMenu();
    if (!menu || !whiteTexture()) return;
    bindDrawers(m_drawState.frame());
    drawBlackVeil(0.75f);
    if (menu->view().camera()) {
        const VyScreenLayout &layout = m_stack.layout();
        menu->view().camera()->moveTo(layout.offsetX + layout.centreX, layout.offsetY + layout.centreY);
    }
    drawScene(menu, 1.0f);
    if (VyEngine *engine = m_stack.engine()) engine->unbindTexture();
}
