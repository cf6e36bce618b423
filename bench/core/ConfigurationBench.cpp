// Configuration files: loading a 500-line file through the archive chain (from the game folder)
// and looking keys up, as every reader does at each use; a 100,000-line file shows that loading
// stays linear. fonts.cfg with 20,000 aliases shows the same for the font list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/locale/VyFontGenerator.h"
#include "framework/system/KSystem.h"
#include "tests/support/GameFolder.h"

namespace {

constexpr int kLines = 500;

std::string keyOf(int line) { return "setting_" + std::to_string(line); }

// A file as the game writes them: a comment now and then, numbers and short texts. Values stay
// under the inline size, so repeated loads add nothing to the permanent string store.
std::string configurationFile(int lines = kLines) {
    const std::string name = "bench/options_" + std::to_string(lines) + ".cfg";
    static std::vector<int> made;
    if (std::find(made.begin(), made.end(), lines) == made.end()) {
        made.push_back(lines);
        gameFolder();
        KSystem::initialize();
        std::string text;
        for (int line = 0; line < lines; ++line) {
            if (line % 25 == 0) {
                text += "; section " + std::to_string(line / 25) + "\r\n";
            } else if (line % 3 == 0) {
                text += keyOf(line) + "=" + std::to_string(line * 0.125) + "\r\n";
            } else if (line % 3 == 1) {
                text += keyOf(line) + "=" + std::to_string(line * 7 - 1000) + "\r\n";
            } else {
                text += keyOf(line) + "=text value " + std::to_string(line) + "\r\n";
            }
        }
        writeGameFile(name, text);
    }
    return name;
}

void BM_ConfigurationLoad(benchmark::State &state) {
    const int lines = int(state.range(0));
    VyConfiguration config(configurationFile(lines).c_str());
    config.load();
    if (config.values().count() < lines - lines / 25) {
        state.SkipWithError("the configuration file did not load");
        return;
    }
    for (auto _ : state) {
        config.unload();
        config.load();
        benchmark::DoNotOptimize(config.values().count());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ConfigurationLoad)->Arg(kLines)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ConfigurationLookup(benchmark::State &state) {
    VyConfiguration config(configurationFile().c_str());
    config.load();
    std::vector<std::string> keys;
    for (int line = 1; line < kLines; line += 7) keys.push_back(keyOf(line));
    keys.push_back("not_in_the_file");
    for (auto _ : state) {
        for (const std::string &key : keys) benchmark::DoNotOptimize(config.getText(key.c_str(), ""));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_ConfigurationLookup);

void BM_FontsConfigAliases(benchmark::State &state) {
    std::string text = "Arial=12\n";
    for (int slot = 2; slot <= 20001; slot++) text += "=" + std::to_string(slot - 1) + "\n";
    for (auto _ : state) {
        ZArray<VyFontGenerator::FontData *, 0> records;
        VyFontGenerator::parseFontsConfig(text.c_str(), records);
        benchmark::DoNotOptimize(records.count());
        records.deleteElements();
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_FontsConfigAliases)->Unit(benchmark::kMillisecond);

}  // namespace
