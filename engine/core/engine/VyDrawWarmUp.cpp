#include "engine/core/engine/VyDrawWarmUp.h"

#include <cstdint>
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

}  // namespace

bool VyDrawWarmUp::run(KWindow *window) {
    if (!window) return false;
    KFrameTrace::Span span("draw warm-up");
    std::unique_ptr<KBatch> batch(KBatch::create());
    if (!batch || !batch->allocate(1)) return false;
    window->setWorldView(0, 0, 0, 1.0f, false);
    // Transparent, and one texel a pixel: the device then builds the program for both filters.
    const uint32_t pixels[5 * 5] = {};
    int drawn = 0;
    for (const PictureState &state : kStates) {
        for (const int across : kSides) {
            for (const int down : kSides) {
                std::unique_ptr<KGraphic> picture(KGraphic::create());
                if (!picture || !picture->loadFromPixels(pixels, across, down, true, state.alpha)) continue;
                // As the engine's textures are set (VyTexture).
                picture->setTextureQuality(true);
                picture->setTextureWrap(state.wrap);
                applyEngineBlendMode(picture.get(), state.blendMode);
                batch->beginBatch(picture.get());
                batch->addBlit(0, 0, 1, 1, 0, 0);
                batch->endBatch();
                ++drawn;
            }
        }
    }
    std::unique_ptr<KGraphic> veil(KGraphic::create());
    if (veil) veil->drawRect(0, 0, 1, 1, 0, 0, 0, 0.5f);
    // The clear hands the draws held back to the driver now, and leaves nothing of them behind.
    window->setWorldView(0, 0, 0, 1.0f, true);
    return drawn > 0;
}
