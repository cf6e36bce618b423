// Configuration files: loading a 500-line file through the archive chain (from the game folder)
// and looking keys up, as every reader does at each use.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/base/VyConfiguration.h"
#include "framework/system/KSystem.h"
#include "tests/support/GameFolder.h"

namespace {

constexpr int kLines = 500;

std::string keyOf(int line) { return "setting_" + std::to_string(line); }

// A file as the game writes them: a comment now and then, numbers and short texts. Values stay
// under the inline size, so repeated loads add nothing to the permanent string store.
const char *configurationFile() {
    static const std::string name = [] {
        gameFolder();
        KSystem::initialize();
        std::string text;
        for (int line = 0; line < kLines; ++line) {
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
        writeGameFile("bench/options.cfg", text);
        return std::string("bench/options.cfg");
    }();
    return name.c_str();
}

void BM_ConfigurationLoad(benchmark::State &state) {
    VyConfiguration config(configurationFile());
    config.load();
    if (config.values().count() < kLines - kLines / 25) {
        state.SkipWithError("the configuration file did not load");
        return;
    }
    for (auto _ : state) {
        config.unload();
        config.load();
        benchmark::DoNotOptimize(config.values().count());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ConfigurationLoad)->Unit(benchmark::kMicrosecond);

void BM_ConfigurationLookup(benchmark::State &state) {
    VyConfiguration config(configurationFile());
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

}  // namespace
