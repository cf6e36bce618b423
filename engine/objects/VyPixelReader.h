#pragma once
// Reads the pixels a texture shows from its picture file, for the scene objects that edit or
// combine an image on the CPU (drawable images, the brush effect): a plain picture (kind 1)
// whole, an atlas sprite (kind 6) as the stored part cut from its page; DXT pages are
// decompressed. Words have blue in the low byte and alpha in the high byte, rows from the top.
// Main thread only (it makes a temporary picture).

#include <cstdint>
#include <vector>

class VyEngine;
class VyTexture;

struct VyImagePixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width x height words
};

// False (and out left empty) when the texture is of another kind, has no atlas entry or page, or
// its file cannot be decoded.
bool readTexturePixels(VyEngine *engine, VyTexture *texture, VyImagePixels &out);
