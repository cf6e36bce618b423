#pragma once
// Small archives and folders made by the tests themselves: a fresh folder, a ustar writer with
// control over every header field the reader looks at, and zip files made with minizip's writer.

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include "framework/system/KSystem.h"
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fixtures {

namespace fs = std::filesystem;

// A new empty folder, removed with everything in it at the end of the scope.
class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        for (;;) {
            m_path = fs::temp_directory_path() / ("vy_resource_" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(m_path, error)) break;
        }
    }
    ~TempFolder() {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const fs::path &path() const { return m_path; }
    std::string operator/(const std::string &name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

inline void writeFile(const std::string &path, const std::string &bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

struct ZipItem {
    ZipItem(std::string itemName, std::string itemData, const char *itemPassword = nullptr,
            int itemLevel = Z_DEFAULT_COMPRESSION)
        : name(std::move(itemName)), data(std::move(itemData)), password(itemPassword), level(itemLevel) {}
    std::string name;
    std::string data;
    const char *password = nullptr;  // null: a plain entry
    int level = Z_DEFAULT_COMPRESSION;  // 0: stored
};

// Traditional zip encryption of one entry's bytes (the 12-byte header first). The system's zip
// writer cannot be trusted to encrypt, so the tests do it themselves.
class ZipEncrypter {
public:
    explicit ZipEncrypter(const char *password) {
        for (const char *c = password; *c; ++c) update(static_cast<unsigned char>(*c));
    }
    std::string encrypt(const std::string &plain) {
        std::string out(plain.size(), '\0');
        for (size_t i = 0; i < plain.size(); ++i) {
            uint32_t temp = (m_keys[2] & 0xffff) | 2;
            out[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) ^ ((temp * (temp ^ 1)) >> 8 & 0xff));
            update(static_cast<unsigned char>(plain[i]));
        }
        return out;
    }

private:
    static uint32_t crcByte(uint32_t crc, unsigned char c) {
        return static_cast<uint32_t>(get_crc_table()[(crc ^ c) & 0xff]) ^ (crc >> 8);
    }
    void update(unsigned char c) {
        m_keys[0] = crcByte(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
        m_keys[2] = crcByte(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
    }
    uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

inline std::string rawDeflate(const std::string &data) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A zip archive with the given entries, dated 2021-03-04 05:06:08 local time.
inline bool writeZip(const std::string &path, const std::vector<ZipItem> &items) {
    fs::create_directories(fs::path(path).parent_path());
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipItem &item : items) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2021;
        info.tmz_date.tm_mon = 2;
        info.tmz_date.tm_mday = 4;
        info.tmz_date.tm_hour = 5;
        info.tmz_date.tm_min = 6;
        info.tmz_date.tm_sec = 8;
        uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(item.data.data()),
                          static_cast<uInt>(item.data.size()));
        int method = item.level == 0 ? 0 : Z_DEFLATED;
        if (!item.password) {
            ok = ok && zipOpenNewFileInZip3_64(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                               method, item.level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                               Z_DEFAULT_STRATEGY, nullptr, 0, 0) == ZIP_OK;
            ok = ok && zipWriteInFileInZip(zip, item.data.data(), static_cast<unsigned>(item.data.size())) == ZIP_OK;
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
            continue;
        }
        // Encrypted: the entry's bytes are made here and written raw with the encryption flag.
        std::string header = "0123456789a";
        header += static_cast<char>(crc >> 24);
        std::string packed = method == 0 ? item.data : rawDeflate(item.data);
        std::string bytes = ZipEncrypter(item.password).encrypt(header + packed);
        ok = ok && zipOpenNewFileInZip4_64(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                           item.level, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                           0, 0, 1, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZipRaw64(zip, item.data.size(), crc) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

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

// Collects the log lines written while it lives (the log is echoed to standard error; the
// in-memory log keeps only the start of the run).
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture() {
        if (!m_done) testing::internal::GetCapturedStderr();
    }
    std::string text() {
        if (!m_done) {
            m_text = testing::internal::GetCapturedStderr();
            m_done = true;
        }
        return m_text;
    }

private:
    bool m_done = false;
    std::string m_text;
};

}  // namespace fixtures

namespace fixtures {

// Runs the whole test program in a fresh folder that becomes the data path, as the game folder
// does for the game. Register once per program with AddGlobalTestEnvironment.
class DataFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_previous = fs::current_path();
        m_folder = std::make_unique<TempFolder>();
        fs::current_path(m_folder->path());
        KSystem::initialize();
    }
    void TearDown() override {
        fs::current_path(m_previous);
        m_folder.reset();
    }

private:
    fs::path m_previous;
    std::unique_ptr<TempFolder> m_folder;
};

// The full name of a file under the data path, as KSystem::makeDataFilePath makes it.
inline std::string dataFile(const std::string &name) { return std::string(KSystem::getDataPath()) + "/" + name; }

}  // namespace fixtures
