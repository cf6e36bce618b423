// Batches on the Direct3D 9 device: the ring-buffered dynamic vertex buffer, its flushes, the
// static 3D buffer, and the release and re-creation around device resets.

#include "framework/graphics/KBatchD3D9.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/graphics/KD3D9DrawContext.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/graphics/KGraphicsColor.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"

using namespace vy::d3d9;

namespace {

// Indexed by kind, like kFvfs and kKindNames. Stride and vertex format must describe the same
// struct, or the device reads fields at wrong offsets.
constexpr uint32_t kStrides[3] = {28, 24, 32};
constexpr uint32_t kFvfs[3] = {D3D9FVF_XYZRHW | D3D9FVF_DIFFUSE | D3D9FVF_TEX1,
                               D3D9FVF_XYZ | D3D9FVF_DIFFUSE | D3D9FVF_TEX1,
                               D3D9FVF_XYZ | D3D9FVF_NORMAL | D3D9FVF_TEX1};
const char *const kKindNames[3] = {"DYNTL", "DYNL", "STAT3D"};

static_assert(sizeof(KBatchD3D9::TLVertex) == 28);
static_assert(sizeof(KBatchD3D9::LVertex) == 24);
static_assert(sizeof(KBatchD3D9::StaticVertex) == 32);

// Every batch from its construction to its destruction, so that a device reset reaches them all.
// As a function-local static the list is made at first use, whatever the order in which other
// statics are built.
KObjectList<KBatchD3D9> &liveBatches() {
    static KObjectList<KBatchD3D9> list;
    return list;
}

std::atomic<int> s_drawCalls{0};
KWindowD3D9 *s_batchWindow = nullptr;

// Pi times 1/180.
constexpr float kDegreesToRadians = 3.1415927f * 0.0055555557f;

// Quad corners come in the order top-left, top-right, bottom-right, bottom-left, and are stored as
// the triangles top-left, top-right, bottom-left and top-right, bottom-right, bottom-left.
constexpr int kQuadOrder[6] = {0, 1, 3, 1, 2, 3};

// The six vertices of a quad of the dynamic kind at out, as KBatchD3D9::put writes them: each
// corner made once, the two shared corners copied (kQuadOrder, spelt out).
inline void putDynamicQuad(KBatchD3D9::LVertex *out, const KBatchD3D9::LVertex corner[4]) {
    // Both triangles share the diagonal from top-right to bottom-left, so a picture on a quad that
    // is no parallelogram bends along that line.
    out[0] = corner[0];
    out[1] = corner[1];
    out[2] = corner[3];
    out[3] = corner[1];
    out[4] = corner[2];
    out[5] = corner[3];
}

}  // namespace

KBatch *KBatch::create() {
    if (KSystem::rendererType == 0 || KSystem::rendererType == 3) return new KBatchD3D9();
    return nullptr;
}

KBatchD3D9::KBatchD3D9() { liveBatches().append(this); }

KBatchD3D9::~KBatchD3D9() {
    // The buffer is unlocked and released while the batch is still listed; afterwards the list
    // must not keep a pointer to it.
    freeBuffer();
    liveBatches().remove(this);
}

// Reads and clears in one atomic step, so a draw counted at the same moment is not lost between
// the two.
int KBatchD3D9::takeDrawCallCount() { return s_drawCalls.exchange(0); }

uint32_t KBatchD3D9::stride() const { return kind >= 0 && kind <= 2 ? kStrides[kind] : 0; }

// ---- allocation and the device buffer ------------------------------------------------------------

bool KBatchD3D9::allocate(int quads) {
    // Six vertices a quad, and the product must fit an int: 357913941 quads is the most.
    if (quads < 0 || int64_t(quads) * 6 > INT32_MAX) return false;
    return allocateVertices(quads * 6, kKindDynamic);
}

// The old buffer goes first, even when the new request is then refused.
bool KBatchD3D9::allocateVertices(int vertices, int newKind) {
    freeBuffer();
    if (newKind < 0 || newKind > 2 || vertices < 0) return false;
    // The device takes the size in bytes as 32 bits, so createVertexBuffer can multiply stride and
    // capacity without overflow.
    if (uint64_t(vertices) * kStrides[newKind] > UINT32_MAX) return false;
    capacity = vertices;
    kind = newKind;
    start = count = 0;
    collecting = false;
    // The result is not passed on. True means that kind and capacity were accepted; without a
    // device the batch has no buffer until recreateAll makes one from these values, and beginBatch
    // does nothing until then.
    createVertexBuffer();
    return true;
}

// Any lock is ended before the buffer is released. Kind and capacity stay.
void KBatchD3D9::freeBuffer() {
    stopCollecting();
    if (staticLock && vertexBuffer) vertexBuffer->unlock();
    staticLock = nullptr;
    vertexBuffer.reset();
}

// A non-null ring means that the dynamic buffer is locked, so this is the one test for unlocking.
// The count stays, because endBatch still needs it after the unlock.
void KBatchD3D9::stopCollecting() {
    if (ring && vertexBuffer) vertexBuffer->unlock();
    ring = nullptr;
    collecting = false;
}

// Makes the device buffer from kind and capacity, replacing one that exists. Also called after a
// device reset, so it must not depend on anything but those two fields.
bool KBatchD3D9::createVertexBuffer() {
    if (capacity == 0) return false;
    stopCollecting();
    if (staticLock && vertexBuffer) vertexBuffer->unlock();
    staticLock = nullptr;
    vertexBuffer.reset();
    D3D9Device *device = KD3D9DrawContext::get().device();
    if (!device) return false;
    // Discard and no-overwrite locks are only valid on a buffer made with the dynamic usage; the
    // static kind is locked without these flags.
    const uint32_t usage = kind == kKindStatic3D ? D3D9USAGE_WRITEONLY : (D3D9USAGE_DYNAMIC | D3D9USAGE_WRITEONLY);
    const D3D9Result result =
        device->createVertexBuffer(stride() * uint32_t(capacity), usage, kFvfs[kind], D3D9Pool::Default, &vertexBuffer);
    if (d3d9Failed(result) || !vertexBuffer) {
        vertexBuffer.reset();
        KSystem::log("D3D9: CreateVertexBuffer returned 0x%X for %d %s vertices, error", result, capacity,
                     kKindNames[kind]);
        return false;
    }
    return true;
}

// Direct3D 9 refuses to reset a device while buffers of the default pool exist, so this has to run
// before the reset and recreateAll after it. Kind and capacity survive for the re-creation; lost
// tells the owner through isLost that the contents are gone.
void KBatchD3D9::releaseAll() {
    liveBatches().forEach([](KBatchD3D9 *batch) {
        batch->lost = true;
        batch->stopCollecting();
        if (batch->staticLock && batch->vertexBuffer) batch->vertexBuffer->unlock();
        batch->staticLock = nullptr;
        batch->vertexBuffer.reset();
    });
}

void KBatchD3D9::recreateAll() {
    liveBatches().forEach([](KBatchD3D9 *batch) {
        batch->createVertexBuffer();
        // The new buffers hold none of the old vertices, so the ring begins at 0 and the next
        // dynamic lock discards. A static buffer has to be filled again by its owner.
        batch->start = batch->count = 0;
    });
}

// Ends any collecting without drawing and sends each ring back to 0, which makes the next
// beginBatch take a fresh buffer by discarding.
void KBatchD3D9::restartAll() {
    liveBatches().forEach([](KBatchD3D9 *batch) {
        batch->stopCollecting();
        batch->start = 0;
    });
}

void KBatchD3D9::setDeviceState(KWindowD3D9 *window) { s_batchWindow = window; }

// Reading clears the flag, so one caller must act on the answer: a second call returns false until
// the next release.
bool KBatchD3D9::isLost() {
    const bool was = lost;
    lost = false;
    return was;
}

// ---- collecting and flushing ---------------------------------------------------------------------

void KBatchD3D9::beginBatch(KGraphic *graphic) {
    if (!graphic || !vertexBuffer) return;
    picture = static_cast<KGraphicD3D9 *>(graphic);
    picture->padForWrap();
    uScale = picture->getUvWidth();
    vScale = picture->getUvHeight();
    // Every texture coordinate is divided by these, so a zero or negative size becomes 1. The
    // negated test also catches NaN, which "<= 0" would let through.
    if (!(uScale > 0)) uScale = 1.0f;
    if (!(vScale > 0)) vScale = 1.0f;
    // Also drops a count that endBatch left behind when it could not draw. Those vertices were
    // never handed to the device, so their place can be written again.
    count = 0;
    // The dynamic kinds write their vertices straight into the buffer, locked from start to its
    // end until endBatch: discarded when the ring starts again at 0, else appended to without
    // overwriting what was drawn before (a batch begun again while collecting keeps its lock).
    if (kind != kKindStatic3D && !ring) {
        const uint32_t size = stride();
        const uint32_t flags = start == 0 ? D3D9LOCK_DISCARD : D3D9LOCK_NOOVERWRITE;
        void *locked = nullptr;
        // The lock begins at vertex start, so ring[0] is that vertex and the writers index by
        // count alone. start stays below capacity through the modulo in endBatch, so the size is
        // never 0, which Direct3D would take as the whole buffer.
        if (d3d9Failed(vertexBuffer->lock(uint32_t(start) * size, uint32_t(capacity - start) * size, &locked, flags)))
            return;
        ring = static_cast<uint8_t *>(locked);
    }
    collecting = true;
}

// Unlocks the ring and draws what was collected. An empty batch is only unlocked and costs no draw
// call.
void KBatchD3D9::endBatch() {
    if (!collecting || count <= 0) {
        stopCollecting();
        return;
    }
    KD3D9DrawContext &ctx = KD3D9DrawContext::get();
    D3D9Device *device = ctx.device();
    if (device) {
        ctx.resetWorldIfChanged();
        KGraphicD3D9::applyBlendedState(picture);
    }
    // Noted before stopCollecting clears ring. The unlock itself must come before the draw, since
    // a locked vertex buffer cannot be drawn from.
    const bool written = ring != nullptr;
    stopCollecting();
    if (device && written && ctx.canDraw()) {
        device->setFVF(kFvfs[kind]);
        device->setStreamSource(0, vertexBuffer.get(), 0, stride());
        // The second number is the first vertex, the third counts triangles: two quads are 12
        // vertices and 4 triangles.
        device->drawPrimitive(D3D9PrimitiveType::TriangleList, uint32_t(start), uint32_t(count / 3));
        s_drawCalls.fetch_add(1, std::memory_order_relaxed);
        // The next batch goes behind this one, which the device may still be reading. With
        // capacity 600, start 588 and count 12 the ring is exactly full and start returns to 0, so
        // the next lock discards.
        start = (start + count) % capacity;
        count = 0;
    }
}

// A full ring is flushed and restarted at 0 with the same picture.
bool KBatchD3D9::reserveByFlushing(int n) {
    if (!collecting || n > capacity) return false;
    // With capacity 600, start 590 and count 6, another quad would end at 602, so the six are
    // drawn and the quad goes to 0. The last four places stay unused in this round.
    if (start + count + n > capacity) {
        KGraphicD3D9 *current = picture;
        endBatch();
        // endBatch has moved start behind the drawn vertices; 0 makes beginBatch lock with discard
        // rather than lock the short rest.
        start = 0;
        beginBatch(current);
        if (!collecting) return false;
    }
    return true;
}

// The picture's blit colour as one word, its alpha multiplied by the factor. Only the plain colour
// is cached, since many sprites in a row tend to share it while factors vary.
inline uint32_t KBatchD3D9::blitColor(float alphaFactor) {
    const float *c = picture->getBlitColor();
    if (alphaFactor != 1.0f) return KGraphicsColor::pack(c[0], c[1], c[2], c[3] * alphaFactor);
    // The same bits pack to the same word.
    if (std::memcmp(c, packedFrom, sizeof packedFrom) != 0) {
        std::memcpy(packedFrom, c, sizeof packedFrom);
        packed = KGraphicsColor::pack(c[0], c[1], c[2], c[3]);
    }
    return packed;
}

// Writes vertex start + count + index; x and y are already moved by -0.5.
void KBatchD3D9::put(int index, float x, float y, uint32_t color, float u, float v) {
    // Only this kind turns y round: game positions grow downwards, the view's y grows upwards.
    // Screen vertices keep their y.
    if (kind == kKindDynamic) {
        reinterpret_cast<LVertex *>(ring)[count + index] = LVertex{x, -y, 0.0f, color, u, v};
        return;
    }
    putTransformed(index, x, y, 0.0f, 1.0f, color, u, v);
}

void KBatchD3D9::putTransformed(int index, float x, float y, float z, float rhw, uint32_t color, float u, float v) {
    const KD3D9DrawContext &ctx = KD3D9DrawContext::get();
    // Pre-transformed vertices bypass the device's matrices, so the scale and offset of the game
    // picture are applied here. The half-pixel shift comes before the scaling: x 10 with scale 1.5
    // and offset 100 becomes 9.5 * 1.5 + 100 = 114.25.
    if (ctx.batchAspect) {
        x = x * ctx.batchScale + ctx.batchOffsetX;
        y = y * ctx.batchScale + ctx.batchOffsetY;
    }
    reinterpret_cast<TLVertex *>(ring)[count + index] = TLVertex{x, y, z, rhw, color, u, v};
}

// The caller must have reserved six vertices. Corners come in the order top-left, top-right,
// bottom-right, bottom-left, with the half-pixel shift already made.
void KBatchD3D9::putQuad(const float x[4], const float y[4], const uint32_t color[4], const float u[4],
                         const float v[4]) {
    if (kind == kKindDynamic) {
        // The common case written straight into the ring.
        const LVertex corner[4] = {
            LVertex{x[0], -y[0], 0.0f, color[0], u[0], v[0]}, LVertex{x[1], -y[1], 0.0f, color[1], u[1], v[1]},
            LVertex{x[2], -y[2], 0.0f, color[2], u[2], v[2]}, LVertex{x[3], -y[3], 0.0f, color[3], u[3], v[3]}};
        putDynamicQuad(reinterpret_cast<LVertex *>(ring) + count, corner);
    } else {
        for (int i = 0; i < 6; ++i) {
            const int k = kQuadOrder[i];
            put(i, x[k], y[k], color[k], u[k], v[k]);
        }
    }
    // Moved only after all six are written, because put places each vertex relative to count.
    count += 6;
}

// ---- add operations ------------------------------------------------------------------------------

void KBatchD3D9::addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float r, float g, float b,
                             float a) {
    if (a <= 0 || kind == kKindStatic3D || !reserve(3)) return;
    // The given colour is used alone, without the blit colour. All texture coordinates are 0, so
    // the whole triangle takes one point of the batch's picture.
    const uint32_t c = KGraphicsColor::pack(r, g, b, a);
    // Direct3D 9 puts pixel centres on whole coordinates but texel centres on halves; moving by
    // -0.5 lines them up, so unscaled pictures stay sharp. The other add operations do the same.
    put(0, x1 - 0.5f, y1 - 0.5f, c, 0, 0);
    put(1, x2 - 0.5f, y2 - 0.5f, c, 0, 0);
    put(2, x3 - 0.5f, y3 - 0.5f, c, 0, 0);
    count += 3;
}

void KBatchD3D9::addRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) {
    if (a <= 0 || kind == kKindStatic3D || !reserve(6)) return;
    const uint32_t c = KGraphicsColor::pack(r, g, b, a);
    const float x[4] = {x1 - 0.5f, x2 - 0.5f, x2 - 0.5f, x1 - 0.5f};
    const float y[4] = {y1 - 0.5f, y1 - 0.5f, y2 - 0.5f, y2 - 0.5f};
    const uint32_t colors[4] = {c, c, c, c};
    const float zero[4] = {0, 0, 0, 0};
    putQuad(x, y, colors, zero, zero);
}

void KBatchD3D9::addBlit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY) {
    if (kind == kKindStatic3D || !reserve(6)) return;
    const float x1 = dx - 0.5f, y1 = dy - 0.5f;
    // The size on screen is that of the source: source x 32 to 64 drawn at 100 covers 99.5 to
    // 131.5. With a picture width of 128 its u runs from 0.25 to 0.5.
    const float x2 = (sx2 - sx1) + dx - 0.5f, y2 = (sy2 - sy1) + dy - 0.5f;
    float uL = sx1 / uScale, uR = sx2 / uScale, vT = sy1 / vScale, vB = sy2 / vScale;
    // Flipping swaps texture coordinates, not corners, so the rectangle and the winding of its
    // triangles stay the same.
    if (flipX) std::swap(uL, uR);
    if (flipY) std::swap(vT, vB);
    const uint32_t c = blitColor();
    const float x[4] = {x1, x2, x2, x1}, y[4] = {y1, y1, y2, y2};
    const float u[4] = {uL, uR, uR, uL}, v[4] = {vT, vT, vB, vB};
    const uint32_t colors[4] = {c, c, c, c};
    putQuad(x, y, colors, u, v);
}

void KBatchD3D9::addBlitFx(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float zoom,
                           float alpha, bool flipX, bool flipY, float pivotX, float pivotY) {
    if (alpha <= 0 || zoom <= 0 || kind == kKindStatic3D || !reserve(6)) return;
    const float w = sx2 - sx1, h = sy2 - sy1;
    // The pivot is given relative to the centre of the source rectangle, so 0, 0 scales about the
    // centre.
    const float px = w * 0.5f + pivotX, py = h * 0.5f + pivotY;
    // Keeps the pivot where it was without zoom. For width 100, dx 10, zoom 2 and pivot 0: px is
    // 50, x0 is -40.5 and x1 is 159.5, with the centre at 59.5 as for the unscaled 9.5 to 109.5.
    const float x0 = dx - 0.5f + px - px * zoom, y0 = dy - 0.5f + py - py * zoom;
    const float x1 = x0 + w * zoom, y1 = y0 + h * zoom;
    float x[4] = {x0, x1, x1, x0}, y[4] = {y0, y0, y1, y1};
    if (angle != 0) {
        // Turned about the centre of the scaled rectangle, counter-clockwise on screen.
        const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
        const float radians = angle * kDegreesToRadians;
        const float c = std::cos(radians), s = std::sin(radians);
        for (int i = 0; i < 4; ++i) {
            // Both offsets are taken before x[i] is overwritten, since the new y needs the old x.
            // At 90 degrees a corner 10 to the right of the centre lands 10 above it, y growing
            // downwards.
            const float ox = x[i] - cx, oy = y[i] - cy;
            x[i] = cx + ox * c + oy * s;
            y[i] = cy - ox * s + oy * c;
        }
    }
    float uL = sx1 / uScale, uR = sx2 / uScale, vT = sy1 / vScale, vB = sy2 / vScale;
    if (flipX) std::swap(uL, uR);
    if (flipY) std::swap(vT, vB);
    const uint32_t c = blitColor(alpha);
    const float u[4] = {uL, uR, uR, uL}, v[4] = {vT, vT, vB, vB};
    const uint32_t colors[4] = {c, c, c, c};
    putQuad(x, y, colors, u, v);
}

void KBatchD3D9::addBlitZoomAlpha(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float zoom,
                                  float alpha, float pivotX, float pivotY) {
    addBlitFx(sx1, sy1, sx2, sy2, dx, dy, 0.0f, zoom, alpha, false, false, pivotX, pivotY);
}

void KBatchD3D9::addColoredQuad(const float source[4], const float corners[8], const float *colours) {
    if (!source || !corners || kind == kKindStatic3D || !reserve(6)) return;
    const float uL = source[0] / uScale, vT = source[1] / vScale, uR = source[2] / uScale, vB = source[3] / vScale;
    float x[4], y[4];
    uint32_t colors[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = corners[2 * i] - 0.5f;
        y[i] = corners[2 * i + 1] - 0.5f;
        // Corner colours replace the blit colour, including its alpha; they are not multiplied
        // with it.
        colors[i] =
            colours ? KGraphicsColor::pack(colours[4 * i], colours[4 * i + 1], colours[4 * i + 2], colours[4 * i + 3])
                    : blitColor();
    }
    const float u[4] = {uL, uR, uR, uL}, v[4] = {vT, vT, vB, vB};
    putQuad(x, y, colors, u, v);
}

void KBatchD3D9::addBlitToQuad(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float s3x, float s3y,
                               float d0x, float d0y, float d1x, float d1y, float d2x, float d2y, float d3x, float d3y) {
    const float source[8] = {s0x, s0y, s1x, s1y, s2x, s2y, s3x, s3y};
    const float destination[8] = {d0x, d0y, d1x, d1y, d2x, d2y, d3x, d3y};
    // The class name in the call skips the virtual dispatch, so this form always ends in the array
    // version below.
    KBatchD3D9::addBlitToQuad(source, destination);
}

// Each destination corner takes its own source corner, so the picture can be turned, mirrored or
// distorted freely. Both arrays must list the corners in the quad order.
void KBatchD3D9::addBlitToQuad(const float source[8], const float destination[8]) {
    if (kind == kKindStatic3D || !reserve(6)) return;
    const uint32_t c = blitColor();
    if (kind == kKindDynamic) {
        // Every sprite of a scene comes this way: its corners made from the x, y pairs as they
        // come, the values those of putQuad.
        LVertex corner[4];
        for (int k = 0; k < 4; ++k) {
            const float y = destination[2 * k + 1] - 0.5f;
            corner[k] =
                LVertex{destination[2 * k] - 0.5f, -y, 0.0f, c, source[2 * k] / uScale, source[2 * k + 1] / vScale};
        }
        putDynamicQuad(reinterpret_cast<LVertex *>(ring) + count, corner);
        count += 6;
        return;
    }
    // Kind 0 goes through putQuad, which leads to putTransformed and its scale and offset.
    float x[4], y[4], u[4], v[4];
    for (int k = 0; k < 4; ++k) {
        x[k] = destination[2 * k] - 0.5f;
        y[k] = destination[2 * k + 1] - 0.5f;
        u[k] = source[2 * k] / uScale;
        v[k] = source[2 * k + 1] / vScale;
    }
    const uint32_t colors[4] = {c, c, c, c};
    putQuad(x, y, colors, u, v);
}

void KBatchD3D9::addTransformedTriangle(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float x0,
                                        float y0, float z0, float w0, float x1, float y1, float z1, float w1, float x2,
                                        float y2, float z2, float w2) {
    addTransformedTriangleColored(s0x, s0y, s1x, s1y, s2x, s2y, x0, y0, z0, w0, 1, 1, 1, x1, y1, z1, w1, 1, 1, 1, x2,
                                  y2, z2, w2, 1, 1, 1);
}

void KBatchD3D9::addTransformedTriangleAlpha(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y, float x0,
                                             float y0, float z0, float w0, float f0, float x1, float y1, float z1,
                                             float w1, float f1, float x2, float y2, float z2, float w2, float f2) {
    // The factor of each vertex darkens its red, green and blue; the alpha stays that of the blit
    // colour.
    addTransformedTriangleColored(s0x, s0y, s1x, s1y, s2x, s2y, x0, y0, z0, w0, f0, f0, f0, x1, y1, z1, w1, f1, f1, f1,
                                  x2, y2, z2, w2, f2, f2, f2);
}

void KBatchD3D9::addTransformedTriangleColored(float s0x, float s0y, float s1x, float s1y, float s2x, float s2y,
                                               float x0, float y0, float z0, float w0, float r0, float g0, float b0,
                                               float x1, float y1, float z1, float w1, float r1, float g1, float b1,
                                               float x2, float y2, float z2, float w2, float r2, float g2, float b2) {
    // Other kinds have no place in their vertex for the depth and 1/w given here.
    if (kind != kKindTransformed || !reserve(3)) return;
    const float *blit = picture->getBlitColor();
    const float sx[3] = {s0x, s1x, s2x}, sy[3] = {s0y, s1y, s2y};
    const float px[3] = {x0, x1, x2}, py[3] = {y0, y1, y2}, pz[3] = {z0, z1, z2}, pw[3] = {w0, w1, w2};
    const float fr[3] = {r0, r1, r2}, fg[3] = {g0, g1, g2}, fb[3] = {b0, b1, b2};
    for (int i = 0; i < 3; ++i) {
        // Factors scale the blit colour per vertex, and the device blends between the three
        // corners.
        const uint32_t c = KGraphicsColor::pack(blit[0] * fr[i], blit[1] * fg[i], blit[2] * fb[i], blit[3]);
        // The vertex format wants 1/w, which the device uses for perspective-correct texturing.
        // The sign is dropped: w 2 gives 0.5 and w -4 gives 0.25. w must not be 0.
        putTransformed(i, px[i] - 0.5f, py[i] - 0.5f, pz[i], std::fabs(1.0f / pw[i]), c, sx[i] / uScale,
                       sy[i] / vScale);
    }
    count += 3;
}

// ---- the static 3D buffer ------------------------------------------------------------------------

void KBatchD3D9::lockStatic() {
    // A second call while locked keeps the first lock.
    if (kind != kKindStatic3D || staticLock || !vertexBuffer) return;
    void *bits = nullptr;
    // Offset and size 0 lock the whole buffer. staticLock stays null on failure, which turns
    // setStaticVertex and unlockStatic into no-ops.
    if (d3d9Succeeded(vertexBuffer->lock(0, 0, &bits, 0))) staticLock = bits;
}

void KBatchD3D9::setStaticVertex(int index, float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    if (!staticLock || index < 0 || index >= capacity) return;
    // The three vertices of each triangle are stored in reverse order.
    const int position = 3 * (index / 3) + 2 - index % 3;
    // Matters when capacity is not a multiple of 3: with capacity 4, index 3 would go to position
    // 5.
    if (position >= capacity) return;
    static_cast<StaticVertex *>(staticLock)[position] = StaticVertex{x, y, z, nx, ny, nz, u, v};
}

void KBatchD3D9::unlockStatic() {
    if (!staticLock) return;
    if (vertexBuffer) vertexBuffer->unlock();
    staticLock = nullptr;
}

void KBatchD3D9::drawStatic(int first, int vertices, KGraphic *graphic) {
    if (kind != kKindStatic3D) return;
    if (first < 0) first = 0;
    if (first >= capacity) return;
    // Cut to the end of the buffer: with capacity 300, first 290 and 30 vertices, 10 remain, which
    // draw as 3 triangles.
    if (vertices > capacity - first) vertices = capacity - first;
    KD3D9DrawContext &ctx = KD3D9DrawContext::get();
    D3D9Device *device = ctx.device();
    // A buffer still locked by lockStatic is not drawn, so unlockStatic has to come first.
    if (!device || !vertexBuffer || staticLock || vertices <= 0 || !graphic) return;
    if (!ctx.canDraw()) return;
    // Unlike endBatch, this leaves the world transform as it stands, so the caller's transform
    // places the model.
    KGraphicD3D9::applyBlendedState(static_cast<KGraphicD3D9 *>(graphic));
    device->setFVF(kFvfs[kKindStatic3D]);
    device->setStreamSource(0, vertexBuffer.get(), 0, kStrides[kKindStatic3D]);
    device->drawPrimitive(D3D9PrimitiveType::TriangleList, uint32_t(first), uint32_t(vertices / 3));
    // Only the total matters and no other data depends on it, so relaxed order is enough.
    s_drawCalls.fetch_add(1, std::memory_order_relaxed);
}
