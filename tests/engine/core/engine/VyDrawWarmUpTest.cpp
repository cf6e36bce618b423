// The draw warm-up on a real device (headless OpenGL): after it, the engine's drawing meets no
// drawing state the driver has not built, which the frame trace tells ("new state").
#include "engine/core/engine/VyDrawWarmUp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine/VyEngine.h"
#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KFrameTrace.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestWindow.h"

namespace {

struct TraceGuard {
    TraceGuard() { KFrameTrace::start(); }
    ~TraceGuard() { KFrameTrace::stop(); }
};

// How many first draws of a state the frame just ended had.
int newStates() {
    KFrameTrace::endFrame();
    const KFrameTrace::Frame &frame = KFrameTrace::frames().back();
    int count = 0;
    for (const KFrameTrace::Part &part : frame.parts)
        if (std::string(part.name) == "new state") count += part.count;
    return count;
}

struct Drawn {
    int across, down;
    bool alpha;
    int blendMode, wrap;
};

// Pictures as a scene draws them: scaled and turned or one texel a pixel, of sides a power of
// two or not (a high-quality picture 9 texels down has a texture 10 down).
void draw(KBatch &batch, const Drawn &drawn) {
    std::vector<uint32_t> pixels(size_t(drawn.across) * size_t(drawn.down), 0x80FFFFFFu);
    std::unique_ptr<KGraphic> picture(KGraphic::create());
    ASSERT_TRUE(picture && picture->loadFromPixels(pixels.data(), drawn.across, drawn.down, true, drawn.alpha));
    picture->setTextureQuality(true);
    picture->setTextureWrap(drawn.wrap);
    applyEngineBlendMode(picture.get(), drawn.blendMode);
    batch.beginBatch(picture.get());
    batch.addBlit(0, 0, float(drawn.across), float(drawn.down), 10, 10);
    batch.addBlitFx(0, 0, float(drawn.across), float(drawn.down), 40.5f, 20.25f, 15.0f, 1.5f, 0.5f);
    batch.endBatch();
}

// The warm-up drawn a state a call, as the game draws it behind the splash.
TEST(DrawWarmUp, TheEngineDrawsNoStateTheDriverHasNotBuilt) {
    gameFolder();  // before the window fixes the data path
    KWindow *window = testWindow(160, 120);
    ASSERT_NE(window, nullptr) << "no OpenGL window";
    VyDrawWarmUp warmUp(window);
    int steps = 0;
    while (warmUp.step()) ++steps;
    EXPECT_GT(steps, 1) << "a state a step";
    ASSERT_TRUE(warmUp.finish()) << "states were drawn";
    std::unique_ptr<KBatch> batch(KBatch::create());
    ASSERT_TRUE(batch && batch->allocate(8));
    TraceGuard trace;
    window->setWorldView(0, 0, 0, 1.0f, true);
    const Drawn pictures[] = {
        {64, 64, true, 0, 0}, {16, 9, true, 0, 0},  {9, 16, true, 2, 0},   {21, 13, true, 2, 0},  {32, 32, true, 2, 0},
        {25, 15, true, 0, 1}, {64, 32, true, 0, 1}, {48, 30, false, 0, 0}, {64, 64, false, 0, 0}, {30, 64, false, 0, 0},
    };
    for (const Drawn &drawn : pictures) draw(*batch, drawn);
    std::unique_ptr<KGraphic> veil(KGraphic::create());
    veil->drawRect(0, 0, 160, 120, 0, 0, 0, 0.5f);
    window->setWorldView(0, 0, 0, 1.0f, true);  // the draws held back reach the driver
    EXPECT_EQ(newStates(), 0);

    // The trace does see a state left to its first use (a blend mode only game data asks for).
    draw(*batch, {12, 7, false, 3, 1});
    window->setWorldView(0, 0, 0, 1.0f, true);
    EXPECT_GT(newStates(), 0);
}

}  // namespace
