// libFuzzer target for the bubble shooter's preset layouts: the input is read as a scene script
// whose ";###" comment lines hold layouts, and every entry of every layout is read back.

#include "engine/minigames/bubbleshooter/VyBubbleLayouts.h"
#include "fuzz/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    const std::string text(reinterpret_cast<const char *>(data), size);
    VyBubbleLayouts layouts;
    layouts.parse(text.c_str(), "fuzz.script");
    long sum = 0;
    for (int index = 0; index < VyBubbleLayouts::kCount; index++)
        if (const VyBubbleLayout *layout = layouts.find(index))
            for (int row = layout->minRow; row <= layout->maxRow; row++)
                for (int column = 0; column < layout->columns; column++) sum += layout->entry(column, row);
    return sum == 1L << 40;
}
