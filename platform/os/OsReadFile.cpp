/*
 * Wraps one POSIX descriptor: open checks it and records size and time, readAt loops over pread,
 * and the destructor closes it; status needs only a path.
 */
#include "platform/os/OsReadFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<OsReadFile> OsReadFile::open(const char *path) {
    if (path == nullptr || path[0] == 0) return nullptr;
    int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat info;
    // Asks the descriptor, not the path, so the answers belong to the opened file even if the path
    // is replaced meanwhile.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<OsReadFile>(
        new OsReadFile(descriptor, static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtime)));
}

bool OsReadFile::status(const char *path, Status *result) {
    struct stat info;
    if (path == nullptr || path[0] == 0 || stat(path, &info) != 0) return false;
    // With a null result the call only tests the path.
    if (result) {
        result->isFolder = S_ISDIR(info.st_mode);
        result->size = static_cast<int64_t>(info.st_size);
        result->modificationTime = static_cast<int64_t>(info.st_mtime);
    }
    return true;
}

OsReadFile::~OsReadFile() { close(m_descriptor); }

size_t OsReadFile::readAt(void *buffer, size_t count, int64_t offset) const {
    if (offset < 0) return 0;
    char *out = static_cast<char *>(buffer);
    size_t done = 0;
    while (done < count) {
        // A short read continues where it stopped: for count 10 at offset 100, 4 bytes got leave 6
        // to ask for at 104.
        ssize_t got = pread(m_descriptor, out + done, count - done, static_cast<off_t>(offset) + off_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}
