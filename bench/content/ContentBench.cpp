// Scene files and keyframe tracks: compiling the text form of a large location, loading its
// compiled stream into a scene (elements, pictures, hotspots, tracks), and evaluating every track
// of a scene once, the work a scene does each tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/content/BenchContent.h"
#include "bench/graphics/BareDrawer.h"
#include "engine/content/VyScene.h"
#include "engine/content/VySceneScriptContent.h"
#include "engine/content/ZSceneLoader.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/script/VyScriptRuntime.h"

namespace {

class StreamScene : public VyScene {
public:
    using VyScene::VyScene;
    void loadStream(const std::vector<uint8_t> &bytes) {
        ZSceneLoader loader;
        loader.data = new char[bytes.size() + 1];
        std::memcpy(loader.data, bytes.data(), bytes.size());
        loader.data[bytes.size()] = 0;
        loader.size = static_cast<int>(bytes.size());
        readRecords(loader, ZStringTable::instance().intern("data/scenes/bench"));
        buildUpdateOrder();
    }
};

// A location of `count` elements, each with a picture, a hotspot and three animated members.
std::string sceneText(int count) {
    std::string text;
    char line[160];
    for (int i = 0; i < count; i++) {
        std::snprintf(line, sizeof line, "O prop_%d:prop_%d.png\nI prop_%d.png\nW 64\nH 48\n", i, i, i);
        text += line;
        if (i > 0) {
            std::snprintf(line, sizeof line, "P prop_%d\n", i / 2);
            text += line;
        }
        text += "q 1\nQ 4\nu -32\nv 24\nu 32\nv 24\nu 32\nv -24\nu -32\nv -24\n";
        text += "X 4\nK 0 10\nK 50 20\nK 100 15\nK 200 10\nY 3\nK 0 5\nK 100 25\nK 200 5\n";
        text += "A 2\nK 0 350\nK 200 10\n";
    }
    return text;
}

void BM_CompileSceneText(benchmark::State &state) {
    const std::string text = sceneText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ZSceneLoader::compile(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CompileSceneText)->Arg(100)->Arg(1000);

void BM_LoadCompiledScene(benchmark::State &state) {
    ZStringTable::instance().registerPredefinedIdentifiers();
    const std::string text = sceneText(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> stream = ZSceneLoader::compile(text.data(), text.size());
    BenchContent content;
    for (auto _ : state) {
        StreamScene scene(content);
        scene.loadStream(stream);
        benchmark::DoNotOptimize(scene.elements().count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadCompiledScene)->Arg(100)->Arg(1000)->Arg(10000);

// How the load grows: loads of 1,000 and of 10,000 elements alternate (each with the scene's
// destruction, as above), timed by the thread's CPU clock; each timed load follows an untimed one
// of the same size, so both find the heap as a repeated load of their size leaves it. ratio is the
// large scene's time per element over the small one's, 1.0 for a load linear in its elements.
void BM_LoadCompiledSceneGrowth(benchmark::State &state) {
    ZStringTable::instance().registerPredefinedIdentifiers();
    constexpr int kSmall = 1000;
    constexpr int kLarge = 10000;
    const std::string smallText = sceneText(kSmall);
    const std::string largeText = sceneText(kLarge);
    const std::vector<uint8_t> smallStream = ZSceneLoader::compile(smallText.data(), smallText.size());
    const std::vector<uint8_t> largeStream = ZSceneLoader::compile(largeText.data(), largeText.size());
    BenchContent content;
    auto timedLoad = [&content](const std::vector<uint8_t> &stream) {
        const double start = vy_bench::threadSeconds();
        {
            StreamScene scene(content);
            scene.loadStream(stream);
            benchmark::DoNotOptimize(scene.elements().count());
        }
        return vy_bench::threadSeconds() - start;
    };
    std::vector<double> smallTimes;
    std::vector<double> largeTimes;
    for (auto _ : state) {
        timedLoad(smallStream);
        smallTimes.push_back(timedLoad(smallStream));
        timedLoad(largeStream);
        largeTimes.push_back(timedLoad(largeStream));
    }
    const double perSmall = vy_bench::median(smallTimes) / kSmall;
    const double perLarge = vy_bench::median(largeTimes) / kLarge;
    state.counters["ns_per_element_1000"] = perSmall * 1e9;
    state.counters["ns_per_element_10000"] = perLarge * 1e9;
    state.counters["ratio"] = perSmall > 0.0 ? perLarge / perSmall : 0.0;
}
BENCHMARK(BM_LoadCompiledSceneGrowth)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_EvaluateTracks(benchmark::State &state) {
    ZStringTable::instance().registerPredefinedIdentifiers();
    const std::string text = sceneText(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> stream = ZSceneLoader::compile(text.data(), text.size());
    BenchContent content;
    StreamScene scene(content);
    scene.loadStream(stream);
    float frame = 0.0f;
    for (auto _ : state) {
        frame += 1.0f;
        for (ZSceneElement *element : scene.elements()) element->frameTime = frame;
        for (ZSceneElementProperty *track : scene.tracks) track->evaluate();
    }
    state.SetItemsProcessed(state.iterations() * scene.tracks.count());
}
BENCHMARK(BM_EvaluateTracks)->Arg(1000);

}  // namespace
