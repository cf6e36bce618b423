// Whole-file loads through the archive chain, the way the game reads pictures, sounds and scene
// files: the same set of files as loose files of the game folder, in a tar pack and in a zip pack
// (deflated). Each benchmark reads every file of the set once per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestTar.h"
#include "tests/support/TestZip.h"

namespace {

constexpr int kFileCount = 16;

// Contents that compress about as well as game data: text-like runs with some noise.
std::string contents(size_t size, uint32_t seed) {
    static const char *const words[] = {"scene ", "object=", "lantern ", "0.125 ", "\r\n", "hint_", "x=512 ", "y=384 "};
    std::string out;
    out.reserve(size + 16);
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < size) {
        state = state * 1664525u + 1013904223u;
        if (state >> 28 == 0) {
            out += static_cast<char>(state >> 8);
        } else {
            out += words[(state >> 16) % 8];
        }
    }
    out.resize(size);
    return out;
}

std::string entryName(size_t size, int index) {
    return "bench" + std::to_string(size) + "/file_" + std::to_string(index) + ".bin";
}

enum class Source { Folder, Tar, Zip };

// The files of one size: loose under "loose/" in the game folder, and in "packs/<size>.tar" and
// "packs/<size>.zip" (entries under "packed/", so only the mounted pack can answer for them).
// Returns the names to load for the source.
std::vector<std::string> prepare(Source source, size_t size) {
    gameFolder();
    KSystem::initialize();
    KResource::removeArchives();
    const std::string root = gameFolder().string();
    const std::string tarPath = root + "/packs/" + std::to_string(size) + ".tar";
    const std::string zipPath = root + "/packs/" + std::to_string(size) + ".zip";
    if (!std::filesystem::exists(zipPath)) {
        TarWriter tar;
        std::vector<ZipItem> zipItems;
        for (int i = 0; i < kFileCount; ++i) {
            std::string data = contents(size, uint32_t(i));
            writeGameFile("loose/" + entryName(size, i), data);
            tar.file("packed/" + entryName(size, i), data);
            zipItems.emplace_back("packed/" + entryName(size, i), data);
        }
        tar.end();
        tar.save(tarPath);
        if (!writeZip(zipPath, zipItems)) return {};
    }
    std::vector<std::string> names;
    const char *folder = source == Source::Folder ? "/loose/" : "/packed/";
    for (int i = 0; i < kFileCount; ++i)
        names.push_back(std::string(KSystem::getDataPath()) + folder + entryName(size, i));
    if (source == Source::Tar && KResource::addArchive(tarPath.c_str(), nullptr) != 0) return {};
    if (source == Source::Zip && KResource::addArchive(zipPath.c_str(), nullptr) != 0) return {};
    return names;
}

void BM_LoadWholeFiles(benchmark::State &state, Source source) {
    const size_t size = size_t(state.range(0));
    const std::vector<std::string> names = prepare(source, size);
    if (names.empty()) {
        state.SkipWithError("the fixture could not be made");
        return;
    }
    for (auto _ : state) {
        for (const std::string &name : names) {
            char *data = nullptr;
            int read = 0;
            if (!KResource::loadFile(name.c_str(), &data, &read) || size_t(read) != size) {
                state.SkipWithError(("cannot load " + name).c_str());
                delete[] data;
                KResource::removeArchives();
                return;
            }
            benchmark::DoNotOptimize(data);
            delete[] data;
        }
    }
    KResource::removeArchives();
    state.SetItemsProcessed(state.iterations() * kFileCount);
    state.SetBytesProcessed(state.iterations() * kFileCount * int64_t(size));
}
BENCHMARK_CAPTURE(BM_LoadWholeFiles, folder, Source::Folder)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadWholeFiles, tar, Source::Tar)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadWholeFiles, zip, Source::Zip)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
