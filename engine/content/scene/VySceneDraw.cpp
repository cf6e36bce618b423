// How a scene draws its elements.
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/VyFontText.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "framework/system/KLog.h"
#include "framework/window/KWindowD3D9.h"

namespace {

constexpr int kDrawAhead = 4;      // elements between the one drawn and the one fetched
constexpr size_t kCacheLine = 64;  // bytes

}  // namespace

void VyScene::draw(float alpha, ZSceneGroup *group, VySceneDrawState &state) {
    m_view.beginDraw(alpha, nullptr);
    if (!group) group = &m_parts.rootGroup;
    // "#runtime_loading" 1: pictures load when first drawn and go while hidden.
    bool runtimeLoading = false;
    if (ZValue *cell = variable("#runtime_loading")) runtimeLoading = cell->isNumber() && cell->number == 1.0f;

    const int count = group->elements.count();
    if (count == 0 && m_view.firstEmptyDraw())
        KLog::warning("Scene", "%s has no elements to draw", m_identity.fullName ? m_identity.fullName : "(unnamed)");
    m_view.setDrawing(&state);
    const bool wholeScene = group == &m_parts.rootGroup;
    // A plain picture is drawn from its element's draw record alone (ZSceneElement::drawFromCells):
    // the records of a scene's elements lie together and are read in order, where the elements'
    // own records are large and scattered. Pictures loading at run time take the full draw.
    std::vector<ZSceneGroup::DrawPlace> &places = group->drawPlaces;
    places.resize(size_t(count));
    for (int i = count - 1; i >= 0; i--) {
        ZSceneElement *element = group->elements[i];
        if (!element) continue;
        // The record a few places ahead is fetched while this one draws (when known: the first
        // frame learns them).
        if (i >= kDrawAhead) {
            if (const VyDrawCells *ahead = places[size_t(i - kDrawAhead)].cells) {
                const char *bytes = reinterpret_cast<const char *>(ahead);
                for (size_t at = 0; at < sizeof(VyDrawCells); at += kCacheLine) __builtin_prefetch(bytes + at);
            }
        }
        ZSceneGroup::DrawPlace &place = places[size_t(i)];
        if (place.element != element || place.cells->owner() != static_cast<const VyDrawnElement *>(element)) {
            place.element = element;
            place.cells = &element->drawCells();
        }
        if (!runtimeLoading && ZSceneElement::drawFromCells(*place.cells, *element, *this, alpha, i, state)) continue;
        element->draw(alpha, runtimeLoading, i, state);
    }
    m_view.setDrawing(nullptr);
    if (m_engine) m_engine->unbindTexture();
    state.endStencil();
    // The content's free-running emitters of this scene, over its elements.
    if (m_host) {
        m_host->drawEmitters(this);
        if (m_engine) m_engine->unbindTexture();
    }
    if (wholeScene) {
        m_view.setDrawing(&state);
        drawKind(DrawStep::OverElements, nullptr, state);
        m_view.setDrawing(nullptr);
    }
    if (m_engine) m_engine->unbindTexture();
    state.endScene();
}

void VyScene::drawWithCamera(float alpha, VySceneDrawState &state) {
    VySceneDrawState::Cull cull;
    if (m_view.camera()) {
        VySceneCamera &camera = *m_view.camera();
        camera.updateView();
        cull = {camera.viewX, camera.viewY, 1.0f};
        if (m_view.mainDrawCount() > 0 && camera.viewScale > 0.0f) cull.scale = camera.viewScale;
        state.setCull(cull);
        state.setWorldView(VySceneDrawState::View{camera.viewX, -camera.viewY, camera.viewAngle, camera.viewScale});
    } else {
        state.setCull(cull);
    }
    draw(alpha, nullptr, state);
    state.setWorldView(VySceneDrawState::View{});
}

const char *VyScene::convertForFont(const char *text, int encoding) { return ::convertForFont(text, encoding); }
