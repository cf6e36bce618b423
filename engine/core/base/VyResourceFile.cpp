/*
 * Holds one whole file in memory until the next readFile, release or destruction. readFile drops
 * the old data first, so a failed call leaves data null and size 0.
 */
#include "engine/core/base/VyResourceFile.h"

#include "framework/resource/KResource.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <cstring>
#include <mutex>
#include <new>

VyResourceFile::~VyResourceFile() { release(); }

void VyResourceFile::release() {
    delete[] data;
    data = nullptr;
    size = 0;
    position = 0;
}

bool VyResourceFile::readFile(const char *name) {
    release();
    if (!name) return false;
    // Held until return, so opening, sizing and reading happen under one lock.
    std::lock_guard<std::recursive_mutex> lock(KResource::fileLock());

    char path[KSystem::kPathSize];
    KSystem::makeDataFilePath(name, path);
    KResource file;
    if (file.open(path) != K_RES_OK) return false;

    KResourceFileInfo info;
    int fileSize = KResource::getFileInfo(path, &info) && info.size > 0 ? info.size : 0;
    // Not zeroed first: the read fills the block whole, with zeros for what a short read missed.
    char *block = new (std::nothrow) char[static_cast<size_t>(fileSize) + 1];
    if (!block) {
        KLog::error("Resource", "cannot hold %s (%d bytes)", name, fileSize);
        return false;
    }
    if (fileSize > 0) {
        const int result = file.read(block, static_cast<size_t>(fileSize));
        if (result != K_RES_OK) KLog::error("Resource", "short read of %s", name);
        // After K_RES_READ_FAILED the bytes that did arrive are kept; any other error blanks the
        // block. Either way readFile still returns true.
        if (result != K_RES_OK && result != K_RES_READ_FAILED) std::memset(block, 0, static_cast<size_t>(fileSize));
    }
    // An empty file therefore yields an empty string, not a null pointer.
    block[fileSize] = 0;
    file.close();

    data = block;
    size = fileSize;
    position = 0;
    return true;
}
