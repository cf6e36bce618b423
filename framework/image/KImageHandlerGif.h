#pragma once

#include "framework/image/KImageHandler.h"

// Reads the first picture of a GIF file; writing is not supported.
class KImageHandlerGif : public KImageHandler {
public:
    bool decode(const uint8_t *data, size_t size, KImage *image) override;
    bool encode(uint8_t **outData, size_t *outSize, const KImage *image, int quality) override;

private:
    static constexpr int kMaxCodes = 4096;

    struct Target {
        uint32_t *canvas;
        int canvasWidth;
        int left;
        int top;
        int width;
        int height;
        bool interlaced;
        const uint32_t *colours;
    };

    // Decodes the LZW data that starts at `in_` into the picture's rectangle of the canvas.
    void decodeLzw(const Target &target);
    int readCode();
    static int rowOrder(int storedRow, int height, bool interlaced);

    int prefix_[kMaxCodes];
    uint8_t suffix_[kMaxCodes];
    uint8_t stack_[kMaxCodes];
    const uint8_t *in_ = nullptr;
    const uint8_t *end_ = nullptr;
    int blockLeft_ = 0;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    int codeSize_ = 0;
    int maxCode_ = 0;
    bool error_ = false;
};
