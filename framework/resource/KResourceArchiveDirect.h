#pragma once
// The game folder on disk, asked after every mounted archive. Names are paths with '/';
// a name that does not exist as written is looked for ignoring the case of each component
// (OsFiles::resolvePathCase). Files are read by descriptor at explicit offsets (OsReadFile), so a
// whole-file load costs an open, one status call, the read and the close.

#include "framework/resource/KResource.h"
#include "platform/os/OsReadFile.h"

#include <memory>

// A stream on one loose file, which it owns, with its own position.
class KResourceFileDirect : public KResourceFile {
public:
    explicit KResourceFileDirect(std::unique_ptr<OsReadFile> file) : m_file(std::move(file)) {}

    // A position below 0 fails; any position at or past the end is accepted.
    int seek(int origin, int64_t offset) override;
    int tell(int64_t *position) override;
    // 0 when all count bytes arrived, else K_RES_READ_FAILED; the position advances by what arrived.
    int read(void *buffer, size_t count) override;

private:
    std::unique_ptr<OsReadFile> m_file;
    int64_t m_position = 0;
};

class KResourceArchiveDirect : public KResourceArchive {
public:
    int open(const char *archivePath, int unused, const char *password) override;
    bool enumerate(const char *folder, EnumerateCallback callback, void *user) override;
    bool getFileInfo(const char *name, KResourceFileInfo *info) override;
    KResourceFile *openFile(const char *name) override;
    // Files larger than KResource::loadLimit are refused with a log line.
    bool loadFile(const char *name, char **data, int *size) override;
};
