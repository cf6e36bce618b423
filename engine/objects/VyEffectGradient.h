#pragma once
// Two endless effects that draw an element in its place: a vertical two-colour gradient over the
// element's quad (VyEffectGradient), and the element's image repeated along the line between two
// other elements, like a chain (VyEffectStretch). Both run until finished, removed, replaced or
// deleted with their scene's effects. Owned by the effect list; main thread only.

#include <memory>

#include "engine/objects/VyEffect.h"

class KGraphic;
class VyTexture;

class VyEffectGradient : public VyEffect {
public:
    // Colours r, g, b, a in 0..1: the first along the top edge, the second along the bottom.
    VyEffectGradient(VyEffectTarget *target, const float colour1[4], const float colour2[4]);
    ~VyEffectGradient() override;
    void tick() override;
    // The alpha is not used: the element's own colour and image play no part.
    void draw(float alpha) override;

    float sourceRect[4] = {0.0f, 0.0f, 2.0f, 2.0f};
    float corners[8] = {};
    float cornerColours[16] = {};  // r, g, b, a of TL, TR, BR, BL

private:
    std::unique_ptr<VyTexture> m_pictureTexture;  // owns the 2 x 2 white picture
};

class VyEffectStretch : public VyEffect {
public:
    // Copies beyond this many whole ones are not drawn.
    static constexpr int kMaxCopies = 500;

    // Missing elements give an effect that is already finished. The element's pivot becomes its
    // centre and the element draws through the effect at once.
    VyEffectStretch(VyEffectTarget *target, VyEffectTarget *from, VyEffectTarget *to);
    // Copies of the image, each base height x "sy" − 2 long (they overlap by 2), from the world
    // position of `from` towards that of `to`, the last one cut to what is left.
    void draw(float alpha) override;

    VyEffectTarget *fromElement = nullptr;  // observed
    VyEffectTarget *toElement = nullptr;
};
