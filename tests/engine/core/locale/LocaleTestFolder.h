#pragma once
// Every test program of this folder works in a game folder of its own (one per process), so that
// tests run side by side never see each other's data files. The framework fixes its data path at
// first use, so the folder is entered before any file is read.

#include "tests/support/GameFolder.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <string>

namespace locale_test {

inline void enterGameFolder() { std::filesystem::create_directories(gameFolder() / "data" / "texts"); }

using ::writeFile;

inline void removeFile(const std::string &path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace locale_test
