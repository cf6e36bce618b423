#include "framework/resource/KResourceArchiveDirect.h"

#include "framework/resource/KResourceNames.h"

#include <chrono>
#include <climits>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

FILE *openNoCase(const char *name) {
    if (!name || !*name) return nullptr;
    std::string resolved;
    if (!KResourceNames::resolveNoCase(KResourceNames::withSlashes(name), &resolved)) return nullptr;
    std::error_code error;
    if (fs::is_directory(fs::path(resolved), error)) return nullptr;
    return fopen(resolved.c_str(), "rb");
}

int seekOrigin(int origin) {
    switch (origin) {
        case KResourceFile::kSeekStart: return SEEK_SET;
        case KResourceFile::kSeekCurrent: return SEEK_CUR;
        case KResourceFile::kSeekEnd: return SEEK_END;
        default: return -1;
    }
}

}  // namespace

KResourceFileDirect::~KResourceFileDirect() {
    if (m_stream) fclose(m_stream);
}

int KResourceFileDirect::seek(int origin, int64_t offset) {
    int whence = seekOrigin(origin);
    if (!m_stream || whence < 0) return K_RES_READ_FAILED;
    return fseek(m_stream, static_cast<long>(offset), whence) == 0 ? K_RES_OK : K_RES_READ_FAILED;
}

int KResourceFileDirect::tell(int64_t *position) {
    if (!m_stream) return K_RES_READ_FAILED;
    long at = ftell(m_stream);
    if (at < 0) return K_RES_READ_FAILED;
    if (position) *position = at;
    return K_RES_OK;
}

int KResourceFileDirect::read(void *buffer, size_t count) {
    if (!m_stream) return count == 0 ? K_RES_OK : K_RES_READ_FAILED;
    if (count == 0) return K_RES_OK;
    return fread(buffer, 1, count, m_stream) == count ? K_RES_OK : K_RES_READ_FAILED;
}

int KResourceArchiveDirect::open(const char *, int, const char *) { return K_RES_NOT_SUPPORTED; }

bool KResourceArchiveDirect::enumerate(const char *, EnumerateCallback, void *) { return true; }

bool KResourceArchiveDirect::getFileInfo(const char *name, KResourceFileInfo *info) {
    if (!name || !*name) return false;
    std::string resolved;
    if (!KResourceNames::resolveNoCase(KResourceNames::withSlashes(name), &resolved)) return false;

    std::error_code error;
    fs::path path(resolved);
    fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return false;

    KResourceFileInfo result;
    result.isFolder = fs::is_directory(status);
    result.inArchive = false;
    fs::file_time_type written = fs::last_write_time(path, error);
    if (!error) {
        auto system = std::chrono::file_clock::to_sys(written);
        result.modificationTime = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    }
    if (!result.isFolder) {
        uintmax_t size = fs::file_size(path, error);
        if (!error) result.size = size > static_cast<uintmax_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    }
    if (info) *info = result;
    return true;
}

KResourceFile *KResourceArchiveDirect::openFile(const char *name) {
    FILE *stream = openNoCase(name);
    return stream ? new KResourceFileDirect(stream) : nullptr;
}

bool KResourceArchiveDirect::loadFile(const char *name, char **data, int *size) {
    FILE *stream = openNoCase(name);
    if (!stream) return false;

    bool loaded = false;
    long length = -1;
    if (fseek(stream, 0, SEEK_END) == 0) length = ftell(stream);
    if (length >= 0 && length < INT_MAX && fseek(stream, 0, SEEK_SET) == 0) {
        char *bytes = new (std::nothrow) char[static_cast<size_t>(length) + 1];
        if (bytes) {
            if (fread(bytes, 1, static_cast<size_t>(length), stream) == static_cast<size_t>(length)) {
                bytes[length] = 0;
                *data = bytes;
                *size = static_cast<int>(length);
                loaded = true;
            } else {
                delete[] bytes;
            }
        }
    }
    fclose(stream);
    return loaded;
}
