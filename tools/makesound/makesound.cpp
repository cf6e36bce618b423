// Synthesises the demo game's sounds.
//
//   vy_makesound <output folder>
//
// Writes under <output>/data/: the sound effects as sounds/<name>.wav and the voice line as
// voice/greeting.wav (Effects.cpp), and the music loops as music/<name>.ogg (Music.cpp): title,
// workshop, drawer, loft, tower, works and puzzles. Mono, 22050 Hz. The sounds depend on nothing
// but this program and the encoder, so every build makes the same ones.

#include "tests/support/TestSounds.h"
#include "tools/makesound/Sounds.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool writeFile(const std::filesystem::path &path, const soundtest::Bytes &bytes) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vy_makesound <output folder>\n");
        return 2;
    }
    using namespace makesound;
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "data";
    bool written = true;
    for (const Effect &effect : effects())
        written = written && writeFile(data / effect.path, soundtest::wav16(1, kRate, toPcm(effect.sound)));
    const struct {
        const char *name;
        Buffer (*make)();
    } tracks[] = {{"title", titleMusic}, {"workshop", workshopMusic}, {"drawer", drawerMusic},  {"loft", loftMusic},
                  {"tower", towerMusic}, {"works", worksMusic},       {"puzzles", puzzlesMusic}};
    for (const auto &track : tracks) {
        if (!written) break;
        const soundtest::Bytes music = soundtest::encodeOgg(1, kRate, toFloat(track.make()));
        written = !music.empty() && writeFile(data / "music" / (std::string(track.name) + ".ogg"), music);
    }
    if (!written) {
        std::fprintf(stderr, "vy_makesound: cannot write the sounds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
