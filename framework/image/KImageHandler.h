#pragma once
// Base of the per-format codecs. A handler lives for one decode or encode call.

#include "framework/image/KImage.h"
#include "framework/system/KObjectBase.h"

#include <cstddef>
#include <cstdint>

class KImageHandler : public KObjectBase {
public:
    virtual ~KImageHandler() = default;

    // Decodes `size` bytes of a file image into `image`. On failure nothing stays allocated.
    virtual bool decode(const uint8_t *data, size_t size, KImage *image) = 0;

    // Encodes `image` into a new array (released by the caller with delete[]).
    virtual bool encode(uint8_t **outData, size_t *outSize, const KImage *image, int quality) = 0;
};
