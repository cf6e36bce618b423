#pragma once
// The resource layer: every data file of the game is read through a chain of mounted archives
// (the data packs), searched in mounting order, and behind them the game folder on disk.
//
// Callers pass full file names as made by KSystem::makeDataFilePath; the layer strips the data
// path to get the entry name inside an archive. Paths use '/'; a '\' coming from data is taken
// as '/'. Entry names in archives and loose files on disk are matched case-insensitively.
//
// Thread safety: every operation that touches the chain or reads from a stream takes the
// file-access lock (KResource::fileLock), a re-entrant lock shared by every module that reads
// game files (configuration files, sound, video). Take it around a sequence of calls that must
// see one consistent chain (open, size query, read).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Result codes of the resource layer.
enum KResourceResult : int {
    K_RES_OK = 0,
    K_RES_NOT_SUPPORTED = 1000,   // no file behind the object, or the operation is not supported
    K_RES_READ_FAILED = 1002,     // short read or failed seek
    K_RES_OPEN_FAILED = 1003,     // the file cannot be opened or is not found
    K_RES_MISSING_ARCHIVE = 1004  // the archive cannot be mounted
};

// What the lookups report about a file.
struct KResourceFileInfo {
    bool isFolder = false;
    bool inArchive = false;        // found in a mounted archive (false for the game folder)
    int64_t modificationTime = 0;  // seconds since 1970-01-01 UTC
    int size = 0;                  // bytes of the (uncompressed) file
};

// An open stream on one file of an archive or of the disk. Owned by whoever opened it.
class KResourceFile {
public:
    enum SeekOrigin : int { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

    KResourceFile() = default;
    KResourceFile(const KResourceFile &) = delete;
    KResourceFile &operator=(const KResourceFile &) = delete;
    virtual ~KResourceFile() = default;

    // origin: kSeekStart, kSeekCurrent or kSeekEnd. 0 or K_RES_READ_FAILED.
    virtual int seek(int origin, int64_t offset) = 0;
    // The current position. 0 or K_RES_READ_FAILED.
    virtual int tell(int64_t *position) = 0;
    // Reads count bytes into buffer. 0 when all arrived; K_RES_READ_FAILED on a short read
    // (what could not be read is filled with zeros); K_RES_NOT_SUPPORTED when nothing is behind
    // the stream (the buffer is left as it was).
    virtual int read(void *buffer, size_t count) = 0;
};

// One archive kind: the game folder, a tar archive or a zip archive.
class KResourceArchive {
public:
    using EnumerateCallback = bool (*)(const char *name, bool isFolder, void *user);

    KResourceArchive() = default;
    KResourceArchive(const KResourceArchive &) = delete;
    KResourceArchive &operator=(const KResourceArchive &) = delete;
    virtual ~KResourceArchive() = default;

    // Opens the archive file (UTF-8 path); the middle argument is unused. 0 or an error code.
    virtual int open(const char *archivePath, int unused, const char *password) = 0;
    // Reports the direct children of a folder; false when the callback stopped it.
    virtual bool enumerate(const char *folder, EnumerateCallback callback, void *user) = 0;
    virtual bool getFileInfo(const char *name, KResourceFileInfo *info) = 0;
    // A new stream owned by the caller, or null.
    virtual KResourceFile *openFile(const char *name) = 0;
    // The whole file in a new array of size + 1 bytes ending with a NUL, owned by the caller
    // (release with delete[]). False, with nothing allocated, when it cannot be read whole.
    virtual bool loadFile(const char *name, char **data, int *size) = 0;
};

// The archive chain (static operations) and a handle that owns one open stream.
class KResource {
public:
    KResource() = default;
    KResource(const KResource &) = delete;
    KResource &operator=(const KResource &) = delete;
    ~KResource();  // deletes the owned stream

    // --- The chain ---

    // Mounts a zip archive (read with the password when its entries are encrypted), else a tar
    // archive, at the end of the chain. 0, or K_RES_MISSING_ARCHIVE (logged) when neither opens.
    static int addArchive(const char *archivePath, const char *password);
    // Unmounts every archive of the chain; the game folder stays. Streams opened from those
    // archives must be closed first.
    static void removeArchives();
    // Unmounts everything, the game folder included (program end).
    static void shutdown();
    // Creates the game-folder archive, replacing any earlier one. The lookups create it on
    // first use when start-up did not.
    static void createFilesystemArchive();
    static int getArchiveCount();

    // --- Lookups: mounted archives in mounting order first, then the game folder ---

    static bool getFileInfo(const char *fileName, KResourceFileInfo *info);
    // The whole file in a new array of size + 1 bytes ending with a NUL, owned by the caller
    // (release with delete[]).
    static bool loadFile(const char *fileName, char **data, int *size);

    // Opens a stream owned by this handle (any stream it held is deleted first); the mode is
    // ignored. 0, or K_RES_OPEN_FAILED with the handle left empty.
    int open(const char *fileName, int mode = 0);
    // Deletes the owned stream.
    void close();

    // Stream operations on the owned stream, under the file-access lock.
    // K_RES_NOT_SUPPORTED without an open stream.
    int seek(int origin, int64_t offset);
    int tell(int64_t *position);
    int read(void *buffer, size_t count);

    KResourceFile *getFile() const { return m_file; }
    // Hands the owned stream to the caller, who deletes it; the handle is left empty.
    KResourceFile *releaseFile();

    // The global file-access lock (re-entrant).
    static std::recursive_mutex &fileLock();

    // --- Whole-file load limit ---

    // Whole-file loads (loadFile of every archive kind) of more bytes than this are refused with
    // a log line: no game file comes near it, and a damaged or hostile archive entry must not
    // take the machine's memory. Streams are not limited: they read as they go.
    static constexpr int64_t kDefaultLoadLimit = int64_t(256) << 20;
    static void setLoadLimit(int64_t bytes);
    static int64_t loadLimit();

    // --- Name normalisation (exposed for the loaders and tests) ---

    // The entry name an archive is asked for: the data path and one following '/', ':' or '\'
    // removed when the name begins with it (case-insensitive), '\' turned into '/'.
    static std::string makeArchiveName(const char *fileName, const char *dataPath);
    // The name the game folder is asked for: the caller's name with '\' turned into '/'.
    static std::string makeFilesystemName(const char *fileName);
    // True when a game-folder name would leave the game folder: a relative name, or one inside
    // the data path, whose ".." components climb above where it starts. Such names are refused
    // (logged) by the lookups; other absolute names are the engine's own (the state folder).
    static bool leavesGameFolder(const std::string &diskName, const char *dataPath);

private:
    KResourceFile *m_file = nullptr;
};
