#pragma once
// Turns a page: half of the element's area is cut into 270 vertical strips that form a hinged
// chain; the strip at the spine turns over, the others follow with a lag, and each strip shows the
// front image while it faces forwards and the back image once past 90 degrees, shaded by how
// edge-on it is, under a translucent band over the curled part. Lasts at most 270 ticks.
// Owned by the effect list; the two images belong to their elements (observed); main thread only.

#include <memory>

#include "engine/objects/VyEffect.h"

class KGraphic;
class VyRenderable;

class VyEffectChangePage : public VyEffect {
public:
    static constexpr int kStrips = 270;

    struct Strip {
        float angle = 0.0f;  // radians: 0 flat, pi turned over
        float shade = 0.0f;  // |cos angle|
        float xLeft = 0.0f, xRight = 0.0f;
        float yLeft = 0.0f, yRight = 0.0f;  // relative to the spine and the baseline; down is positive
    };

    // direction true: the page lies right of the spine; false: mirrored to the left.
    VyEffectChangePage(VyEffectTarget *target, VyRenderable *front, VyRenderable *back, bool direction);
    ~VyEffectChangePage() override;
    void tick() override;
    // Each strip is drawn in the element's colour set to its shade; the element's own colour comes
    // back afterwards, so the page is left at its normal brightness.
    void draw(float alpha) override;

    VyRenderable *frontImage, *backImage;
    float corners[8] = {};
    float frontRect[4] = {}, backRect[4] = {};
    float frontWidth = 0.0f, frontHeight = 0.0f, backWidth = 0.0f, backHeight = 0.0f;
    float frontStripWidth = 0.0f, backStripWidth = 0.0f;
    Strip strips[kStrips];
    bool direction;
    float minX = 0.0f, maxX = 0.0f;

private:
    void chain(int i, float angle);
    void extent(const Strip &s);

    std::unique_ptr<KGraphic> m_shadow;
    float m_stripStep = 0.0f;  // a: the flat width of a strip
};
