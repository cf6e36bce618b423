// One tick of a full classic match-3 board in a cascade: the two bottom rows have just gone, so
// every other figure starts to fall and the sources refill, on 8 x 8 and 16 x 16 boards. The
// "growth" counter is the time per tick over that of the next smaller board (4 times the cells).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

#include "bench/content/BenchContent.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/minigames/match3classic/VyScenesMatch3.h"
#include "engine/objects/VySceneImage.h"
#include "framework/system/KRandom.h"

namespace {

// A board of side n in five colours with no shape on it, sources along the top.
class CascadeBoard {
public:
    explicit CascadeBoard(int n) : m_scene(std::make_unique<VyScenesMatch3>(m_content)) {
        VyScenesMatch3 &s = *m_scene;
        ZSceneElement *table = s.pools().element().allocate();
        table->init(&s, ZStringTable::instance().intern("table"));
        table->cells().moveTo(512, 384);
        table->transform().setBaseSize(40.0f * float(n), 40.0f * float(n));
        s.frame.element = table;
        s.frame.baseWidth = s.frame.baseHeight = table->transform().baseWidth();
        s.frame.elementX = 512;
        s.frame.elementY = 384;
        s.frame.left = 512 - table->transform().baseWidth() / 2;
        s.frame.top = 384 - table->transform().baseHeight() / 2;
        for (unsigned colour = 1; colour <= 5; colour++) {
            ZSceneElement *picture = s.pools().element().allocate();
            picture->init(&s, ZStringTable::instance().intern("figure"));
            picture->transform().setBaseSize(40.0f, 40.0f);
            picture->setRenderable(s.pools().image().allocate());
            VyScenesMatch3::FigureDefinition definition;
            definition.background = picture;
            definition.colour = colour;
            definition.dropChance = 1;
            s.board.definitions.push_back(definition);
        }
        s.board.build(s.frame, n, n);
        s.board.buildDropTable();
        s.created = true;
        m_side = n;
    }

    // Fills the board and empties its two bottom rows.
    void reset() {
        VyScenesMatch3 &s = *m_scene;
        for (int row = 0; row < m_side; row++)
            for (int column = 0; column < m_side; column++) {
                VyScenesMatch3::Cell &cell = *s.board.cell(column, row);
                if (row == 0) cell.type = VyScenesMatch3::kCellSource;
                if (cell.figure && !cell.figure->free) s.freeFigure(*cell.figure);
                cell.figure = nullptr;
                cell.occupied = false;
                if (row < m_side - 2) s.newFigure((column + 2 * row) % 5, &cell);
            }
    }

    VyScenesMatch3 &scene() { return *m_scene; }

private:
    BenchContent m_content;
    std::unique_ptr<VyScenesMatch3> m_scene;
    int m_side = 0;
};

void setUp() {
    static bool done = false;
    if (done) return;
    ZStringTable::instance().registerPredefinedIdentifiers();
    buildTrigTables();
    KRandom::seed(3);
    done = true;
}

void BM_CascadeTick(benchmark::State &state) {
    setUp();
    const int side = int(state.range(0));
    CascadeBoard board(side);
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        board.reset();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        board.scene().update();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    static std::map<int, double> perTick;
    perTick[side] = seconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * side * side);
    if (auto smaller = perTick.find(side / 2); smaller != perTick.end() && smaller->second > 0.0)
        state.counters["growth"] = perTick[side] / smaller->second;
}
BENCHMARK(BM_CascadeTick)->Arg(8)->Arg(16);

}  // namespace
