// A cursor file (.cur): the directory, the chosen picture (bitmap or PNG) and its hotspot.
#include "engine/core/resources/VyCursorImage.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    VyCursorImage image;
    if (!VyCursorImage::parse(data, size, "fuzz.cur", image)) return 0;
    // A picture that parses is whole and holds its hotspot.
    if (image.pixels.size() != size_t(image.width) * size_t(image.height) || image.hotspotX >= image.width ||
        image.hotspotY >= image.height)
        __builtin_trap();
    return 0;
}
