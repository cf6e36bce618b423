#pragma once
// The small game of the save fuzz target and of its seeds, written into the program's game folder
// (tests/support/GameFolder.h; made before the framework's first use, which fixes the data path):
// a HUD and a room with elements and variables, an engine with the script and content modules, and
// the loaded content with profile 1 ("Anna") selected. Saves go to the folder's "state" sub-folder.

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyVariableSet.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/GameFolder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

struct FuzzSaveGame {
    std::filesystem::path state;
    std::unique_ptr<StateHost> host;
    std::unique_ptr<VyEngine> engine;
    std::unique_ptr<VyContent> content;

    static void writeFile(const std::filesystem::path &path, const std::string &text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    FuzzSaveGame() {
        state = gameFolder() / "state";
        std::filesystem::create_directories(state);
        writeFile(gameFolder() / "data/game.cfg", "startup=room\n");
        writeFile(gameFolder() / "data/content.cfg", "pack=pack\n");
        writeFile(gameFolder() / "data/pack/scenes.cfg", "data/pack/common/hud/hud\ndata/pack/data/scenes/room/room\n");
        writeFile(gameFolder() / "data/pack/common/hud/hud.scene", "O hint_button\nW 10\nH 10\n");
        writeFile(gameFolder() / "data/pack/data/scenes/room/room.scene",
                  "O door:door.png\nW 10\nH 10\nO key\nW 5\nH 5\nO drawer\nW 20\nH 8\n");
        writeFile(gameFolder() / "data/pack/data/scenes/room/room.script",
                  "init {\n  set #door_open 0\n  set #t \"x\"\n}\n");
        host = std::make_unique<StateHost>(state.string());
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyScriptModule>());
        modules.push_back(std::make_unique<VyContentModule>());
        engine = std::make_unique<VyEngine>(host.get(), std::move(modules));
        engine->init();
        std::unique_ptr<VyEngineContent> built =
            engine->module<VyContentModule>()->createContent(*engine, "pack", "pack");
        content.reset(static_cast<VyContent *>(built.release()));
        content->load();
        reset();
    }

    VyScene *room() const { return content->findScene(ZStringTable::instance().intern("room")); }
    // Profile 1 named "Anna" and selected, the room the main scene.
    void reset() {
        content->variableSet(1).ownValue->setText(ZStringTable::instance().intern("Anna"));
        content->saves().selectProfile(1);
        content->stack().setMainScene(room());
    }
    std::string savePath() const { return content->profileSavePath("pack"); }
};
