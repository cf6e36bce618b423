/*
 * Turns a readable board description into match-3 boards, and boards into the bytes of a level
 * file. The parser goes line by line with one board in progress: a "board" line closes the board
 * before it and starts another, and the end of the text closes the last. Rows and spawns are
 * checked against what the board's earlier lines set, so "kinds" must come before both, and "drop"
 * before "spawn". The first error stops the parse with its line number. The writer then puts each
 * board into a record of fixed size at fixed offsets.
 */
#include "tools/makelevel/LevelText.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace makelevel {

namespace {

using NSMatch3::ZInfoTable;
using NSMatch3::ZLevelFile;

// The index is the value kept in dropSide and the slot used in spawnerSides, so this order and the
// cases of isUpstreamEdge must agree.
constexpr const char *kDropSides[] = {"up", "right", "down", "left"};

// A board being read, with how many of its rows were given.
struct Reading {
    std::unique_ptr<ZInfoTable> board;
    // Also the index of the row that the next "row" line fills.
    int rowsGiven = 0;
    // Stays 0 until the board's "kinds" line, and while it is 0 kindOf refuses every letter.
    int kinds = 0;
};

// Always returns false, so that a caller can set the message and leave in one statement.
bool fail(std::string &error, int line, const std::string &why) {
    error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// A kind letter of the board (A..Z, or a..z for a frozen cell), or -1.
int kindOf(char c, int kinds) {
    const int kind = std::isupper(static_cast<unsigned char>(c))   ? c - 'A'
                     : std::islower(static_cast<unsigned char>(c)) ? c - 'a'
                                                                   : -1;
    // With 3 kinds, 'C' and 'c' give 2 and pass, while 'D' gives 3 and becomes -1.
    return kind < kinds ? kind : -1;
}

bool readRow(Reading &reading, const std::string &cells, int line, std::string &error) {
    ZInfoTable &board = *reading.board;
    if (reading.rowsGiven >= board.rows)
        return fail(error, line, "more rows than the board's " + std::to_string(board.rows));
    if (int(cells.size()) != board.columns)
        return fail(error, line,
                    "a row of " + std::to_string(cells.size()) + " cells on a board of " +
                        std::to_string(board.columns) + " columns");
    for (int column = 0; column < board.columns; column++) {
        ZInfoTable::Cell &cell = board.cell(column, reading.rowsGiven);
        const char c = cells[size_t(column)];
        // A hole keeps the cell as the new board made it, without kExists.
        if (c == '#') continue;
        cell.flags = ZInfoTable::kExists;
        if (c == '.') continue;
        const int kind = kindOf(c, reading.kinds);
        if (kind < 0) return fail(error, line, std::string("'") + c + "' is not a cell or a kind of this board");
        cell.initialKind = kind;
        if (std::islower(static_cast<unsigned char>(c))) cell.flags |= ZInfoTable::kFrozen;
    }
    // Counted only once the whole row has been accepted.
    reading.rowsGiven++;
    return true;
}

// The cells at the edge the figures fall away from: the top row when they fall down, and so on.
bool isUpstreamEdge(const ZInfoTable &board, int column, int row) {
    // Figures dropping right (1) come in at column 0; those dropping up (0) come in at the last
    // row.
    switch (board.dropSide) {
        case 0: return row == board.rows - 1;
        case 1: return column == 0;
        case 2: return row == 0;
        default: return column == board.columns - 1;
    }
}

bool readSpawn(Reading &reading, const std::string &letters, int line, std::string &error) {
    ZInfoTable &board = *reading.board;
    std::vector<int> kinds;
    for (char c : letters) {
        // kindOf would also take a lower-case letter, but frozen means nothing for a spawned
        // figure, so only capitals reach it.
        const int kind = std::isupper(static_cast<unsigned char>(c)) ? kindOf(c, reading.kinds) : -1;
        if (kind < 0) return fail(error, line, std::string("'") + c + "' is not a kind of this board");
        kinds.push_back(kind);
    }
    // Also keeps the division by kinds.size() below from dividing by zero.
    if (kinds.empty()) return fail(error, line, "spawn names no kind");
    for (int row = 0; row < board.rows; row++)
        for (int column = 0; column < board.columns; column++) {
            if (!isUpstreamEdge(board, column, row)) continue;
            ZInfoTable::Cell &cell = board.cell(column, row);
            cell.hasSpawner = 1;
            cell.spawnerSides[size_t(board.dropSide)] = 1;
            // Clearing first lets a later "spawn" line replace the chances of an earlier one.
            // "ABCD" then gives four kinds 25 each.
            cell.chances.fill(0.0f);
            for (int kind : kinds) cell.chances[size_t(kind)] = 100.0f / float(kinds.size());
        }
    return true;
}

bool finish(Reading &reading, std::vector<std::unique_ptr<ZInfoTable>> &boards, int line, std::string &error) {
    // No board is open at the first "board" line, nor at the end of a text without boards, which
    // parseLevelText reports itself.
    if (!reading.board) return true;
    if (reading.rowsGiven != reading.board->rows)
        return fail(error, line,
                    "the board before has " + std::to_string(reading.rowsGiven) + " of its " +
                        std::to_string(reading.board->rows) + " rows");
    boards.push_back(std::move(reading.board));
    // Resets the row and kind counts too, so each board needs its own "kinds" line.
    reading = Reading{};
    return true;
}

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The
// four bytes must already exist in the string.
void put32(std::string &bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[at + size_t(i)] = char(uint8_t(value >> (8 * i)));
}

void putFloat(std::string &bytes, size_t at, float value) {
    uint32_t bits;
    // Copies the float's bit pattern; a cast would convert its value instead.
    std::memcpy(&bits, &value, sizeof bits);
    put32(bytes, at, bits);
}

}  // namespace

// When this fails, boards may still hold those completed before the error, so callers must go by
// the result.
bool parseLevelText(const std::string &text, std::vector<std::unique_ptr<ZInfoTable>> &boards, std::string &error) {
    boards.clear();
    std::istringstream in(text);
    Reading reading;
    int line = 0;
    for (std::string raw; std::getline(in, raw);) {
        line++;
        std::istringstream words(raw);
        std::string keyword;
        // Blank and comment lines are skipped after being counted, so the numbers in messages
        // match the text.
        if (!(words >> keyword) || keyword[0] == ';') continue;
        if (keyword == "board") {
            if (!finish(reading, boards, line, error)) return false;
            int columns = 0, rows = 0;
            if (!(words >> columns >> rows) || columns < 1 || rows < 1 || columns > ZInfoTable::kMaxSide ||
                rows > ZInfoTable::kMaxSide)
                return fail(error, line, "a board needs columns and rows of 1 to 20");
            reading.board = std::make_unique<ZInfoTable>();
            reading.board->columns = columns;
            reading.board->rows = rows;
            continue;
        }
        if (!reading.board) return fail(error, line, "'" + keyword + "' before the first board");
        std::string value;
        words >> value;
        if (keyword == "drop") {
            int side = 0;
            while (side < 4 && value != kDropSides[side]) side++;
            // A missing word leaves value empty, which matches no side and ends here too.
            if (side == 4) return fail(error, line, "drop is up, right, down or left");
            reading.board->dropSide = side;
        } else if (keyword == "kinds") {
            // atoi gives 0 for a missing or non-numeric word, which the range check then refuses.
            const int kinds = std::atoi(value.c_str());
            if (kinds < 1 || kinds > 26) return fail(error, line, "kinds is a number of 1 to 26");
            reading.kinds = kinds;
            for (int k = 0; k < kinds; k++) reading.board->kinds[size_t(k)] = ZInfoTable::Kind{k, 0xFFFFFFFFu};
        } else if (keyword == "row") {
            if (!readRow(reading, value, line, error)) return false;
        } else if (keyword == "spawn") {
            if (!readSpawn(reading, value, line, error)) return false;
        } else {
            return fail(error, line, "unknown word '" + keyword + "'");
        }
    }
    // No "board" line follows the last board, so its row count is checked and it is stored here.
    if (!finish(reading, boards, line, error)) return false;
    if (boards.empty()) return fail(error, line, "no board");
    return true;
}

std::string levelFileBytes(const std::vector<std::unique_ptr<ZInfoTable>> &boards) {
    // These three offsets count from the start of a cell's bytes or of the record: kCellsAt from
    // the record, the other two from the cell.
    constexpr size_t kCellsAt = 16, kSequenceAt = 24, kChancesAt = kSequenceAt + ZInfoTable::kKinds * 4;
    constexpr size_t kKindsAt = kCellsAt + ZInfoTable::kGridCells * ZInfoTable::kCellSize;
    // Zero-filled at full size, so the gaps between fields, such as bytes 1 to 3 of a cell, are
    // written as zeros.
    std::string bytes(ZLevelFile::kHeaderSize + boards.size() * ZInfoTable::kSize, '\0');
    put32(bytes, 0, ZLevelFile::kMagic);
    put32(bytes, 4, ZLevelFile::kVersion);
    put32(bytes, 8, uint32_t(bytes.size()));
    put32(bytes, 32, uint32_t(boards.size()));
    put32(bytes, 36, 10);
    size_t record = ZLevelFile::kHeaderSize;
    for (const std::unique_ptr<ZInfoTable> &board : boards) {
        put32(bytes, record, uint32_t(board->columns));
        put32(bytes, record + 4, uint32_t(board->rows));
        putFloat(bytes, record + 8, board->reserved);
        put32(bytes, record + 12, uint32_t(board->dropSide));
        // Every cell of the full grid is written, even for a smaller board, because the kinds
        // table after it sits at a fixed offset.
        for (size_t i = 0; i < size_t(ZInfoTable::kGridCells); i++) {
            const ZInfoTable::Cell &cell = board->cells[i];
            const size_t at = record + kCellsAt + i * ZInfoTable::kCellSize;
            bytes[at] = char(cell.flags);
            put32(bytes, at + 4, uint32_t(cell.initialKind));
            bytes[at + 8] = char(cell.hasSpawner);
            for (size_t s = 0; s < 4; s++) bytes[at + 12 + s] = char(cell.spawnerSides[s]);
            bytes[at + 16] = char(cell.sequenceMode);
            bytes[at + 17] = char(cell.sequenceLoop);
            for (size_t k = 0; k < size_t(ZInfoTable::kKinds); k++) {
                put32(bytes, at + kSequenceAt + k * 4, uint32_t(cell.sequence[k]));
                putFloat(bytes, at + kChancesAt + k * 4, cell.chances[k]);
            }
        }
        for (size_t k = 0; k < size_t(ZInfoTable::kKinds); k++) {
            put32(bytes, record + kKindsAt + k * 8, uint32_t(board->kinds[k].id));
            put32(bytes, record + kKindsAt + k * 8 + 4, board->kinds[k].colour);
        }
        record += ZInfoTable::kSize;
    }
    return bytes;
}

}  // namespace makelevel
