// libFuzzer target for match-3 play: the input is a whole ".m3bin" level file; one the reader
// accepts becomes the scene's level file, a board is built from each of its first records, and
// each board is played: a few hundred ticks with a random swap (a click on a cell, then on a
// neighbour, or a drag) every few ticks, drawn from a generator seeded by the input.

#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/minigames/match3/ZMatch3.h"
#include "engine/minigames/match3/ZMatch3LevelFile.h"
#include "engine/minigames/match3/ZMatch3Table.h"
#include "fuzz/FuzzSupport.h"
#include "framework/system/KRandom.h"
#include "tests/support/TestScenes.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr float kCell = 30.0f;
constexpr size_t kBoards = 3;

// The input's own seed for the player's moves (FNV-1a).
uint32_t seedOf(const uint8_t *data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; i++) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

// A random move on a board: a click on a cell and one on a neighbour, or a drag.
void move(NSMatch3::ZTable &board) {
    if (board.columns <= 0 || board.rows <= 0) return;
    NSMatch3::ZField *cell =
        board.cellAt(int(KRandom::next() % unsigned(board.columns)), int(KRandom::next() % unsigned(board.rows)));
    if (!cell) return;
    const uint32_t choice = KRandom::next() % 8;
    if (choice < 4) {
        const int dc[] = {1, -1, 0, 0}, dr[] = {0, 0, 1, -1};
        board.click(cell);
        board.click(board.cellAt(cell->column + dc[choice], cell->row + dr[choice]));
    } else if (choice < 7) {
        board.dragMove(cell, int(choice - 4));
    } else {
        board.click(nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool prepared = (ZStringTable::instance().registerPredefinedIdentifiers(), buildTrigTables(), true);
    (void)prepared;
    if (size > kBoards * NSMatch3::ZInfoTable::kSize + (1u << 12)) return 0;
    // Only what the reader accepts is played (its refusals have their own target).
    const std::unique_ptr<NSMatch3::ZLevelFile> level = NSMatch3::parseInfoTables(data, size, "fuzz.m3bin");
    if (!level || level->records.empty()) return 0;
    writeGameFile("data/m3/m3.m3bin", fuzzing::text(data, size));

    static StandaloneContent content;
    auto scene = std::make_unique<NSMatch3::ZMatch3>(content);
    ZStringTable &strings = ZStringTable::instance();
    {
        VyScene::Identity named = scene->identity();
        named.folder = strings.intern("data/m3");
        named.localName = named.fullName = strings.intern("m3");
        scene->setIdentity(named);
    }
    const size_t boards = std::min(kBoards, level->records.size());
    for (size_t i = 0; i < boards; i++) {
        const NSMatch3::ZInfoTable &record = *level->records[i];
        const std::string name = i == 0 ? "match3" : "match3_" + std::to_string(i);
        const float width = kCell * float(std::clamp(record.columns, 1, NSMatch3::ZInfoTable::kMaxSide)),
                    height = kCell * float(std::clamp(record.rows, 1, NSMatch3::ZInfoTable::kMaxSide));
        ZSceneElement &element =
            addTestElement(*scene, name.c_str(), 200.0f + 1300.0f * float(i), 300.0f, width, height);
        element.findCustomProperty("value", true)->value.setNumber(float(i));
    }
    for (int kind = 0; kind < 8; kind++) {
        ZSceneElement &figure = addTestElement(*scene, ("figure_" + std::to_string(kind)).c_str(), -500, -500, 20, 20);
        figure.findCustomProperty("value", true)->value.setNumber(float(kind));
        figure.setVisible(false);
    }
    scene->script().compileText("", scene->script().topBlock, "fuzz", false);
    scene->script().link();
    scene->script().runInit();
    scene->init();
    for (auto &board : scene->boards) board->dropSpeedValue.setNumber(10.0f);
    scene->onContentLoaded();

    KRandom::seed(seedOf(data, size));
    for (int tick = 0; tick < 400; tick++) {
        for (auto &board : scene->boards) {
            if (tick % 4 == 3) move(*board);
            board->update();
        }
    }
    return 0;
}
