/*
 * Shows a picture that it owns itself instead of a texture from the resource manager. acquire
 * creates the picture and release deletes it; draw does nothing outside that span, while frameRect
 * reports the set size either way.
 */
#include "engine/objects/VyCustomImage.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/objects/VyDrawnElement.h"
#include "framework/graphics/KGraphic.h"

VyCustomImage::VyCustomImage() { kind = kCustomImage; }

VyCustomImage::~VyCustomImage() = default;

void VyCustomImage::frameRect(int, float rect[4], bool) {
    rect[0] = rect[1] = 0.0f;
    rect[2] = width;
    rect[3] = height;
}

bool VyCustomImage::loopPosition(int, int *position) {
    if (position) *position = 0;
    return false;
}

void VyCustomImage::acquire() {
    // Uses are not counted: a second acquire keeps the existing picture, and a single release
    // deletes it.
    if (!m_graphic) m_graphic.reset(KGraphic::create());
}

void VyCustomImage::release() { m_graphic.reset(); }

void VyCustomImage::draw(VyDrawnElement *element, float alpha, const float source[8], const float destination[8]) {
    if (!m_graphic) return;
    if (m_engine) m_engine->unbindTexture();
    // Without an element the picture keeps whatever blit colour it already has.
    if (element) {
        float colour[4];
        renderableColour(element, alpha, colour);
        m_graphic->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
    }
    float s[8];
    for (int i = 0; i < 8; i += 2) {
        // Even entries are x and odd ones y, so each corner moves by the whole offset.
        s[i] = source[i] + offsetX;
        s[i + 1] = source[i + 1] + offsetY;
    }
    m_graphic->blitArbitraryQuad(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], destination[0], destination[1],
                                 destination[2], destination[3], destination[4], destination[5], destination[6],
                                 destination[7]);
}
