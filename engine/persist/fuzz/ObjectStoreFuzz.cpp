// libFuzzer target for XML object stores: the input is a store file, read into a fresh script
// object as store_to_obj reads it, written back as obj_to_store writes it and read again.

#include "engine/persist/VyObjectStore.h"

#include "engine/script/VyScriptRecords.h"
#include "tests/engine/script/TestContent.h"
#include "tests/support/GameFolder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct World {
    std::string folder = gameFolder().string();  // the stores' folder
    VyScriptRuntime runtime;
    TestContent content{runtime};
    TestScene *root = content.addScene("game");
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static World world;
    if (size > (1u << 16)) return 0;
    const std::string path = world.folder + "/fuzz_store.xml";
    std::filesystem::remove(path + ".bad");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    // A fresh object each time: the names of its context stay, its members start empty.
    VyScriptObject *object = world.root->script->object("");
    if (!object) return 0;
    if (VyObjectStore::loadFromStore(*object, "fuzz", world.folder.c_str()))
        if (VyObjectStore::saveToStore(*object, "fuzz", world.folder.c_str(), true))
            VyObjectStore::loadFromStore(*object, "fuzz", world.folder.c_str());
    return 0;
}
