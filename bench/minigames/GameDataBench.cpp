// Reading mini-game data whose cost once grew faster than the data: preset bubble layouts of
// short lines that each name a large layout, and a credits sheet of many styles laid out. Compare
// the two sizes of each for the growth (ten times the data should take about ten times as long).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/minigames/bubbleshooter/VyBubbleLayouts.h"
#include "engine/minigames/credits/ZCreditsDocument.h"

namespace {

// Lines of 17 bytes, each a layout of 1000 x 1000 with nothing set.
void BM_BubbleLayoutLines(benchmark::State &state) {
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++) text += ";###" + std::to_string(i % 100) + "|1000|1000|\n";
    for (auto _ : state) {
        VyBubbleLayouts layouts;
        layouts.parse(text.c_str(), "bench.script");
        benchmark::DoNotOptimize(layouts.find(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_BubbleLayoutLines)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A sheet of n styles and 10 n rows, each row in the last style.
void BM_CreditsManyStyles(benchmark::State &state) {
    const int64_t styles = state.range(0);
    std::string xml = "<Workbook><Styles>";
    for (int64_t i = 0; i < styles; i++)
        xml += "<Style ss:ID=\"s" + std::to_string(i) + "\"><Font ss:Bold=\"" + std::to_string(i % 2) + "\"/></Style>";
    xml += "</Styles><Worksheet><Table>";
    const std::string row =
        "<Row><Cell ss:StyleID=\"s" + std::to_string(styles - 1) + "\"><Data>Name</Data></Cell></Row>";
    for (int64_t i = 0; i < 10 * styles; i++) xml += row;
    xml += "</Table></Worksheet></Workbook>";
    ZCreditsDocument document;
    document.read(xml.data(), xml.size(), "bench/credits.xml");
    for (auto _ : state) {
        document.layout(ZCreditsDocument::kDefaultSplit);
        benchmark::DoNotOptimize(document.entries.data());
    }
}
BENCHMARK(BM_CreditsManyStyles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
