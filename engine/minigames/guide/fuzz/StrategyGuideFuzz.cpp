// libFuzzer target for strategy guide documents: the input is read as data/strategy_guide/guide.xml
// without limits and with small ones, and cut to limits afterwards.

#include "engine/minigames/guide/VyStrategyGuideDocument.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    for (int32_t limit : {0, 1, 3}) {
        VyStrategyGuideDocument document;
        document.read(reinterpret_cast<const char *>(data), size, "fuzz/guide.xml", limit, limit);
        document.applyLimits(2, 1);
        if (document.tocCount > int32_t(document.chapters.size())) __builtin_trap();
        for (const StrategyGuideChapter &chapter : document.chapters)
            if (chapter.pages.empty()) __builtin_trap();
    }
    return 0;
}
