// libFuzzer target for credits spreadsheets: the input is read as a scene's credits.xml and laid
// out with the default split and with a split of one (every run in three columns).

#include "engine/minigames/credits/ZCreditsDocument.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    for (int32_t split : {ZCreditsDocument::kDefaultSplit, 1}) {
        ZCreditsDocument document;
        document.read(reinterpret_cast<const char *>(data), size, "fuzz/credits.xml");
        document.layout(split);
        for (const CreditsEnty &entry : document.entries)
            if (entry.column < -1 || entry.column > CreditsEnty::kColumnUnset) __builtin_trap();
    }
    return 0;
}
