#pragma once
// A ustar archive (512-byte blocks) read in place: the directory is scanned once when the
// archive opens; file data is read from the archive's own file on demand, at explicit offsets.
//
// A file is taken as a tar archive only when its first header's checksum is right (or its first
// block is an end-of-archive block of zeros); a later header with a wrong checksum, or a header
// or entry cut short by the end of the file, ends the scan with a warning. Member names lose any
// leading "./" (archives made with "tar -cf pack.tar ." store "./Data/Game.cfg").

#include "framework/resource/KResourceEntries.h"
#include "platform/os/OsReadFile.h"

#include <memory>
#include <string>
#include <vector>

// A stream on one entry; reads through the archive's file, which it shares with the archive
// and its other streams (so a stream stays readable after its archive was unmounted).
class KResourceFileTar : public KResourceFileEntry {
public:
    KResourceFileTar(std::shared_ptr<const OsReadFile> archive, int64_t dataOffset, int64_t size)
        : KResourceFileEntry(size), m_archive(std::move(archive)), m_dataOffset(dataOffset) {}

    // Bytes before the entry's start and past its end read as zeros; the position always
    // advances by count. K_RES_READ_FAILED unless every byte came from the entry.
    int read(void *buffer, size_t count) override;

private:
    std::shared_ptr<const OsReadFile> m_archive;
    int64_t m_dataOffset;
};

class KResourceArchiveTar : public KResourceArchive {
public:
    struct Entry {
        std::string name;  // as stored (case kept), at most 255 characters
        int64_t dataOffset = 0;
        int64_t size = 0;
        int64_t modificationTime = 0;
        bool isFolder = false;
    };

    ~KResourceArchiveTar() override;

    // K_RES_OPEN_FAILED when the file cannot be opened or is not a tar archive (logged), else 0
    // (also with no entries).
    int open(const char *archivePath, int unused, const char *password) override;
    bool enumerate(const char *folder, EnumerateCallback callback, void *user) override;
    bool getFileInfo(const char *name, KResourceFileInfo *info) override;
    KResourceFile *openFile(const char *name) override;
    bool loadFile(const char *name, char **data, int *size) override;

    const std::vector<Entry> &entries() const { return m_table.entries(); }

private:
    void close();

    std::shared_ptr<const OsReadFile> m_file;
    std::string m_path;  // as given to open, for the log
    KResourceEntryTable<Entry> m_table;
};
