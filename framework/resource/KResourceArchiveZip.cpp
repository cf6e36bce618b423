#include "framework/resource/KResourceArchiveZip.h"

#include "framework/resource/KResourceNames.h"
#include "framework/system/KSystem.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

namespace {

constexpr size_t kMaxName = 259;
constexpr size_t kMaxPassword = 255;
// Deflate cannot expand data by more than about 1032 times; an entry claiming more is damaged.
constexpr int64_t kMaxInflateRatio = 1040;
constexpr int64_t kCryptHeader = 12;

unzFile handleOf(void *handle) { return static_cast<unzFile>(handle); }

// Traditional zip decryption: three keys stirred by the password, then by each plain byte.
class ZipDecrypter {
public:
    explicit ZipDecrypter(const std::string &password) : m_table(get_crc_table()) {
        for (char c : password) update(static_cast<unsigned char>(c));
    }

    void decrypt(unsigned char *bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t temp = (m_keys[2] & 0xffff) | 2;
            bytes[i] ^= static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
            update(bytes[i]);
        }
    }

private:
    uint32_t crcByte(uint32_t crc, unsigned char c) const {
        return static_cast<uint32_t>(m_table[(crc ^ c) & 0xff]) ^ (crc >> 8);
    }
    void update(unsigned char c) {
        m_keys[0] = crcByte(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
        m_keys[2] = crcByte(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
    }

    const z_crc_t *m_table;
    uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// Inflates a raw deflate stream that must give exactly `size` bytes. The output has room for
// `slack` bytes more so that a stream that runs long is noticed rather than cut.
bool inflateWhole(const unsigned char *in, int64_t inSize, char *out, int64_t size, size_t slack) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef *>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = reinterpret_cast<Bytef *>(out);
    stream.avail_out = static_cast<uInt>(size + static_cast<int64_t>(slack));
    int result = inflate(&stream, Z_FINISH);
    bool whole = result == Z_STREAM_END && static_cast<int64_t>(stream.total_out) == size;
    inflateEnd(&stream);
    if (slack > 0) memset(out + size, 0, slack);
    return whole;
}

int64_t dosTimeToSeconds(const tm_unz &date) {
    struct tm local {};
    local.tm_sec = static_cast<int>(date.tm_sec);
    local.tm_min = static_cast<int>(date.tm_min);
    local.tm_hour = static_cast<int>(date.tm_hour);
    local.tm_mday = static_cast<int>(date.tm_mday);
    local.tm_mon = static_cast<int>(date.tm_mon);
    local.tm_year = static_cast<int>(date.tm_year) - 1900;
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

}  // namespace

// --- Stream ---

int KResourceFileZip::read(void *buffer, size_t count) {
    if (count == 0) return K_RES_OK;
    unsigned char *out = static_cast<unsigned char *>(buffer);
    int64_t wanted = static_cast<int64_t>(count);

    if (m_position < 0) {
        int64_t before = -m_position < wanted ? -m_position : wanted;
        memset(out, 0, static_cast<size_t>(before));
        out += before;
        wanted -= before;
        m_position += before;
        if (wanted == 0) return K_RES_OK;
    }
    if (m_position >= m_size) {
        memset(out, 0, static_cast<size_t>(wanted));
        m_position += wanted;
        return K_RES_READ_FAILED;
    }
    int64_t available = m_size - m_position;
    int64_t copied = wanted < available ? wanted : available;
    memcpy(out, m_data.get() + m_position, static_cast<size_t>(copied));
    if (copied < wanted) memset(out + copied, 0, static_cast<size_t>(wanted - copied));
    m_position += wanted;
    return K_RES_OK;
}

// --- Archive ---

KResourceArchiveZip::~KResourceArchiveZip() { close(); }

void KResourceArchiveZip::close() {
    if (m_handle) unzClose(handleOf(m_handle));
    m_handle = nullptr;
    m_path.clear();
    m_password.clear();
    m_archiveLength = 0;
    m_table.clear();
}

int KResourceArchiveZip::open(const char *archivePath, int, const char *password) {
    close();
    if (!archivePath) return K_RES_MISSING_ARCHIVE;
    std::string path = KResourceNames::withSlashes(archivePath);
    std::string resolved;
    if (!KResourceNames::resolveNoCase(path, &resolved)) return K_RES_MISSING_ARCHIVE;

    std::error_code error;
    uintmax_t length = std::filesystem::file_size(resolved, error);
    if (error) return K_RES_MISSING_ARCHIVE;

    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    unzFile handle = unzOpen2_64(resolved.c_str(), &functions);
    if (!handle) return K_RES_MISSING_ARCHIVE;

    m_handle = handle;
    m_path = archivePath;
    m_archiveLength = static_cast<int64_t>(length);
    if (password) m_password.assign(password, strnlen(password, kMaxPassword));

    if (unzGoToFirstFile(handle) != UNZ_OK) return K_RES_OK;
    do {
        unz_file_info64 info;
        char name[kMaxName + 1];
        if (unzGetCurrentFileInfo64(handle, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        name[kMaxName] = 0;
        Entry entry;
        entry.name = KResourceNames::withSlashes(name);
        entry.isFolder = !entry.name.empty() && entry.name.back() == '/';
        entry.encrypted = (info.flag & 1) != 0;
        entry.hasDataDescriptor = (info.flag & 8) != 0;
        entry.method = static_cast<int>(info.compression_method);
        entry.crc = static_cast<uint32_t>(info.crc);
        entry.dosDate = static_cast<uint32_t>(info.dosDate);
        entry.compressedSize = static_cast<int64_t>(info.compressed_size);
        entry.uncompressedSize = static_cast<int64_t>(info.uncompressed_size);
        entry.modificationTime = dosTimeToSeconds(info.tmu_date);

        unz64_file_pos position;
        if (unzGetFilePos64(handle, &position) != UNZ_OK) break;
        entry.directoryOffset = position.pos_in_zip_directory;
        entry.fileNumber = position.num_of_file;
        m_table.add(std::move(entry));
    } while (unzGoToNextFile(handle) == UNZ_OK);
    return K_RES_OK;
}

bool KResourceArchiveZip::enumerate(const char *folder, EnumerateCallback callback, void *user) {
    return m_table.enumerate(folder, callback, user);
}

bool KResourceArchiveZip::getFileInfo(const char *name, KResourceFileInfo *info) {
    const Entry *entry = m_table.find(name, false);
    if (!entry) return false;
    if (info) {
        info->isFolder = entry->isFolder;
        info->inArchive = true;
        info->modificationTime = entry->modificationTime;
        info->size = entry->uncompressedSize > INT_MAX ? INT_MAX : static_cast<int>(entry->uncompressedSize);
    }
    return true;
}

std::unique_ptr<char[]> KResourceArchiveZip::readEntry(const Entry &entry, size_t extra) {
    const char *problem = nullptr;
    std::unique_ptr<char[]> data;
    const int64_t size = entry.uncompressedSize;
    const int64_t compressed = entry.compressedSize;

    // Sizes are checked before anything is allocated.
    if (compressed < 0 || compressed > m_archiveLength || compressed >= INT_MAX || size < 0 || size >= INT_MAX ||
        size > (compressed + kCryptHeader) * kMaxInflateRatio) {
        problem = "impossible size";
    } else if (entry.method != 0 && entry.method != Z_DEFLATED) {
        problem = "unsupported compression";
    } else if (entry.encrypted && m_password.empty()) {
        problem = "encrypted, and no password was given";
    }

    std::unique_ptr<unsigned char[]> raw;
    if (!problem) {
        std::lock_guard<std::recursive_mutex> lock(KResource::fileLock());
        unzFile handle = handleOf(m_handle);
        unz64_file_pos position{entry.directoryOffset, entry.fileNumber};
        int method = 0, level = 0;
        if (unzGoToFilePos64(handle, &position) != UNZ_OK ||
            unzOpenCurrentFile2(handle, &method, &level, 1) != UNZ_OK) {
            problem = "cannot open";
        } else {
            raw.reset(new (std::nothrow) unsigned char[static_cast<size_t>(compressed) + 1]);
            if (!raw) {
                problem = "out of memory";
            } else if (compressed > 0 &&
                       unzReadCurrentFile(handle, raw.get(), static_cast<unsigned>(compressed)) != compressed) {
                problem = "short read";
            }
            unzCloseCurrentFile(handle);
        }
    }

    const unsigned char *payload = raw.get();
    int64_t payloadSize = compressed;
    if (!problem && entry.encrypted) {
        if (compressed < kCryptHeader) {
            problem = "impossible size";
        } else {
            ZipDecrypter decrypter(m_password);
            decrypter.decrypt(raw.get(), static_cast<size_t>(compressed));
            // The header's last byte repeats the top byte of the CRC (of the time when the sizes
            // follow the data): a cheap test of the password before anything is inflated.
            unsigned char check = entry.hasDataDescriptor ? static_cast<unsigned char>(entry.dosDate >> 8)
                                                          : static_cast<unsigned char>(entry.crc >> 24);
            if (raw[kCryptHeader - 1] != check) problem = "wrong password";
            payload += kCryptHeader;
            payloadSize -= kCryptHeader;
        }
    }

    if (!problem) {
        data.reset(new (std::nothrow) char[static_cast<size_t>(size) + extra]());
        if (!data) {
            problem = "out of memory";
        } else if (entry.method == 0) {
            if (payloadSize != size) {
                problem = "stored size does not match";
            } else if (size > 0) {
                memcpy(data.get(), payload, static_cast<size_t>(size));
            }
        } else if (!inflateWhole(payload, payloadSize, data.get(), size, extra)) {
            problem = "damaged data";
        }
    }
    if (!problem && crc32(0L, reinterpret_cast<const Bytef *>(data.get()), static_cast<uInt>(size)) != entry.crc) {
        problem = entry.encrypted ? "bad checksum (wrong password?)" : "bad checksum";
    }

    if (problem) {
        KSystem::log("Resource: cannot read '%s' from archive '%s': %s, ERROR", entry.name.c_str(), m_path.c_str(),
                     problem);
        return nullptr;
    }
    return data;
}

KResourceFile *KResourceArchiveZip::openFile(const char *name) {
    const Entry *entry = m_table.find(name, true);
    if (!entry) return nullptr;
    std::unique_ptr<char[]> data = readEntry(*entry, 1);
    if (!data) return nullptr;
    return new KResourceFileZip(std::move(data), entry->uncompressedSize);
}

bool KResourceArchiveZip::loadFile(const char *name, char **data, int *size) {
    const Entry *entry = m_table.find(name, true);
    if (!entry) return false;
    std::unique_ptr<char[]> bytes = readEntry(*entry, 1);
    if (!bytes) return false;
    *data = bytes.release();
    *size = static_cast<int>(entry->uncompressedSize);
    return true;
}
