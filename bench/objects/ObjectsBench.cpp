// Per-quad CPU work of the scene objects: clipping a quad against an upright and a turned mask (as
// every quad of a masked element is), the wave weights of a 10 x 10 grid, and the frame choice of
// a sprite sheet and of an animation (run on every draw of every element).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VySceneImage.h"
#include "engine/objects/VyWaveGrid.h"
#include "tests/support/GameFolder.h"

namespace {

VyEngine &engine() {
    static VyEngine *shared = [] {
        gameFolder();
        buildTrigTables();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        return new VyEngine(nullptr, std::move(modules));
    }();
    return *shared;
}

void BM_ClipQuadToMask(benchmark::State &state) {
    engine();
    VyDrawnElement mask;
    mask.placeQuad(400, 300);
    mask.sizeQuad(300, 200);
    mask.turnQuad(float(state.range(0)));
    VyMaskedDrawer drawer;
    drawer.setMask(&mask);
    // A quad over one side of the mask: a clipped polygon of five to eight points.
    const float quad[8] = {480, 250, 640, 250, 640, 420, 480, 420};
    float out[16];
    for (auto _ : state) benchmark::DoNotOptimize(drawer.clipToMask(quad, out));
}
BENCHMARK(BM_ClipQuadToMask)->Arg(0)->Arg(30);

void BM_WaveWeights(benchmark::State &state) {
    engine();
    float destination[11], source[11];
    int tick = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(waveWeights(10, 1.5f, 20.0f, tick, destination, source));
        benchmark::DoNotOptimize(waveWeights(10, 0.5f, 10.0f, tick++, destination, source));
    }
}
BENCHMARK(BM_WaveWeights);

void BM_SpriteSheetFrame(benchmark::State &state) {
    VySceneImage image;
    image.columns = 8;
    image.rows = 4;
    image.fps = 12;
    image.delay = 30;
    int time = 0;
    for (auto _ : state) benchmark::DoNotOptimize(image.frameAt(time++));
}
BENCHMARK(BM_SpriteSheetFrame);

void BM_AnimationFrame(benchmark::State &state) {
    VyAnimatedImage image;
    image.parse(engine(), "data/bench", "data/bench/bench.anim", "f_xx.png=0:23\nDuration=2\n");
    float rect[4];
    int time = 0;
    for (auto _ : state) {
        image.frameRect(time++, rect);
        benchmark::DoNotOptimize(rect[2]);
    }
}
BENCHMARK(BM_AnimationFrame);

}  // namespace
