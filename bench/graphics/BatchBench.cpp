// Sprites drawn through the engine-sized quad batch (1024 quads a ring) on a hidden 1024x768 window,
// against the floor of a bare SDL2 + OpenGL 3.3 drawer doing the same work in the same program: the
// same quads computed on the CPU, one buffer upload and one draw a frame, then a flush and the swap.
// Frames of the two alternate; the figures are main-thread CPU time per frame (the software GL
// rasterises on threads of its own), GL calls and draw calls per frame, and the ratio of the batch's
// CPU time to the floor's.
// Run with SDL_VIDEODRIVER=offscreen where there is no display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/graphics/KBatchD3D9.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/window/KWindowD3D9.h"
#include "bench/graphics/BareDrawer.h"

namespace {

using vy_bench::benchWindow;
using vy_bench::kSheet;

void BM_QuadsPerFrame(benchmark::State &state) {
    KWindowD3D9 *window = benchWindow();
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    const int sprites = int(state.range(0));
    const std::vector<uint32_t> pixels = vy_bench::sheetPixels();
    KGraphicD3D9 sheet;
    sheet.loadFromPixels(pixels.data(), kSheet, kSheet, true, true);
    KBatchD3D9 batch;
    batch.allocate(1024);
    const std::vector<float> positions = vy_bench::spritePositions(sprites);

    auto engineFrame = [&] {
        window->setWorldView(0, 0, 0, 1, true);
        batch.beginBatch(&sheet);
        for (int i = 0; i < sprites; ++i)
            batch.addBlitFx(0, 0, 32, 32, positions[size_t(2 * i)], positions[size_t(2 * i + 1)] * 0.75f,
                            float(i % 360), 1.0f, 1.0f);
        batch.endBatch();
        window->flipBackBuffer(false);
    };
    KBatchD3D9::takeDrawCallCount();
    int64_t batches = 0, frames = 0;  // over the warm-up frames too
    // The sheet keeps its point filter: the floor samples the nearest texel too.
    vy_bench::compareWithBare(state, positions, sprites, false, engineFrame, [&] {
        batches += KBatchD3D9::takeDrawCallCount();
        frames++;
    });
    state.counters["batch_flushes_per_frame"] = double(batches) / double(std::max<int64_t>(frames, 1));
}
BENCHMARK(BM_QuadsPerFrame)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
