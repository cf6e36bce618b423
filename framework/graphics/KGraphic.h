#pragma once
// A picture: the framework's drawable image. A texture made from an image file, an image in
// memory, a caller's pixel buffer or the back buffer, or a render target other drawing goes into.
// This is the abstract interface, in slot order; KGraphicD3D9 implements it.
//
// Coordinates are pixels of the game view (floats unless said otherwise), colour channels 0..1,
// alpha an extra opacity factor 0..1, angles in degrees (positive turns counter-clockwise).

#include <cstddef>
#include <cstdint>

#include "framework/graphics/KObjectListable.h"

class KImage;

class KGraphic : public KObjectListable {
public:
    // A new picture for the active renderer (KSystem::rendererType 0 or 3), null for any other
    // renderer. The caller owns it.
    static KGraphic *create();
    // Calls visit with the path and size of each picture alive that was loaded from a file and
    // holds its texture (render targets aside): what a game holds, for a test tool's lists.
    static void forEachLoadedFile(void (*visit)(void *user, const char *path, int width, int height), void *user);

    ~KGraphic() override = default;

    // Loading. mode 0: decode and upload; 1: decode only (pixels stay in getImage()); 2: upload
    // what an earlier mode-1 load decoded (name and data are ignored).
    virtual bool loadPicture(const char *path, int mode) = 0;
    virtual bool loadPictureFromMemory(const char *name, const uint8_t *data, size_t size, int mode) = 0;
    virtual bool loadFromPixels(const uint32_t *pixels, int width, int height, bool highQuality, bool hasAlpha) = 0;
    virtual void freePicture() = 0;

    // Render targets.
    virtual bool makeRenderTarget(int width, int height, bool highQuality, bool hasAlpha, bool withDepth) = 0;
    virtual void requestClear() = 0;
    virtual void beginRenderToTarget() = 0;
    virtual void endRenderToTarget() = 0;
    virtual bool isContentLost() = 0;
    virtual bool grabBackBuffer(void *unused = nullptr) = 0;

    // Sizes: the picture's own (image) size and its texture's size.
    virtual float getWidth() = 0;
    virtual float getHeight() = 0;
    virtual float getTextureWidth() = 0;
    virtual float getTextureHeight() = 0;

    // Drawing settings.
    virtual void setTextureQuality(bool linear) = 0;
    virtual void setAlphaMode(int mode) = 0;
    virtual void setBlendFactors(int source, int destination) = 0;
    virtual void setTextureWrap(int mode) = 0;
    virtual void setBlitColor(float red, float green, float blue, float alpha) = 0;

    // Untextured shapes.
    virtual void plotPixel(float x, float y, float r, float g, float b, float a) = 0;
    virtual void drawLine(float x1, float y1, float x2, float y2, float r, float g, float b, float a) = 0;
    virtual void drawRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) = 0;
    virtual void drawQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float r,
                          float g, float b, float a) = 0;

    // Blits.
    virtual void blitRect(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX = false,
                          bool flipY = false) = 0;
    virtual void blitRectFx(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle, float zoom,
                            bool flipX = false, bool flipY = false, float pivotX = 0, float pivotY = 0) = 0;
    virtual void blitAlphaRect(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX = false,
                               bool flipY = false) = 0;
    virtual void blitAlphaRectFx(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle,
                                 float zoom, float alpha, bool flipX = false, bool flipY = false, float pivotX = 0,
                                 float pivotY = 0) = 0;
    virtual void blitArbitraryQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                                   float sy4, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3,
                                   float dx4, float dy4) = 0;
    virtual void blitStretchedRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                   float dy2, float alpha, float angle, bool flipX = false, bool flipY = false,
                                   float pivotX = 0, float pivotY = 0) = 0;
    virtual void blitRectF(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX = false,
                           bool flipY = false) = 0;
    virtual void blitRectFxF(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle, float zoom,
                             bool flipX = false, bool flipY = false, float pivotX = 0, float pivotY = 0) = 0;
    virtual void blitAlphaRectF(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX = false,
                                bool flipY = false) = 0;
    virtual void blitAlphaRectFxF(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle, float zoom,
                                  float alpha, bool flipX = false, bool flipY = false, float pivotX = 0,
                                  float pivotY = 0) = 0;
    virtual void blitWithMask(float sx1, float sy1, float sx2, float sy2, KGraphic *mask, float mx1, float my1,
                              float mx2, float my2, float dx1, float dy1, float dx2, float dy2, bool flipX = false,
                              bool flipY = false) = 0;
    // Points are x, y pairs; count 3..8.
    virtual void blitPolygon(const float *sourcePoints, const float *destinationPoints, int count) = 0;
    virtual void blitPolygonWithMask(KGraphic *mask, const float *sourcePoints, const float *maskPoints,
                                     const float *destinationPoints, int count) = 0;

    // The divisors of the texture coordinates (the texture size).
    virtual float getUvWidth() = 0;
    virtual float getUvHeight() = 0;
    virtual unsigned getTextureName() = 0;
    virtual KImage *getImage() = 0;
    virtual bool readBackBufferPixels(int x, int y, int width, int height, uint32_t *out) = 0;

    // Triangle lists: vertices are (x, y, u, v) records, u and v in texture pixels. The masked form
    // multiplies the alpha by the mask picture, sampled at its own (u, v) pairs in mask pixels.
    virtual void drawTriangleList(const float *vertices, int vertexCount, int triangleCount) = 0;
    virtual void drawTriangleListWithMask(KGraphic *mask, const float *maskCoordinates, const float *vertices,
                                          int vertexCount, int triangleCount) = 0;

    // A picture loaded on any thread reaches the device at its first draw on the main thread;
    // preload sends its pixels now (main thread), so that the draw finds them there. Whether
    // pixels are still waiting for that (any thread).
    virtual void preload() = 0;
    virtual bool isUploadPending() = 0;
};
