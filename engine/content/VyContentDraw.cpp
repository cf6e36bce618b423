// The frame of a content: its scenes back to front, each through its own camera.
#include "engine/content/VyContent.h"
#include "engine/content/VyScene.h"
#include "engine/content/VySceneCamera.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "framework/window/KWindowD3D9.h"

namespace {

void setView(float x, float y, float angle, float zoom) {
    if (KWindowD3D9 *window = KWindowD3D9::current()) window->setWorldView(x, y, angle, zoom, false);
}

}  // namespace

// The view in drawState and the window's view are set together, and the window's goes back to
// neutral afterwards. Otherwise a following scene without a camera would be drawn through this
// one's.
void VyContent::drawScene(VyScene *scene, float alpha) {
    if (!scene) return;
    drawState.viewX = drawState.viewY = 0.0f;
    drawState.viewScale = 1.0f;
    if (scene->camera) {
        VySceneCamera &camera = *scene->camera;
        camera.updateView();
        // A zero or negative scale is drawn as 1.
        const float scale = camera.viewScale > 0.0f ? camera.viewScale : 1.0f;
        drawState.viewX = camera.viewX;
        drawState.viewY = camera.viewY;
        drawState.viewScale = scale;
        // The window takes y with the opposite sign, while drawState keeps the camera's own.
        setView(camera.viewX, -camera.viewY, camera.viewAngle, scale);
    }
    scene->draw(alpha, nullptr, drawState);
    setView(0.0f, 0.0f, 0.0f, 1.0f);
}

void VyContent::draw() {
    if (!m_masks) m_masks = std::make_unique<VyMaskedDrawer>(m_engine);
    drawState.masks = m_masks.get();
    drawState.contentTick = tickCounter;
    setView(0.0f, 0.0f, 0.0f, 1.0f);

    VyScene *main = mainScene;
    drawScene(main, 1.0f);
    // Popups are drawn in stack order, later ones on top; one with an openAmount of 0 is skipped.
    auto drawPopups = [this](const std::vector<std::unique_ptr<ZMiniSceneInfo>> &stack) {
        for (const auto &popup : stack)
            if (popup->scene && popup->openAmount > 0.0f) drawScene(popup->scene, popup->drawAlpha);
    };
    drawPopups(m_lowerPopups);
    // A nonzero number in the main scene's cell hides the HUD; 0 or a value that is no number
    // shows it.
    if (main && main->noHudCell && !(main->noHudCell->isNumber() && main->noHudCell->number != 0.0f))
        drawScene(layerHud, 1.0f);
    drawPopups(m_upperPopups);
    drawScene(layerOverHud, 1.0f);
    drawScene(layerSystemMessages, 1.0f);
    drawScene(layerPointers, 1.0f);
}
