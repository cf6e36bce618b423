#pragma once
// A renderable: what a scene element shows. The element holds one (or none) and draws it through
// the operations below. Kinds: 1 scene image (VySceneImage), 2 animated image (VyAnimatedImage),
// 3 drawable image and 4 custom image (pictures of their own). Particle systems use a renderable
// as their particle picture, and effects draw an element's renderable.
//
// Renderables come from per-scene pools (ZProducer) and live until their scene's pools are
// cleared; the textures they show belong to the resource manager, and a renderable holds one use
// of each while acquired. Main thread only, except that a renderable may be built (setImage,
// load) on the content loader thread, which touches no picture.

#include <cstdint>

#include "engine/core/base/ZArray.h"

class KGraphic;
struct VyDrawCells;
class VyDrawnElement;
class VyEngine;
class VyTexture;

class VyRenderable {
public:
    enum Kind : int { kSceneImage = 1, kAnimatedImage = 2, kDrawableImage = 3, kCustomImage = 4 };

    VyRenderable() = default;
    VyRenderable(const VyRenderable &) = delete;
    VyRenderable &operator=(const VyRenderable &) = delete;
    virtual ~VyRenderable() = default;

    // The texture (plain file or atlas sprite) shown now, or null.
    virtual VyTexture *texture() = 0;
    // The picture shown now, or null.
    virtual KGraphic *graphic() = 0;
    // The source rectangle (left, top, right, bottom in texture pixels) of the picture shown at a
    // time in ticks. Kinds that have nothing to say leave the rectangle as passed. The flag is
    // passed by some callers and ignored by every kind.
    virtual void frameRect(int time, float rect[4], bool flag = false) = 0;
    // True when the picture animates; position = where the time falls in the cycle (ticks).
    virtual bool loopPosition(int time, int *position) = 0;
    // Takes one use of every resource shown (the first use loads it); release gives them back.
    virtual void acquire() = 0;
    virtual void release() = 0;
    // Draws the picture: source and destination are four corner points (x, y pairs) each, in the
    // order top-left, top-right, bottom-right, bottom-left. element may be null (no flips, no
    // hover, colour white).
    virtual void draw(VyDrawnElement *element, float alpha, const float source[8], const float destination[8]) = 0;
    // Appends the names of the resources it uses.
    virtual void collectResourceNames(ZArray<const char *, 0> &names) = 0;

    // The engine the image was bound with (null before); its batch draws the picture.
    VyEngine *engine() const { return m_engine; }

    const char *name = nullptr;  // interned image name, or null
    int kind = 0;
    int8_t blendMode = 0;  // engine blend mode of the texture binding; the scene file sets it

protected:
    VyEngine *m_engine = nullptr;  // set when the image is bound; observed
};

// The element's colour for a draw: "r", "g", "b" as numbers and the given alpha; white without
// an element.
void renderableColour(const VyDrawnElement *element, float alpha, float out[4]);
void renderableColour(const VyDrawCells *cells, float alpha, float out[4]);
// Swaps source corners for the element's flips: flip_x exchanges TL<->TR and BR<->BL, then
// flip_y TL<->BL and TR<->BR.
void applyFlips(const VyDrawnElement *element, float source[8]);
void applyFlips(const VyDrawCells *cells, float source[8]);
