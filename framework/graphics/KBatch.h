#pragma once
// A batch: many textured quads or triangles of one picture, collected between beginBatch and
// endBatch and drawn with one draw call. The abstract interface, in slot order; KBatchD3D9
// implements it.
//
// Kinds: 0 "DYNTL" (pre-transformed screen vertices), 1 "DYNL" (game-view vertices, the kind
// `allocate` makes), 2 "STAT3D" (a static 3D buffer filled through lockStatic/setStaticVertex).

#include "framework/graphics/KObjectListable.h"

class KGraphic;

class KBatch : public KObjectListable {
public:
    enum Kind { kKindTransformed = 0, kKindDynamic = 1, kKindStatic3D = 2 };

    // A new batch for the active renderer (KSystem::rendererType 0 or 3), null for any other.
    static KBatch *create();

    ~KBatch() override = default;

    // Room for `quads` quads of kind 1.
    virtual bool allocate(int quads) = 0;
    virtual bool allocateVertices(int vertices, int kind) = 0;
    virtual void freeBuffer() = 0;

    virtual void beginBatch(KGraphic *picture) = 0;
    virtual void endBatch() = 0;

    // Colours are 0..1 channels; positions are game pixels. A quad whose alpha is 0 or less is
    // skipped where noted in the implementation.
    virtual void addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float r, float g, float b,
                             float a) = 0;
    virtual void addRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) = 0;
    virtual void addBlit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX = false,
                         bool flipY = false) = 0;
    virtual void addBlitFx(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float zoom,
                           float alpha, bool flipX = false, bool flipY = false, float pivotX = 0, float pivotY = 0) = 0;
    virtual void addBlitZoomAlpha(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float zoom,
                                  float alpha, float pivotX = 0, float pivotY = 0) = 0;
    // source: x1, y1, x2, y2; corners and colours in the order top-left, top-right, bottom-right,
    // bottom-left; colours (r, g, b, a per corner) null for the blit colour everywhere.
    virtual void addColoredQuad(const float source[4], const float corners[8], const float *colours) = 0;
    virtual void addBlitToQuad(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float s3x, float s3y,
                               float d0x, float d0y, float d1x, float d1y, float d2x, float d2y, float d3x,
                               float d3y) = 0;
    // The same quad from arrays: source x, y of the four corners, then destination x, y of the
    // four corners (what scene pictures keep their quads in).
    virtual void addBlitToQuad(const float source[8], const float destination[8]) = 0;
    // Kind 0 only: source pixels, then x, y, z, w of each vertex (with the per-vertex factors).
    virtual void addTransformedTriangle(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float x0,
                                        float y0, float z0, float w0, float x1, float y1, float z1, float w1, float x2,
                                        float y2, float z2, float w2) = 0;
    virtual void addTransformedTriangleAlpha(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float x0,
                                             float y0, float z0, float w0, float f0, float x1, float y1, float z1,
                                             float w1, float f1, float x2, float y2, float z2, float w2, float f2) = 0;
    virtual void addTransformedTriangleColored(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y,
                                               float x0, float y0, float z0, float w0, float r0, float g0, float b0,
                                               float x1, float y1, float z1, float w1, float r1, float g1, float b1,
                                               float x2, float y2, float z2, float w2, float r2, float g2,
                                               float b2) = 0;

    // Kind 2.
    virtual void lockStatic() = 0;
    virtual void setStaticVertex(int index, float x, float y, float z, float nx, float ny, float nz, float u,
                                 float v) = 0;
    virtual void unlockStatic() = 0;
    virtual void drawStatic(int first, int vertices, KGraphic *picture) = 0;

    // True once after the buffer was released with the device.
    virtual bool isLost() = 0;
};
