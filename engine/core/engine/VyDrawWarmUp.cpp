#include "engine/core/engine/VyDrawWarmUp.h"

#include <cstdint>
#include <iterator>
#include <memory>

#include "engine/core/engine/VyEngine.h"
#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KFrameTrace.h"
#include "framework/window/KWindow.h"

namespace {

// What the engine draws pictures with: the plain blend (0) for everything, the additive one (2)
// for hover highlights, ghosts and glowing particles, repeating texels (wrap 1) for a puzzle's
// tiled pictures, and pictures without alpha (backgrounds). The two blend modes that only game
// data asks for are left to their first use.
struct PictureState {
    bool alpha;
    int blendMode;
    int wrap;
};
constexpr PictureState kStates[] = {{true, 0, 0}, {true, 2, 0}, {true, 0, 1}, {false, 0, 0}};

// A picture 4 texels a side has a texture of 4, a power of two; one of 5 gets a texture of 6, the
// picture and one black texel beyond it, as a high-quality picture of a side that is not one.
constexpr int kSides[2] = {4, 5};

// Each state with each shape of sides across and down, then the veil.
constexpr int kPictureDraws = int(std::size(kStates)) * 4;
constexpr int kDraws = kPictureDraws + 1;

}  // namespace

VyDrawWarmUp::VyDrawWarmUp(KWindow *window) : m_window(window) {
    if (!m_window) return;
    m_batch.reset(KBatch::create());
    if (m_batch && !m_batch->allocate(1)) m_batch.reset();
}

VyDrawWarmUp::~VyDrawWarmUp() = default;

bool VyDrawWarmUp::step() {
    if (!m_window || !m_batch || m_next >= kDraws) return false;
    KFrameTrace::Span span("draw warm-up");
    m_window->setWorldView(0, 0, 0, 1.0f, false);
    if (m_next < kPictureDraws) {
        drawPicture(m_next);
    } else {
        std::unique_ptr<KGraphic> veil(KGraphic::create());
        if (veil) {
            veil->drawRect(0, 0, 1, 1, 0, 0, 0, 0.5f);
            ++m_drawn;
        }
    }
    ++m_next;
    // The clear hands the draws held back to the driver now, and leaves nothing of them behind.
    m_window->setWorldView(0, 0, 0, 1.0f, true);
    return true;
}

bool VyDrawWarmUp::finish() {
    while (step()) {}
    return m_drawn > 0;
}

void VyDrawWarmUp::drawPicture(int index) {
    const PictureState &state = kStates[index / 4];
    const int across = kSides[index % 2], down = kSides[index / 2 % 2];
    // Transparent, and one texel a pixel: the device then builds the program for both filters.
    const uint32_t pixels[5 * 5] = {};
    std::unique_ptr<KGraphic> picture(KGraphic::create());
    if (!picture || !picture->loadFromPixels(pixels, across, down, true, state.alpha)) return;
    // As the engine's textures are set (VyTexture).
    picture->setTextureQuality(true);
    picture->setTextureWrap(state.wrap);
    applyEngineBlendMode(picture.get(), state.blendMode);
    m_batch->beginBatch(picture.get());
    m_batch->addBlit(0, 0, 1, 1, 0, 0);
    m_batch->endBatch();
    ++m_drawn;
}
