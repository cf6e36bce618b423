// A program the save tests run and kill: it saves for ever under the stem it is given, each save
// holding its number (from the first number given, counting up) and a few hundred kilobytes of
// filler, so that a kill lands in the middle of a write. After its first save is in place it
// writes "ready" on standard output.
//
//   save_loop_helper <stem> <first number>

#include "engine/core/save/VySaveArchive.h"
#include "engine/core/save/VySaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    const char *stem = argv[1];
    const int32_t first = static_cast<int32_t>(std::atoi(argv[2]));
    std::vector<uint8_t> filler(60000);
    for (int32_t n = first;; n++) {
        for (size_t i = 0; i < filler.size(); i++) filler[i] = static_cast<uint8_t>(n + int32_t(i));
        VySaveArchive archive;
        if (!archive.beginWrite()) return 3;
        int32_t number = n;
        archive.serializeInt(number);
        for (int chunk = 0; chunk < 5; chunk++) archive.serializeBytes(filler.data(), int(filler.size()));
        archive.serializeInt(number);
        if (!VySaveFile::write(stem, archive.bytes().data(), archive.bytes().size())) return 4;
        if (n == first) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}
