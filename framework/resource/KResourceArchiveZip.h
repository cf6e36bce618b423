#pragma once
// A zip archive read through minizip. The central directory is read once when the archive
// opens. A whole-file load reads the entry's raw bytes, decrypts them when the entry is
// encrypted (traditional zip encryption, with the archive's password), inflates them with zlib
// and checks the entry's CRC; loads larger than KResource::loadLimit are refused. A stream on a
// small entry holds the entry read the same way; a stream on a larger entry (kStreamFrom bytes
// and more) reads, decrypts and inflates as it is read, from its own view of the archive file,
// so opening it costs nothing, and damage found later is logged when a read reaches it. Plain
// entries are read without the password. A wrong password or a damaged entry (bad data, CRC
// mismatch, impossible sizes) is logged and fails.

#include "framework/resource/KResourceEntries.h"
#include "platform/os/OsReadFile.h"

#include <memory>
#include <string>
#include <vector>

// A stream on an entry inflated into memory, which it owns.
class KResourceFileZip : public KResourceFileEntry {
public:
    KResourceFileZip(std::unique_ptr<char[]> data, int64_t size) : KResourceFileEntry(size), m_data(std::move(data)) {}

    // Bytes before the start read as zeros; a read that begins at or past the end gives zeros
    // and K_RES_READ_FAILED; a read that runs over the end gives the rest, zeros after it, and
    // 0. The position always advances by count.
    int read(void *buffer, size_t count) override;

private:
    std::unique_ptr<char[]> m_data;
};

class KResourceArchiveZip : public KResourceArchive {
public:
    // Entries of this many uncompressed bytes and more are streamed when opened.
    static constexpr int64_t kStreamFrom = int64_t(1) << 20;

    struct Entry {
        std::string name;  // as stored, at most 259 characters
        bool isFolder = false;
        bool encrypted = false;
        bool hasDataDescriptor = false;
        int method = 0;  // 0 stored, 8 deflated
        uint32_t crc = 0;
        uint32_t dosDate = 0;
        int64_t compressedSize = 0;
        int64_t uncompressedSize = 0;
        int64_t modificationTime = 0;  // the DOS date and time taken as local time
        uint64_t directoryOffset = 0;  // position of the entry in the central directory
        uint64_t fileNumber = 0;
    };

    ~KResourceArchiveZip() override;

    // K_RES_MISSING_ARCHIVE when the file is not a readable zip archive, else 0.
    int open(const char *archivePath, int unused, const char *password) override;
    bool enumerate(const char *folder, EnumerateCallback callback, void *user) override;
    bool getFileInfo(const char *name, KResourceFileInfo *info) override;
    KResourceFile *openFile(const char *name) override;
    bool loadFile(const char *name, char **data, int *size) override;

    const std::vector<Entry> &entries() const { return m_table.entries(); }

private:
    void close();
    // The entry inflated into a new zero-filled array of its size + extra bytes.
    std::unique_ptr<char[]> readEntry(const Entry &entry, size_t extra);
    // The byte that ends a good decryption of the entry's encryption header.
    static unsigned char passwordCheck(const Entry &entry);
    // Makes the entry the library's current one, opened for its raw bytes (under the file lock).
    bool openRaw(const Entry &entry);
    // Why the entry cannot be read at all (sizes, method, password), or null.
    const char *checkEntry(const Entry &entry) const;
    // A stream that inflates the entry as it is read; null (logged) when it cannot start.
    KResourceFile *openStream(const Entry &entry);

    void *m_handle = nullptr;                  // the zip library's archive
    std::shared_ptr<const OsReadFile> m_file;  // the archive file, shared with the streams
    std::string m_path;
    std::string m_password;  // empty when none, at most 255 characters
    int64_t m_archiveLength = 0;
    KResourceEntryTable<Entry> m_table;
};
