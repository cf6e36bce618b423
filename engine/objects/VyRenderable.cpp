#include "engine/objects/VyRenderable.h"

#include <utility>

#include "engine/objects/VyDrawnElement.h"

void renderableColour(const VyDrawnElement *element, float alpha, float out[4]) {
    out[0] = element ? element->red.numberOr0() : 1.0f;
    out[1] = element ? element->green.numberOr0() : 1.0f;
    out[2] = element ? element->blue.numberOr0() : 1.0f;
    out[3] = alpha;
}

void applyFlips(const VyDrawnElement *element, float s[8]) {
    if (!element) return;
    auto swapPoints = [s](int a, int b) {
        std::swap(s[2 * a], s[2 * b]);
        std::swap(s[2 * a + 1], s[2 * b + 1]);
    };
    if (element->flippedX()) {
        swapPoints(0, 1);
        swapPoints(2, 3);
    }
    if (element->flippedY()) {
        swapPoints(0, 3);
        swapPoints(1, 2);
    }
}
