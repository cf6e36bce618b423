// libFuzzer target for what the engine makes of the values of its configuration lists: the first
// byte of the input chooses one of hover.cfg, templates.cfg, systemScenes.cfg, textures.cfg, a
// content's scenes.cfg, the sound volumes and atlas_map.cfg, the rest is that file. A small game
// (a HUD, a room with a picture, a close-up) is then started with it: the engine reads its lists,
// builds and loads the "main" content, enters the first scene and runs a few ticks.

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/objects/VyObjectsModule.h"
#include "engine/script/VyScriptModule.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ListFile {
    const char *path;
    const char *standard;  // what the game has when the input is not this file
};
const ListFile kLists[] = {
    {"data/hover.cfg", "data/pack/data/scenes/room/box.png=1\n"},
    {"data/templates.cfg", "zz_box=VyScene\n"},
    {"data/systemScenes.cfg", "data/pack/common/hud\n"},
    {"data/textures.cfg", "data/pack/data/scenes/room/box.png\n"},
    {"data/pack/scenes.cfg",
     "data/pack/common/hud/hud\ndata/pack/data/scenes/room/room\ndata/pack/data/scenes/room/zz_box/zz_box\n"},
    {"data/sounds/volumes.cfg", "data/sounds/click=0.5\n"},
    {"data/atlas/atlas_map.cfg", "atlas0\n"},
};

// Writes a file of the game folder.
void writeFile(const std::string &name, const std::string &text) {
    const std::string path = fuzzing::gamePath(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void makeGame() {
    gameFolder();
    ZStringTable::instance().registerPredefinedIdentifiers();
    buildTrigTables();
    writeFile("data/game.cfg", "startup=room\ntextures.atlas=1\nscenes.custom_system_scenes=1\n");
    writeFile("data/content.cfg", "main=pack\n");
    writeFile("data/pack/common/hud/hud.scene", "O hint_button\nW 10\nH 10\n");
    writeFile("data/pack/data/scenes/room/room.scene",
              "O box:box.png\nI box.png\nW 4\nH 4\nX 1\nK 0 100\nY 1\nK 0 100\nO zz_box\nW 20\nH 20\n");
    writeFile("data/pack/data/scenes/room/zz_box/zz_box.scene", "O lid\nW 4\nH 4\n");
    writeFile("data/atlas/atlas0.map", "atlas0_0.png 4 4\nbox.png 0 0 4 4\n");
    // A 4 x 4 picture, one colour.
    static const char kPng[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04"
        "\x08\x06\x00\x00\x00\xa9\xf1\x9e\x7e\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9c\x63\x68\x70\x50\xf8"
        "\x8f\x8c\x19\x48\x17\x00\x00\xef\x69\x1d\xf1\xab\x81\xdc\xc1\x00\x00\x00\x00\x49\x45\x4e\x44\xae"
        "\x42\x60\x82";
    writeFile("data/pack/data/scenes/room/box.png", std::string(kPng, sizeof kPng - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static StateHost host = [] {
        makeGame();
        return StateHost(fuzzing::gamePath("state"));
    }();
    if (size < 1 || size > (1u << 14)) return 0;
    const size_t chosen = data[0] % (sizeof kLists / sizeof kLists[0]);
    for (size_t i = 0; i < sizeof kLists / sizeof kLists[0]; i++)
        writeFile(kLists[i].path, i == chosen ? std::string(reinterpret_cast<const char *>(data) + 1, size - 1)
                                              : std::string(kLists[i].standard));

    VyEngineModuleList modules;
    modules.push_back(std::make_unique<VyResources>());
    modules.push_back(std::make_unique<VyScriptModule>());
    modules.push_back(std::make_unique<VyObjectsModule>());
    modules.push_back(std::make_unique<VyContentModule>());
    VyEngine engine(&host, std::move(modules));
    engine.init();
    if (auto *content = dynamic_cast<VyContent *>(engine.packages().current())) {
        for (int i = 0; i < 5; i++) content->update();
        VyScene *room = content->findScene("room");
        if (VyScene *box = content->findScene("zz_box"))
            content->openPopupScene(box, room ? room->findElement("zz_box") : nullptr, false);
        for (int i = 0; i < 5; i++) content->update();
    }
    return 0;
}
