/*
 * Serves loose files from the disk through OsReadFile, trying a name as written before searching
 * for it without regard to case. openNoCase is the shared way in for streams and whole-file loads,
 * while getFileInfo follows the same two steps with status queries. The archive object holds no
 * state and needs no open call. A stream keeps its own position and passes it with each read, so
 * seeking never touches the file.
 */
#include "framework/resource/KResourceArchiveDirect.h"

#include "framework/resource/KResourceNames.h"
#include "framework/system/KLog.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace {

// The exact name first (one open for the usual case), then the name found ignoring case.
std::unique_ptr<OsReadFile> openNoCase(const char *name) {
    if (!name || !*name) return nullptr;
    const std::string path = KResourceNames::withSlashes(name);
    if (std::unique_ptr<OsReadFile> file = OsReadFile::open(path.c_str())) return file;
    std::string resolved;
    // A resolved name equal to the one just tried would only repeat the failed open.
    if (!KResourceNames::resolveNoCase(path, &resolved) || resolved == path) return nullptr;
    return OsReadFile::open(resolved.c_str());
}

}  // namespace

int KResourceFileDirect::seek(int origin, int64_t offset) {
    int64_t base = 0;
    switch (origin) {
        case kSeekStart: base = 0; break;
        case kSeekCurrent: base = m_position; break;
        case kSeekEnd: base = m_file->size(); break;
        default: return K_RES_READ_FAILED;
    }
    // base is never negative, so the first test rules out overflow without causing one, and a
    // negative offset cannot underflow. In a 100-byte file, -10 from the end gives 90, while -101
    // fails and leaves the position alone.
    if (offset > INT64_MAX - base || base + offset < 0) return K_RES_READ_FAILED;
    m_position = base + offset;
    return K_RES_OK;
}

int KResourceFileDirect::tell(int64_t *position) {
    if (position) *position = m_position;
    return K_RES_OK;
}

int KResourceFileDirect::read(void *buffer, size_t count) {
    if (count == 0) return K_RES_OK;
    // If 20 bytes are asked for and 10 arrive, the position moves by 10, the other half of the
    // buffer is zeroed and the call reports failure.
    const size_t got = m_file->readAt(buffer, count, m_position);
    m_position += static_cast<int64_t>(got);
    if (got == count) return K_RES_OK;
    std::memset(static_cast<char *>(buffer) + got, 0, count - got);  // as the archives' streams do
    return K_RES_READ_FAILED;
}

int KResourceArchiveDirect::open(const char *, int, const char *) { return K_RES_NOT_SUPPORTED; }

// True means that no callback stopped the listing; here the callback is not called at all.
bool KResourceArchiveDirect::enumerate(const char *, EnumerateCallback, void *) { return true; }

bool KResourceArchiveDirect::getFileInfo(const char *name, KResourceFileInfo *info) {
    if (!name || !*name) return false;
    const std::string path = KResourceNames::withSlashes(name);
    OsReadFile::Status status;
    if (!OsReadFile::status(path.c_str(), &status)) {
        std::string resolved;
        if (!KResourceNames::resolveNoCase(path, &resolved) || !OsReadFile::status(resolved.c_str(), &status))
            return false;
    }
    if (info) {
        info->isFolder = status.isFolder;
        info->inArchive = false;
        info->modificationTime = status.modificationTime;
        // The info field is an int, so larger files report INT_MAX. That makes the value a lower
        // bound there, not a length to allocate by.
        info->size = status.isFolder ? 0 : status.size > INT_MAX ? INT_MAX : static_cast<int>(status.size);
    }
    return true;
}

KResourceFile *KResourceArchiveDirect::openFile(const char *name) {
    std::unique_ptr<OsReadFile> file = openNoCase(name);
    return file ? new KResourceFileDirect(std::move(file)) : nullptr;
}

bool KResourceArchiveDirect::loadFile(const char *name, char **data, int *size) {
    std::unique_ptr<OsReadFile> file = openNoCase(name);
    if (!file) return false;
    const int64_t length = file->size();
    // Excluding INT_MAX itself leaves room for the terminating NUL within int range, whatever the
    // load limit is set to.
    if (length >= INT_MAX || length > KResource::loadLimit()) {
        KLog::error("Resource", "cannot read '%s': %lld bytes, more than the load limit of %lld", name,
                    static_cast<long long>(length), static_cast<long long>(KResource::loadLimit()));
        return false;
    }
    char *bytes = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!bytes) return false;
    // The outputs are written only after a complete read, so a failure leaves the caller's data
    // and size as they were and nothing to free.
    if (file->readAt(bytes, static_cast<size_t>(length), 0) != static_cast<size_t>(length)) {
        delete[] bytes;
        return false;
    }
    bytes[length] = 0;
    *data = bytes;
    *size = static_cast<int>(length);
    return true;
}
