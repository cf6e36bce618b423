// fonts.cfg: the font list, its sizes, spacings and aliases.
#include "engine/core/locale/VyFontGenerator.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    const std::string text = fuzzing::text(data, size);
    ZArray<VyFontGenerator::FontData *, 0> records;
    VyFontGenerator::parseFontsConfig(text.c_str(), records);
    records.deleteElements();
    return 0;
}
