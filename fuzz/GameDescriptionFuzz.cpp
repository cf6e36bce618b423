// game.xml, the game's description, as the application object reads it at start-up.
#include "engine/core/app/VyGame.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    VyGame::GameInfo info;
    VyGame::parseGameDescription(reinterpret_cast<const char *>(data), size, info);
    return 0;
}
