// libFuzzer target for ".shader" material files: the input is read as a definition, then its
// parameters are stepped and read as the element's ticks and draws would read them.

#include <cstdint>
#include <string>

#include "engine/objects/VyShader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    VyShader shader;
    shader.parseDefinition(text.c_str());
    for (int step = 0; step < 3; step++) {
        shader.update(0.01f);
        for (const auto &param : shader.params()) {
            float values[4] = {};
            param->values(values);
        }
    }
    return 0;
}
