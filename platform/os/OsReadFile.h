#pragma once
// A regular file opened for reading by descriptor, read at explicit offsets. Reads keep no shared
// file position, so the streams of one archive never seek each other's place, and a whole-file
// load costs what a plain read costs: open, one status call, the read, close.
//
// Owned by whoever opened it (archives share theirs with their streams through a shared_ptr).
// readAt may be called from several threads at once; the object is otherwise immutable.

#include <cstddef>
#include <cstdint>
#include <memory>

class OsReadFile {
public:
    // What a status call reports about a path.
    struct Status {
        bool isFolder = false;
        int64_t size = 0;
        int64_t modificationTime = 0;  // seconds since 1970-01-01 UTC
    };

    // Opens the exact path (no case lookup). Null when it does not exist, cannot be read or is
    // not a regular file (a folder, a device).
    static std::unique_ptr<OsReadFile> open(const char *path);
    // The status of the exact path; false when it does not exist.
    static bool status(const char *path, Status *status);

    ~OsReadFile();
    OsReadFile(const OsReadFile &) = delete;
    OsReadFile &operator=(const OsReadFile &) = delete;

    // The size when the file was opened.
    int64_t size() const { return m_size; }
    int64_t modificationTime() const { return m_modificationTime; }

    // Reads up to count bytes at offset into buffer. The number of bytes read: fewer than count
    // only at the end of the file or on a read error; 0 for an offset at or past the end or below 0.
    size_t readAt(void *buffer, size_t count, int64_t offset) const;

private:
    OsReadFile(int descriptor, int64_t size, int64_t modificationTime)
        : m_descriptor(descriptor), m_size(size), m_modificationTime(modificationTime) {}

    int m_descriptor;
    int64_t m_size;
    int64_t m_modificationTime;
};
