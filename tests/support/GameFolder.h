#pragma once
// The game folder of a test program: a fresh temporary folder that becomes the current folder
// (the framework fixes its data path on first use, so every test calls gameFolder() first), with
// the per-user data folder inside it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

inline const std::filesystem::path &gameFolder() {
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/vy-game-XXXXXX";
        const char *made = mkdtemp(pattern);
        std::filesystem::path path = made ? made : "/tmp";
        if (chdir(path.c_str()) != 0) perror("chdir");
        setenv("XDG_DATA_HOME", (path / "userdata").c_str(), 1);
        static std::string removed;
        removed = path.string();
        std::atexit([] {
            std::error_code error;
            if (removed.rfind("/tmp/vy-game-", 0) == 0) std::filesystem::remove_all(removed, error);
        });
        return path;
    }();
    return folder;
}

// Writes a file under the game folder (creating its folders); empty text makes an empty file.
inline void writeGameFile(const std::string &name, const std::string &text) {
    const std::filesystem::path path = gameFolder() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline void removeGameFile(const std::string &name) {
    std::error_code error;
    std::filesystem::remove(gameFolder() / name, error);
}

inline std::string readTextFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
