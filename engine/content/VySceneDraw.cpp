// How a scene draws its elements.
#include "engine/content/VyScene.h"
#include "engine/content/VySceneCamera.h"
#include "engine/content/VySceneDrawState.h"
#include "engine/content/VySceneHost.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocalization.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "framework/system/KLog.h"
#include "framework/text/KTextFace.h"
#include "framework/window/KWindowD3D9.h"

// The view is remembered even when there is neither a host nor a current window to receive it. A
// host takes precedence over the window.
void VySceneDrawState::setWorldView(const View &next) {
    view = next;
    if (host) host->setWorldView(next.x, next.y, next.angle, next.zoom);
    else if (KWindowD3D9 *window = KWindowD3D9::current())
        window->setWorldView(next.x, next.y, next.angle, next.zoom, false);
}

VySceneDrawState::View VySceneDrawState::screenView(const VyScreenLayout &screen) {
    return View{-screen.offsetX, screen.offsetY, 0.0f, 1.0f};
}

// The view fields are reset first, so a scene without a camera does not inherit the previous
// scene's values.
void VySceneDrawState::drawScene(VyScene &scene, float alpha) {
    viewX = viewY = 0.0f;
    viewScale = 1.0f;
    if (scene.camera) {
        VySceneCamera &camera = *scene.camera;
        // Must precede the reads below, which take the view it computes.
        camera.updateView();
        viewX = camera.viewX;
        viewY = camera.viewY;
        if (scene.mainDrawCount > 0 && camera.viewScale > 0.0f) viewScale = camera.viewScale;
        setWorldView(View{camera.viewX, -camera.viewY, camera.viewAngle, camera.viewScale});
    }
    scene.draw(alpha, nullptr, *this);
    // Puts back the default view so that later drawing is not shifted by this camera.
    setWorldView(View{});
}

// A null group means the whole scene; only then do drawUnder and drawOver run.
void VyScene::draw(float alpha, ZSceneGroup *group, VySceneDrawState &state) {
    drawAlpha = alpha;
    if (!group) group = &rootGroup;
    // "#runtime_loading" 1: pictures load when first drawn and go while hidden.
    bool runtimeLoading = false;
    if (ZValue *cell = variable("#runtime_loading")) runtimeLoading = cell->isNumber() && cell->number == 1.0f;

    const int count = group->elements.count();
    if (count == 0 && !emptyDrawWarned) {
        emptyDrawWarned = true;
        KLog::warning("Scene", "%s has no elements to draw", fullName ? fullName : "(unnamed)");
    }
    // Points at the caller's state, so it is set only around the drawing steps and cleared after
    // them.
    drawing = &state;
    const bool wholeScene = group == &rootGroup;
    if (wholeScene) drawUnder(state);
    // Runs from last to first, so element 0 is drawn last, over the others.
    for (int i = count - 1; i >= 0; i--) {
        if (ZSceneElement *element = group->elements[i]) element->draw(alpha, runtimeLoading, i, state);
    }
    drawing = nullptr;
    if (m_engine) m_engine->unbindTexture();
    // A mask left open by the last elements must end here, or it would also clip the emitters and
    // drawOver.
    if (state.stencilUsed && state.masks) state.masks->endStencilMask();
    state.stencilUsed = false;
    // The content's free-running emitters of this scene, over its elements.
    if (m_host) {
        m_host->drawEmitters(this);
        if (m_engine) m_engine->unbindTexture();
    }
    if (wholeScene) {
        drawing = &state;
        drawOver(state);
        drawing = nullptr;
    }
    if (m_engine) m_engine->unbindTexture();
    state.currentCrop = nullptr;
    state.highlight = nullptr;
}

// Null and UTF-8 text come back as the same pointer, without a copy.
const char *VyScene::convertForFont(const char *text, int encoding) {
    if (!text || encoding == KTextFace::kEncodingUtf8) return text;
    return VyLocalization::convert(text, encoding);
}
