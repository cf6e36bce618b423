// An emitter holding 10,000 live particles (100 a tick, each living 100 ticks): the CPU time of one
// tick of it, and of drawing it into a hidden window (with the present), with the draw calls each
// frame needs. Run with SDL_VIDEODRIVER=offscreen where there is no display.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "framework/graphics/KBatchD3D9.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestWindow.h"

namespace {

constexpr const char *kDefinition =
    "Q 0 0 1 0\nE 100\nC 100\nL 1\nH 1\nS 200 300\nT 150 200\nD 0 360\nV 20 60\nW 0 1\nX 8 16 : 2 4\n"
    "N 0 360\nR 255 128\nG 200 60\nA 255 0\nF 0.1 0.3\nTSX 4 8\nTFX 0.5 1\nI dot.png\n";

struct Setup {
    VyEngine *engine = nullptr;
    VyParticleSystem *definition = nullptr;
};

Setup &setup() {
    static Setup shared = [] {
        Setup s;
        gameFolder();
        if (!testWindow(1024, 768)) return s;
        buildTrigTables();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        s.engine = new VyEngine(nullptr, std::move(modules));
        s.engine->createBatch();
        VyParticleSystem::registerKind(*s.engine->resourceManager);
        std::vector<uint32_t> dot(16 * 16, 0xFFFFFFFFu);
        const std::vector<uint8_t> png = encodePicture(dot.data(), 16, 16, true, 3);
        writeGameFile("data/particles/dot.png", std::string(png.begin(), png.end()));
        writeGameFile("data/particles/bench.particles", kDefinition);
        s.definition = VyParticleSystem::get(*s.engine->resourceManager, "data/particles/bench.particles");
        s.definition->acquireImages();
        return s;
    }();
    return shared;
}

// An emitter run until it holds its steady 10,000 particles.
struct Running {
    VyParticlePool pool;
    VyDrawnElement anchor;
    VyParticleSystemInstance instance{&pool};

    explicit Running(VyParticleSystem *definition) {
        pool.prefill();
        instance.templ = definition;
        anchor.quad.x.setNumber(512);
        anchor.quad.y.setNumber(384);
        instance.start(nullptr, true, nullptr, &anchor, 0, 0);
        for (int tick = 0; tick < 100; tick++) instance.update(2);
    }
};

void BM_ParticleTick(benchmark::State &state) {
    Setup &s = setup();
    if (!s.engine) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    Running running(s.definition);
    for (auto _ : state) running.instance.update(2);
    state.counters["live_particles"] = double(running.instance.liveCount());
}
BENCHMARK(BM_ParticleTick)->Unit(benchmark::kMicrosecond);

void BM_ParticleDraw(benchmark::State &state) {
    Setup &s = setup();
    if (!s.engine) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    Running running(s.definition);
    KWindowD3D9 *window = testWindow(1024, 768);
    KBatchD3D9::takeDrawCallCount();
    int64_t frames = 0;
    for (auto _ : state) {
        running.instance.draw(1.0f);
        window->flipBackBuffer(false);
        ++frames;
    }
    state.counters["live_particles"] = double(running.instance.liveCount());
    state.counters["draw_calls_per_frame"] = double(KBatchD3D9::takeDrawCallCount()) / double(frames ? frames : 1);
}
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMillisecond);

}  // namespace
