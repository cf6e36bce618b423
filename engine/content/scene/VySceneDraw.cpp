// How a scene draws its elements.
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocalization.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "framework/system/KLog.h"
#include "framework/text/KTextFace.h"
#include "framework/window/KWindowD3D9.h"

namespace {

constexpr int kDrawAhead = 4;      // elements between the one drawn and the one fetched
constexpr size_t kCacheLine = 64;  // bytes

}  // namespace

void VyScene::draw(float alpha, ZSceneGroup *group, VySceneDrawState &state) {
    view.drawAlpha = alpha;
    if (!group) group = &parts.rootGroup;
    // "#runtime_loading" 1: pictures load when first drawn and go while hidden.
    bool runtimeLoading = false;
    if (ZValue *cell = variable("#runtime_loading")) runtimeLoading = cell->isNumber() && cell->number == 1.0f;

    const int count = group->elements.count();
    if (count == 0 && !view.emptyDrawWarned) {
        view.emptyDrawWarned = true;
        KLog::warning("Scene", "%s has no elements to draw", identity.fullName ? identity.fullName : "(unnamed)");
    }
    view.drawing = &state;
    const bool wholeScene = group == &parts.rootGroup;
    for (int i = count - 1; i >= 0; i--) {
        // An element's draw reads fields all over its record, each a cache miss in a scene larger
        // than the caches: the record a few elements ahead is fetched while this one draws.
        if (i >= kDrawAhead) {
            if (const ZSceneElement *ahead = group->elements[i - kDrawAhead]) {
                const char *bytes = reinterpret_cast<const char *>(ahead);
                for (size_t at = 0; at < sizeof(ZSceneElement); at += kCacheLine) __builtin_prefetch(bytes + at);
            }
        }
        if (ZSceneElement *element = group->elements[i]) element->draw(alpha, runtimeLoading, i, state);
    }
    view.drawing = nullptr;
    if (m_engine) m_engine->unbindTexture();
    if (state.stencilUsed && state.masks) state.masks->endStencilMask();
    state.stencilUsed = false;
    // The content's free-running emitters of this scene, over its elements.
    if (m_host) {
        m_host->drawEmitters(this);
        if (m_engine) m_engine->unbindTexture();
    }
    if (wholeScene) {
        view.drawing = &state;
        drawKind(DrawStep::OverElements, nullptr, state);
        view.drawing = nullptr;
    }
    if (m_engine) m_engine->unbindTexture();
    state.currentCrop = nullptr;
    state.highlight = nullptr;
}

const char *VyScene::convertForFont(const char *text, int encoding) {
    if (!text || encoding == KTextFace::kEncodingUtf8) return text;
    return VyLocalization::convert(text, encoding);
}
