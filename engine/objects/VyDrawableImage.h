#pragma once
// The drawable image (renderable kind 3): an editable copy of an element's picture in memory, for
// erase-to-reveal play. Scripts turn an element into a canvas (draw_init), rub alpha out of it
// (erase), measure what is left (alphaSum) and bring it all back (restore).
//
// The copy is made from the element's texture: a plain picture file (kind 1) whole, or the stored
// part of an atlas sprite (kind 6) cut from its page (DXT pages decompressed). Pixels are 32-bit
// words with blue in the low byte and alpha in the high byte, rows from the top. Changes reach the
// device at the next draw.
//
// Owns its canvas picture and both pixel buffers; the source element is observed (its scene keeps
// it alive as long as the image, which comes from the scene's pool). Released, the image frees
// its pixels and builds them afresh from the element at the next acquire (what was erased is
// then lost). Main thread only (it makes pictures).

#include <cstdint>
#include <memory>

#include "engine/objects/VyRenderable.h"

class VyDrawableImage : public VyRenderable {
public:
    VyDrawableImage();
    ~VyDrawableImage() override;

    // Builds the canvas from the element's picture; with a copy already there, only uploads it
    // again. Sources that cannot be read leave a canvas without pixels, which draws nothing.
    void buildFromElement(VyDrawnElement *element);
    // Takes up to `amount` (0..255, else 255) alpha from every pixel within radius of (x, y), in
    // the element's own units from its top-left corner; inside radius x hardness (0..1, else 1)
    // the full amount, outside it falling linearly to 0 at the radius. An element of no size or a
    // negative radius erases nothing.
    void erase(float x, float y, float radius, float amount, float hardness);
    // Every pixel's alpha as copied; uploaded at once.
    void restore();

    VyTexture *texture() override { return nullptr; }
    KGraphic *graphic() override { return m_graphic.get(); }
    void frameRect(int, float[4], bool = false) override {}
    bool loopPosition(int, int *position) override;
    void acquire() override;
    void release() override;
    // The whole canvas stretched upright over the element's width and height, centred on its
    // position, in its colour; the source and destination points are not used.
    void draw(VyDrawnElement *element, float alpha, const float source[8], const float destination[8]) override;
    void collectResourceNames(ZArray<const char *, 0> &names) override;

    bool hasPixels() const { return m_pixels != nullptr; }
    uint32_t pixel(int x, int y) const { return m_pixels[size_t(y) * size_t(width) + size_t(x)]; }

    VyDrawnElement *sourceElement = nullptr;  // observed
    int width = 0, height = 0;
    float widthF = 0.0f, heightF = 0.0f;
    uint32_t redSum = 0, greenSum = 0, blueSum = 0;
    uint32_t alphaSum = 0;  // kept current by erase and restore
    int sourceKind = 0;     // resource kind of the source texture: 1 plain, 6 atlas sprite
    bool dirty = false;     // pixels changed since the last upload

private:
    void reset();
    void upload();
    // Copies w x h pixels from rows of `stride` words, starting at (x0, y0).
    void copyFrom(const uint32_t *source, int stride, int x0, int y0, int w, int h);

    std::unique_ptr<KGraphic> m_graphic;
    std::unique_ptr<uint32_t[]> m_pixels;
    std::unique_ptr<uint8_t[]> m_savedAlpha;
};
