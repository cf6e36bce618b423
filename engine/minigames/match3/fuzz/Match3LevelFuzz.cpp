// libFuzzer target for match-3 level files: the input is parsed as a whole ".m3bin" file, and
// every accepted record's used cells are walked as a board build walks them.

#include "engine/minigames/match3/ZMatch3LevelFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    std::unique_ptr<NSMatch3::ZLevelFile> file = NSMatch3::parseInfoTables(data, size, "fuzz.m3bin");
    int used = 0;
    if (file) {
        for (const auto &record : file->records)
            for (int row = 0; row < record->rows; row++)
                for (int column = 0; column < record->columns; column++)
                    used += record->cell(column, row).flags & NSMatch3::ZInfoTable::kExists;
    }
    return used == -1;
}
