#pragma once
// The batch on the Direct3D 9 device. Dynamic kinds fill a ring: from beginBatch to endBatch the
// vertex buffer is locked from the ring's position to its end, with NOOVERWRITE, or DISCARD when
// the ring restarts at 0 (every present, or when a batch would overflow), and the add operations
// write their vertices straight into it; each flush unlocks it and draws the new range.

#include <cstdint>
#include <memory>

#include "framework/graphics/KBatch.h"
#include "platform/d3d9/D3D9.h"

class KGraphicD3D9;
class KWindowD3D9;

class KBatchD3D9 : public KBatch {
public:
    KBatchD3D9();
    ~KBatchD3D9() override;

    bool allocate(int quads) override;
    bool allocateVertices(int vertices, int kind) override;
    void freeBuffer() override;
    void beginBatch(KGraphic *picture) override;
    void endBatch() override;
    void addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float r, float g, float b,
                     float a) override;
    void addRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override;
    void addBlit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX = false,
                 bool flipY = false) override;
    void addBlitFx(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float zoom, float alpha,
                   bool flipX = false, bool flipY = false, float pivotX = 0, float pivotY = 0) override;
    void addBlitZoomAlpha(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float zoom, float alpha,
                          float pivotX = 0, float pivotY = 0) override;
    void addColoredQuad(const float source[4], const float corners[8], const float *colours) override;
    void addBlitToQuad(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float s3x, float s3y,
                       float d0x, float d0y, float d1x, float d1y, float d2x, float d2y, float d3x, float d3y) override;
    void addBlitToQuad(const float source[8], const float destination[8]) override;
    void addTransformedTriangle(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float x0, float y0,
                                float z0, float w0, float x1, float y1, float z1, float w1, float x2, float y2,
                                float z2, float w2) override;
    void addTransformedTriangleAlpha(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float x0,
                                     float y0, float z0, float w0, float f0, float x1, float y1, float z1, float w1,
                                     float f1, float x2, float y2, float z2, float w2, float f2) override;
    void addTransformedTriangleColored(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float x0,
                                       float y0, float z0, float w0, float r0, float g0, float b0, float x1, float y1,
                                       float z1, float w1, float r1, float g1, float b1, float x2, float y2, float z2,
                                       float w2, float r2, float g2, float b2) override;
    void lockStatic() override;
    void setStaticVertex(int index, float x, float y, float z, float nx, float ny, float nz, float u, float v) override;
    void unlockStatic() override;
    void drawStatic(int first, int vertices, KGraphic *picture) override;
    bool isLost() override;

    // (Re)creates the vertex buffer for the allocated capacity; false (logged) on failure.
    bool createVertexBuffer();
    // Releases every live batch's vertex buffer before a device reset (the batch reports lost).
    static void releaseAll();
    // Re-creates every live batch's vertex buffer after a reset.
    static void recreateAll();
    // Ring position 0 and not collecting for every live batch (each present).
    static void restartAll();
    static void setDeviceState(KWindowD3D9 *window);

    // Ring state, for the engine's bookkeeping and tests.
    int getCapacity() const { return capacity; }
    int getStart() const { return start; }
    int getCount() const { return count; }
    bool hasVertexBuffer() const { return vertexBuffer != nullptr; }
    // Draw calls made by all batches since the counter was last read (and cleared).
    static int takeDrawCallCount();

    struct TLVertex {
        float x, y, z, rhw;
        uint32_t color;
        float u, v;
    };
    struct LVertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    struct StaticVertex {
        float x, y, z, nx, ny, nz, u, v;
    };

private:
    // Room for n more vertices: true at once while the ring has it (every quad but the one that
    // fills the ring), else reserveByFlushing.
    bool reserve(int n) { return (collecting && start + count + n <= capacity) || reserveByFlushing(n); }
    bool reserveByFlushing(int n);
    void put(int index, float x, float y, uint32_t color, float u, float v);
    void putQuad(const float x[4], const float y[4], const uint32_t color[4], const float u[4], const float v[4]);
    void putTransformed(int index, float x, float y, float z, float w, uint32_t color, float u, float v);
    uint32_t blitColor(float alphaFactor = 1.0f);
    uint32_t stride() const;
    // Not collecting, the ring unlocked.
    void stopCollecting();

    int capacity = 0;
    int kind = -1;
    std::unique_ptr<vy::d3d9::D3D9VertexBuffer> vertexBuffer;
    uint8_t *ring = nullptr;  // the locked buffer at vertex start while a dynamic kind collects
    void *staticLock = nullptr;
    bool collecting = false;
    KGraphicD3D9 *picture = nullptr;
    float uScale = 1.0f, vScale = 1.0f;  // the picture's device texture size
    // The blit colour blitColor last packed, and its word: the quads of a scene mostly share one
    // colour, so most are given the word without packing again.
    float packedFrom[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t packed = 0xFFFFFFFFu;
    int start = 0;
    int count = 0;
    bool lost = false;
};
