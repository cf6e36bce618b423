#pragma once
// A tiny game made by an end-to-end test and played by the built program: game.xml with a small
// screen (400 x 300 unless the test asks for another), one package whose start scene the test
// names, the files the test writes into the scene's folder or the game folder, and a headless run
// on a replay file (tests/support/ProgramRun.h) with what it logged and recorded.
//
// Owns its folder (removed with everything in it at the end). Main thread of the test only.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "framework/image/KImage.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"

namespace tinygame {

using endtoend::expectCleanRun;
using endtoend::headless;
using endtoend::replayErrors;
using endtoend::replayFailed;

// A PNG picture of w x h pixels of one colour (0xAARRGGBB), round when asked.
inline std::string picture(int w, int h, uint32_t colour, bool round = false) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h), colour);
    if (round)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const float dx = x + 0.5f - w * 0.5f, dy = y + 0.5f - h * 0.5f;
                if (dx * dx + dy * dy > w * w * 0.25f) pixels[static_cast<size_t>(y * w + x)] = 0;
            }
    const std::vector<uint8_t> png = encodePicture(pixels.data(), w, h, true, KImage::kFilePng);
    return std::string(png.begin(), png.end());
}

// A scene-file element: its name, picture, size and place.
inline std::string element(const std::string &name, const std::string &image, int w, int h, int x, int y, int z = 10) {
    std::ostringstream text;
    text << "O " << name << (image.empty() ? "" : ":" + image) << "\n";
    if (!image.empty()) text << "I " << image << "\n";
    if (w > 0 && h > 0) text << "W " << w << "\nH " << h << "\n";
    text << "X 1\nK 0 " << x << "\nY 1\nK 0 " << y << "\nZ 1\nK 0 " << z << "\nR 1\nK 0 1\nS 1\nK 0 1\n";
    return text.str();
}

// A game folder holding one scene of the given name as its start, with a width x height screen.
class TinyGame {
public:
    explicit TinyGame(const std::string &scene, const std::string &safeName = "TinyGame", int width = 400,
                      int height = 300)
        : m_player(m_root.path()), m_scene(scene) {
        const std::string w = std::to_string(width), h = std::to_string(height);
        m_root.write("game/game.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Game>
  <GameName>)" + safeName + R"(</GameName>
  <SafeGameName>)" + safeName + R"(</SafeGameName>
  <GameVersion>0.1</GameVersion>
  <ScreenWidth>)" + w + R"(</ScreenWidth>
  <ScreenHeight>)" + h + R"(</ScreenHeight>
  <WideScreen>no</WideScreen>
  <WideScreenWidth>)" + w + R"(</WideScreenWidth>
  <HDResolution>no</HDResolution>
  <CollectorsEdition>no</CollectorsEdition>
</Game>
)");
        m_root.write("game/data/game.cfg", "textures.atlas=0\nstartup=" + scene + "\n");
        m_root.write("game/data/content.cfg", "main=main\n");
        m_root.write("game/data/main/scenes.cfg", "data/main/data/scenes/" + scene + "/" + scene + "\n");
    }

    // A file of the scene's folder.
    void write(const std::string &name, const std::string &bytes) const {
        m_root.write("game/data/main/data/scenes/" + m_scene + "/" + name, bytes);
    }
    // A file of the game folder (a path below it).
    void writeGameFile(const std::string &path, const std::string &bytes) const { m_root.write("game/" + path, bytes); }

    using Run = endtoend::ProgramRun;

    // Runs the program on the replay; a run that does not end within two minutes is killed.
    Run play(const std::string &replay) const { return m_player.play(replay); }

private:
    TempFolder m_root;
    endtoend::ReplayPlayer m_player;
    std::string m_scene;
};

}  // namespace tinygame
