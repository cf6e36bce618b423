/*
 * Reads a zip archive through minizip, which is used only to walk the directory and locate an
 * entry's raw bytes; decryption, inflation and checksum tests happen here. Opening copies the
 * directory into a table, and later calls look names up there and jump straight to the saved
 * directory position. Small entries and whole-file loads go through one routine that returns a
 * finished buffer, while large entries become streams that decode as they are read. minizip has a
 * single current entry per handle, so every step that selects one runs under the shared file lock
 * until that entry is closed again. Streams avoid the handle: they share the archive's file object
 * and read at explicit offsets, so they outlive a close. Both paths run the same checks on an
 * entry's sizes, method and password before reading its data.
 */
#include "framework/resource/KResourceArchiveZip.h"

#include "framework/resource/KResourceNames.h"
#include "framework/system/KLog.h"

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

// Longer names are cut to this length when the directory is read, and are then found only under
// the cut form.
constexpr size_t kMaxName = 259;
constexpr size_t kMaxPassword = 255;
// Deflate cannot expand data by more than about 1032 times; an entry claiming more is damaged.
constexpr int64_t kMaxInflateRatio = 1040;
// These bytes are counted in the compressed size: a stored, encrypted entry of 100 bytes has a
// compressed size of 112.
constexpr int64_t kCryptHeader = 12;

unzFile handleOf(void *handle) { return static_cast<unzFile>(handle); }

// Traditional zip decryption: three keys stirred by the password, then by each plain byte.
class ZipDecrypter {
public:
    // The keys start from fixed values and take in the whole password. They then move on with the
    // data, so one object serves one pass over one entry, beginning at its encryption header.
    explicit ZipDecrypter(const std::string &password) : m_table(get_crc_table()) {
        for (char c : password) update(static_cast<unsigned char>(c));
    }

    // Works in place. The bytes must come in stored order with no gap or repeat, since each one
    // changes the keys for the next; splitting them over several calls makes no difference.
    void decrypt(unsigned char *bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // Only the low 16 bits of the third key are used, so the product below stays under
            // 2^32. With a third key of 0x34567890, temp is 0x7892.
            uint32_t temp = (m_keys[2] & 0xffff) | 2;
            bytes[i] ^= static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
            update(bytes[i]);
        }
    }

private:
    uint32_t crcByte(uint32_t crc, unsigned char c) const {
        return static_cast<uint32_t>(m_table[(crc ^ c) & 0xff]) ^ (crc >> 8);
    }
    // Each key is fed by the one just updated, so the three lines cannot be reordered. The
    // argument is the plain byte, which is why decrypt calls this after its XOR.
    void update(unsigned char c) {
        m_keys[0] = crcByte(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
        m_keys[2] = crcByte(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
    }

    // Points at zlib's own table, which is not freed here.
    const z_crc_t *m_table;
    uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// Inflates a raw deflate stream that must give exactly `size` bytes. The output has room for
// `slack` bytes more so that a stream that runs long is noticed rather than cut.
bool inflateWhole(const unsigned char *in, int64_t inSize, char *out, int64_t size, size_t slack) {
    z_stream stream{};
    // Negative window bits select raw deflate, because zip entries carry no zlib header or
    // trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef *>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = reinterpret_cast<Bytef *>(out);
    // The casts rely on checkEntry having kept both sizes below INT_MAX. With size 100 and slack 1
    // there is room for 101 bytes, so a stream that makes 101 gives a total that is not 100 and is
    // refused.
    stream.avail_out = static_cast<uInt>(size + static_cast<int64_t>(slack));
    int result = inflate(&stream, Z_FINISH);
    bool whole = result == Z_STREAM_END && static_cast<int64_t>(stream.total_out) == size;
    inflateEnd(&stream);
    // A stream that ran long may have written into the slack, so it is set back to zeros.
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
    // minizip gives the full year and months from 0, while struct tm counts years from 1900: 2024
    // becomes 124 and the month needs no change.
    local.tm_year = static_cast<int>(date.tm_year) - 1900;
    // A negative value makes mktime work out whether daylight saving applied on that date.
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

void logCannotRead(const std::string &entry, const std::string &archive, const char *problem) {
    KLog::error("Resource", "cannot read '%s' from archive '%s': %s", entry.c_str(), archive.c_str(), problem);
}

// A zip stream read of count bytes at *position over an entry of size bytes: the part before the
// start is zeros and moves the position to 0; a read at or past the end gives zeros and
// K_RES_READ_FAILED; otherwise fill(out, from, n) supplies the n bytes inside the entry (false
// when it could not: the result is then K_RES_READ_FAILED) and zeros follow past the end. The
// position always advances by the whole count.
template <class Fill>
int readEntryRange(int64_t *position, int64_t size, void *buffer, size_t count, Fill fill) {
    // An empty read succeeds even past the end, and fill is not called.
    if (count == 0) return K_RES_OK;
    unsigned char *out = static_cast<unsigned char *>(buffer);
    int64_t wanted = static_cast<int64_t>(count);
    // Example with position -3, count 10 and size 5: three zeros move the position to 0, fill
    // supplies 5 bytes, two zeros follow, the position ends at 7 and the result is K_RES_OK.
    if (*position < 0) {
        int64_t before = -*position < wanted ? -*position : wanted;
        memset(out, 0, static_cast<size_t>(before));
        out += before;
        wanted -= before;
        *position += before;
        if (wanted == 0) return K_RES_OK;
    }
    // A read that began before the start of an empty entry also ends here once its leading zeros
    // are written.
    if (*position >= size) {
        memset(out, 0, static_cast<size_t>(wanted));
        *position += wanted;
        return K_RES_READ_FAILED;
    }
    const int64_t available = size - *position;
    const int64_t inside = wanted < available ? wanted : available;
    // Called at most once per read, with n at least 1 and the range wholly inside the entry. The
    // callbacks depend on this and do no range checks of their own.
    const bool filled = fill(out, *position, static_cast<size_t>(inside));
    if (inside < wanted) memset(out + inside, 0, static_cast<size_t>(wanted - inside));
    *position += wanted;
    return filled ? K_RES_OK : K_RES_READ_FAILED;
}

// What a streamed entry needs to read itself: where its raw bytes lie and how they are coded.
struct StreamSource {
    // Shared ownership keeps the file usable after the archive has closed.
    std::shared_ptr<const OsReadFile> file;
    std::string entryName, archivePath, password;
    int64_t dataOffset = 0;  // of the raw bytes (encryption header first, when there is one)
    // Includes the encryption header, so it is compared with m_consumed, which counts that header
    // too.
    int64_t rawSize = 0;
    int64_t size = 0;
    int method = 0;
    bool encrypted = false;
    uint32_t crc = 0;
};

// A stream that decrypts and inflates its entry as it is read. Reading backwards starts the
// entry again from its first byte; reading forwards inflates what lies between. The CRC is
// checked when the entry has been produced to its end.
class KResourceFileZipStream : public KResourceFileEntry {
public:
    // The base takes its size from source before source is moved into the member, because bases
    // are initialised first. A failure in restart does not throw: the object exists, but its reads
    // inside the entry give zeros and K_RES_READ_FAILED.
    explicit KResourceFileZipStream(StreamSource source)
        : KResourceFileEntry(source.size), m_source(std::move(source)) {
        restart();
    }
    ~KResourceFileZipStream() override {
        if (m_inflating) inflateEnd(&m_zlib);
    }

    // As KResourceFileZip::read; a read that meets damage gives zeros from there and
    // K_RES_READ_FAILED, and the damage is logged once.
    int read(void *buffer, size_t count) override {
        return readEntryRange(&m_position, m_size, buffer, count, [this](unsigned char *out, int64_t from, size_t n) {
            // The decoder only runs forwards. With 5000 bytes made, a read at 1000 starts over,
            // discards 1000 bytes and then fills the buffer.
            if (from < m_produced) restart();
            unsigned char scratch[4096];
            // Skipped bytes are really decoded, since the keys, the inflate state and the CRC
            // depend on them. Going from 0 to 10000 takes steps of 4096, 4096 and 1808.
            while (!m_failed && m_produced < from) {
                const int64_t skip = from - m_produced;
                produce(scratch, static_cast<size_t>(skip < int64_t(sizeof scratch) ? skip : int64_t(sizeof scratch)));
            }
            size_t made = 0;
            while (!m_failed && made < n) made += produce(out + made, n - made);
            // Clears whatever a failure left unmade. A checksum mismatch shows only after the last
            // byte, when nothing is left to clear and just the result reports it.
            memset(out + made, 0, n - made);
            return !m_failed;
        });
    }

private:
    // Puts the decoder back at the entry's first raw byte. m_failed is deliberately left alone:
    // after damage the stream stays failed wherever it is moved.
    void restart() {
        // Must come before m_zlib is overwritten, or zlib's allocated state would be lost.
        if (m_inflating) inflateEnd(&m_zlib);
        m_inflating = false;
        // Also forgets input still waiting in m_input, in step with m_consumed going back to 0.
        m_zlib = z_stream{};
        m_produced = 0;
        m_consumed = 0;
        m_crc = crc32(0L, Z_NULL, 0);
        // The old keys have moved on with the data, so they are built again from the password.
        m_decrypter = std::make_unique<ZipDecrypter>(m_source.password);
        if (m_failed) return;
        if (m_source.encrypted) {
            unsigned char header[kCryptHeader];
            // The header's content is not used here, but decrypting it brings the keys to the
            // state the first data byte needs and moves m_consumed to 12.
            if (!fetch(header, kCryptHeader)) return;
        }
        if (m_source.method == Z_DEFLATED) {
            if (inflateInit2(&m_zlib, -MAX_WBITS) != Z_OK) return fail("out of memory");
            m_inflating = true;
        }
    }

    // The next count raw bytes, decrypted; false (and failed) when the archive ends first.
    bool fetch(unsigned char *into, size_t count) {
        // The offset is explicit, so streams sharing the file do not disturb each other's place.
        if (m_source.file->readAt(into, count, m_source.dataOffset + m_consumed) != count) {
            fail("short read");
            return false;
        }
        m_consumed += static_cast<int64_t>(count);
        if (m_source.encrypted) m_decrypter->decrypt(into, count);
        return true;
    }

    // Up to count more bytes of the entry into out; fewer only when it failed.
    size_t produce(unsigned char *out, size_t count) {
        // Callers never ask for more than the entry has left. A stored entry thus stays inside its
        // raw bytes, and a deflate stream that ends with room remaining is known to be too short.
        size_t made = 0;
        if (m_source.method == 0) {
            if (fetch(out, count)) made = count;
        } else {
            m_zlib.next_out = out;
            m_zlib.avail_out = static_cast<uInt>(count);
            while (m_zlib.avail_out > 0) {
                // Refills only when zlib has taken all earlier input, because fetch overwrites
                // m_input. For 40000 raw bytes without encryption the chunks are 16384, 16384 and
                // 7232.
                if (m_zlib.avail_in == 0 && m_consumed < m_source.rawSize) {
                    const int64_t left = m_source.rawSize - m_consumed;
                    const size_t chunk = static_cast<size_t>(left < int64_t(sizeof m_input) ? left : sizeof m_input);
                    // Leaves the loop rather than the method, so bytes already inflated in this
                    // call are still counted.
                    if (!fetch(m_input, chunk)) break;
                    m_zlib.next_in = m_input;
                    m_zlib.avail_in = static_cast<uInt>(chunk);
                }
                const uInt before = m_zlib.avail_out;
                const int result = inflate(&m_zlib, Z_NO_FLUSH);
                const bool ended = result == Z_STREAM_END;
                if (ended && m_zlib.avail_out > 0) {
                    fail("damaged data");  // the deflate stream ends before the entry does
                    break;
                }
                // Z_BUF_ERROR with the input empty and raw bytes remaining only means that zlib
                // wants more, so the loop goes round to refill; other errors are damage.
                if (result != Z_OK && !ended &&
                    !(result == Z_BUF_ERROR && m_zlib.avail_in == 0 && m_consumed < m_source.rawSize)) {
                    fail("damaged data");
                    break;
                }
                if (m_zlib.avail_out == before && m_zlib.avail_in == 0 && m_consumed >= m_source.rawSize) {
                    fail("damaged data");  // input used up, entry not complete
                    break;
                }
                if (ended) break;
            }
            made = count - m_zlib.avail_out;
        }
        m_crc = crc32(m_crc, out, static_cast<uInt>(made));
        m_produced += static_cast<int64_t>(made);
        // Reached only when the last byte has been made, so a stream that is read in part gives no
        // verdict on its checksum.
        if (!m_failed && m_produced == m_size && m_crc != m_source.crc)
            fail(m_source.encrypted ? "bad checksum (wrong password?)" : "bad checksum");
        return made;
    }

    void fail(const char *problem) {
        // The first problem is the one logged; later ones, also after a restart, are silent.
        if (!m_failed) logCannotRead(m_source.entryName, m_source.archivePath, problem);
        m_failed = true;
    }

    StreamSource m_source;
    z_stream m_zlib{};
    bool m_inflating = false;
    bool m_failed = false;
    // The decoder's place, separate from m_position: a seek moves only the latter, and the next
    // read brings the two together.
    int64_t m_produced = 0;  // entry bytes made so far
    int64_t m_consumed = 0;  // raw bytes read so far
    uint32_t m_crc = 0;
    std::unique_ptr<ZipDecrypter> m_decrypter;
    // m_zlib.next_in points into this array between calls, so the object must stay where it was
    // built.
    unsigned char m_input[16384];
};

}  // namespace

// --- Stream ---

int KResourceFileZip::read(void *buffer, size_t count) {
    return readEntryRange(&m_position, m_size, buffer, count, [this](unsigned char *out, int64_t from, size_t n) {
        // Cannot run over, as readEntryRange has already cut the range to the entry.
        memcpy(out, m_data.get() + from, n);
        return true;
    });
}

// --- Archive ---

KResourceArchiveZip::~KResourceArchiveZip() { close(); }

// Works on an archive that was never opened too, as open calls it first. Resetting m_file drops
// only this archive's share; open streams keep theirs.
void KResourceArchiveZip::close() {
    if (m_handle) unzClose(handleOf(m_handle));
    m_handle = nullptr;
    m_file.reset();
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
    // Kept as the upper bound against which entry sizes and data offsets are checked.
    uintmax_t length = std::filesystem::file_size(resolved, error);
    if (error) return K_RES_MISSING_ARCHIVE;

    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    unzFile handle = unzOpen2_64(resolved.c_str(), &functions);
    if (!handle) return K_RES_MISSING_ARCHIVE;

    m_handle = handle;
    // A null result does not fail the open: small entries are still read through minizip, and
    // openStream reports the problem for large ones.
    m_file = OsReadFile::open(resolved.c_str());
    m_path = archivePath;
    m_archiveLength = static_cast<int64_t>(length);
    // Without a password m_password stays empty, which checkEntry takes as a reason to refuse
    // encrypted entries.
    if (password) m_password.assign(password, strnlen(password, kMaxPassword));

    if (unzGoToFirstFile(handle) != UNZ_OK) return K_RES_OK;
    do {
        unz_file_info64 info;
        char name[kMaxName + 1];
        // An entry whose record cannot be read ends the scan; the entries before it stay usable
        // and open still succeeds.
        if (unzGetCurrentFileInfo64(handle, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        // minizip adds no terminator when the name fills the buffer.
        name[kMaxName] = 0;
        Entry entry;
        entry.name = KResourceNames::withSlashes(name);
        // The trailing slash alone marks a folder, as in "Data/Maps/".
        entry.isFolder = !entry.name.empty() && entry.name.back() == '/';
        // In the zip format bit 0 marks encryption, and bit 3 says that the CRC and sizes follow
        // the data.
        entry.encrypted = (info.flag & 1) != 0;
        entry.hasDataDescriptor = (info.flag & 8) != 0;
        entry.method = static_cast<int>(info.compression_method);
        entry.crc = static_cast<uint32_t>(info.crc);
        entry.dosDate = static_cast<uint32_t>(info.dosDate);
        entry.compressedSize = static_cast<int64_t>(info.compressed_size);
        entry.uncompressedSize = static_cast<int64_t>(info.uncompressed_size);
        entry.modificationTime = dosTimeToSeconds(info.tmu_date);

        // Saved so that openRaw can return to this entry without a search by name.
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
    // Folders count here, unlike in openFile and loadFile, which look for files only.
    const Entry *entry = m_table.find(name, false);
    if (!entry) return false;
    if (info) {
        info->isFolder = entry->isFolder;
        info->inArchive = true;
        info->modificationTime = entry->modificationTime;
        // The field is an int, so a 3 GB entry is reported as 2147483647.
        info->size = entry->uncompressedSize > INT_MAX ? INT_MAX : static_cast<int>(entry->uncompressedSize);
    }
    return true;
}

// The encryption header's last byte repeats the top byte of the CRC (of the time, when the sizes
// follow the data): a cheap test of the password before anything is inflated.
unsigned char KResourceArchiveZip::passwordCheck(const Entry &entry) {
    // A CRC of 0xA1B2C3D4 gives 0xA1. The time is the low half of dosDate, so 0x5A8B6C2F gives
    // 0x6C.
    return entry.hasDataDescriptor ? static_cast<unsigned char>(entry.dosDate >> 8)
                                   : static_cast<unsigned char>(entry.crc >> 24);
}

// The final 1 asks minizip for the compressed bytes as they lie. After true, the caller must call
// unzCloseCurrentFile before releasing the lock.
bool KResourceArchiveZip::openRaw(const Entry &entry) {
    unzFile handle = handleOf(m_handle);
    unz64_file_pos position{entry.directoryOffset, entry.fileNumber};
    int method = 0, level = 0;
    return unzGoToFilePos64(handle, &position) == UNZ_OK && unzOpenCurrentFile2(handle, &method, &level, 1) == UNZ_OK;
}

const char *KResourceArchiveZip::checkEntry(const Entry &entry) const {
    const int64_t size = entry.uncompressedSize;
    const int64_t compressed = entry.compressedSize;
    // The INT_MAX limits make the later casts to int, unsigned and uInt fit, and keep the ratio
    // product within 64 bits. An entry of 100 compressed bytes may claim at most 112 * 1040 =
    // 116480.
    if (compressed < 0 || compressed > m_archiveLength || compressed >= INT_MAX || size < 0 || size >= INT_MAX ||
        size > (compressed + kCryptHeader) * kMaxInflateRatio)
        return "impossible size";
    if (entry.method != 0 && entry.method != Z_DEFLATED) return "unsupported compression";
    if (entry.encrypted && m_password.empty()) return "encrypted, and no password was given";
    if (entry.encrypted && compressed < kCryptHeader) return "impossible size";
    if (entry.method == 0 && compressed - (entry.encrypted ? kCryptHeader : 0) != size)
        return "stored size does not match";
    return nullptr;
}

// The first problem found makes the later steps skip themselves, and all failures meet at the
// single log call near the end.
std::unique_ptr<char[]> KResourceArchiveZip::readEntry(const Entry &entry, size_t extra) {
    std::unique_ptr<char[]> data;
    const int64_t size = entry.uncompressedSize;
    const int64_t compressed = entry.compressedSize;

    // Sizes are checked before anything is allocated.
    const char *problem = checkEntry(entry);

    std::unique_ptr<unsigned char[]> raw;
    if (!problem) {
        // Held only while minizip is in use; decrypting and inflating work on this call's own
        // buffers.
        std::lock_guard<std::recursive_mutex> lock(KResource::fileLock());
        unzFile handle = handleOf(m_handle);
        if (!openRaw(entry)) {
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
    if (!problem && entry.encrypted) {  // checkEntry made sure the header is there
        ZipDecrypter decrypter(m_password);
        // Header and data are decrypted in one pass, because the data's keys follow from the
        // header's bytes.
        decrypter.decrypt(raw.get(), static_cast<size_t>(compressed));
        // One byte lets about one wrong password in 256 through; the inflate and CRC steps below
        // are there to catch those.
        if (raw[kCryptHeader - 1] != passwordCheck(entry)) problem = "wrong password";
        payload += kCryptHeader;
        payloadSize -= kCryptHeader;
    }

    if (!problem) {
        // The trailing parentheses zero the array, so the extra bytes after a stored entry are
        // zeros; inflateWhole clears them for a deflated one.
        data.reset(new (std::nothrow) char[static_cast<size_t>(size) + extra]());
        if (!data) {
            problem = "out of memory";
        } else if (entry.method == 0) {
            if (size > 0) memcpy(data.get(), payload, static_cast<size_t>(size));  // sizes checked
        } else if (!inflateWhole(payload, payloadSize, data.get(), size, extra)) {
            problem = "damaged data";
        }
    }
    if (!problem && crc32(0L, reinterpret_cast<const Bytef *>(data.get()), static_cast<uInt>(size)) != entry.crc) {
        problem = entry.encrypted ? "bad checksum (wrong password?)" : "bad checksum";
    }

    if (problem) {
        logCannotRead(entry.name, m_path, problem);
        return nullptr;
    }
    return data;
}

KResourceFile *KResourceArchiveZip::openStream(const Entry &entry) {
    const char *problem = checkEntry(entry);
    StreamSource source;
    if (!problem && !m_file) problem = "cannot open";
    if (!problem) {
        std::lock_guard<std::recursive_mutex> lock(KResource::fileLock());
        unzFile handle = handleOf(m_handle);
        if (!openRaw(entry)) {
            problem = "cannot open";
        } else {
            // minizip gives this offset only while the entry is open, and it already lies past the
            // local header.
            source.dataOffset = static_cast<int64_t>(unzGetCurrentFileZStreamPos64(handle));
            unzCloseCurrentFile(handle);
        }
    }
    // The subtraction cannot go negative, since checkEntry limited the compressed size to the
    // archive's length. In an archive of 5000000 bytes, an entry of 2000000 may start at 3000000
    // at the latest.
    if (!problem && (source.dataOffset < 0 || source.dataOffset > m_archiveLength - entry.compressedSize))
        problem = "impossible size";
    if (!problem && entry.encrypted) {
        // The password is tested on the encryption header before the stream is handed out.
        unsigned char header[kCryptHeader];
        if (m_file->readAt(header, kCryptHeader, source.dataOffset) != size_t(kCryptHeader)) {
            problem = "short read";
        } else {
            // A throwaway decrypter: the stream reads the header again with keys of its own.
            ZipDecrypter(m_password).decrypt(header, kCryptHeader);
            if (header[kCryptHeader - 1] != passwordCheck(entry)) problem = "wrong password";
        }
    }
    if (problem) {
        logCannotRead(entry.name, m_path, problem);
        return nullptr;
    }
    source.file = m_file;
    source.entryName = entry.name;
    source.archivePath = m_path;
    source.password = m_password;
    source.rawSize = entry.compressedSize;
    source.size = entry.uncompressedSize;
    source.method = entry.method;
    source.encrypted = entry.encrypted;
    source.crc = entry.crc;
    // The caller owns the stream.
    return new KResourceFileZipStream(std::move(source));
}

KResourceFile *KResourceArchiveZip::openFile(const char *name) {
    const Entry *entry = m_table.find(name, true);
    if (!entry) return nullptr;
    // An entry of 1048575 bytes is still read whole, so its damage shows as a null result here;
    // from 1048576 on, damaged data shows only in a later read.
    if (entry->uncompressedSize >= kStreamFrom) return openStream(*entry);
    std::unique_ptr<char[]> data = readEntry(*entry, 1);
    if (!data) return nullptr;
    return new KResourceFileZip(std::move(data), entry->uncompressedSize);
}

bool KResourceArchiveZip::loadFile(const char *name, char **data, int *size) {
    const Entry *entry = m_table.find(name, true);
    if (!entry) return false;
    // Loads are never streamed, whatever the size, so the limit is tested before readEntry
    // allocates anything.
    if (entry->uncompressedSize > KResource::loadLimit()) {
        logCannotRead(entry->name, m_path, "larger than the load limit");
        return false;
    }
    // The extra byte leaves a zero after the data: a 100-byte entry gives a 101-byte array and a
    // size of 100. The caller takes over the new[] array, and on failure neither output is
    // written.
    std::unique_ptr<char[]> bytes = readEntry(*entry, 1);
    if (!bytes) return false;
    *data = bytes.release();
    *size = static_cast<int>(entry->uncompressedSize);
    return true;
}
