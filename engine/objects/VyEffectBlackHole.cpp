/*
 * Collapses the image by treating a lattice point's distance to the target as a cosine that runs
 * down to zero. The constructor lays the lattice once and picks the radius that scales the cosine.
 * After that tick pulls the points along their lines to the target, and draw stretches the current
 * frame over the lattice as it then stands.
 */
#include "engine/objects/VyEffectBlackHole.h"

#include <cmath>

#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"

VyEffectBlackHole::VyEffectBlackHole(VyEffectTarget *target, float tx, float ty, float seconds)
    : VyEffect(target, kVyEffectBlackHole) {
    targetPoint = {tx, ty};
    VyDrawnElement &element = target->effectDrawn();
    if (!element.renderable() || !element.renderable()->graphic() || !(seconds > 0.0f)) {
        finished = true;
        return;
    }
    drawsElement = true;
    totalTicks = effectTicks(seconds);
    VyPoint c[4];
    element.quad().corners(c);
    centre = {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
    int far = 0;
    float d = -1.0f;
    for (int k = 0; k < 4; k++) {
        const float distance = std::hypot(c[k].x - tx, c[k].y - ty);
        if (distance > d) {
            d = distance;
            far = k;
        }
    }
    const float alpha = std::atan2(c[far].y - ty, c[far].x - tx);
    const float beta = std::atan2(centre.y - ty, centre.x - tx);
    // The farther the outermost corner lies off the line to the centre, the larger the radius: 100
    // units at 60 degrees off give 100 / 0.5 = 200.
    radius = d / std::cos(alpha - beta);
    // A target far to the side of a long quad makes the cosine small or negative: the radius is
    // at least the farthest distance, so every point still moves inwards.
    if (!(radius >= d) || !std::isfinite(radius)) radius = d;
    for (int r = 0; r < kSide; r++) {
        for (int col = 0; col < kSide; col++) {
            grid[r * kSide + col] = {c[0].x + col * 0.1f * (c[1].x - c[0].x) + r * 0.1f * (c[3].x - c[0].x),
                                     c[0].y + col * 0.1f * (c[1].y - c[0].y) + r * 0.1f * (c[3].y - c[0].y)};
        }
    }
}

void VyEffectBlackHole::tick() {
    if (!countTick()) return;
    linkDrawing();
    if (!(radius > 0.0f) || totalTicks == 0) return;
    const float step = 1.5707964f / float(totalTicks);
    for (VyPoint &p : grid) {
        const float dx = p.x - targetPoint.x, dy = p.y - targetPoint.y;
        const float e = std::hypot(dx, dy);
        // Points this close stay put, which also keeps the division by e away from zero.
        if (e < 10.0f) continue;
        // The distance becomes an angle, moves on by one step and becomes the new distance. With
        // radius 200 and a step of 1 degree, a point at 100 stands at 60 degrees and goes to 200 *
        // cos 61 = 97. fmin keeps acos defined when rounding lifts e above the radius.
        const float f = std::acos(std::fmin(e / radius, 1.0f));
        const float scale = std::cos(f + step) * radius / e;
        p = {targetPoint.x + dx * scale, targetPoint.y + dy * scale};
    }
}

void VyEffectBlackHole::draw(float alpha) {
    VyDrawnElement &element = target->effectDrawn();
    VyRenderable *renderable = element.renderable();
    if (!renderable || !renderable->graphic()) {
        finished = true;
        return;
    }
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    currentFrameRect(*target, rect);
    const float du = (rect[2] - rect[0]) * 0.1f, dv = (rect[3] - rect[1]) * 0.1f;
    for (int r = 0; r < kSide - 1; r++) {
        for (int c = 0; c < kSide - 1; c++) {
            const float u0 = rect[0] + c * du, u1 = rect[0] + (c + 1) * du;
            const float v0 = rect[1] + r * dv, v1 = rect[1] + (r + 1) * dv;
            const float source[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
            const VyPoint &a = grid[r * kSide + c], &b = grid[r * kSide + c + 1];
            const VyPoint &d = grid[(r + 1) * kSide + c + 1], &e = grid[(r + 1) * kSide + c];
            const float destination[8] = {a.x, a.y, b.x, b.y, d.x, d.y, e.x, e.y};
            renderable->draw(&element, alpha, source, destination);
        }
    }
}
