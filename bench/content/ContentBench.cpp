// Scene files and keyframe tracks: compiling the text form of a large location, loading its
// compiled stream into a scene (elements, pictures, hotspots, tracks), and evaluating every track
// of a scene once, the work a scene does each tick.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "bench/content/BenchContent.h"
#include "bench/graphics/BareDrawer.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneRecordReader.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/scenefiles/ZSceneLoader.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/script/VyScriptRuntime.h"
#include "framework/system/KSystem.h"
#include "platform/os/OsProcess.h"

namespace {

class StreamScene : public VyScene {
public:
    using VyScene::VyScene;
    // What a game's load of a compiled scene does: the file read whole into a block (here copied
    // from memory) and walked against the schema (ZSceneLoader::open), its records read, and the
    // update order built from the parent names.
    void loadStream(const std::vector<uint8_t> &bytes) {
        ZSceneLoader loader;
        loader.data = new char[bytes.size() + 1];
        std::memcpy(loader.data, bytes.data(), bytes.size());
        loader.data[bytes.size()] = 0;
        loader.size = static_cast<int>(bytes.size());
        if (!ZSceneLoader::validate(reinterpret_cast<const uint8_t *>(loader.data), bytes.size())) return;
        VySceneRecordReader(*this).read(loader, ZStringTable::instance().intern("data/scenes/bench"));
        parts().buildUpdateOrder();
    }
};

// A location of `count` elements, each with a picture, a hotspot and three animated members; its
// elements are named `stem`_0, `stem`_1, ...
std::string sceneText(int count, const char *stem = "prop") {
    std::string text;
    char line[160];
    for (int i = 0; i < count; i++) {
        std::snprintf(line, sizeof line, "O %s_%d:%s_%d.png\nI %s_%d.png\nW 64\nH 48\n", stem, i, stem, i, stem, i);
        text += line;
        if (i > 0) {
            std::snprintf(line, sizeof line, "P %s_%d\n", stem, i / 2);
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

// Loads run in a process set up as the game's: its allocator settings (which decide whether the
// memory a large scene gave back is faulted in again by the next load), its heap warmed as the
// game warms it while its splash plays (in large pages where the system grants them), and its
// predefined names.
void setUpAsTheGame() {
    KSystem::initialize();
    static const bool warmed = [] {
        std::promise<void> warm;
        OsProcess::warmHeap(KSystem::kWarmHeapBytes, [&warm] { warm.set_value(); });
        warm.get_future().wait();
        return true;
    }();
    (void)warmed;
    ZStringTable::instance().registerPredefinedIdentifiers();
}

// Page faults of the calling thread so far.
long threadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void BM_LoadCompiledScene(benchmark::State &state) {
    setUpAsTheGame();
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

// How the load grows: the time of a scene of 10,000 elements over that of one of 1,000 (10 for a
// load linear in its elements; growth). Each size is timed as BM_LoadCompiledScene times it: a run
// of loads of that size alone (each with the scene's destruction), the first one untimed, by the
// thread's CPU clock, the median load counting. The small size's run comes first, and the two
// scenes name their elements apart, so that neither finds the other's names in the string table
// and the small one is timed before the large one's names are in it. Also the page faults per load
// of each (memory the allocator gave back and takes again).
//
// A run of loads of one scene finds much of the small scene's memory still in the processor's
// caches from the load before, which the large one, several times the last-level cache, never
// does; a game loads a scene after frames that filled the caches with other things. So each size
// is timed again with its caches filled first (64 MiB written elsewhere, twice the last-level
// cache of the machines measured, untimed): growth_cold, the growth of the loads' own work.
void BM_LoadCompiledSceneGrowth(benchmark::State &state) {
    setUpAsTheGame();
    struct Size {
        int elements;
        int timedLoads;
        std::vector<uint8_t> stream;
        std::vector<double> times, coldTimes;
        double faults = 0;
    };
    Size sizes[] = {{1000, 40, {}, {}, {}}, {10000, 6, {}, {}, {}}};
    std::vector<char> otherData(64u << 20);
    auto fillCaches = [&otherData] {
        for (size_t at = 0; at < otherData.size(); at += 64) otherData[at]++;
        benchmark::DoNotOptimize(otherData.data());
    };
    for (Size &size : sizes) {
        const std::string text = sceneText(size.elements, size.elements == 1000 ? "small" : "large");
        size.stream = ZSceneLoader::compile(text.data(), text.size());
    }
    BenchContent content;
    auto load = [&content](const std::vector<uint8_t> &stream) {
        StreamScene scene(content);
        scene.loadStream(stream);
        benchmark::DoNotOptimize(scene.elements().count());
    };
    // The size's timed loads into times, each after `before` (untimed).
    auto timeLoads = [&load](const Size &size, std::vector<double> &times, const auto &before) {
        for (int i = 0; i < size.timedLoads; i++) {
            before();
            const double start = vy_bench::threadSeconds();
            load(size.stream);
            times.push_back(vy_bench::threadSeconds() - start);
        }
    };
    for (auto _ : state) {
        for (Size &size : sizes) {
            load(size.stream);
            const long faultsBefore = threadPageFaults();
            timeLoads(size, size.times, [] {});
            size.faults = double(threadPageFaults() - faultsBefore) / size.timedLoads;
            timeLoads(size, size.coldTimes, fillCaches);
        }
    }
    // ms_1000, ms_10000 and growth, with the suffix.
    auto report = [&state, &sizes](std::vector<double> Size::*times, const std::string &suffix) {
        const double small = vy_bench::median(sizes[0].*times), large = vy_bench::median(sizes[1].*times);
        state.counters["ms_1000" + suffix] = small * 1e3;
        state.counters["ms_10000" + suffix] = large * 1e3;
        state.counters["growth" + suffix] = small > 0.0 ? large / small : 0.0;
    };
    report(&Size::times, "");
    report(&Size::coldTimes, "_cold");
    state.counters["faults_per_load_1000"] = sizes[0].faults;
    state.counters["faults_per_load_10000"] = sizes[1].faults;
}
// One iteration: a second would time the small scene after the large one.
BENCHMARK(BM_LoadCompiledSceneGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EvaluateTracks(benchmark::State &state) {
    setUpAsTheGame();
    const std::string text = sceneText(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> stream = ZSceneLoader::compile(text.data(), text.size());
    BenchContent content;
    StreamScene scene(content);
    scene.loadStream(stream);
    float frame = 0.0f;
    for (auto _ : state) {
        frame += 1.0f;
        for (ZSceneElement *element : scene.elements()) element->setFrameTime(frame);
        for (ZSceneElementProperty *track : scene.parts().tracks()) track->evaluate();
    }
    state.SetItemsProcessed(state.iterations() * scene.parts().tracks().count());
}
BENCHMARK(BM_EvaluateTracks)->Arg(1000);

}  // namespace
