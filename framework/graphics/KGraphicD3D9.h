#pragma once
// The picture on the Direct3D 9 device.
// KGraphicD3D9.cpp: creation, loading, upload, texture sizes and formats, release, device reset;
// KGraphicD3D9Draw.cpp: state binding, blend settings and every draw operation;
// KGraphicD3D9Target.cpp: render targets, the render-target stack, back-buffer reads.

#include <memory>

#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"
#include "platform/d3d9/D3D9.h"

class KWindowD3D9;

class KGraphicD3D9 : public KGraphic {
public:
    static constexpr int kPathSize = 260;
    static constexpr int kTextureSlots = 8;

    KGraphicD3D9();
    ~KGraphicD3D9() override;

    bool loadPicture(const char *path, int mode) override;
    bool loadPictureFromMemory(const char *name, const uint8_t *data, size_t size, int mode) override;
    bool loadFromPixels(const uint32_t *pixels, int width, int height, bool highQuality, bool hasAlpha) override;
    void freePicture() override;

    bool makeRenderTarget(int width, int height, bool highQuality, bool hasAlpha, bool withDepth) override;
    void requestClear() override { clearRequested = true; }
    void beginRenderToTarget() override;
    void endRenderToTarget() override;
    bool isContentLost() override;
    bool grabBackBuffer(void *unused = nullptr) override;

    float getWidth() override { return width; }
    float getHeight() override { return height; }
    float getTextureWidth() override { return textures[0].width; }
    float getTextureHeight() override { return textures[0].height; }

    void setTextureQuality(bool linear) override;
    void setAlphaMode(int mode) override;
    void setBlendFactors(int source, int destination) override;
    void setTextureWrap(int mode) override;
    void setBlitColor(float red, float green, float blue, float alpha) override;

    void plotPixel(float x, float y, float r, float g, float b, float a) override;
    void drawLine(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override;
    void drawRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override;
    void drawQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float r, float g,
                  float b, float a) override;

    void blitRect(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX = false,
                  bool flipY = false) override;
    void blitRectFx(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle, float zoom,
                    bool flipX = false, bool flipY = false, float pivotX = 0, float pivotY = 0) override;
    void blitAlphaRect(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX = false,
                       bool flipY = false) override;
    void blitAlphaRectFx(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle, float zoom,
                         float alpha, bool flipX = false, bool flipY = false, float pivotX = 0,
                         float pivotY = 0) override;
    void blitArbitraryQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4, float sy4,
                           float dx1, float dy1, float dx2, float dy2, float dx3, float dy3, float dx4,
                           float dy4) override;
    void blitStretchedRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                           float alpha, float angle, bool flipX = false, bool flipY = false, float pivotX = 0,
                           float pivotY = 0) override;
    void blitRectF(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX = false,
                   bool flipY = false) override;
    void blitRectFxF(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle, float zoom,
                     bool flipX = false, bool flipY = false, float pivotX = 0, float pivotY = 0) override;
    void blitAlphaRectF(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX = false,
                        bool flipY = false) override;
    void blitAlphaRectFxF(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle, float zoom,
                          float alpha, bool flipX = false, bool flipY = false, float pivotX = 0,
                          float pivotY = 0) override;
    void blitWithMask(float sx1, float sy1, float sx2, float sy2, KGraphic *mask, float mx1, float my1, float mx2,
                      float my2, float dx1, float dy1, float dx2, float dy2, bool flipX = false,
                      bool flipY = false) override;
    void blitPolygon(const float *sourcePoints, const float *destinationPoints, int count) override;
    void blitPolygonWithMask(KGraphic *mask, const float *sourcePoints, const float *maskPoints,
                             const float *destinationPoints, int count) override;

    // The device texture's size, by which source pixels are divided into texture coordinates.
    float getUvWidth() override { return textures[0].uvWidth; }
    float getUvHeight() override { return textures[0].uvHeight; }
    unsigned getTextureName() override { return 0; }
    KImage *getImage() override { return &image; }
    bool readBackBufferPixels(int x, int y, int width, int height, uint32_t *out) override;

    void drawTriangleList(const float *vertices, int vertexCount, int triangleCount) override;
    void drawTriangleListWithMask(KGraphic *mask, const float *maskCoordinates, const float *vertices, int vertexCount,
                                  int triangleCount) override;
    void preload() override;
    bool isUploadPending() override;
    // The name the scene objects' masked drawing knows the masked triangle list by; the last
    // argument is unused.
    void drawColoredTriangleList(KGraphic *mask, const float *maskCoordinates, const float *vertices, int vertexCount,
                                 int triangleCount) {
        drawTriangleListWithMask(mask, maskCoordinates, vertices, vertexCount, triangleCount);
    }

    // ---- services of the device back-end ----

    // Plugs pictures, batches and pixel shaders into the window (KDeviceHooks): what they keep on
    // the device is released and made again around device resets, and the present step draws
    // through them. Called before a window is made; calling again changes nothing.
    static void installDeviceHooks();

    // Releases the drawing context's back-buffer surfaces, then frees every render target (every
    // picture when `all`). Before each device reset with false, at shutdown with true.
    static void releaseDeviceResources(bool all);
    // Re-creates every render target after a reset.
    static void reloadRenderTargets();
    // Rebuilds this picture's texture: a render target anew, else from its kept pixels, else from
    // its file.
    void reloadAfterReset();
    // Ends every render target still open at the present.
    static void closeOpenRenderTargets();
    // Black rectangle at an opacity (the colour arguments have no effect).
    static void fillRectBlack(float x1, float y1, float x2, float y2, float red, float green, float blue,
                              float opacity);

    // State bindings (Part of every draw, shared with the batches).
    static void applyUntexturedState(KGraphicD3D9 *picture);
    static void applyOpaqueState(KGraphicD3D9 *picture);
    static void applyBlendedState(KGraphicD3D9 *picture);

    // A wrapped or mirrored picture repeats at its texture size: a device texture kept at the
    // picture's own size (see upload) grows to it, black beyond what it held, before it is drawn.
    // Main thread (it reads the texture back).
    void padForWrap();

    // Every live picture, oldest first.
    static KObjectList<KGraphicD3D9> &liveList();
    static int liveCount();

    // Read-only views for the batches and tests.
    bool isRenderTarget() const { return renderTarget; }
    const char *getPath() const { return path; }
    vy::d3d9::D3D9Texture *getTexture() const { return textures[0].texture.get(); }
    int getTextureFormat() const { return textures[0].format; }
    int getFilter() const { return filter; }
    int getSourceBlend() const { return sourceBlend; }
    int getDestinationBlend() const { return destinationBlend; }
    int getAddressMode() const { return addressMode; }
    const float *getBlitColor() const { return blitColor; }

private:
    struct TextureEntry {
        std::unique_ptr<vy::d3d9::D3D9Texture> texture;
        int format = -1;
        // The texture size the picture reports (a high-quality picture's sides raised to powers of
        // two), which the pointer and tooltip layout read.
        float width = 0.0f, height = 0.0f;
        // The size of the device's texture: the same, except on a device that takes any size,
        // where a picture keeps its own size (see upload).
        float uvWidth = 0.0f, uvHeight = 0.0f;
    };

    bool upload(const uint32_t *pixels, int pixelWidth, int pixelHeight, int dataFormat = KImage::kFormatPixels);
    void setTextureSize(int textureWidth, int textureHeight, int deviceWidth, int deviceHeight);
    vy::d3d9::D3D9Result createTexture(int textureWidth, int textureHeight, bool forRenderTarget,
                                       int dataFormat = KImage::kFormatPixels);
    bool preparePixels(const uint32_t *pixels, int pixelWidth, int pixelHeight);
    void releaseTextures();
    bool createRenderTarget(int targetWidth, int targetHeight);
    vy::d3d9::D3D9Result flushForRenderTarget(int textureWidth, int textureHeight, int *freed);
    void copyPath(const char *source);

    // Draw helpers (device coordinates).
    void emitQuad(float sx1, float sy1, float sx2, float sy2, float left, float top, bool flipX, bool flipY,
                  float alpha);
    void emitStretchedQuad(float sx1, float sy1, float sx2, float sy2, float left, float top, float right, float bottom,
                           bool flipX, bool flipY, float alpha);
    void blitTransformed(float sx1, float sy1, float sx2, float sy2, float x, float y, float w, float h, float angle,
                         float zoom, float alpha, bool flipX, bool flipY, float pivotX, float pivotY, bool blended);
    void bindMaskStage(KGraphicD3D9 *mask);
    void unbindMaskStage();
    void drawUntextured(vy::d3d9::D3D9PrimitiveType type, int primitives, const void *vertices);
    void drawTriangles(KGraphicD3D9 *mask, const float *maskCoordinates, const float *vertices, int vertexCount,
                       int triangleCount);
    void drawPolygon(KGraphicD3D9 *mask, const float *sourcePoints, const float *maskPoints,
                     const float *destinationPoints, int count);

    KImage image;
    uint32_t *keptPixels = nullptr;
    float width = 0.0f, height = 0.0f;
    bool highQuality = true;
    bool hasAlpha = false;
    int filter = 1;            // point
    int sourceBlend = 5;       // source alpha
    int destinationBlend = 6;  // inverse source alpha
    int addressMode = 3;       // clamp
    float blitColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int textureCount = 0;
    TextureEntry textures[kTextureSlots];
    bool renderTarget = false;
    bool clearRequested = false;
    vy::d3d9::D3D9Surface *targetSurface = nullptr;  // level 0 of the render-target texture
    std::unique_ptr<vy::d3d9::D3D9Surface> targetDepth;
    bool withDepth = false;
    bool contentLost = false;
    char path[kPathSize] = {};
};
