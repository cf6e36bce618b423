#pragma once
// A decoded picture in memory and the dispatch to the codecs of each file format.
//
// Pixels (format 1) are 32-bit words 0xAARRGGBB, rows top-down, each row exactly `width` words;
// in memory the bytes of a word are blue, green, red, alpha. Formats 2 and 3 hold DXT1 or DXT5
// blocks exactly as a DDS file stores them. The buffer is allocated with `new uint32_t[]`
// (whoever fills `pixels` by hand must do the same) and released by freePixels(); the record
// has no destructor of its own, its owner releases the pixels.

#include <cstddef>
#include <cstdint>

class KImage {
public:
    enum PixelFormat { kFormatPixels = 1, kFormatDxt1 = 2, kFormatDxt5 = 3 };

    // File format ids, as returned by getFormatFromExtension.
    enum FileFormat {
        kFileBmp = 0,
        kFileJpg = 1,
        kFileTga = 2,
        kFilePng = 3,
        kFileGif = 4,
        kFileDds = 5,
        kFilePvr = 6,
    };

    // Largest picture any decoder accepts (width x height); larger sizes are refused as damaged.
    static constexpr int64_t kMaxPixelCount = int64_t(1) << 27;

    int format = kFormatPixels;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    bool highQuality = true;
    uint32_t *pixels = nullptr;

    // File format id from the text after the last '.', compared in lower case; -1 when the name
    // has no '.' or the extension is unknown.
    static int getFormatFromExtension(const char *fileName);

    // Decodes a whole file image held in memory into this record. The previous pixels are not
    // released (callers release them first).
    bool decode(int fileFormat, const uint8_t *data, size_t size);

    // Encodes this record (quality 94) into a new array that the caller releases with delete[].
    // Ids 1-6 select their codec; 0 and every other value write BMP.
    bool encode(uint8_t **outData, size_t *outSize, int fileFormat) const;

    void freePixels();

    // Replaces the 32-bit pixels by a copy of size newWidth x newHeight. Nothing happens without
    // pixels, for block formats, for a size below 1 or when the size is unchanged.
    void resample(int newWidth, int newHeight);
};
