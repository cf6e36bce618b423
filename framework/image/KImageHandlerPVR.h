/*
 * Reads PVR textures into a picture and writes pictures as PVRTC 4-bit files.
 */
#pragma once

#include "framework/image/KImageHandler.h"

class KImageHandlerPVR : public KImageHandler {
public:
    bool decode(const uint8_t *data, size_t size, KImage *image) override;
    bool encode(uint8_t **outData, size_t *outSize, const KImage *image, int quality) override;
};
