/*
 * Writes zip files for tests from a list of items. An item without a password goes through
 * minizip's own compression. One with a password is deflated if needed and encrypted here, then
 * handed to minizip as finished bytes, together with the size and checksum that minizip can't work
 * out from them.
 */
#pragma once
// Zip archives made by the tests with minizip's writer: plain entries stored or deflated, and
// entries with traditional zip encryption.

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ZipItem {
    ZipItem(std::string itemName, std::string itemData, const char *itemPassword = nullptr,
            int itemLevel = Z_DEFAULT_COMPRESSION)
        : name(std::move(itemName)), data(std::move(itemData)), password(itemPassword), level(itemLevel) {}
    std::string name;
    std::string data;
    const char *password = nullptr;     // null: a plain entry
    int level = Z_DEFAULT_COMPRESSION;  // 0: stored
};

// Traditional zip encryption of one entry's bytes (the 12-byte header first). The system's zip
// writer cannot be trusted to encrypt, so the tests do it themselves.
class ZipEncrypter {
public:
    explicit ZipEncrypter(const char *password) {
        for (const char *c = password; *c; ++c) update(static_cast<unsigned char>(*c));
    }
    // The keys carry on from one call to the next, so each entry needs a fresh object made from
    // its password.
    std::string encrypt(const std::string &plain) {
        std::string out(plain.size(), '\0');
        for (size_t i = 0; i < plain.size(); ++i) {
            // Only 16 bits are kept, so the product below stays within 32 bits.
            uint32_t temp = (m_keys[2] & 0xffff) | 2;
            out[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) ^ ((temp * (temp ^ 1)) >> 8 & 0xff));
            // The keys advance on the plain byte, not the encrypted one; a reader does the same
            // after decrypting it, which keeps both in step.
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
    // Negative window bits give a bare deflate stream without the zlib header and trailer, which
    // is what a zip entry holds.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the whole result, so the single deflate call with Z_FINISH can
    // complete; the string is then cut to the bytes produced.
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
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    // Once a step fails, the later ones are skipped through short-circuiting, but the loop still
    // ends at zipClose.
    bool ok = true;
    for (const ZipItem &item : items) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2021;
        // Months count from zero, so 2 is March.
        info.tmz_date.tm_mon = 2;
        info.tmz_date.tm_mday = 4;
        info.tmz_date.tm_hour = 5;
        info.tmz_date.tm_min = 6;
        info.tmz_date.tm_sec = 8;
        uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(item.data.data()), static_cast<uInt>(item.data.size()));
        int method = item.level == 0 ? 0 : Z_DEFLATED;
        if (!item.password) {
            ok = ok && zipOpenNewFileInZip3_64(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                               item.level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                               0) == ZIP_OK;
            ok = ok && zipWriteInFileInZip(zip, item.data.data(), static_cast<unsigned>(item.data.size())) == ZIP_OK;
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
            continue;
        }
        // Encrypted: the entry's bytes are made here and written raw with the encryption flag.
        std::string header = "0123456789a";
        // The twelfth header byte is the top byte of the plain data's CRC, which readers compare
        // after decrypting to detect a wrong password.
        header += static_cast<char>(crc >> 24);
        std::string packed = method == 0 ? item.data : rawDeflate(item.data);
        std::string bytes = ZipEncrypter(item.password).encrypt(header + packed);
        // Opened in raw mode with flag bit 0 set, which marks the entry as encrypted. minizip then
        // neither compresses nor encrypts, so the closing call must supply the plain size and CRC.
        ok = ok &&
             zipOpenNewFileInZip4_64(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, item.level,
                                     1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZipRaw64(zip, item.data.size(), crc) == ZIP_OK;
    }
    // The close comes first in the condition so that it runs even after a failed entry.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}
