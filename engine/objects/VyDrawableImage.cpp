/*
 * Keeps an editable pixel copy of an element's picture, so that alpha can be rubbed out and
 * brought back. buildFromElement reads the texture and copyFrom fills the pixels, the saved alpha
 * and the channel sums. erase then lowers alpha in memory and sets dirty, and draw uploads before
 * it shows the canvas; restore uploads by itself. After release, acquire builds again from
 * sourceElement, which must still exist then.
 */
#include "engine/objects/VyDrawableImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyAtlas.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyPixelReader.h"
#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"

namespace {

float numberOf(const ZValue &value) { return value.numberOr0(); }

}  // namespace

VyDrawableImage::VyDrawableImage() { kind = kDrawableImage; }

VyDrawableImage::~VyDrawableImage() = default;

// Leaves sourceElement and m_engine as they are, since acquire needs the element again. The sums
// must be zero before copyFrom, which only adds to them.
void VyDrawableImage::reset() {
    m_graphic.reset();
    m_pixels.reset();
    m_savedAlpha.reset();
    kind = kDrawableImage;
    width = height = 0;
    widthF = heightF = 0.0f;
    redSum = greenSum = blueSum = alphaSum = 0;
    sourceKind = 0;
    dirty = false;
}

void VyDrawableImage::upload() {
    if (!m_pixels || width < 1 || height < 1) return;
    if (!m_graphic) {
        m_graphic.reset(KGraphic::create());
        if (m_graphic) m_graphic->setTextureQuality(true);
    }
    if (m_graphic) m_graphic->loadFromPixels(m_pixels.get(), width, height, true, true);
    dirty = false;
}

void VyDrawableImage::copyFrom(const uint32_t *source, int stride, int x0, int y0, int w, int h) {
    width = w;
    height = h;
    const size_t count = size_t(w) * size_t(h);
    m_pixels.reset(new uint32_t[count]);
    m_savedAlpha.reset(new uint8_t[count]);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const uint32_t word = source[size_t(y0 + y) * size_t(stride) + size_t(x0 + x)];
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            m_pixels[i] = word;
            // The alpha is also kept apart, because erase changes the word and restore needs the
            // old value. The word 0x80FF4020 gives alpha 128, red 255, green 64 and blue 32.
            m_savedAlpha[i] = uint8_t(word >> 24);
            blueSum += word & 0xFFu;
            greenSum += (word >> 8) & 0xFFu;
            redSum += (word >> 16) & 0xFFu;
            alphaSum += word >> 24;
        }
    }
}

void VyDrawableImage::buildFromElement(VyDrawnElement *element) {
    if (m_pixels) {
        upload();
        return;
    }
    reset();
    if (!element || !element->renderable()) return;
    VyRenderable *source = element->renderable();
    // Set before the read, so that a later acquire can try this element again if reading fails
    // now.
    sourceElement = element;
    if (!m_engine) m_engine = source->engine();
    VyTexture *texture = source->kind != kDrawableImage ? source->texture() : nullptr;
    if (texture) sourceKind = texture->kind();
    name = source->name;

    VyImagePixels read;
    if (!readTexturePixels(m_engine, texture, read)) return;
    copyFrom(read.pixels.data(), read.width, 0, 0, read.width, read.height);
    widthF = float(width);
    heightF = float(height);
    upload();
}

void VyDrawableImage::erase(float x, float y, float radius, float amount, float hardness) {
    // The negated comparisons also catch NaN: such a radius ends the call, while a bad amount
    // becomes 255 and a bad hardness 1.
    if (!(radius >= 0.0f)) return;
    if (!(amount >= 0.0f && amount <= 255.0f)) amount = 255.0f;
    if (!(hardness >= 0.0f && hardness <= 1.0f)) hardness = 1.0f;
    if (!m_pixels || !m_graphic || !sourceElement) return;
    const float elementWidth = numberOf(sourceElement->quad().width),
                elementHeight = numberOf(sourceElement->quad().height);
    // An element of no size has no pixels per unit.
    if (!(elementWidth > 0.0f) || !(elementHeight > 0.0f)) return;
    const double sx = double(width) / elementWidth, sy = double(height) / elementHeight;
    const double rx = sx * radius, ry = sy * radius, inner = double(radius) * hardness;
    const double cx = sx * x - rx, cy = sy * y - ry;  // the positions of the first step
    // Only the steps whose pixel falls in the canvas are walked; the others would change nothing.
    auto firstStep = [](double base) { return std::max(0.0, std::floor(-1.0 - base)); };
    auto lastStep = [](double base, double span, int size) {
        return std::min(std::ceil(2.0 * span), std::ceil(double(size) - base));
    };
    // On a canvas 100 wide with sx = 2, x = 1 and radius 5, cx is -8 and rx is 10, so steps 7 to
    // 19 are walked. Step 7 lands on -1 and is skipped below, step 8 on pixel 0. The start allows
    // for one position below 0 because trunc moves those between -1 and 0 onto pixel 0.
    const double kx0 = firstStep(cx), kx1 = lastStep(cx, rx, width);
    const double ky0 = firstStep(cy), ky1 = lastStep(cy, ry, height);
    for (double ky = ky0; ky < ky1; ky += 1.0) {
        const double dy = -ry + ky;
        if (!(dy < ry)) break;
        const double py = std::trunc(cy + ky);
        if (py < 0.0 || py >= double(height)) continue;
        for (double kx = kx0; kx < kx1; kx += 1.0) {
            const double dx = -rx + kx;
            if (!(dx < rx)) break;
            // Measured in element units, so the brush stays round on the element even when sx and
            // sy differ.
            const double d = std::sqrt((dx / sx) * (dx / sx) + (dy / sy) * (dy / sy));
            if (!(d <= radius)) continue;
            const double px = std::trunc(cx + kx);
            if (px < 0.0 || px >= double(width)) continue;
            // A pixel at exactly the radius with hardness 1 loses nothing.
            uint32_t drop = uint32_t(amount);
            // With amount 200, radius 10 and hardness 0.5, inner is 5, and at distance 7.5 the
            // drop is 200 / 5 * 2.5 = 100. The test on inner avoids a division by zero at hardness
            // 1.
            if (!(d < inner)) drop = radius > inner ? uint32_t(double(amount) / (radius - inner) * (radius - d)) : 0u;
            uint32_t &word = m_pixels[size_t(py) * size_t(width) + size_t(px)];
            // Capped at the alpha left, so that the subtraction cannot wrap and the colour bits
            // stay as they are.
            const uint32_t take = std::min(word >> 24, drop);
            if (take == 0) continue;
            word -= take << 24;
            alphaSum -= take;
            dirty = true;
        }
    }
}

void VyDrawableImage::restore() {
    if (!m_pixels || !m_graphic) return;
    // Only the alpha sum is counted again: erase leaves the colour bytes alone, so the other three
    // still hold.
    alphaSum = 0;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; i++) {
        m_pixels[i] = (m_pixels[i] & 0x00FFFFFFu) | uint32_t(m_savedAlpha[i]) << 24;
        alphaSum += m_savedAlpha[i];
    }
    upload();
}

bool VyDrawableImage::loopPosition(int, int *position) {
    if (position) *position = 0;
    return false;
}

void VyDrawableImage::acquire() {
    if (m_pixels) upload();
    else buildFromElement(sourceElement);
}

void VyDrawableImage::release() {
    m_graphic.reset();
    m_pixels.reset();
    m_savedAlpha.reset();
}

void VyDrawableImage::draw(VyDrawnElement *element, float alpha, const float *, const float *) {
    if (!m_graphic) return;
    if (dirty) upload();
    // Without an element from the caller, the source element gives place and colour; with neither,
    // the canvas is drawn white, at its own size, around the origin.
    if (!element) element = sourceElement;
    if (m_engine) m_engine->unbindTexture();
    float x = 0.0f, y = 0.0f, w = widthF, h = heightF;
    float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    if (element) {
        x = numberOf(element->quad().x);
        y = numberOf(element->quad().y);
        w = numberOf(element->quad().width);
        h = numberOf(element->quad().height);
        renderableColour(element, numberOf(element->alpha()) * alpha, colour);
    }
    m_graphic->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
    m_graphic->blitStretchedRect(0.0f, 0.0f, widthF, heightF, x - w / 2.0f, y - h / 2.0f, x + w / 2.0f, y + h / 2.0f,
                                 1.0f, 0.0f);
}

void VyDrawableImage::collectResourceNames(ZArray<const char *, 0> &names) {
    if (name) names.append(name);
}
