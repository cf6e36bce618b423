#include "engine/objects/VyPixelReader.h"

#include <squish.h>

#include <memory>

#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyAtlas.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyTexture.h"
#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"

namespace {

// A decoded picture file (mode 1: decode only) in a temporary picture; null when it cannot be read.
std::unique_ptr<KGraphic> decodePicture(const char *path) {
    std::unique_ptr<KGraphic> picture(KGraphic::create());
    if (!picture || !path) return nullptr;
    picture->setTextureQuality(true);
    if (!picture->loadPicture(path, 1) || !picture->getImage()) return nullptr;
    return picture;
}

// The image's pixels as 32-bit words; DXT blocks are decompressed (red and blue then exchanged,
// so the words have blue in the low byte). Empty when the image holds nothing usable.
std::vector<uint32_t> wordsOf(const KImage &image) {
    std::vector<uint32_t> words;
    if (image.width < 1 || image.height < 1 || !image.pixels) return words;
    const size_t count = size_t(image.width) * size_t(image.height);
    if (image.format == KImage::kFormatPixels) {
        words.assign(image.pixels, image.pixels + count);
    } else if (image.format == KImage::kFormatDxt1 || image.format == KImage::kFormatDxt5) {
        words.resize(count);
        squish::DecompressImage(reinterpret_cast<squish::u8 *>(words.data()), image.width, image.height, image.pixels,
                                image.format == KImage::kFormatDxt1 ? squish::kDxt1 : squish::kDxt5);
        for (uint32_t &w : words) w = (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
    }
    return words;
}

// w x h words from rows of `stride` words, starting at (x0, y0).
void cut(const std::vector<uint32_t> &words, int stride, int x0, int y0, int w, int h, VyImagePixels &out) {
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        std::copy_n(words.data() + size_t(y0 + y) * size_t(stride) + size_t(x0), size_t(w),
                    out.pixels.data() + size_t(y) * size_t(w));
}

}  // namespace

bool readTexturePixels(VyEngine *engine, VyTexture *texture, VyImagePixels &out) {
    out = VyImagePixels{};
    if (!texture) return false;
    if (texture->kind() == kVyResourceAtlasTexture) {
        const VyResources *resources = engine ? engine->module<VyResources>() : nullptr;
        const VyAtlasTextureInfo *info = resources ? resources->findAtlasTextureInfo(texture->name()) : nullptr;
        const VyTexture *page = info && info->atlas ? info->atlas->pageTexture(info->page) : nullptr;
        if (!page) return false;
        std::unique_ptr<KGraphic> picture = decodePicture(page->path());
        if (!picture) return false;
        const KImage &image = *picture->getImage();
        const std::vector<uint32_t> words = wordsOf(image);
        const int w = info->fullWidth - info->left - info->right, h = info->fullHeight - info->top - info->bottom;
        // The stored part must lie in the page.
        if (words.empty() || w < 1 || h < 1 || info->x < 0 || info->y < 0 || info->x > image.width - w ||
            info->y > image.height - h)
            return false;
        cut(words, image.width, info->x, info->y, w, h, out);
        return true;
    }
    if (texture->kind() == kVyResourceTexture) {
        std::unique_ptr<KGraphic> picture = decodePicture(texture->path());
        if (!picture) return false;
        const KImage &image = *picture->getImage();
        const std::vector<uint32_t> words = wordsOf(image);
        if (words.empty()) return false;
        cut(words, image.width, 0, 0, image.width, image.height, out);
        return true;
    }
    return false;
}
