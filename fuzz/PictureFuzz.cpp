// One picture format (VY_FUZZ_PICTURE, a KImage file format id) decoded from memory, as the
// picture layer decodes every file it loads.
#include "framework/image/KImage.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    KImage image;
    if (image.decode(VY_FUZZ_PICTURE, data, size)) {
        // Touch the first and last pixel word: the record must describe what was allocated.
        if (image.format == KImage::kFormatPixels && image.pixels && image.width > 0 && image.height > 0) {
            volatile uint32_t first = image.pixels[0];
            volatile uint32_t last = image.pixels[size_t(image.width) * size_t(image.height) - 1];
            (void)first;
            (void)last;
        }
    }
    image.freePixels();
    return 0;
}
