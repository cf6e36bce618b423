#pragma once
// Small archives made by the tests themselves (tar files from tests/support/TestTar.h, zip files
// from tests/support/TestZip.h), and helpers that find the parts of a zip file to damage.

#include <gtest/gtest.h>

#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestTar.h"
#include "tests/support/TestZip.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

namespace fs = std::filesystem;

using ::TarWriter;

// Offset of the data of the named entry in a zip file's bytes (after its local header).
inline size_t zipDataOffset(const std::string &bytes, const std::string &name) {
    size_t at = 0;
    while ((at = bytes.find("PK\x03\x04", at)) != std::string::npos) {
        unsigned nameLength = static_cast<unsigned char>(bytes[at + 26]) | static_cast<unsigned char>(bytes[at + 27])
                                                                               << 8;
        unsigned extraLength = static_cast<unsigned char>(bytes[at + 28]) | static_cast<unsigned char>(bytes[at + 29])
                                                                                << 8;
        if (bytes.compare(at + 30, nameLength, name) == 0) return at + 30 + nameLength + extraLength;
        at += 4;
    }
    return std::string::npos;
}

// Offset of the named entry's record in a zip file's central directory.
inline size_t zipDirectoryRecord(const std::string &bytes, const std::string &name) {
    size_t at = 0;
    while ((at = bytes.find("PK\x01\x02", at)) != std::string::npos) {
        unsigned nameLength = static_cast<unsigned char>(bytes[at + 28]) | static_cast<unsigned char>(bytes[at + 29])
                                                                               << 8;
        if (bytes.compare(at + 46, nameLength, name) == 0) return at;
        at += 4;
    }
    return std::string::npos;
}

// Runs the whole test program in its game folder (tests/support/GameFolder.h), which becomes the
// data path as it does for the game. Register once per program with AddGlobalTestEnvironment.
class DataFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_previous = fs::current_path();
        gameFolder();
        KSystem::initialize();
    }
    void TearDown() override { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

// A file read whole through the archive chain; "<missing>" when it cannot be.
inline std::string loadResource(const std::string &name) {
    char *data = nullptr;
    int size = 0;
    if (!KResource::loadFile(name.c_str(), &data, &size)) return "<missing>";
    std::string text(data, size);
    delete[] data;
    return text;
}

// The full name of a file under the data path, as KSystem::makeDataFilePath makes it.
inline std::string dataFile(const std::string &name) { return std::string(KSystem::getDataPath()) + "/" + name; }

}  // namespace fixtures
