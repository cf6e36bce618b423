// A scene of 2,000 or 20,000 elements drawn through the content's scene drawing (culling, frames
// of one sprite sheet, the engine's quad batch) on a hidden 1024 x 768 window, beside the bare
// SDL2 + OpenGL drawer of bench/graphics drawing the same turned 32 x 32 sprites of the same 64 x 64
// sheet, sampled bilinearly as the scene samples it. Frames of the two alternate; the figures are main-thread CPU time per frame, GL calls and
// draw calls per frame, and the ratio of the scene's CPU time to the floor's.
// Run with SDL_VIDEODRIVER=offscreen where there is no display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/content/BenchContent.h"
#include "bench/graphics/BareDrawer.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/objects/VySceneImage.h"
#include "framework/image/KImage.h"
#include "framework/window/KWindowD3D9.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestPictures.h"

namespace {

// A game folder of its own with the sheet as a picture file, the window and an engine with the
// resource manager and the quad batch, made once.
struct Stage {
    KWindowD3D9 *window = nullptr;
    VyEngine *engine = nullptr;
};

Stage &stage() {
    static Stage made = [] {
        Stage s;
        gameFolder();
        const std::vector<uint32_t> pixels = vy_bench::sheetPixels();
        const std::vector<uint8_t> png =
            encodePicture(pixels.data(), vy_bench::kSheet, vy_bench::kSheet, true, KImage::kFilePng);
        writeGameFile("sheet.png", std::string(png.begin(), png.end()));
        s.window = vy_bench::benchWindow();
        if (!s.window) return s;
        buildTrigTables();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        s.engine = new VyEngine(nullptr, std::move(modules));
        s.engine->createBatch();
        return s;
    }();
    return made;
}

void BM_SceneOfElementsPerFrame(benchmark::State &state) {
    Stage &s = stage();
    if (!s.window || !s.engine) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    ZStringTable::instance().registerPredefinedIdentifiers();
    const int count = int(state.range(0));
    VySceneImage sheet;
    sheet.setImage(*s.engine, "sheet.png");
    sheet.columns = 2;
    sheet.rows = 2;
    sheet.acquire();
    if (!sheet.graphic()) {
        state.SkipWithError("the sheet did not load");
        return;
    }
    BenchContent content;
    auto scene = std::make_unique<VyScene>(content, s.engine);
    const std::vector<float> positions = vy_bench::spritePositions(count);
    char name[32];
    for (int i = 0; i < count; ++i) {
        // From the scene's element pool, as a loaded scene holds its elements (blocks of 100).
        ZSceneElement *element = scene->pools().element().allocate();
        std::snprintf(name, sizeof name, "sprite_%d", i);
        element->init(scene.get(), name);
        element->setRenderable(&sheet);
        element->setCurrentFrame(0.0f);  // the quarter the bare drawer draws
        VyQuadTransform quad;
        quad.x.setNumber(positions[size_t(2 * i)] + 16.0f);
        quad.y.setNumber(positions[size_t(2 * i + 1)] * 0.75f + 16.0f);
        quad.width.setNumber(32.0f);
        quad.height.setNumber(32.0f);
        quad.angle.setNumber(float(i % 360));
        quad.pivotX.setNumber(0.5f);
        quad.pivotY.setNumber(0.5f);
        element->setQuad(quad);
        scene->elements().append(element);
    }

    VySceneDrawState drawState;
    auto sceneFrame = [&] {
        s.window->setWorldView(0, 0, 0, 1, true);
        scene->draw(1.0f, nullptr, drawState);
        s.engine->unbindTexture();
        s.window->flipBackBuffer(false);
    };
    // A scene's pictures are drawn filtered (bilinear): the floor samples its sheet the same way,
    // or it would be drawing a cheaper, different picture.
    vy_bench::compareWithBare(state, positions, count, true, sceneFrame, [] {});
    scene.reset();
    sheet.release();
}
BENCHMARK(BM_SceneOfElementsPerFrame)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
