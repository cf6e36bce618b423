// The CgBI pre-pass: a CgBI stream rewritten as plain PNG, which the PNG decoder then reads.
#include "framework/image/KImage.h"
#include "framework/image/PngCgbi.h"
#include "fuzz/FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    std::vector<uint8_t> plain;
    if (pngcgbi::convertToPlain(data, size, &plain) == pngcgbi::Scan::Converted) {
        KImage image;
        if (image.decode(KImage::kFilePng, plain.data(), plain.size()) && image.pixels)
            pngcgbi::fixPixels(image.pixels, size_t(image.width) * size_t(image.height), image.hasAlpha);
        image.freePixels();
    }
    return 0;
}
