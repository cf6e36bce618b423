/*
 * Turns an element's draw record into a blit colour and mirrored source corners; a null element
 * becomes a null record, so both forms share one rule.
 */
#include "engine/objects/VyRenderable.h"

#include <utility>

#include "engine/objects/VyDrawnElement.h"

void renderableColour(const VyDrawCells *cells, float alpha, float out[4]) {
    out[0] = cells ? cells->red.numberOr0() : 1.0f;
    out[1] = cells ? cells->green.numberOr0() : 1.0f;
    out[2] = cells ? cells->blue.numberOr0() : 1.0f;
    out[3] = alpha;
}

void renderableColour(const VyDrawnElement *element, float alpha, float out[4]) {
    renderableColour(element ? &element->drawCells() : nullptr, alpha, out);
}

void applyFlips(const VyDrawCells *cells, float s[8]) {
    if (!cells) return;
    auto swapPoints = [s](int a, int b) {
        std::swap(s[2 * a], s[2 * b]);
        std::swap(s[2 * a + 1], s[2 * b + 1]);
    };
    // Only source corners move, so the quad stays in place while its picture mirrors. With both
    // flips, TL ends up with BR's point, a half turn.
    if (cells->flippedX()) {
        swapPoints(0, 1);
        swapPoints(2, 3);
    }
    if (cells->flippedY()) {
        swapPoints(0, 3);
        swapPoints(1, 2);
    }
}

void applyFlips(const VyDrawnElement *element, float s[8]) { applyFlips(element ? &element->drawCells() : nullptr, s); }
