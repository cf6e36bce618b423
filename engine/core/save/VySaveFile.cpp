#include "engine/core/save/VySaveFile.h"

#include "engine/core/save/VySaveArchive.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

FILE *VySaveFileOps::open(const char *path, const char *mode) { return KSystem::openFileUtf8(path, mode); }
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
    FILE *file = KSystem::openFileUtf8(path, "rb");
    if (!file) return false;
    fclose(file);
    return true;
}

VySaveFileOps &VySaveFileOps::disk() {
    static VySaveFileOps ops;
    return ops;
}

bool VySaveFile::write(const char *stem, const uint8_t *data, size_t size, VySaveFileOps &ops) {
    if (!stem || (!data && size > 0)) return false;
    std::string sav = savName(stem);
    std::string temp = tempName(stem);
    std::string bak = backupName(stem);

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

VySaveLoad VySaveFile::load(const char *stem, VySaveArchive &archive, const Body &body, VySaveFileOps &ops) {
    if (!stem) return VySaveLoad::Failed;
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
    if (savExists) KLog::error("Save", "'%s' does not load", sav.c_str());
    if (bakExists && tryFile(bak)) {
        if (savExists) {
            KLog::info("Save", "'%s' loaded instead; the damaged save is deleted", bak.c_str());
            ops.remove(sav.c_str());
        }
        return VySaveLoad::LoadedBackup;
    }
    if (bakExists) KLog::error("Save", "'%s' does not load either", bak.c_str());
    return VySaveLoad::Failed;
}

bool VySaveFile::remove(const char *stem, VySaveFileOps &ops) {
    if (!stem) return false;
    bool sav = ops.remove(savName(stem).c_str());
    bool temp = ops.remove(tempName(stem).c_str());
    bool bak = ops.remove(backupName(stem).c_str());
    return sav && temp && bak;
}
