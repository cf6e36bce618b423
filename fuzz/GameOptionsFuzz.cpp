// options.cfg, the player's options, read and written back.
#include "engine/core/app/VyGame.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    const std::string text = fuzzing::text(data, size);
    ZValue values[VyGame::kOptionCount];
    VyGame::parseOptions(text.c_str(), values);
    const std::string written = VyGame::formatOptions(values);
    // Parsing the formatted text again feeds the reader the writer's own form, built from whatever
    // values the input left in the array.
    VyGame::parseOptions(written.c_str(), values);
    return 0;
}
