#pragma once
// Every test program of this folder works in a game folder of its own (one per process), so that
// tests run side by side never see each other's data files. The framework fixes its data path at
// first use, so the folder is entered before any file is read.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace locale_test {

inline void enterGameFolder() {
    static const bool entered = [] {
        static std::filesystem::path folder =
            std::filesystem::current_path() / ("locale_game_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "data" / "texts");
        std::filesystem::current_path(folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::current_path(folder.parent_path(), ignored);
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)entered;
}

inline void writeFile(const std::string &path, const std::string &contents) {
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << contents;
}

inline void removeFile(const std::string &path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace locale_test
