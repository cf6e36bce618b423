#pragma once
// Match-3 level files ("<scene folder>/<scene name>.m3bin"): one level record per board of a
// table-driven match-3 scene, in board order. A record lays out a board: its size, which cells
// exist, are frozen, closed or left out of matches, which cells spawn figures and how, the
// figures placed at the start and the colours of the 30 figure kinds.
//
// The file is a 48-byte header (magic 00 49 33 4D, version 1, the file's own length, the record
// count) followed by the records, 105856 bytes each, little-endian. Every record holds a fixed
// 20 x 20 grid of 264-byte cell records, of which only the first `columns` of the first `rows`
// rows are used. The program only reads these files.
//
// A damaged file (short, wrong length, records that would run past its end, a board size
// outside 1..20) is refused whole with one log line; the scene then plays the built-in level. A
// missing file is no error. Kind indexes are kept as they are: one outside the kind table makes
// no figure at its turn.
//
// Ownership: the container owns its records. The built-in level is one record kept for the
// whole run. Any thread; the built-in level is made once under a static initialiser.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace NSMatch3 {

// One board's layout.
struct ZInfoTable {
    static constexpr int kMaxSide = 20;
    static constexpr int kGridCells = kMaxSide * kMaxSide;
    static constexpr int kKinds = 30;
    static constexpr size_t kCellSize = 264;
    static constexpr size_t kSize = 105856;

    enum CellFlag : uint8_t {
        kExists = 1 << 0,
        kFrozen = 1 << 2,
        kClosed = 1 << 3,
        kUnmatched = 1 << 6,
    };

    struct Cell {
        uint8_t flags = 0;
        int32_t initialKind = -1;  // kind index of the figure placed at the start, -1 none
        uint8_t hasSpawner = 0;
        std::array<uint8_t, 4> spawnerSides{};  // [s]: spawns while the drop side is s
        uint8_t sequenceMode = 0;               // deals the sequence first
        uint8_t sequenceLoop = 0;               // the sequence starts again after its last entry
        std::array<int32_t, kKinds> sequence;   // kind indexes dealt in order, -1 unused
        std::array<float, kKinds> chances{};    // weights of kinds 0-29, in percent

        Cell() { sequence.fill(-1); }
    };

    struct Kind {
        int32_t id = -1;               // what matching compares
        uint32_t colour = 0xFFFFFFFF;  // 0xRRGGBBAA
    };

    int32_t columns = 0;
    int32_t rows = 0;
    float reserved = 0.0f;
    int32_t dropSide = 2;  // 0 up, 1 right, 2 down, 3 left
    std::array<Cell, kGridCells> cells;
    std::array<Kind, kKinds> kinds;

    const Cell &cell(int column, int row) const { return cells[size_t(row * kMaxSide + column)]; }
    Cell &cell(int column, int row) { return cells[size_t(row * kMaxSide + column)]; }

    // The record from its kSize bytes, field by field.
    static std::unique_ptr<ZInfoTable> copyFrom(const uint8_t *bytes);
};

// The in-memory level file: the header fields and the owned records.
struct ZLevelFile {
    static constexpr uint32_t kMagic = 0x4D334900;
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kHeaderSize = 48;

    uint32_t magic = kMagic;
    uint32_t version = kVersion;
    uint32_t fileSize = 0;
    std::array<uint8_t, 16> reserved{};
    int32_t growStep = 10;  // the writer's list bookkeeping, kept positive
    std::vector<std::unique_ptr<ZInfoTable>> records;
};

// Reads "<folder>/<sceneName>.m3bin" through the archive chain: none when the file is missing or
// refused (with its log line).
std::unique_ptr<ZLevelFile> loadInfoTables(const char *folder, const char *sceneName);
// Parses a whole level file held in memory; name is what the log line calls it.
std::unique_ptr<ZLevelFile> parseInfoTables(const uint8_t *data, size_t size, const char *name);

// The built-in 9 x 9 level: every cell exists, the border cells spawn kinds 0-4 toward the
// board, no initial figures. Made on first use and kept for the run.
const ZInfoTable &defaultInfoTable();

}  // namespace NSMatch3
