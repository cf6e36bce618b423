// A localisation document (a string table in any of the encodings the reader detects), and the
// conversion of its text into each legacy encoding.
#include "engine/core/locale/VyLocalization.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    VyLocalization localization;
    localization.loadDocument(reinterpret_cast<const char *>(data), size, "fuzz");
    const std::string text = fuzzing::text(data, size);
    for (int encoding = 0; encoding <= 5; encoding++) VyLocalization::convert(text.c_str(), encoding);
    return 0;
}
