#pragma once
// The quad of a drawn thing: a rectangle of a size, turned about a pivot by an angle. Elements
// keep one as their world quad (their "abs_x", "abs_y", "w", "h" members read from it); particles,
// explode pieces and the black-hole effect keep their own. Plain data owned by its holder; the
// nine values are script values (numbers) so that scripts can read and write them as members.
//
// Corners come out in the order top-left, top-right, bottom-right, bottom-left, the order of every
// destination quad of the scene-object drawing code. A positive angle turns the quad
// counter-clockwise on the screen (y grows downwards).

#include "engine/core/base/ZValue.h"

struct VyPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct VyQuadTransform {
    ZValue x;           // position of the pivot
    ZValue y;           //
    ZValue width;       // drawn size
    ZValue height;      //
    ZValue baseWidth;   // size of the unscaled image (kept for the owner; corners do not use it)
    ZValue baseHeight;  //
    ZValue pivotX;      // pivot as a fraction of the size (0.5 = centre)
    ZValue pivotY;      //
    ZValue angle;       // degrees

    VyQuadTransform() { reset(); }

    // Every value a number: 0, except the pivot 0.5.
    void reset();

    // The four corners (sine and cosine from the engine's tables, so negative angles wrap).
    void corners(VyPoint out[4]) const;
    // The same as x, y pairs: {TL.x, TL.y, TR.x, TR.y, BR.x, BR.y, BL.x, BL.y}.
    void corners(float out[8]) const;
};
