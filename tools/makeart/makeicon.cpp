// Draws the program's icon, the runtime's emblem at 64 x 64, and writes it as C++ source that the
// window's icon (framework/window/KProgramIcon.cpp) compiles in:
//
//   vy_makeicon <output file>
//
// The file defines kProgramIconSize and kProgramIconPixels, its words 0xAARRGGBB, rows top-down.
// The picture depends on nothing but this program, so every build makes the same bytes.

#include "Art.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    constexpr int kSize = 64;
    const makeart::Picture icon = makeart::drawEmblem(kSize);
    FILE *out = fopen(argv[1], "w");
    if (!out) {
        fprintf(stderr, "makeicon: cannot write %s\n", argv[1]);
        return 1;
    }
    fprintf(out, "// Written by vy_makeicon (tools/makeart) at build time: the program's icon.\n");
    fprintf(out, "constexpr int kProgramIconSize = %d;\n", kSize);
    fprintf(out, "constexpr uint32_t kProgramIconPixels[%d] = {", kSize * kSize);
    for (size_t i = 0; i < icon.pixels.size(); i++) {
        const makeart::Colour &p = icon.pixels[i];
        auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        const uint32_t word = byte(p.a) << 24 | byte(p.r) << 16 | byte(p.g) << 8 | byte(p.b);
        fprintf(out, "%s0x%08X,", i % 8 == 0 ? "\n    " : " ", word);
    }
    fprintf(out, "\n};\n");
    const bool written = fclose(out) == 0;
    if (!written) fprintf(stderr, "makeicon: cannot write %s\n", argv[1]);
    return written ? 0 : 1;
}
