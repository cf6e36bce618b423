/*
 * Moves a chain of strips and draws them as upright slices. tick turns strip 0 by a fixed step and
 * rebuilds the others in order, since each begins where the one before it ends. Once strip 0 lies
 * over, up to seven more are laid flat per tick until none is left. The heights kept in the strips
 * only steer the chain: draw takes their x range and angle and gives each strip the full height.
 * Positions count from the element's x, which is the spine.
 */
#include "engine/objects/VyEffectChangePage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine/VyEngine.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KGraphic.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kLeadStep = 0.05235988f;     // 3 degrees
constexpr float kFollowStep = 0.011635529f;  // two thirds of a degree
constexpr int kLaidPerTick = 7;

}  // namespace

VyEffectChangePage::VyEffectChangePage(VyEffectTarget *target, VyRenderable *front, VyRenderable *back, bool dir)
    : VyEffect(target, kVyEffectChangePage), frontImage(front), backImage(back), direction(dir) {
    drawsElement = true;
    totalTicks = kStrips;
    VyDrawnElement &element = target->effectDrawn();
    element.quad().corners(corners);
    // The factor is 1/540: the page is half the element's width, cut into 270 strips, so 540 units
    // give strips 1 unit wide.
    const float a0 = (corners[2] - corners[0]) * 0.0018518518f;
    for (int i = 0; i < kStrips; i++) {
        strips[i].xLeft = float(i) * a0;
        strips[i].xRight = float(i + 1) * a0;
    }
    if (front) front->frameRect(0, frontRect);
    if (back) back->frameRect(0, backRect);
    frontWidth = frontRect[2] - frontRect[0];
    frontHeight = frontRect[3] - frontRect[1];
    backWidth = backRect[2] - backRect[0];
    backHeight = backRect[3] - backRect[1];
    // The factor is 1/270: the strips share out the whole image, although the page spans only half
    // the element.
    frontStripWidth = frontWidth * 0.0037037036f;
    backStripWidth = backWidth * 0.0037037036f;
    m_shadow.reset(KGraphic::create());
    if (m_shadow) {
        const uint32_t white = 0xFFFFFFFFu;
        m_shadow->loadFromPixels(&white, 1, 1, true, true);
        m_shadow->setBlitColor(1.0f, 1.0f, 1.0f, 0.3f);
        m_shadow->setBlendFactors(0, 5);
    }
}

VyEffectChangePage::~VyEffectChangePage() {
    VyEngine *engine = target->effectEngine();
    // The shadow is freed with the members after this body, so the engine must let go of it first.
    if (engine && m_shadow && engine->boundPicture() == m_shadow.get()) engine->unbindTexture();
}

// Strip i from the end of strip i - 1 (strip 0 from its own left end) at an angle.
void VyEffectChangePage::chain(int i, float angle) {
    Strip &s = strips[i];
    if (i > 0) {
        s.xLeft = strips[i - 1].xRight;
        s.yLeft = strips[i - 1].yRight;
    }
    s.angle = angle;
    s.xRight = s.xLeft + m_stripStep * std::cos(angle);
    s.yRight = s.yLeft - m_stripStep * std::sin(angle);
    s.shade = std::fabs(std::cos(angle));
}

void VyEffectChangePage::extent(const Strip &s) {
    minX = std::min({minX, s.xLeft, s.xRight});
    maxX = std::max({maxX, s.xLeft, s.xRight});
}

void VyEffectChangePage::tick() {
    VyEffect::tick();
    target->effectDrawn().quad().corners(corners);
    m_stripStep = (corners[2] - corners[0]) / 540.0f;
    minX = maxX = 0.0f;
    int k = 0;
    if (strips[0].angle < kPi) {
        chain(0, strips[0].angle + kLeadStep);
        // An overshoot is set back to exactly kPi. Strip 0 keeps its own left end, so it can be
        // chained twice in a tick.
        if (strips[0].angle > kPi) chain(0, kPi);
        k = 1;
    } else {
        int laid = 0;
        // k ends just past the last strip laid, where the following resumes. The 269 strips behind
        // strip 0 take 39 ticks; the last of these lays 3 and ends the effect through k = 270.
        for (int i = 1; i < kStrips && laid < kLaidPerTick; i++) {
            if (strips[i].angle < kPi) {
                chain(i, kPi);
                laid++;
                k = i + 1;
            }
        }
    }
    extent(strips[0]);
    if (k == 0 || k >= kStrips) {
        finished = true;
        return;
    }
    const float baseline = strips[0].yLeft;
    int end = kStrips;
    for (int i = k; i < end; i++) {
        // Once the curl bends downwards, only half as many strips again follow it. On the first
        // tick strip 0 is at 3 degrees and strip 5 at -1/3, so at i = 6 the end becomes 6 + 3 = 9.
        if (strips[i - 1].angle < 0.0f && end == kStrips) end = std::min(i + i / 2, kStrips);
        const float previous = strips[i].angle;
        chain(i, std::min(strips[i - 1].angle - kFollowStep, kPi));
        // y grows downwards, so here the strip would dip below the page; it goes back to its angle
        // from the last tick.
        if (strips[i].yRight > baseline) chain(i, previous);
        extent(strips[i]);
    }
    if (end < kStrips) {
        // Read before the loop overwrites it: strips[end] still has its angle from the last tick.
        // When that is negative, equal shares of it lift the remaining strips back towards flat.
        const float step = strips[end].angle / float(kStrips - end);
        for (int i = end; i < kStrips; i++) {
            chain(i, std::min(strips[i - 1].angle - step, 0.0f));
            if (strips[i].yRight > baseline) chain(i, 0.0f);
            extent(strips[i]);
        }
    }
}

void VyEffectChangePage::draw(float alpha) {
    if (!frontImage || !backImage || !frontImage->graphic() || !backImage->graphic()) return;
    const int now = target->effectContentTick();
    frontImage->frameRect(now, frontRect);
    backImage->frameRect(now, backRect);
    VyDrawnElement &element = target->effectDrawn();
    const float ox = element.quad().x.numberOr0();
    const float baseHeight = target->effectBaseHeight();
    const float top = element.quad().y.numberOr0() - baseHeight * 0.5f, bottom = top + baseHeight;
    VyEngine *engine = target->effectEngine();

    if (m_shadow) {
        const float x1 = direction ? ox + minX - 5.0f : ox - minX - 5.0f;
        const float x2 = direction ? ox + maxX + 5.0f : ox - maxX + 5.0f;
        if (engine) engine->unbindTexture();
        // Drawn before the strips, which therefore cover it.
        m_shadow->blitStretchedRect(0, 0, 1, 1, x1, top, x2, bottom, 1, 0, false, false, 0, 0);
    }
    // The element keeps the last strip's colour after the turn: 1 once every strip lies over.
    for (int i = 0; i < kStrips; i++) {
        const Strip &s = strips[i];
        if (engine) engine->unbindTexture();
        element.setColour(s.shade, s.shade, s.shade);
        const float xl = direction ? s.xLeft : -s.xLeft, xr = direction ? s.xRight : -s.xRight;
        const bool front = s.angle < 1.57f;
        VyRenderable *image = front ? frontImage : backImage;
        const float *rect = front ? frontRect : backRect;
        const float stripWidth = front ? frontStripWidth : backStripWidth;
        const float width = front ? frontWidth : backWidth;
        float u = float(i) * stripWidth + rect[0], u2 = u + stripWidth;
        // The front reads mirrored when the page lies left, the back when it lies right.
        if (front != direction) {
            u = width - u;
            u2 = u - stripWidth;
        }
        const float source[8] = {u, rect[1], u2, rect[1], u2, rect[3], u, rect[3]};
        const float destination[8] = {ox + xl, top, ox + xr, top, ox + xr, bottom, ox + xl, bottom};
        image->draw(&element, alpha, source, destination);
    }
    if (engine) engine->unbindTexture();
}
