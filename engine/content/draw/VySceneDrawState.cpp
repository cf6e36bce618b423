// The working state of a frame's draw: the world view set on the window, the crop in the stencil
// and the glow of the pressed element.

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "framework/window/KWindowD3D9.h"

#include <algorithm>

// The frame is stored before the view is set because setWorldView takes the host from m_frame; in
// the other order the plain view would go through the previous frame's host.
void VySceneDrawState::beginFrame(const VyDrawFrame &frame) {
    m_frame = frame;
    setWorldView(View{});
}

void VySceneDrawState::setWorldView(const View &next) {
    m_view = next;
    if (m_frame.host) m_frame.host->setWorldView(next.x, next.y, next.angle, next.zoom);
    else if (KWindowD3D9 *window = KWindowD3D9::current())
        window->setWorldView(next.x, next.y, next.angle, next.zoom, false);
}

VySceneDrawState::View VySceneDrawState::screenView(const VyScreenLayout &screen) {
    // The window moves the world by (x, -y), so offsets of 40 and 10 give the view (-40, 10),
    // which shifts the picture by -40 and -10.
    return View{-screen.offsetX, screen.offsetY, 0.0f, 1.0f};
}

void VySceneDrawState::applyCrop(const VyDrawnElement *crop) {
    m_currentCrop = crop;
    if (!m_frame.masks) return;
    if (crop) {
        m_frame.masks->beginElementStencilMask(*crop);
        m_stencilUsed = true;
    } else {
        endStencil();
    }
}

// The flag is cleared here, so a second call, or one after a scene without crops, does not end a
// mask that was never begun.
void VySceneDrawState::endStencil() {
    if (m_stencilUsed && m_frame.masks) m_frame.masks->endStencilMask();
    m_stencilUsed = false;
}

void VySceneDrawState::endScene() {
    m_currentCrop = nullptr;
    m_highlight = nullptr;
}

void VySceneDrawState::setHighlight(ZSceneElement *element, const float source[4]) {
    m_highlight = element;
    std::copy(source, source + 4, m_highlightSource);
}
