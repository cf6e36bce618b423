// libFuzzer target for the player's save files above the archive layer: the input is the profile
// list (first byte odd) or a game save (even), read into a loaded content the way a start or a
// "load game" reads it, written back and read again.

#include "engine/content/fuzz/FuzzSaveGame.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FuzzSaveGame game;
    if (size < 1 || size > (1u << 16)) return 0;
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    VyContentSaves &saves = game.content->saves();
    saves.waitForWrites();  // the files are replaced below without the writer
    for (const char *leaf : {"profiles.sav", "profiles.bak", "profiles.bad", "profile_Anna_pack.sav",
                             "profile_Anna_pack.bak", "profile_Anna_pack.bad"})
        std::filesystem::remove(game.state / leaf);
    if (data[0] & 1) {
        FuzzSaveGame::writeFile(game.state / "profiles.sav", bytes);
        saves.loadProfileList();
        saves.saveProfileList();
        saves.loadProfileList();
    } else {
        FuzzSaveGame::writeFile(game.state / "profile_Anna_pack.sav", bytes);
        if (saves.loadGame(game.savePath().c_str())) {
            saves.saveGame();
            saves.loadGame(game.savePath().c_str());
        }
    }
    game.reset();
    return 0;
}
