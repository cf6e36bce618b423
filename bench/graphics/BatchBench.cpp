// A frame of sprites drawn through the engine-sized quad batch (1024 quads), on a hidden window.
// Reports quads per second and the draw calls each frame needs. Run with SDL_VIDEODRIVER=offscreen
// where there is no display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "framework/graphics/KBatchD3D9.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"

namespace {

KWindowD3D9 *benchWindow() {
    static KWindowD3D9 *window = [] {
        KSystem::initialize();
        KSystem::rendererType = 3;
        KGraphicD3D9::installDeviceHooks();
        auto *w = new KWindowD3D9();
        if (!w->createGameWindow(1024, 768, 32, true, "graphics bench")) return static_cast<KWindowD3D9 *>(nullptr);
        return w;
    }();
    return window;
}

void BM_BatchedSprites(benchmark::State &state) {
    KWindowD3D9 *window = benchWindow();
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    const int sprites = int(state.range(0));
    std::vector<uint32_t> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80000000u | uint32_t(i * 2654435761u >> 8);
    KGraphicD3D9 sheet;
    sheet.loadFromPixels(pixels.data(), 64, 64, true, true);
    KBatchD3D9 batch;
    batch.allocate(1024);
    std::vector<float> positions(size_t(sprites) * 2);
    for (float &p : positions) p = float(std::rand() % 960);

    KBatchD3D9::takeDrawCallCount();
    int64_t frames = 0;
    for (auto _ : state) {
        batch.beginBatch(&sheet);
        for (int i = 0; i < sprites; ++i)
            batch.addBlitFx(0, 0, 32, 32, positions[size_t(2 * i)], positions[size_t(2 * i + 1)] * 0.75f,
                            float(i % 360), 1.0f, 1.0f);
        batch.endBatch();
        window->flipBackBuffer(false);
        ++frames;
    }
    state.SetItemsProcessed(state.iterations() * sprites);
    state.counters["quads_per_second"] =
        benchmark::Counter(double(state.iterations()) * sprites, benchmark::Counter::kIsRate);
    state.counters["draw_calls_per_frame"] = double(KBatchD3D9::takeDrawCallCount()) / double(frames ? frames : 1);
}
BENCHMARK(BM_BatchedSprites)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
