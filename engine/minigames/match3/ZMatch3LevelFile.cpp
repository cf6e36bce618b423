/*
 * Turns the bytes of a match-3 level file into owned board records and supplies a built-in board.
 * loadInfoTables builds the path and reads the file, parseInfoTables checks the header before it
 * touches a record, and copyFrom decodes each record at fixed offsets. Refusal is total: one bad
 * record drops those already decoded, so a caller gets the complete container or null. Multi-byte
 * numbers are assembled from single bytes, so neither the buffer's alignment nor the machine's
 * byte order matters.
 */
#include "engine/minigames/match3/ZMatch3LevelFile.h"

#include "engine/core/base/VyResourceFile.h"
#include "framework/system/KLog.h"

#include <cstdio>
#include <cstring>

namespace NSMatch3 {

namespace {

constexpr const char *kSubject = "Match3";

// Offsets inside a level record and inside one of its cell records.
constexpr size_t kCellsAt = 16;
// The grid takes 400 * 264 = 105600 bytes, so the kinds start at 105616, and 30 kinds of 8 bytes
// end the record at 105856. Inside a cell the sequence fills bytes 24 to 143 and the chances 144
// to 263.
constexpr size_t kKindsAt = kCellsAt + ZInfoTable::kGridCells * ZInfoTable::kCellSize;
constexpr size_t kSequenceAt = 24;
constexpr size_t kChancesAt = kSequenceAt + ZInfoTable::kKinds * 4;
static_assert(kKindsAt + ZInfoTable::kKinds * 8 == ZInfoTable::kSize);
static_assert(kChancesAt + ZInfoTable::kKinds * 4 == ZInfoTable::kCellSize);

uint32_t readU32(const uint8_t *at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
int32_t readI32(const uint8_t *at) { return int32_t(readU32(at)); }
float readF32(const uint8_t *at) {
    const uint32_t bits = readU32(at);
    float value;
    // Copying the bits gives the float without reading an integer through a float pointer, which
    // the aliasing rules forbid.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Why a record cannot be played, or null. Kind indexes are not looked at: one outside the kind
// table makes no figure at its turn, which the board handles.
const char *recordFault(const ZInfoTable &record) {
    if (record.columns < 1 || record.columns > ZInfoTable::kMaxSide || record.rows < 1 ||
        record.rows > ZInfoTable::kMaxSide)
        return "board size outside 1..20";
    return nullptr;
}

}  // namespace

// Needs kSize readable bytes and checks neither them nor the values; parseInfoTables makes sure of
// the length before the call and of the board size after it.
std::unique_ptr<ZInfoTable> ZInfoTable::copyFrom(const uint8_t *bytes) {
    auto record = std::make_unique<ZInfoTable>();
    record->columns = readI32(bytes);
    record->rows = readI32(bytes + 4);
    record->reserved = readF32(bytes + 8);
    record->dropSide = readI32(bytes + 12);
    for (int i = 0; i < kGridCells; i++) {
        const uint8_t *at = bytes + kCellsAt + size_t(i) * kCellSize;
        Cell &cell = record->cells[size_t(i)];
        // Bytes 1-3, 9-11 and 18-23 of a cell record are skipped.
        cell.flags = at[0];
        cell.initialKind = readI32(at + 4);
        cell.hasSpawner = at[8];
        for (int s = 0; s < 4; s++) cell.spawnerSides[size_t(s)] = at[12 + s];
        cell.sequenceMode = at[16];
        cell.sequenceLoop = at[17];
        for (int k = 0; k < kKinds; k++) {
            cell.sequence[size_t(k)] = readI32(at + kSequenceAt + size_t(k) * 4);
            cell.chances[size_t(k)] = readF32(at + kChancesAt + size_t(k) * 4);
        }
    }
    for (int k = 0; k < kKinds; k++) {
        const uint8_t *at = bytes + kKindsAt + size_t(k) * 8;
        record->kinds[size_t(k)] = Kind{readI32(at), readU32(at + 4)};
    }
    return record;
}

std::unique_ptr<ZLevelFile> parseInfoTables(const uint8_t *data, size_t size, const char *name) {
    auto refuse = [name](const char *why) {
        KLog::error(kSubject, "level file '%s' refused: %s", name, why);
        return nullptr;
    };
    // This test must come first, as the ones after it read the header at fixed offsets.
    if (size < ZLevelFile::kHeaderSize) return refuse("shorter than its header");
    if (readU32(data) != ZLevelFile::kMagic) return refuse("not a level file");
    if (readU32(data + 4) != ZLevelFile::kVersion) return refuse("unknown version");
    if (readU32(data + 8) != size) return refuse("its size field differs from its length");
    // The count is compared with the space divided by the record size, so a huge count cannot
    // overflow a product. A file of 211760 bytes, for example, has room for (211760 - 48) / 105856
    // = 2 records.
    const int32_t count = readI32(data + 32);
    // The records must lie inside the file; bytes after the last one are left alone.
    if (count < 0 || size_t(count) > (size - ZLevelFile::kHeaderSize) / ZInfoTable::kSize)
        return refuse("its record count runs past its end");

    auto file = std::make_unique<ZLevelFile>();
    file->fileSize = uint32_t(size);
    std::memcpy(file->reserved.data(), data + 12, file->reserved.size());
    const int32_t growStep = readI32(data + 36);
    file->growStep = growStep >= 1 ? growStep : 10;
    file->records.reserve(size_t(count));
    for (int32_t k = 0; k < count; k++) {
        std::unique_ptr<ZInfoTable> record =
            ZInfoTable::copyFrom(data + ZLevelFile::kHeaderSize + size_t(k) * ZInfoTable::kSize);
        if (const char *why = recordFault(*record)) {
            KLog::error(kSubject, "level file '%s' refused: record %d: %s", name, int(k), why);
            return nullptr;
        }
        file->records.push_back(std::move(record));
    }
    return file;
}

std::unique_ptr<ZLevelFile> loadInfoTables(const char *folder, const char *sceneName) {
    char path[260];
    const int n = std::snprintf(path, sizeof path, "%s/%s.m3bin", folder ? folder : "", sceneName ? sceneName : "");
    // snprintf returns the length it wanted, so 260 or more means the path was cut; it is given
    // up, without a log line, instead of opening some other name.
    if (n < 0 || size_t(n) >= sizeof path) return nullptr;
    VyResourceFile file;
    if (!file.readFile(path)) return nullptr;
    return parseInfoTables(reinterpret_cast<const uint8_t *>(file.data), size_t(file.size), path);
}

const ZInfoTable &defaultInfoTable() {
    static const ZInfoTable table = [] {
        ZInfoTable t;
        t.columns = 9;
        t.rows = 9;
        t.reserved = 3.0f;
        t.dropSide = 2;
        for (ZInfoTable::Cell &cell : t.cells) cell.flags = ZInfoTable::kExists;
        // Border spawners feed the board from the side opposite the drop side they serve.
        auto spawn = [&t](int column, int row, int side) {
            ZInfoTable::Cell &cell = t.cell(column, row);
            cell.hasSpawner = 1;
            cell.spawnerSides[size_t(side)] = 1;
            for (int k = 0; k < 5; k++) cell.chances[size_t(k)] = 100.0f;
        };
        // A corner is visited twice and serves two sides: cell (0, 0) spawns for drop side 2 as
        // part of the top row and for side 1 as part of the left column.
        for (int i = 0; i < 9; i++) {
            spawn(i, 0, 2);
            spawn(i, 8, 0);
            spawn(0, i, 1);
            spawn(8, i, 3);
        }
        static constexpr uint32_t kColours[5] = {0xFF00FFFF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF, 0xFFFFFFFF};
        // Each id equals its index, so a kind matches only itself.
        for (int k = 0; k < ZInfoTable::kKinds; k++)
            t.kinds[size_t(k)] = ZInfoTable::Kind{k, k < 5 ? kColours[k] : 0xFFFFFFFFu};
        return t;
    }();
    return table;
}

}  // namespace NSMatch3
