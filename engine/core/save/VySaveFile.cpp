#include "engine/core/save/VySaveFile.h"

#include "engine/core/save/VySaveArchive.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

// The player's files are opened by their exact names: "profile_Anna" and "profile_anna" are two
// saves. Only the game's own data is looked up whatever its case.
FILE *VySaveFileOps::open(const char *path, const char *mode) { return std::fopen(path, mode); }
bool VySaveFileOps::write(FILE *file, const void *data, size_t size) {
    return size == 0 || fwrite(data, 1, size, file) == size;
}
bool VySaveFileOps::flushToDisk(FILE *file) { return KSystem::flushFileToDisk(file); }
bool VySaveFileOps::close(FILE *file) { return fclose(file) == 0; }
bool VySaveFileOps::replace(const char *source, const char *destination) {
    return KSystem::replaceFile(source, destination);
}
bool VySaveFileOps::remove(const char *path) { return KSystem::removeFile(path); }
bool VySaveFileOps::exists(const char *path) {
    FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    fclose(file);
    return true;
}

VySaveFileOps &VySaveFileOps::disk() {
    static VySaveFileOps ops;
    return ops;
}

namespace {

// The sequence: temp written and flushed, sav moved onto bak, temp onto sav.
bool replaceSafely(const std::string &sav, const std::string &temp, const std::string &bak, const uint8_t *data,
                   size_t size, VySaveFileOps &ops) {
    if (!data && size > 0) return false;

    FILE *file = ops.open(temp.c_str(), "wb");
    if (!file) {
        KLog::error("Save", "cannot create '%s'", temp.c_str());
        return false;
    }
    bool written = ops.write(file, data, size);
    bool flushed = written && ops.flushToDisk(file);
    bool closed = ops.close(file);
    if (!written || !flushed || !closed) {
        KLog::error("Save", "cannot write '%s' (%s)", temp.c_str(),
                    !written   ? "short write"
                    : !flushed ? "flush failed"
                               : "close failed");
        ops.remove(temp.c_str());
        return false;
    }
    if (ops.exists(sav.c_str()) && !ops.replace(sav.c_str(), bak.c_str())) {
        KLog::error("Save", "cannot keep '%s' as '%s'", sav.c_str(), bak.c_str());
        ops.remove(temp.c_str());
        return false;
    }
    if (!ops.replace(temp.c_str(), sav.c_str())) {
        // The previous save is in .bak now, and loading falls back to it.
        KLog::error("Save", "cannot move '%s' to '%s'", temp.c_str(), sav.c_str());
        return false;
    }
    return true;
}

// The files of a marked save, the backup first, then the marker once all of them are gone; true
// when nothing is left.
bool removeMarked(const char *stem, VySaveFileOps &ops) {
    bool removed = true;
    for (const std::string &path : {VySaveFile::backupName(stem), VySaveFile::tempName(stem),
                                    VySaveFile::damagedName(stem), VySaveFile::savName(stem)}) {
        if (ops.remove(path.c_str())) continue;
        KLog::error("Save", "cannot delete '%s'; the save stays marked as deleted", path.c_str());
        removed = false;
    }
    return removed && ops.remove(VySaveFile::deletingName(stem).c_str());
}

}  // namespace

bool VySaveFile::write(const char *stem, const uint8_t *data, size_t size, VySaveFileOps &ops) {
    if (!stem) return false;
    // A save written under the marker would be deleted by the next load.
    if (finishRemoval(stem, ops) && ops.exists(deletingName(stem).c_str())) {
        KLog::error("Save", "'%s' is not written: the deletion of the save before it is not finished", stem);
        return false;
    }
    return replaceSafely(savName(stem), tempName(stem), backupName(stem), data, size, ops);
}

bool VySaveFile::replace(const std::string &path, const uint8_t *data, size_t size, VySaveFileOps &ops) {
    return replaceSafely(path, path + ".temp", path + ".bak", data, size, ops);
}

bool VySaveFile::keepDamaged(const char *stem, const std::string &path, VySaveFileOps &ops) {
    const std::string bad = damagedName(stem);
    if (!ops.replace(path.c_str(), bad.c_str())) {
        KLog::error("Save", "'%s' does not load and cannot be kept as '%s'", path.c_str(), bad.c_str());
        return false;
    }
    KLog::error("Save", "'%s' does not load; it is kept as '%s'", path.c_str(), bad.c_str());
    return true;
}

VySaveLoad VySaveFile::load(const char *stem, VySaveArchive &archive, const Body &body, VySaveFileOps &ops) {
    if (!stem) return VySaveLoad::Failed;
    if (finishRemoval(stem, ops)) return VySaveLoad::Missing;
    std::string sav = savName(stem);
    std::string bak = backupName(stem);
    bool savExists = ops.exists(sav.c_str());
    bool bakExists = ops.exists(bak.c_str());
    if (!savExists && !bakExists) return VySaveLoad::Missing;

    auto tryFile = [&](const std::string &path) {
        bool ok = archive.openForRead(path.c_str()) && body(archive);
        archive.close();
        return ok;
    };
    if (savExists && tryFile(sav)) return VySaveLoad::Loaded;
    // Set aside before anything else, so that the next write cannot move it over .bak.
    if (savExists) keepDamaged(stem, sav, ops);
    if (bakExists && tryFile(bak)) {
        KLog::info("Save", "'%s' loaded instead", bak.c_str());
        return VySaveLoad::LoadedBackup;
    }
    if (bakExists) {
        // The damaged .bak is the newest damaged copy only when there was no .sav; else it stays
        // where it is, and the .bad holds the newer .sav.
        if (!savExists) keepDamaged(stem, bak, ops);
        else KLog::error("Save", "'%s' does not load either; it stays as it is", bak.c_str());
    }
    return VySaveLoad::Failed;
}

bool VySaveFile::remove(const char *stem, VySaveFileOps &ops) {
    if (!stem) return false;
    const std::string marker = deletingName(stem);
    bool anyFile = false;
    for (const std::string &path : {savName(stem), backupName(stem), tempName(stem), damagedName(stem)})
        anyFile = anyFile || ops.exists(path.c_str());
    if (anyFile && !ops.exists(marker.c_str())) {
        FILE *file = ops.open(marker.c_str(), "wb");
        if (!file || !ops.close(file)) {
            // Without the marker the backup still goes first, so that what a kill leaves is the
            // save itself, never its backup alone.
            KLog::warning("Save", "cannot mark '%s' as being deleted; its files are deleted without it", stem);
        }
    }
    return removeMarked(stem, ops);
}

bool VySaveFile::finishRemoval(const char *stem, VySaveFileOps &ops) {
    if (!stem || !ops.exists(deletingName(stem).c_str())) return false;
    KLog::info("Save", "'%s' is marked as being deleted; its deletion is finished now", stem);
    removeMarked(stem, ops);
    return true;
}
