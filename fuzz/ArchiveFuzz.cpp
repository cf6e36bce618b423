// One archive kind (VY_FUZZ_ZIP set: zip, else tar) opened from a file of the game folder; every
// entry (the first 64) is looked up, loaded whole and read as a stream in pieces, forwards and
// backwards.
#include "framework/resource/KResourceArchiveTar.h"
#include "framework/resource/KResourceArchiveZip.h"
#include "fuzz/FuzzSupport.h"

#include <memory>
#include <vector>

namespace {

#if VY_FUZZ_ZIP
using Archive = KResourceArchiveZip;
#else
using Archive = KResourceArchiveTar;
#endif

void readEntry(KResourceArchive &archive, const char *name) {
    KResourceFileInfo info;
    archive.getFileInfo(name, &info);
    char *data = nullptr;
    int size = 0;
    if (archive.loadFile(name, &data, &size)) delete[] data;
    std::unique_ptr<KResourceFile> file(archive.openFile(name));
    if (!file) return;
    std::vector<char> buffer(4096);
    for (int i = 0; i < 8; i++) {
        if (file->read(buffer.data(), buffer.size()) != K_RES_OK) break;
    }
    file->seek(KResourceFile::kSeekStart, 100);
    file->read(buffer.data(), 64);
    file->seek(KResourceFile::kSeekEnd, -10);
    file->read(buffer.data(), 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    const std::string path = fuzzing::writeInput(data, size, "input.pak");
    KResource::setLoadLimit(int64_t(16) << 20);  // the fuzzer's memory, not the game's
    Archive archive;
    if (archive.open(path.c_str(), 0, "fuzz-password") != K_RES_OK) return 0;
    std::vector<std::string> names;
    for (const auto &entry : archive.entries()) {
        if (names.size() >= 64) break;
        names.push_back(entry.name);
    }
    for (const std::string &name : names) readEntry(archive, name.c_str());
    archive.enumerate(
        "", [](const char *, bool, void *) { return true; }, nullptr);
    return 0;
}
