// Board ticks of a table-driven match-3 board during a full cascade: the board is emptied and
// refills from the spawners of its top row (spawns, straight falls, diagonal slides, landings and
// their match searches) for a fixed run of ticks. "per_cell" is the time of one tick divided by
// the cell count: it stays flat while the cost grows with the cell count, and "growth" is the
// factor from the previous size's time per tick (4 for a linear cost, the cell count growing 4x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>
#include <map>
#include <string>

#include "bench/content/BenchContent.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/minigames/match3/ZMatch3.h"
#include "framework/system/KRandom.h"
#include "tests/support/TestMatch3Level.h"

namespace {

constexpr int kTicks = 60;

// A scene of one n x n board fed from its top row, kinds 0-4 at equal chances.
class BoardScene {
    BenchContent content;
    NSMatch3::ZMatch3 scene{content};

public:
    explicit BoardScene(int n) {
        ZStringTable::instance().registerPredefinedIdentifiers();
        buildTrigTables();
        KRandom::seed(7);
        ZStringTable &strings = ZStringTable::instance();
        {
            VyScene::Identity named = scene.identity();
            named.folder = strings.intern("data/scenes/bench_match3");
            named.localName = named.fullName = strings.intern("missing");
            scene.setIdentity(named);
        }
        add("match3", 30.0f * float(n));
        for (int k = 0; k < 5; k++) {
            ZSceneElement *figure = add(("figure_" + std::to_string(k)).c_str(), 20.0f);
            figure->findCustomProperty("value", true)->value.setNumber(float(k));
        }
        scene.init();
        NSMatch3::ZInfoTable level = testm3::plainBoard(n, n);
        for (int c = 0; c < n; c++) {
            NSMatch3::ZInfoTable::Cell &cell = level.cell(c, 0);
            cell.hasSpawner = 1;
            cell.spawnerSides = {0, 0, 1, 0};
            for (int k = 0; k < 5; k++) cell.chances[size_t(k)] = 20.0f;
        }
        board().build(level);
        board().start();
        board().dropSpeedValue.setNumber(10.0f);
    }

    NSMatch3::ZTable &board() { return *scene.boards.front(); }

private:
    ZSceneElement *add(const char *name, float size) {
        ZSceneElement *e = scene.pools().element().allocate();
        scene.elements().append(e);
        e->init(&scene, name);
        e->cells().setScale(1.0f, 1.0f);
        e->transform().setBaseSize(size, size);
        return e;
    }
};

void BM_CascadeTick(benchmark::State &state) {
    // Seconds per tick of every size run so far, for the growth from one size to the next.
    static std::map<int, double> perTick;
    const int n = int(state.range(0));
    BoardScene made(n);
    NSMatch3::ZTable &board = made.board();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        board.changeDropSide(2.0f);
        for (int i = 0; i < kTicks; i++) board.update();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double cells = double(n) * double(n);
    const double tick = seconds / double(state.iterations()) / kTicks;
    state.counters["tick_us"] = tick * 1e6;
    state.counters["per_cell_ns"] = tick / cells * 1e9;
    const auto smaller = perTick.lower_bound(n);
    if (smaller != perTick.begin()) state.counters["growth"] = tick / std::prev(smaller)->second;
    perTick[n] = tick;
    state.SetComplexityN(int64_t(cells));
}
BENCHMARK(BM_CascadeTick)->Arg(5)->Arg(10)->Arg(20)->Complexity(benchmark::oN);

}  // namespace
