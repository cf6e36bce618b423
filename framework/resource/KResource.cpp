/*
 * Finds game files by asking the mounted archives one after another and then the folder on disk. A
 * lookup takes the file lock, builds both spellings of the name in LookupNames, walks g_chain
 * until an archive answers, and turns to the disk only if the name passes leavesGameFolder. The
 * chain and the folder object are globals guarded by that lock, while the load limit is an atomic
 * that needs none. A KResource object adds ownership of one stream and forwards to it under the
 * same lock.
 */
#include "framework/resource/KResource.h"

#include "framework/resource/KResourceArchiveDirect.h"
#include "framework/resource/KResourceArchiveTar.h"
#include "framework/resource/KResourceArchiveZip.h"
#include "framework/resource/KResourceNames.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The chain in mounting order, and the game folder asked after it.
std::vector<std::unique_ptr<KResourceArchive>> g_chain;
std::unique_ptr<KResourceArchive> g_filesystem;
std::atomic<int64_t> g_loadLimit{KResource::kDefaultLoadLimit};

// Call with the file lock held: the creation on first use has no guard of its own.
KResourceArchive *filesystem() {
    if (!g_filesystem) g_filesystem = std::make_unique<KResourceArchiveDirect>();
    return g_filesystem.get();
}

const char *dataPath() {
    const char *path = KSystem::getDataPath();
    return path ? path : "";
}

// The two names a lookup asks with: the entry name for the archives, the path for the disk.
// Names are never cut short: a shortened name could find a different file.
struct LookupNames {
    std::string archive;
    std::string disk;

    explicit LookupNames(const char *fileName) {
        // With nothing mounted no archive will be asked, so the entry name stays empty and its
        // cost is saved. The test reads g_chain, so the object must be built under the file lock.
        if (!g_chain.empty()) archive = KResource::makeArchiveName(fileName, dataPath());
        disk = KResource::makeFilesystemName(fileName);
    }

    // The game folder behind the chain, or null (logged) when the name would leave it.
    KResourceArchive *folder() const {
        if (KResource::leavesGameFolder(disk, dataPath())) {
            KLog::error("Resource", "'%s' leaves the game folder, refused", disk.c_str());
            return nullptr;
        }
        return filesystem();
    }
};

}  // namespace

std::recursive_mutex &KResource::fileLock() {
    // Built on first use, which C++ makes thread-safe, so the lock also works for callers that run
    // during static initialisation.
    static std::recursive_mutex lock;
    return lock;
}

std::string KResource::makeArchiveName(const char *fileName, const char *dataPathText) {
    if (!fileName) fileName = "";
    size_t pathLength = dataPathText ? strlen(dataPathText) : 0;
    const char *name = fileName;
    // With the data path "/game", "/GAME/a.txt" gives "a.txt", "/game" alone gives an empty name,
    // and "/gamex/a" stays whole. Once the prefix matches, fileName[pathLength] is at worst the
    // terminator, so reading it stays in bounds.
    if (pathLength > 0 && KResourceNames::startsWithNoCase(fileName, std::string_view(dataPathText, pathLength))) {
        char next = fileName[pathLength];
        // Only a whole folder name is the data path ("/game" does not begin "/gamex/a").
        if (next == '/' || next == ':' || next == '\\') {
            name = fileName + pathLength + 1;
        } else if (next == 0) {
            name = fileName + pathLength;
        }
    }
    return KResourceNames::withSlashes(name);
}

std::string KResource::makeFilesystemName(const char *fileName) {
    return KResourceNames::withSlashes(fileName ? fileName : "");
}

bool KResource::leavesGameFolder(const std::string &diskName, const char *dataPathText) {
    std::string_view rest = diskName;
    const size_t pathLength = dataPathText ? strlen(dataPathText) : 0;
    if (!rest.empty() && rest[0] == '/') {
        std::string_view path(dataPathText ? dataPathText : "", pathLength);
        while (!path.empty() && path.back() == '/') path.remove_suffix(1);
        // The character after the match must be '/' or the end, so "/gamex" does not count as
        // inside "/game".
        if (path.empty() || rest.compare(0, path.size(), path) != 0 ||
            (rest.size() > path.size() && rest[path.size()] != '/'))
            return false;  // the engine's own absolute name
        rest.remove_prefix(path.size());
    }
    // ".." may step back into a folder it came from, never above the start.
    int depth = 0;
    // Depth counts the folders entered so far. "a/../b" runs 1, 0, 1 and stays inside; "a/../../b"
    // reaches -1 and leaves, even if later components would climb down again. For "/game/../x" the
    // remaining "/../x" starts with an empty component, which does not count, and then goes to -1.
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (component == "..") {
            if (--depth < 0) return true;
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return false;
}

// Zero or a negative value restores the default instead of refusing every load.
void KResource::setLoadLimit(int64_t bytes) { g_loadLimit = bytes > 0 ? bytes : kDefaultLoadLimit; }

int64_t KResource::loadLimit() { return g_loadLimit; }

// --- The chain ---

int KResource::addArchive(const char *archivePath, const char *password) {
    Lock lock(fileLock());
    std::unique_ptr<KResourceArchive> archive = std::make_unique<KResourceArchiveZip>();
    // The zip reader is tried first and the tar reader gets a fresh object, so nothing from the
    // failed attempt carries over. An archive joins the chain only after it has opened.
    if (archive->open(archivePath, 0, password) != K_RES_OK) {
        archive = std::make_unique<KResourceArchiveTar>();
        if (archive->open(archivePath, 0, password) != K_RES_OK) {
            KLog::info("Resource", "missing archive '%s'", archivePath ? archivePath : "");
            return K_RES_MISSING_ARCHIVE;
        }
    }
    // Appending gives earlier mounts priority: when two archives hold the same name, the one
    // mounted first answers.
    g_chain.push_back(std::move(archive));
    return K_RES_OK;
}

void KResource::removeArchives() {
    Lock lock(fileLock());
    g_chain.clear();
}

void KResource::shutdown() {
    Lock lock(fileLock());
    g_chain.clear();
    // Not final: the next lookup that reaches the disk creates the folder object again.
    g_filesystem.reset();
}

void KResource::createFilesystemArchive() {
    Lock lock(fileLock());
    g_filesystem = std::make_unique<KResourceArchiveDirect>();
}

int KResource::getArchiveCount() {
    Lock lock(fileLock());
    return static_cast<int>(g_chain.size());
}

// --- Lookups ---

bool KResource::getFileInfo(const char *fileName, KResourceFileInfo *info) {
    if (!fileName) return false;
    Lock lock(fileLock());
    LookupNames names(fileName);
    for (auto &archive : g_chain) {
        if (archive->getFileInfo(names.archive.c_str(), info)) return true;
    }
    KResourceArchive *folder = names.folder();
    return folder && folder->getFileInfo(names.disk.c_str(), info);
}

bool KResource::loadFile(const char *fileName, char **data, int *size) {
    if (!fileName || !data || !size) return false;
    Lock lock(fileLock());
    LookupNames names(fileName);
    for (auto &archive : g_chain) {
        // False does not tell a missing entry from one that was refused or unreadable; in either
        // case the search moves on, so a later archive or the disk may supply the file.
        if (archive->loadFile(names.archive.c_str(), data, size)) return true;
    }
    KResourceArchive *folder = names.folder();
    return folder && folder->loadFile(names.disk.c_str(), data, size);
}

int KResource::open(const char *fileName, int) {
    Lock lock(fileLock());
    // Closing comes before the null check, so a failed call also leaves the handle empty. close()
    // takes the lock a second time, which works because it is recursive.
    close();
    if (!fileName) return K_RES_OPEN_FAILED;
    LookupNames names(fileName);
    for (auto &archive : g_chain) {
        // A miss stores null in m_file, so no stale pointer survives into the next round.
        m_file = archive->openFile(names.archive.c_str());
        if (m_file) return K_RES_OK;
    }
    KResourceArchive *folder = names.folder();
    m_file = folder ? folder->openFile(names.disk.c_str()) : nullptr;
    return m_file ? K_RES_OK : K_RES_OPEN_FAILED;
}

// --- The handle ---

KResource::~KResource() { close(); }

void KResource::close() {
    // m_file is tested before the lock is taken. The lock protects what lies behind the stream,
    // not the handle, so a handle must not be shared between threads without further care.
    if (!m_file) return;
    Lock lock(fileLock());
    delete m_file;
    m_file = nullptr;
}

// Only the pointer changes hands, so no lock is taken. The new owner no longer gets the locking of
// seek, tell and read and has to hold fileLock() itself.
KResourceFile *KResource::releaseFile() {
    KResourceFile *file = m_file;
    m_file = nullptr;
    return file;
}

int KResource::seek(int origin, int64_t offset) {
    if (!m_file) return K_RES_NOT_SUPPORTED;
    Lock lock(fileLock());
    return m_file->seek(origin, offset);
}

int KResource::tell(int64_t *position) {
    if (!m_file) return K_RES_NOT_SUPPORTED;
    Lock lock(fileLock());
    return m_file->tell(position);
}

int KResource::read(void *buffer, size_t count) {
    if (!m_file) return K_RES_NOT_SUPPORTED;
    Lock lock(fileLock());
    return m_file->read(buffer, count);
}
