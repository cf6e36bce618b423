#pragma once
// Match-3 level files (".m3bin") made by the tests and the fuzz seeds: a level record written
// byte by byte at its offsets, independently of the reader, and a whole file around records.

#include "engine/minigames/match3/ZMatch3LevelFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testm3 {

inline void put32(uint8_t *at, uint32_t v) {
    for (int i = 0; i < 4; i++) at[i] = uint8_t(v >> (8 * i));
}
inline void putFloat(uint8_t *at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(at, bits);
}

// A record's 105856 bytes: size, drop side, the 20 x 20 cell records of 264 bytes from byte 16,
// the 30 kind entries of 8 bytes from byte 105616.
inline std::vector<uint8_t> recordBytes(const NSMatch3::ZInfoTable &t) {
    std::vector<uint8_t> bytes(105856, 0);
    put32(&bytes[0], uint32_t(t.columns));
    put32(&bytes[4], uint32_t(t.rows));
    putFloat(&bytes[8], t.reserved);
    put32(&bytes[12], uint32_t(t.dropSide));
    for (size_t i = 0; i < 400; i++) {
        uint8_t *at = &bytes[16 + i * 264];
        const NSMatch3::ZInfoTable::Cell &cell = t.cells[i];
        at[0] = cell.flags;
        put32(at + 4, uint32_t(cell.initialKind));
        at[8] = cell.hasSpawner;
        for (size_t s = 0; s < 4; s++) at[12 + s] = cell.spawnerSides[s];
        at[16] = cell.sequenceMode;
        at[17] = cell.sequenceLoop;
        for (size_t k = 0; k < 30; k++) {
            put32(at + 24 + k * 4, uint32_t(cell.sequence[k]));
            putFloat(at + 144 + k * 4, cell.chances[k]);
        }
    }
    for (size_t k = 0; k < 30; k++) {
        put32(&bytes[105616 + k * 8], uint32_t(t.kinds[k].id));
        put32(&bytes[105616 + k * 8 + 4], t.kinds[k].colour);
    }
    return bytes;
}

// A whole level file: the 48-byte header (magic, version 1, the file's length, the record count,
// growth step 10), then the records.
inline std::string levelFile(const std::vector<NSMatch3::ZInfoTable> &records) {
    std::vector<uint8_t> bytes(48, 0);
    for (const NSMatch3::ZInfoTable &record : records) {
        const std::vector<uint8_t> more = recordBytes(record);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    put32(&bytes[0], 0x4D334900);
    put32(&bytes[4], 1);
    put32(&bytes[8], uint32_t(bytes.size()));
    put32(&bytes[32], uint32_t(records.size()));
    put32(&bytes[36], 10);
    return std::string(bytes.begin(), bytes.end());
}

// A board of columns x rows existing cells, kinds 0..kinds-1 with ids equal to their index, no
// spawners.
inline NSMatch3::ZInfoTable plainBoard(int columns, int rows, int kinds = 5) {
    NSMatch3::ZInfoTable t;
    t.columns = columns;
    t.rows = rows;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) t.cell(c, r).flags = NSMatch3::ZInfoTable::kExists;
    for (int k = 0; k < kinds; k++) t.kinds[size_t(k)] = NSMatch3::ZInfoTable::Kind{k, 0xFFFFFFFF};
    return t;
}

}  // namespace testm3
