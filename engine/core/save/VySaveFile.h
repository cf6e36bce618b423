#pragma once
// The file sequence that replaces a save without ever losing the previous one, and the load that
// falls back to it. A save named by its stem ("<folder>/profile_a_b") lives in three files:
//
//   stem.sav   the current save
//   stem.temp  a save being written
//   stem.bak   the save before the current one
//
// Writing: the new bytes go to .temp, are flushed to the disk and closed; then .sav moves onto
// .bak and .temp onto .sav (each move replaces in one step). A failure at any step leaves the
// previous save in .sav, or, after the first move, in .bak, which loading tries next. A process
// killed at any point leaves one of the two readable.
//
// Loading tries .sav and, when it is missing or does not load, .bak. A file that does not load is
// kept as stem.bad (the newest damaged copy: .sav when it is damaged, else .bak), never deleted, so
// that no later write moves it over the last readable copy: with .sav kept aside, the next save
// leaves .bak as the previous save.
//
// Deleting: a marker stem.del is made first, then .bak, .temp, .bad and .sav go, the marker last.
// While the marker is there the save counts as deleted: loading finishes the deletion and finds
// no save, and writing finishes it before it begins. So a process killed between two removals
// never leaves the backup (or a half-deleted save) to be taken for the save.
//
// Other files the program keeps for the player (options.cfg) are replaced the same way by
// replace(), with "<name>.temp" and "<name>.bak" beside the file.
//
// The file operations go through VySaveFileOps so tests can make any step fail. Any thread, one
// at a time per file: the program's saves are written on VySaveWriter's thread, and whatever
// reads or deletes them waits for it first.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class VySaveArchive;

// The file operations of the sequence; the default goes to the disk.
class VySaveFileOps {
public:
    virtual ~VySaveFileOps() = default;
    virtual FILE *open(const char *path, const char *mode);
    virtual bool write(FILE *file, const void *data, size_t size);
    virtual bool flushToDisk(FILE *file);
    virtual bool close(FILE *file);
    virtual bool replace(const char *source, const char *destination);
    virtual bool remove(const char *path);
    virtual bool exists(const char *path);

    // The disk, for callers without their own.
    static VySaveFileOps &disk();
};

enum class VySaveLoad {
    Loaded,        // stem.sav loaded
    LoadedBackup,  // stem.sav was missing or bad; stem.bak loaded
    Missing,       // neither file exists
    Failed,        // a file exists but none loaded; the newest damaged one is kept as stem.bad
};

class VySaveFile {
public:
    static std::string savName(const char *stem) { return std::string(stem) + ".sav"; }
    static std::string tempName(const char *stem) { return std::string(stem) + ".temp"; }
    static std::string backupName(const char *stem) { return std::string(stem) + ".bak"; }
    static std::string damagedName(const char *stem) { return std::string(stem) + ".bad"; }
    static std::string deletingName(const char *stem) { return std::string(stem) + ".del"; }

    // Replaces the save of stem with bytes; true when the new save is in stem.sav. On false the
    // previous save is still in stem.sav or stem.bak, and a log line says which step failed. A
    // deletion of stem left unfinished is finished first; while it cannot be, nothing is written.
    static bool write(const char *stem, const uint8_t *data, size_t size, VySaveFileOps &ops = VySaveFileOps::disk());
    // The same sequence for a file of any name: path.temp written, path moved onto path.bak and
    // path.temp onto path.
    static bool replace(const std::string &path, const uint8_t *data, size_t size,
                        VySaveFileOps &ops = VySaveFileOps::disk());

    // Opens stem.sav in archive and calls body, which reads the save and answers whether it all
    // read; on a failure does the same with stem.bak. body may run twice: it must start its state
    // afresh each time. A save marked as being deleted is Missing (its deletion is finished).
    using Body = std::function<bool(VySaveArchive &)>;
    static VySaveLoad load(const char *stem, VySaveArchive &archive, const Body &body,
                           VySaveFileOps &ops = VySaveFileOps::disk());

    // Keeps a file of stem that does not load as stem.bad (replacing an older one) and logs it;
    // false, with a log line, when it could not be moved.
    static bool keepDamaged(const char *stem, const std::string &path, VySaveFileOps &ops = VySaveFileOps::disk());

    // Deletes the save of stem with its backup, its temporary and its damaged copy, through the
    // marker stem.del; true when none is left. Whatever could not be removed stays marked, and
    // counts as deleted.
    static bool remove(const char *stem, VySaveFileOps &ops = VySaveFileOps::disk());
    // Finishes the deletion of stem when it is marked as being deleted (a process killed half-way,
    // or a file that could not be removed); true when it was marked, whether or not everything
    // could be removed this time.
    static bool finishRemoval(const char *stem, VySaveFileOps &ops = VySaveFileOps::disk());
};
