// Whole-file loads through the archive chain, the way the game reads pictures, sounds and scene
// files: the same 16 files as loose files of the game folder, in a tar pack and in a zip pack
// (deflated). Each benchmark reads every file of the set once per iteration, and in the same
// iteration (untimed) does the same with the bare system or library: open/fstat/read/close for
// loose files, pread at the entry's offset for the tar, minizip for the zip. The counter "ratio"
// is the chain's time over that floor's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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

using Clock = std::chrono::steady_clock;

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

struct FileSet {
    std::vector<std::string> names;       // for the chain
    std::vector<std::string> loosePaths;  // the loose files on disk
    std::vector<std::string> entries;     // the entry names inside the packs
    std::string tarPath, zipPath;
};

// The files of one size: loose under "loose/" in the game folder, and in "packs/<size>.tar" and
// "packs/<size>.zip" (entries under "packed/", so only the mounted pack can answer for them).
FileSet prepare(Source source, size_t size) {
    gameFolder();
    KSystem::initialize();
    KResource::removeArchives();
    FileSet set;
    const std::string root = gameFolder().string();
    set.tarPath = root + "/packs/" + std::to_string(size) + ".tar";
    set.zipPath = root + "/packs/" + std::to_string(size) + ".zip";
    if (!std::filesystem::exists(set.zipPath)) {
        TarWriter tar;
        std::vector<ZipItem> zipItems;
        for (int i = 0; i < kFileCount; ++i) {
            std::string data = contents(size, uint32_t(i));
            writeGameFile("loose/" + entryName(size, i), data);
            tar.file("packed/" + entryName(size, i), data);
            zipItems.emplace_back("packed/" + entryName(size, i), data);
        }
        tar.end();
        tar.save(set.tarPath);
        if (!writeZip(set.zipPath, zipItems)) return {};
    }
    const char *folder = source == Source::Folder ? "/loose/" : "/packed/";
    for (int i = 0; i < kFileCount; ++i) {
        set.names.push_back(std::string(KSystem::getDataPath()) + folder + entryName(size, i));
        set.loosePaths.push_back(root + "/loose/" + entryName(size, i));
        set.entries.push_back("packed/" + entryName(size, i));
    }
    if (source == Source::Tar && KResource::addArchive(set.tarPath.c_str(), nullptr) != 0) return {};
    if (source == Source::Zip && KResource::addArchive(set.zipPath.c_str(), nullptr) != 0) return {};
    return set;
}

// The floors: what the bare system or library needs for the same files.
class Floor {
public:
    Floor(Source source, const FileSet &set) : m_source(source), m_set(set) {
        if (source == Source::Tar) {
            m_tar = open(set.tarPath.c_str(), O_RDONLY | O_CLOEXEC);
            // Entry offsets as a reader that knows the archive would keep them: header, then data.
            const std::string bytes = readFile(set.tarPath);
            for (size_t at = 0; at + 512 <= bytes.size();) {
                const std::string name = bytes.substr(at, 100).c_str();
                const long long length = strtoll(bytes.substr(at + 124, 12).c_str(), nullptr, 8);
                if (name.empty()) break;
                m_offsets.push_back({int64_t(at) + 512, length});
                at += 512 + size_t((length + 511) / 512 * 512);
            }
        }
        if (source == Source::Zip) m_zip = unzOpen64(set.zipPath.c_str());
    }
    ~Floor() {
        if (m_tar >= 0) close(m_tar);
        if (m_zip) unzClose(m_zip);
    }

    // Reads every file whole into a new buffer; false on any failure.
    bool run() {
        for (int i = 0; i < kFileCount; ++i) {
            if (!(m_source == Source::Folder ? loose(i) : m_source == Source::Tar ? tarEntry(i) : zipEntry(i)))
                return false;
        }
        return true;
    }

private:
    bool loose(int i) {
        const int file = open(m_set.loosePaths[size_t(i)].c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) return false;
        struct stat info;
        bool ok = fstat(file, &info) == 0;
        char *data = ok ? new char[size_t(info.st_size) + 1] : nullptr;
        ok = ok && read(file, data, size_t(info.st_size)) == info.st_size;
        benchmark::DoNotOptimize(data);
        delete[] data;
        close(file);
        return ok;
    }
    bool tarEntry(int i) {
        if (size_t(i) >= m_offsets.size()) return false;
        const auto [offset, length] = m_offsets[size_t(i)];
        char *data = new char[size_t(length) + 1];
        const bool ok = pread(m_tar, data, size_t(length), offset) == length;
        benchmark::DoNotOptimize(data);
        delete[] data;
        return ok;
    }
    bool zipEntry(int i) {
        if (!m_zip || unzLocateFile(m_zip, m_set.entries[size_t(i)].c_str(), 0) != UNZ_OK) return false;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) return false;
        char *data = new char[size_t(info.uncompressed_size) + 1];
        const bool ok =
            unzReadCurrentFile(m_zip, data, unsigned(info.uncompressed_size)) == int(info.uncompressed_size);
        unzCloseCurrentFile(m_zip);
        benchmark::DoNotOptimize(data);
        delete[] data;
        return ok;
    }

    Source m_source;
    const FileSet &m_set;
    int m_tar = -1;
    unzFile m_zip = nullptr;
    std::vector<std::pair<int64_t, int64_t>> m_offsets;
};

void BM_LoadWholeFiles(benchmark::State &state, Source source) {
    const size_t size = size_t(state.range(0));
    const FileSet set = prepare(source, size);
    if (set.names.empty()) {
        state.SkipWithError("the fixture could not be made");
        return;
    }
    Floor floor(source, set);
    Clock::duration ours{}, bare{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (const std::string &name : set.names) {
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
        const Clock::time_point middle = Clock::now();
        state.PauseTiming();
        if (!floor.run()) {
            state.SkipWithError("the floor could not read the files");
            break;
        }
        bare += Clock::now() - middle;
        ours += middle - start;
        state.ResumeTiming();
    }
    KResource::removeArchives();
    state.SetItemsProcessed(state.iterations() * kFileCount);
    state.SetBytesProcessed(state.iterations() * kFileCount * int64_t(size));
    const double floorSeconds = std::chrono::duration<double>(bare).count();
    state.counters["floor_us"] = benchmark::Counter(floorSeconds * 1e6 / double(state.iterations()));
    state.counters["ratio"] = floorSeconds > 0 ? std::chrono::duration<double>(ours).count() / floorSeconds : 0.0;
}
BENCHMARK_CAPTURE(BM_LoadWholeFiles, folder, Source::Folder)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadWholeFiles, tar, Source::Tar)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadWholeFiles, zip, Source::Zip)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
