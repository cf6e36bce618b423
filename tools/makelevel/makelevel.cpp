// Writes a match-3 level file from its text (see LevelText.h):
//
//   vy_makelevel <level text> <level file>
//
// A wrong text names its line on standard error and writes nothing.

#include "tools/makelevel/LevelText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <level text> <level file>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "makelevel: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::unique_ptr<NSMatch3::ZInfoTable>> boards;
    std::string error;
    if (!makelevel::parseLevelText(text, boards, error)) {
        fprintf(stderr, "makelevel: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string bytes = makelevel::levelFileBytes(boards);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) {
        fprintf(stderr, "makelevel: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
