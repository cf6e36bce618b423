// A content built on the loader thread while another one plays (a change_content load while the
// title menu shows) leaves its pictures to reach the device after the frames' drawing, through the
// resources' upload queue. Here 24 opaque pictures of 2048 x 2048 are loaded on a thread of their
// own, as that build loads them and with the heap their device copies take faulted in as its end
// does, and then every frame draws a 1024 x 768 picture (the menu still
// showing), lets the resources send what they send after a frame's drawing, and presents, until
// none is left to send. Per run: the longest frame, the frames over 33 ms and how many frames
// the pictures took; the counters are the medians over the runs. A frame is timed from its
// start to the end of its present, on the wall clock (a loaded machine shows in it), and the
// longest frame's CPU time on the main thread is given too. With VY_BENCH_PRINT set, every run's
// frames are printed as "wall (CPU)" milliseconds.
// Run with SDL_VIDEODRIVER=offscreen where there is no display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/graphics/BareDrawer.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/core/resources/VyUploadQueue.h"
#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestPictures.h"

namespace {

constexpr int kPictureCount = 24;
constexpr int kSide = 2048;
constexpr int kMenuWidth = 1024;
constexpr int kMenuHeight = 768;

std::string bigPictureName(int index) { return "loaded/big_" + std::to_string(index) + ".png"; }

// Opaque gradients, so that the files are small and quick to decode.
std::vector<uint8_t> gradientPng(int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] =
                0xFF000000u | uint32_t(x * 255 / width) << 16 | uint32_t(y * 255 / height) << 8;
    return encodePicture(pixels.data(), width, height, false, KImage::kFilePng);
}

// The game folder with the pictures, the window, the engine with its resources, and the menu
// picture, made once.
struct UploadStage {
    KWindowD3D9 *window = nullptr;
    VyEngine *engine = nullptr;
    KGraphic *menu = nullptr;
};

UploadStage &uploadStage() {
    static UploadStage made = [] {
        UploadStage s;
        gameFolder();
        const std::vector<uint8_t> big = gradientPng(kSide, kSide);
        for (int i = 0; i < kPictureCount; ++i) writeGameFile(bigPictureName(i), std::string(big.begin(), big.end()));
        const std::vector<uint8_t> menu = gradientPng(kMenuWidth, kMenuHeight);
        writeGameFile("loaded/menu.png", std::string(menu.begin(), menu.end()));
        s.window = vy_bench::benchWindow();
        if (!s.window) return s;
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        s.engine = new VyEngine(nullptr, std::move(modules));
        s.engine->createBatch();
        s.menu = KGraphic::create();
        if (!s.menu->loadPicture(KSystem::makeDataFilePath("loaded/menu.png"), 0)) s.menu = nullptr;
        return s;
    }();
    return made;
}

void BM_LoadedPicturesReachTheDevice(benchmark::State &state) {
    UploadStage &s = uploadStage();
    if (!s.window || !s.engine || !s.menu) {
        state.SkipWithError("no OpenGL window, or the menu picture did not load");
        return;
    }
    VyResourceManager &manager = *s.engine->resourceManager();
    VyResources &resources = *s.engine->module<VyResources>();
    std::vector<double> longest, longestCpu, overLimit, frameCounts;
    // The menu has shown for a while: its drawing states are built.
    auto menuFrame = [&s, &resources] {
        s.window->setWorldView(0, 0, 0, 1, true);
        s.menu->blitRect(0, 0, kMenuWidth, kMenuHeight, 0, 0);
        resources.frameDrawn(*s.engine);
        s.window->flipBackBuffer(false);
    };
    for (int i = 0; i < 10; ++i) menuFrame();
    for (auto _ : state) {
        // The content's build: its textures load on the loader thread.
        std::vector<VyTexture *> textures(kPictureCount);
        std::thread loader([&] {
            for (int i = 0; i < kPictureCount; ++i) {
                textures[size_t(i)] = VyTexture::get(manager, bigPictureName(i).c_str());
                manager.acquire(textures[size_t(i)]);
            }
            // As the end of the content's build does.
            resources.uploads().faultInRoom();
        });
        loader.join();
        std::vector<double> frames, cpu;
        while (resources.uploads().size() > 0) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = vy_bench::threadSeconds();
            menuFrame();
            frames.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cpu.push_back((vy_bench::threadSeconds() - cpuStart) * 1e3);
        }
        if (std::getenv("VY_BENCH_PRINT"))
            for (size_t f = 0; f < frames.size(); f++) fprintf(stderr, "%.1f(%.1f) ", frames[f], cpu[f]);
        state.PauseTiming();
        for (VyTexture *texture : textures) manager.release(texture);
        state.ResumeTiming();
        longestCpu.push_back(cpu.empty() ? 0.0 : *std::max_element(cpu.begin(), cpu.end()));
        longest.push_back(frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()));
        overLimit.push_back(double(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 33.0; })));
        frameCounts.push_back(double(frames.size()));
    }
    state.counters["frame_max_ms"] = vy_bench::median(longest);
    state.counters["frame_max_cpu_ms"] = vy_bench::median(longestCpu);
    state.counters["frames_over_33ms"] = vy_bench::median(overLimit);
    state.counters["frames"] = vy_bench::median(frameCounts);
}
BENCHMARK(BM_LoadedPicturesReachTheDevice)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
