/*
 * Gives the video player a movie as a plain byte stream read through the framework's archive
 * chain. open() sets the file handle and the size; read() needs both, because the size tells it
 * where the movie ends, while seek() and tell() need only the handle. The calls here that touch
 * the handle do so under the file lock.
 */
#include "engine/core/media/VyTheoraFrameworkDataSource.h"

#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"

#include <mutex>

namespace {
using FileLock = std::lock_guard<std::recursive_mutex>;
}

// A null path becomes an empty string. m_name copies m_path, which works because the class
// declares m_path first.
VyTheoraFrameworkDataSource::VyTheoraFrameworkDataSource(const char *path) : m_path(path ? path : ""), m_name(m_path) {}

VyTheoraFrameworkDataSource::~VyTheoraFrameworkDataSource() {
    FileLock lock(KResource::fileLock());
    delete m_file;
    m_file = nullptr;
}

bool VyTheoraFrameworkDataSource::open() {
    char resolved[KSystem::kPathSize];
    KSystem::makeDataFilePath(m_path.c_str(), resolved);

    FileLock lock(KResource::fileLock());
    // Opening again drops the earlier file first, so a failed open leaves no handle and a size of
    // 0.
    delete m_file;
    m_file = nullptr;
    m_size = 0;

    KResource stream;
    if (stream.open(resolved) != K_RES_OK) return false;
    m_file = stream.releaseFile();

    KResourceFileInfo info;
    if (KResource::getFileInfo(resolved, &info) && info.size > 0) m_size = static_cast<uint32_t>(info.size);
    return true;
}

int VyTheoraFrameworkDataSource::read(void *buffer, int count) {
    if (!buffer || count <= 0) return 0;
    FileLock lock(KResource::fileLock());
    if (!m_file) return 0;

    int64_t before = 0;
    if (m_file->tell(&before) != K_RES_OK || before < 0 || before >= static_cast<int64_t>(m_size)) return 0;

    // Archive streams pad a read past the end with zeros; asking only for what the file still
    // holds keeps those zeros out of the movie.
    const int64_t left = static_cast<int64_t>(m_size) - before;
    // With a size of 1000, position 900 and count 4096, left and wanted are both 100.
    const int wanted = left < count ? static_cast<int>(left) : count;
    if (m_file->read(buffer, static_cast<size_t>(wanted)) == K_RES_OK) return wanted;

    // A failed read answers what actually arrived.
    int64_t after = before;
    if (m_file->tell(&after) != K_RES_OK || after <= before) return 0;
    // If the position went from 900 to 940 before the failure, 40 is returned.
    return after - before < wanted ? static_cast<int>(after - before) : wanted;
}

void VyTheoraFrameworkDataSource::seek(uint64_t position) {
    FileLock lock(KResource::fileLock());
    if (m_file) m_file->seek(KResourceFile::kSeekStart, static_cast<int64_t>(position));
}

uint64_t VyTheoraFrameworkDataSource::tell() {
    FileLock lock(KResource::fileLock());
    int64_t position = 0;
    if (!m_file || m_file->tell(&position) != K_RES_OK || position < 0) return 0;
    return static_cast<uint64_t>(position);
}
