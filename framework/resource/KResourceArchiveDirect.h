#pragma once
// The game folder on disk, asked after every mounted archive. Names are paths with '/';
// a name that does not exist as written is looked for ignoring the case of each component
// (OsFiles::resolvePathCase).

#include "framework/resource/KResource.h"

#include <cstdio>

class KResourceFileDirect : public KResourceFile {
public:
    explicit KResourceFileDirect(FILE *stream) : m_stream(stream) {}
    ~KResourceFileDirect() override;

    int seek(int origin, int64_t offset) override;
    int tell(int64_t *position) override;
    int read(void *buffer, size_t count) override;

private:
    FILE *m_stream;
};

class KResourceArchiveDirect : public KResourceArchive {
public:
    int open(const char *archivePath, int unused, const char *password) override;
    bool enumerate(const char *folder, EnumerateCallback callback, void *user) override;
    bool getFileInfo(const char *name, KResourceFileInfo *info) override;
    KResourceFile *openFile(const char *name) override;
    bool loadFile(const char *name, char **data, int *size) override;
};
