// An atlas description (.map): pages, formats, scale and sprite lines.
#include "engine/core/resources/VyAtlas.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    const std::string text = fuzzing::text(data, size);
    VyAtlas atlas(nullptr);
    atlas.parse(text.c_str());
    for (int page = 0; page <= atlas.pageCount + 1 && page < 8; page++) atlas.pageTexture(page);
    return 0;
}
