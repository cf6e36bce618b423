// Interned names: the hash of typical names, interning of names already in the table (the path a
// scene load takes for every name it reads), interning of new names into a fresh table, and the
// lock-free lookup.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/base/ZStringTable.h"

namespace {

// Names of the kinds a game handles: identifiers, object and scene names, file names.
std::vector<std::string> typicalNames(int count) {
    static const char *const stems[] = {"button_ok",
                                        "scene_%d",
                                        "hint",
                                        "inventory/slot_%d",
                                        "objects/lantern_%d",
                                        "pictures/rooms/hall_%d.png",
                                        "x",
                                        "onClick",
                                        "sounds/ambience/forest_wind_night_%d.ogg",
                                        "text_%d_caption"};
    std::vector<std::string> names;
    names.reserve(size_t(count));
    char text[128];
    for (int i = 0; i < count; ++i) {
        snprintf(text, sizeof text, stems[i % 10], i);
        names.emplace_back(i % 10 == 0 || i % 10 == 2 || i % 10 == 6 || i % 10 == 7 ? text + std::to_string(i)
                                                                                    : std::string(text));
    }
    return names;
}

void BM_HashTypicalNames(benchmark::State &state) {
    const std::vector<std::string> names = typicalNames(1000);
    size_t bytes = 0;
    for (const std::string &name : names) bytes += name.size();
    for (auto _ : state) {
        for (const std::string &name : names) benchmark::DoNotOptimize(hashString(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_HashTypicalNames);

// Texts of 64 bytes and more mix only part of their characters.
void BM_HashLongName(benchmark::State &state) {
    const std::string name(size_t(state.range(0)), 'n');
    for (auto _ : state) benchmark::DoNotOptimize(hashString(name.c_str()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashLongName)->Arg(16)->Arg(63)->Arg(64)->Arg(1024);

// Names already interned, in a table holding `range(0)` names.
void BM_InternExisting(benchmark::State &state) {
    auto table = std::make_unique<ZStringTable>();
    const std::vector<std::string> names = typicalNames(int(state.range(0)));
    for (const std::string &name : names) table->intern(name.c_str());
    for (auto _ : state) {
        for (const std::string &name : names) benchmark::DoNotOptimize(table->intern(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_InternExisting)->Arg(1000)->Arg(20000);

// Lookups without the insertion lock, half of them for names the table does not hold.
void BM_FindHalfPresent(benchmark::State &state) {
    auto table = std::make_unique<ZStringTable>();
    const std::vector<std::string> names = typicalNames(int(state.range(0)));
    std::vector<std::string> probes;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i % 2 == 0) table->intern(names[i].c_str());
        probes.push_back(names[i]);
    }
    for (auto _ : state) {
        for (const std::string &probe : probes) benchmark::DoNotOptimize(table->find(probe.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(probes.size()));
}
BENCHMARK(BM_FindHalfPresent)->Arg(1000)->Arg(20000);

// New names into a fresh table: lookup, copy into the store and insertion.
void BM_InternNew(benchmark::State &state) {
    const std::vector<std::string> names = typicalNames(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<ZStringTable>();
        state.ResumeTiming();
        for (const std::string &name : names) benchmark::DoNotOptimize(table->intern(name.c_str()));
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_InternNew)->Arg(1000)->Arg(20000);

}  // namespace
