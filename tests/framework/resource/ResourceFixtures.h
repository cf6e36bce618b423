#pragma once
// Small archives made by the tests themselves: a ustar writer with control over every header
// field the reader looks at (zip files come from tests/support/TestZip.h), and helpers that find
// the parts of a zip file to damage.

#include <gtest/gtest.h>

#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestZip.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

namespace fs = std::filesystem;

// A ustar archive built block by block.
class TarWriter {
public:
    struct Header {
        explicit Header(std::string headerName) : name(std::move(headerName)) {}
        std::string name;
        std::string sizeText;        // octal size field as written (empty: from the data)
        char type = '0';
        std::string prefix;
        bool gnuMagic = false;       // "ustar  " instead of "ustar\0" "00"
        long long mtime = 1700000000;
    };

    void add(const Header &header, const std::string &data) {
        char block[512] = {};
        memcpy(block, header.name.data(), std::min<size_t>(header.name.size(), 100));
        snprintf(block + 100, 8, "%07o", 0644);
        snprintf(block + 108, 8, "%07o", 0);
        snprintf(block + 116, 8, "%07o", 0);
        if (header.sizeText.empty()) {
            snprintf(block + 124, 12, "%011llo", static_cast<unsigned long long>(data.size()));
        } else {
            memcpy(block + 124, header.sizeText.data(), std::min<size_t>(header.sizeText.size(), 12));
        }
        snprintf(block + 136, 12, "%011llo", static_cast<unsigned long long>(header.mtime));
        block[156] = header.type;
        if (header.gnuMagic) {
            memcpy(block + 257, "ustar  ", 8);
        } else {
            memcpy(block + 257, "ustar", 6);
            memcpy(block + 263, "00", 2);
        }
        memcpy(block + 345, header.prefix.data(), std::min<size_t>(header.prefix.size(), 155));
        memset(block + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : block) sum += c;
        snprintf(block + 148, 8, "%06o", sum);
        m_bytes.append(block, sizeof block);
        m_bytes += data;
        m_bytes.append((512 - data.size() % 512) % 512, '\0');
    }

    void file(const std::string &name, const std::string &data) { add(Header(name), data); }
    void folder(const std::string &name) {
        Header header(name);
        header.type = '5';
        add(header, "");
    }
    void longName(const std::string &name) {
        Header header("././@LongLink");
        header.type = 'L';
        add(header, name + '\0');
    }
    void raw(const std::string &bytes) { m_bytes += bytes; }
    void end() { m_bytes.append(1024, '\0'); }

    const std::string &bytes() const { return m_bytes; }
    void save(const std::string &path) const { writeFile(path, m_bytes); }

private:
    std::string m_bytes;
};

// Offset of the data of the named entry in a zip file's bytes (after its local header).
inline size_t zipDataOffset(const std::string &bytes, const std::string &name) {
    size_t at = 0;
    while ((at = bytes.find("PK\x03\x04", at)) != std::string::npos) {
        unsigned nameLength = static_cast<unsigned char>(bytes[at + 26]) | static_cast<unsigned char>(bytes[at + 27]) << 8;
        unsigned extraLength = static_cast<unsigned char>(bytes[at + 28]) | static_cast<unsigned char>(bytes[at + 29]) << 8;
        if (bytes.compare(at + 30, nameLength, name) == 0) return at + 30 + nameLength + extraLength;
        at += 4;
    }
    return std::string::npos;
}

// Offset of the named entry's record in a zip file's central directory.
inline size_t zipDirectoryRecord(const std::string &bytes, const std::string &name) {
    size_t at = 0;
    while ((at = bytes.find("PK\x01\x02", at)) != std::string::npos) {
        unsigned nameLength = static_cast<unsigned char>(bytes[at + 28]) | static_cast<unsigned char>(bytes[at + 29]) << 8;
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
