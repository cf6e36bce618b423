// Pictures on the Direct3D 9 device: state binding through the drawing context's cache, blend
// settings, and every draw operation. All drawing is immediate (user-pointer draws).
//
// Device coordinates: a game point (x, y) becomes (x - 0.5, 0.5 - y) for textured drawing (y grows
// upward, texel centres on pixel centres); untextured primitives use (x, -y).

#include <cmath>
#include <utility>
#include <vector>

#include "framework/graphics/KD3D9DrawContext.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/graphics/KGraphicsColor.h"
#include "framework/system/KFrameTrace.h"
#include "framework/window/KWindowD3D9.h"

using namespace vy::d3d9;

namespace {

// Turns shape, blit, mask, polygon and triangle-list calls into device vertices and sends them
// straight from memory with drawPrimitiveUP. A textured draw first binds its picture through one
// of the state functions, which leaves the texture and its divisors in the shared
// KD3D9DrawContext. It then settles the world matrix, builds vertices by dividing source pixels by
// those divisors, and draws if the context allows it. That order matters, because the divisors
// belong to whichever picture was bound last. The context also remembers the filter, address mode,
// blend switch and blend pair last sent, so repeated settings cost no device call.
struct PlainVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
// The device steps through the vertices by sizeof and reads them by the FVF, so padding would
// shift the fields: 12 bytes of position, 4 of colour and 8 of texture coordinates make 24.
static_assert(sizeof(PlainVertex) == 24);

// Vertex for draws with a mask on stage 1: u, v address the picture and u2, v2 the mask, so the
// two can be cut from differently sized textures.
struct MaskedVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
    float u2, v2;
};
static_assert(sizeof(MaskedVertex) == 32);

// The flags must agree with the field order of the two structs: position, diffuse colour, then one
// or two coordinate pairs. Changing a struct means changing its flags and its size check too.
constexpr uint32_t kPlainFvf = D3D9FVF_XYZ | D3D9FVF_DIFFUSE | D3D9FVF_TEX1;
constexpr uint32_t kMaskedFvf = D3D9FVF_XYZ | D3D9FVF_DIFFUSE | D3D9FVF_TEX2;
// Sizes the stack arrays in drawPolygon, which rejects longer polygons before it writes to them.
constexpr int kMaxPolygonPoints = 8;

// Device blend value of each blend-factor code 0..10.
constexpr int kBlendFactors[11] = {1, 2, 9, 10, 5, 6, 7, 8, 11, 3, 4};

KD3D9DrawContext &context() { return KD3D9DrawContext::get(); }

// Makes the picture current on stage 0 and brings the sampler settings in line with it. Callers
// must have checked the device.
void bindTextureOf(KGraphicD3D9 *picture, D3D9Device *device) {
    KD3D9DrawContext &ctx = context();
    ctx.drainRetiredTextures();
    // Padding can grow the device texture, so it has to come before the texture pointer and its
    // size are read below.
    picture->padForWrap();
    D3D9Texture *texture = picture->getTexture();
    if (texture != ctx.boundTexture) {
        // A trace shows the pixels a first draw sends on its own.
        if (KFrameTrace::isOn() && texture && texture->isUploadPending()) {
            KFrameTrace::Span span("upload at draw");
            texture->preLoad();
        }
        device->setTexture(0, texture);
        ctx.boundTexture = texture;
        // With no texture the divisors become 1, which keeps the later coordinate divisions
        // defined.
        ctx.boundWidth = texture ? picture->getUvWidth() : 1.0f;
        ctx.boundHeight = texture ? picture->getUvHeight() : 1.0f;
    }
    // Sampler settings belong to the stage and not to the texture, so they are compared even when
    // the same texture stays bound.
    const int filter = picture->getFilter();
    if (filter != ctx.cachedFilter) {
        device->setSamplerState(0, D3D9SamplerState::MagFilter, uint32_t(filter));
        device->setSamplerState(0, D3D9SamplerState::MinFilter, uint32_t(filter));
        device->setSamplerState(0, D3D9SamplerState::MipFilter, uint32_t(filter));
        // One remembered value stands for all three filter states, so they must be sent together.
        ctx.cachedFilter = filter;
    }
    const int address = picture->getAddressMode();
    if (address != ctx.cachedAddress) {
        device->setSamplerState(0, D3D9SamplerState::AddressU, uint32_t(address));
        device->setSamplerState(0, D3D9SamplerState::AddressV, uint32_t(address));
        ctx.cachedAddress = address;
    }
}

void setBlending(bool on, D3D9Device *device) {
    KD3D9DrawContext &ctx = context();
    // The blend pair is left alone here: it has no effect while blending is off, and sendBlendPair
    // checks it again before a blended draw.
    if (ctx.blendingOn == on) return;
    device->setRenderState(D3D9RenderState::AlphaBlendEnable, on ? 1 : 0);
    ctx.blendingOn = on;
}

void sendBlendPair(int source, int destination, D3D9Device *device) {
    KD3D9DrawContext &ctx = context();
    // The cache holds -1 after a blend setter has run on the main thread. That matches no device
    // value, so both states are sent again.
    if (source == ctx.cachedSourceBlend && destination == ctx.cachedDestinationBlend) return;
    device->setRenderState(D3D9RenderState::SrcBlend, uint32_t(source));
    device->setRenderState(D3D9RenderState::DestBlend, uint32_t(destination));
    ctx.cachedSourceBlend = source;
    ctx.cachedDestinationBlend = destination;
}

// The divisors of a mask's texture coordinates: its device texture's size, 1 where it has none.
void maskDivisors(KGraphicD3D9 *mask, float *width, float *height) {
    // Runs before the size is read because padding may change it. For the same reason callers get
    // the divisors before bindMaskStage fetches the mask's texture.
    mask->padForWrap();
    *width = mask->getUvWidth() > 0 ? mask->getUvWidth() : 1.0f;
    *height = mask->getUvHeight() > 0 ? mask->getUvHeight() : 1.0f;
}

// The count is in primitives, not vertices: a strip of 2 reads 4 vertices, a fan of 3 reads 5.
// Stride and FVF must describe the same vertex struct, and the device must exist.
void drawUp(D3D9PrimitiveType type, uint32_t primitives, const void *vertices, uint32_t stride, uint32_t fvf) {
    D3D9Device *device = context().device();
    device->setFVF(fvf);
    device->drawPrimitiveUP(type, primitives, vertices, stride);
}

}  // namespace

// ---- state binding ------------------------------------------------------------------------------

void KGraphicD3D9::applyUntexturedState(KGraphicD3D9 *picture) {
    KD3D9DrawContext &ctx = context();
    D3D9Device *device = ctx.device();
    if (!device) return;
    ctx.drainRetiredTextures();
    // Untextured vertices carry coordinates of 0, so a texture left on stage 0 would be sampled at
    // its corner and could colour the shape.
    if (ctx.boundTexture) ctx.unbindTexture();
    setBlending(true, device);
    sendBlendPair(picture->sourceBlend, picture->destinationBlend, device);
}

void KGraphicD3D9::applyOpaqueState(KGraphicD3D9 *picture) {
    D3D9Device *device = context().device();
    if (!device) return;
    bindTextureOf(picture, device);
    // No blend pair is sent, since the device ignores it while blending is off.
    setBlending(false, device);
}

// Used by the alpha, masked, polygon and triangle draws. The pair comes from this picture, so two
// pictures with different blend modes can be drawn in turn without resetting anything by hand.
void KGraphicD3D9::applyBlendedState(KGraphicD3D9 *picture) {
    D3D9Device *device = context().device();
    if (!device) return;
    bindTextureOf(picture, device);
    setBlending(true, device);
    sendBlendPair(picture->sourceBlend, picture->destinationBlend, device);
}

// ---- settings -----------------------------------------------------------------------------------

void KGraphicD3D9::setTextureQuality(bool linear) {
    // The binding compares the filter with the device's by value, so the same filter again (every
    // sprite of a scene asks for it) changes nothing.
    const int wanted = linear ? 2 : 1;
    if (wanted == filter) return;
    filter = wanted;
    // -1 equals neither filter value, so the next bind sends the filter again. Other threads leave
    // the shared cache alone; their change still arrives because the bind compares values.
    if (context().onMainThread()) context().cachedFilter = -1;
}

void KGraphicD3D9::setAlphaMode(int mode) {
    // Source and destination device values by mode. Mode 1 is ordinary alpha blending, 0 and 4 add
    // the source weighted by its alpha, and 2 suits colours already multiplied by alpha. Mode 3
    // only fades the destination by the source's alpha, and 5 multiplies the destination by the
    // source colour.
    static const int kPresets[6][2] = {{5, 2}, {5, 6}, {2, 6}, {1, 6}, {5, 2}, {1, 3}};
    // An unknown mode keeps the previous pair.
    if (mode >= 0 && mode < 6) {
        sourceBlend = kPresets[mode][0];
        destinationBlend = kPresets[mode][1];
    }
    if (context().onMainThread()) context().cachedSourceBlend = context().cachedDestinationBlend = -1;
}

void KGraphicD3D9::setBlendFactors(int source, int destination) {
    // Codes are looked up, not passed through: codes 4 and 5 give device values 5 and 6, ordinary
    // alpha blending. A code outside 0 to 10 falls back to source alpha here and to one for the
    // destination, which adds.
    sourceBlend = (source >= 0 && source <= 10) ? kBlendFactors[source] : 5;
    destinationBlend = (destination >= 0 && destination <= 10) ? kBlendFactors[destination] : 2;
    if (context().onMainThread()) context().cachedSourceBlend = context().cachedDestinationBlend = -1;
}

// Mode 0 clamps, 1 repeats and 2 mirrors; other modes change nothing. The cache needs no reset, as
// the next bind compares the address mode by value.
void KGraphicD3D9::setTextureWrap(int mode) {
    switch (mode) {
        case 0: addressMode = 3; break;
        case 1: addressMode = 1; break;
        case 2: addressMode = 2; break;
        default: break;
    }
}

// Takes effect at the next textured draw, which packs it into the vertices. Untextured shapes use
// their own colour arguments instead.
void KGraphicD3D9::setBlitColor(float red, float green, float blue, float alpha) {
    blitColor[0] = KGraphicsColor::clampUnit(red);
    blitColor[1] = KGraphicsColor::clampUnit(green);
    blitColor[2] = KGraphicsColor::clampUnit(blue);
    blitColor[3] = KGraphicsColor::clampUnit(alpha);
}

// ---- untextured shapes --------------------------------------------------------------------------

void KGraphicD3D9::drawUntextured(D3D9PrimitiveType type, int primitives, const void *vertices) {
    // The vertices must be PlainVertex records, although the pointer is untyped, because the
    // stride and format below are fixed to that struct.
    KD3D9DrawContext &ctx = context();
    if (!ctx.device()) return;
    applyUntexturedState(this);
    // A transformed blit leaves its own matrix on the device. These vertices are already in device
    // coordinates and would be turned and moved by it.
    ctx.resetWorldIfChanged();
    if (!ctx.canDraw()) return;
    drawUp(type, uint32_t(primitives), vertices, sizeof(PlainVertex), kPlainFvf);
}

void KGraphicD3D9::plotPixel(float x, float y, float r, float g, float b, float a) {
    const uint32_t c = KGraphicsColor::pack(r, g, b, a);
    const PlainVertex v[1] = {{x, -y, 0, c, 0, 0}};
    drawUntextured(D3D9PrimitiveType::PointList, 1, v);
}

void KGraphicD3D9::drawLine(float x1, float y1, float x2, float y2, float r, float g, float b, float a) {
    const uint32_t c = KGraphicsColor::pack(r, g, b, a);
    const PlainVertex v[2] = {{x1, -y1, 0, c, 0, 0}, {x2, -y2, 0, c, 0, 0}};
    drawUntextured(D3D9PrimitiveType::LineList, 1, v);
}

// The strip runs top-left, top-right, bottom-left, bottom-right, so its two triangles share a
// diagonal. A rectangle from (10, 20) to (30, 40) starts at (10, -20) and ends at (30, -40).
void KGraphicD3D9::drawRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) {
    const uint32_t c = KGraphicsColor::pack(r, g, b, a);
    const PlainVertex v[4] = {
        {x1, -y1, 0, c, 0, 0}, {x2, -y1, 0, c, 0, 0}, {x1, -y2, 0, c, 0, 0}, {x2, -y2, 0, c, 0, 0}};
    drawUntextured(D3D9PrimitiveType::TriangleStrip, 2, v);
}

// Corners are given in order round the outline but sent as 1, 2, 4, 3. A strip in plain 1, 2, 3, 4
// order would make triangles 1-2-3 and 2-3-4, which overlap and leave part of the quad open.
void KGraphicD3D9::drawQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float r,
                            float g, float b, float a) {
    const uint32_t c = KGraphicsColor::pack(r, g, b, a);
    const PlainVertex v[4] = {
        {x1, -y1, 0, c, 0, 0}, {x2, -y2, 0, c, 0, 0}, {x4, -y4, 0, c, 0, 0}, {x3, -y3, 0, c, 0, 0}};
    drawUntextured(D3D9PrimitiveType::TriangleStrip, 2, v);
}

void KGraphicD3D9::fillRectBlack(float x1, float y1, float x2, float y2, float, float, float, float opacity) {
    // An invisible fill leaves before it touches the binding or blend state.
    if (opacity <= 0) return;
    KD3D9DrawContext &ctx = context();
    D3D9Device *device = ctx.device();
    if (!device) return;
    ctx.drainRetiredTextures();
    ctx.unbindTexture();
    setBlending(true, device);
    // There is no picture to take a blend pair from, so the fill uses source alpha and inverse
    // source alpha directly.
    sendBlendPair(5, 6, device);
    ctx.resetWorldIfChanged();
    if (!ctx.canDraw()) return;
    const uint32_t c = KGraphicsColor::pack(0, 0, 0, opacity);
    const PlainVertex v[4] = {
        {x1, -y1, 0, c, 0, 0}, {x2, -y1, 0, c, 0, 0}, {x1, -y2, 0, c, 0, 0}, {x2, -y2, 0, c, 0, 0}};
    drawUp(D3D9PrimitiveType::TriangleStrip, 2, v, sizeof(PlainVertex), kPlainFvf);
}

// ---- textured rectangles ------------------------------------------------------------------------

void KGraphicD3D9::emitQuad(float sx1, float sy1, float sx2, float sy2, float left, float top, bool flipX, bool flipY,
                            float alpha) {
    // Draws at source size. The height is subtracted because y grows upward: a 16-pixel-high
    // source with its top at -19.5 ends at -35.5.
    emitStretchedQuad(sx1, sy1, sx2, sy2, left, top, left + (sx2 - sx1), top - (sy2 - sy1), flipX, flipY, alpha);
}

void KGraphicD3D9::emitStretchedQuad(float sx1, float sy1, float sx2, float sy2, float left, float top, float right,
                                     float bottom, bool flipX, bool flipY, float alpha) {
    KD3D9DrawContext &ctx = context();
    // The caller must have bound this picture already; without a texture nothing is drawn.
    if (!ctx.boundTexture) return;
    // Flipping swaps the destination edges and keeps the texture coordinates, so the image mirrors
    // in place. One flip alone also reverses the winding of the triangles.
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(top, bottom);
    // Source positions are in pixels: 32 on a texture 256 wide becomes 0.125. The divisor is the
    // device texture's size, which can differ from the size the picture reports.
    const float tu1 = sx1 / ctx.boundWidth, tu2 = sx2 / ctx.boundWidth;
    const float tv1 = sy1 / ctx.boundHeight, tv2 = sy2 / ctx.boundHeight;
    // The call's opacity multiplies the blit colour's alpha, so 0.5 of each gives 0.25.
    const uint32_t c = KGraphicsColor::pack(blitColor[0], blitColor[1], blitColor[2], blitColor[3] * alpha);
    const PlainVertex v[4] = {{left, top, 0, c, tu1, tv1},
                              {right, top, 0, c, tu2, tv1},
                              {left, bottom, 0, c, tu1, tv2},
                              {right, bottom, 0, c, tu2, tv2}};
    if (!ctx.canDraw()) return;
    drawUp(D3D9PrimitiveType::TriangleStrip, 2, v, sizeof(PlainVertex), kPlainFvf);
}

void KGraphicD3D9::blitRect(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX, bool flipY) {
    blitRectF(sx1, sy1, sx2, sy2, float(x), float(y), flipX, flipY);
}

void KGraphicD3D9::blitAlphaRect(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX,
                                 bool flipY) {
    blitAlphaRectF(sx1, sy1, sx2, sy2, float(x), float(y), flipX, flipY);
}

// Opaque copy: blending is off, so the packed alpha does not mix the picture with what lies below.
// Drawing at (10, 20) puts the top-left at (9.5, -19.5).
void KGraphicD3D9::blitRectF(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX, bool flipY) {
    if (!context().device()) return;
    applyOpaqueState(this);
    context().resetWorldIfChanged();
    emitQuad(sx1, sy1, sx2, sy2, x - 0.5f, 0.5f - y, flipX, flipY, 1.0f);
}

void KGraphicD3D9::blitAlphaRectF(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                                  bool flipY) {
    if (!context().device()) return;
    applyBlendedState(this);
    context().resetWorldIfChanged();
    // The opacity is 1 here, so fading comes from the blit colour and the texture's own alpha.
    emitQuad(sx1, sy1, sx2, sy2, x - 0.5f, 0.5f - y, flipX, flipY, 1.0f);
}

// ---- transformed blits --------------------------------------------------------------------------

// The quad is built about the origin with its top-left at (-hw, hh); the world transform scales,
// turns (counter-clockwise on screen for a positive angle) and moves it so that, unturned and
// unzoomed, its top-left lands on (x, y).
void KGraphicD3D9::blitTransformed(float sx1, float sy1, float sx2, float sy2, float x, float y, float w, float h,
                                   float angle, float zoom, float alpha, bool flipX, bool flipY, float pivotX,
                                   float pivotY, bool blended) {
    KD3D9DrawContext &ctx = context();
    D3D9Device *device = ctx.device();
    if (!device) return;
    if (blended) applyBlendedState(this);
    else applyOpaqueState(this);
    // Leaves before the world matrix is changed, so no transform is left behind for a draw that
    // does not happen.
    if (!ctx.boundTexture) return;

    // The pivot moves the point the quad turns about away from its centre. The same offset goes
    // into the corners and the translation, so it cancels out while the angle is 0 and the zoom is
    // 1.
    const float hw = w * 0.5f + pivotX, hh = h * 0.5f + pivotY;
    const float radians = angle * 3.1415927f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    D3D9Matrix world = D3D9Matrix::identity();
    // Direct3D multiplies row vectors, so the translation sits in row 3. At 90 degrees the point
    // (20, 0) goes to (0, 20), which is upward.
    world.m[0][0] = zoom * c;
    world.m[0][1] = zoom * s;
    world.m[1][0] = -zoom * s;
    world.m[1][1] = zoom * c;
    // For a 40 by 20 quad at (100, 50) without a pivot, the translation is (119.5, -59.5). The
    // corner (-20, 10) then lands on (99.5, -49.5), exactly where blitRectF would put it.
    world.m[3][0] = x + hw - 0.5f;
    world.m[3][1] = 0.5f - (y + hh);
    device->setTransform(D3D9TransformState::World, world);
    // Tells the next untransformed draw that it must restore the matrix. Another transformed blit
    // simply replaces the whole matrix, so transforms do not add up.
    ctx.worldChanged = true;
    emitStretchedQuad(sx1, sy1, sx2, sy2, -hw, hh, w - hw, hh - h, flipX, flipY, alpha);
}

void KGraphicD3D9::blitRectFx(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle, float zoom,
                              bool flipX, bool flipY, float pivotX, float pivotY) {
    blitRectFxF(sx1, sy1, sx2, sy2, float(x), float(y), angle, zoom, flipX, flipY, pivotX, pivotY);
}

void KGraphicD3D9::blitAlphaRectFx(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle,
                                   float zoom, float alpha, bool flipX, bool flipY, float pivotX, float pivotY) {
    blitAlphaRectFxF(sx1, sy1, sx2, sy2, float(x), float(y), angle, zoom, alpha, flipX, flipY, pivotX, pivotY);
}

void KGraphicD3D9::blitRectFxF(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle, float zoom,
                               bool flipX, bool flipY, float pivotX, float pivotY) {
    // A zoom of 0 would collapse the quad and a negative one would turn it by half a circle, so
    // both draw nothing.
    if (zoom <= 0) return;
    blitTransformed(sx1, sy1, sx2, sy2, x, y, sx2 - sx1, sy2 - sy1, angle, zoom, 1.0f, flipX, flipY, pivotX, pivotY,
                    false);
}

void KGraphicD3D9::blitAlphaRectFxF(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                                    float zoom, float alpha, bool flipX, bool flipY, float pivotX, float pivotY) {
    // Fully transparent draws are dropped before any state is bound, whatever the blend pair would
    // have made of them.
    if (zoom <= 0 || alpha <= 0) return;
    blitTransformed(sx1, sy1, sx2, sy2, x, y, sx2 - sx1, sy2 - sy1, angle, zoom, alpha, flipX, flipY, pivotX, pivotY,
                    true);
}

void KGraphicD3D9::blitStretchedRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                     float dy2, float alpha, float angle, bool flipX, bool flipY, float pivotX,
                                     float pivotY) {
    // The quad takes its size from the destination, so the two axes may scale differently and zoom
    // stays 1. If dx2 is less than dx1 the width is negative and the picture comes out mirrored
    // between the same two edges.
    blitTransformed(sx1, sy1, sx2, sy2, dx1, dy1, dx2 - dx1, dy2 - dy1, angle, 1.0f, alpha, flipX, flipY, pivotX,
                    pivotY, true);
}

// ---- quads, masks, polygons, triangle lists ------------------------------------------------------

void KGraphicD3D9::blitArbitraryQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                                     float sy4, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3,
                                     float dx4, float dy4) {
    KD3D9DrawContext &ctx = context();
    if (!ctx.device()) return;
    applyBlendedState(this);
    ctx.resetWorldIfChanged();
    const float bw = ctx.boundWidth, bh = ctx.boundHeight;
    const uint32_t c = KGraphicsColor::pack(blitColor[0], blitColor[1], blitColor[2], blitColor[3]);
    // Source and destination corners pair up by number and run round the outline, with 4 sent
    // before 3 for the strip. The two triangles share the edge from 2 to 4 and map the texture
    // separately, so a picture may bend along that edge when the quad is not a parallelogram.
    const PlainVertex v[4] = {{dx1 - 0.5f, 0.5f - dy1, 0, c, sx1 / bw, sy1 / bh},
                              {dx2 - 0.5f, 0.5f - dy2, 0, c, sx2 / bw, sy2 / bh},
                              {dx4 - 0.5f, 0.5f - dy4, 0, c, sx4 / bw, sy4 / bh},
                              {dx3 - 0.5f, 0.5f - dy3, 0, c, sx3 / bw, sy3 / bh}};
    if (!ctx.canDraw()) return;
    drawUp(D3D9PrimitiveType::TriangleStrip, 2, v, sizeof(PlainVertex), kPlainFvf);
}

// Sets up stage 1 so that the colour passes through unchanged and the alpha is multiplied by the
// mask's: 0.5 under a mask alpha of 0.5 gives 0.25. These calls bypass the context's cache, which
// tracks stage 0, so a matching unbindMaskStage has to follow.
void KGraphicD3D9::bindMaskStage(KGraphicD3D9 *mask) {
    D3D9Device *device = context().device();
    device->setTexture(1, mask->getTexture());
    device->setSamplerState(1, D3D9SamplerState::MagFilter, uint32_t(mask->filter));
    device->setSamplerState(1, D3D9SamplerState::MinFilter, uint32_t(mask->filter));
    device->setSamplerState(1, D3D9SamplerState::AddressU, uint32_t(mask->addressMode));
    device->setSamplerState(1, D3D9SamplerState::AddressV, uint32_t(mask->addressMode));
    device->setTextureStageState(1, D3D9TextureStageState::ColorArg1, D3D9TA_CURRENT);
    device->setTextureStageState(1, D3D9TextureStageState::ColorOp, uint32_t(D3D9TextureOp::SelectArg1));
    device->setTextureStageState(1, D3D9TextureStageState::AlphaArg1, D3D9TA_TEXTURE);
    device->setTextureStageState(1, D3D9TextureStageState::AlphaArg2, D3D9TA_CURRENT);
    device->setTextureStageState(1, D3D9TextureStageState::AlphaOp, uint32_t(D3D9TextureOp::Modulate));
}

// Without this, later draws would still have their alpha multiplied by the old mask, although
// their vertices may carry only one coordinate pair.
void KGraphicD3D9::unbindMaskStage() {
    D3D9Device *device = context().device();
    device->setTexture(1, nullptr);
    device->setTextureStageState(1, D3D9TextureStageState::ColorOp, uint32_t(D3D9TextureOp::Disable));
    device->setTextureStageState(1, D3D9TextureStageState::AlphaOp, uint32_t(D3D9TextureOp::Disable));
}

void KGraphicD3D9::blitWithMask(float sx1, float sy1, float sx2, float sy2, KGraphic *maskPicture, float mx1, float my1,
                                float mx2, float my2, float dx1, float dy1, float dx2, float dy2, bool flipX,
                                bool flipY) {
    // The cast is unchecked, so the mask must be a picture of this same back-end.
    auto *mask = static_cast<KGraphicD3D9 *>(maskPicture);
    KD3D9DrawContext &ctx = context();
    if (!mask || !ctx.device()) return;
    applyBlendedState(this);
    ctx.resetWorldIfChanged();
    float left = dx1 - 0.5f, right = dx2 - 0.5f, top = 0.5f - dy1, bottom = 0.5f - dy2;
    // Only the destination edges are swapped, so the picture and its mask mirror together.
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(top, bottom);
    const float bw = ctx.boundWidth, bh = ctx.boundHeight;
    float mw, mh;
    maskDivisors(mask, &mw, &mh);
    const uint32_t c = KGraphicsColor::pack(blitColor[0], blitColor[1], blitColor[2], blitColor[3]);
    const MaskedVertex v[4] = {{left, top, 0, c, sx1 / bw, sy1 / bh, mx1 / mw, my1 / mh},
                               {right, top, 0, c, sx2 / bw, sy1 / bh, mx2 / mw, my1 / mh},
                               {left, bottom, 0, c, sx1 / bw, sy2 / bh, mx1 / mw, my2 / mh},
                               {right, bottom, 0, c, sx2 / bw, sy2 / bh, mx2 / mw, my2 / mh}};
    bindMaskStage(mask);
    // A condition and not an early return, so that the mask stage is taken down even when drawing
    // is not allowed.
    if (ctx.canDraw()) drawUp(D3D9PrimitiveType::TriangleStrip, 2, v, sizeof(MaskedVertex), kMaskedFvf);
    unbindMaskStage();
}

void KGraphicD3D9::drawPolygon(KGraphicD3D9 *mask, const float *sourcePoints, const float *maskPoints,
                               const float *destinationPoints, int count) {
    KD3D9DrawContext &ctx = context();
    // A fan needs at least 3 points, and the upper limit protects the fixed arrays below.
    if (count < 3 || count > kMaxPolygonPoints || !sourcePoints || !destinationPoints || !ctx.device()) return;
    if (mask && !maskPoints) return;
    applyBlendedState(this);
    ctx.resetWorldIfChanged();
    const float bw = ctx.boundWidth, bh = ctx.boundHeight;
    const uint32_t c = KGraphicsColor::pack(blitColor[0], blitColor[1], blitColor[2], blitColor[3]);
    // Both cases share this one conversion; without a mask the second coordinate pair stays 0 and
    // is dropped later.
    MaskedVertex v[kMaxPolygonPoints];
    float mw = 1.0f, mh = 1.0f;
    if (mask) maskDivisors(mask, &mw, &mh);
    for (int i = 0; i < count; ++i) {
        // Polygons place x half a pixel to the right of the other textured operations.
        v[i] = MaskedVertex{destinationPoints[2 * i] + 0.5f,
                            0.5f - destinationPoints[2 * i + 1],
                            0,
                            c,
                            sourcePoints[2 * i] / bw,
                            sourcePoints[2 * i + 1] / bh,
                            mask ? maskPoints[2 * i] / mw : 0.0f,
                            mask ? maskPoints[2 * i + 1] / mh : 0.0f};
    }
    // The fan makes count - 2 triangles around the first point, 3 for a pentagon. The outline
    // should therefore be convex, or at least wholly visible from that point.
    if (mask) {
        bindMaskStage(mask);
        if (ctx.canDraw())
            drawUp(D3D9PrimitiveType::TriangleFan, uint32_t(count - 2), v, sizeof(MaskedVertex), kMaskedFvf);
        unbindMaskStage();
        return;
    }
    // The plain format has a shorter stride, so the vertices are copied without their mask
    // coordinates before they are sent.
    PlainVertex plain[kMaxPolygonPoints];
    for (int i = 0; i < count; ++i) plain[i] = PlainVertex{v[i].x, v[i].y, 0, c, v[i].u, v[i].v};
    if (ctx.canDraw())
        drawUp(D3D9PrimitiveType::TriangleFan, uint32_t(count - 2), plain, sizeof(PlainVertex), kPlainFvf);
}

void KGraphicD3D9::blitPolygon(const float *sourcePoints, const float *destinationPoints, int count) {
    drawPolygon(nullptr, sourcePoints, nullptr, destinationPoints, count);
}

void KGraphicD3D9::blitPolygonWithMask(KGraphic *mask, const float *sourcePoints, const float *maskPoints,
                                       const float *destinationPoints, int count) {
    // drawPolygon takes a null mask to mean an unmasked draw, so a missing mask is stopped here
    // and nothing appears.
    if (!mask) return;
    drawPolygon(static_cast<KGraphicD3D9 *>(mask), sourcePoints, maskPoints, destinationPoints, count);
}

void KGraphicD3D9::drawTriangles(KGraphicD3D9 *mask, const float *maskCoordinates, const float *vertices,
                                 int vertexCount, int triangleCount) {
    // Input vertices are four floats each: x, y and the source position in pixels. Three in a row
    // form a triangle, with no sharing between triangles. The count check multiplies in 64 bits so
    // that a huge triangle count cannot overflow; 7 vertices allow 2 triangles but not 3.
    KD3D9DrawContext &ctx = context();
    // The triangles must fit in the vertices given.
    if (!vertices || vertexCount <= 0 || triangleCount <= 0 || int64_t(triangleCount) * 3 > vertexCount ||
        !ctx.device())
        return;
    if (mask && !maskCoordinates) return;
    applyBlendedState(this);
    ctx.resetWorldIfChanged();
    const float bw = ctx.boundWidth, bh = ctx.boundHeight;
    const uint32_t c = KGraphicsColor::pack(blitColor[0], blitColor[1], blitColor[2], blitColor[3]);
    // Surplus vertices are ignored. The product fits an int because the check above holds it to
    // vertexCount at most.
    const int used = triangleCount * 3;
    if (!mask) {
        // The list has no fixed upper length, so the converted vertices live on the heap for the
        // duration of the draw.
        std::vector<PlainVertex> v(static_cast<size_t>(used));
        for (int i = 0; i < used; ++i) {
            const float *in = vertices + 4 * i;
            v[size_t(i)] = PlainVertex{in[0] - 0.5f, 0.5f - in[1], 0, c, in[2] / bw, in[3] / bh};
        }
        if (ctx.canDraw())
            drawUp(D3D9PrimitiveType::TriangleList, uint32_t(triangleCount), v.data(), sizeof(PlainVertex), kPlainFvf);
        return;
    }
    float mw, mh;
    maskDivisors(mask, &mw, &mh);
    std::vector<MaskedVertex> v(static_cast<size_t>(used));
    for (int i = 0; i < used; ++i) {
        const float *in = vertices + 4 * i;
        // Mask coordinates come from a separate array with two floats per vertex, and are divided
        // by the mask's own size.
        v[size_t(i)] = MaskedVertex{in[0] - 0.5f,
                                    0.5f - in[1],
                                    0,
                                    c,
                                    in[2] / bw,
                                    in[3] / bh,
                                    maskCoordinates[2 * i] / mw,
                                    maskCoordinates[2 * i + 1] / mh};
    }
    bindMaskStage(mask);
    if (ctx.canDraw())
        drawUp(D3D9PrimitiveType::TriangleList, uint32_t(triangleCount), v.data(), sizeof(MaskedVertex), kMaskedFvf);
    unbindMaskStage();
}

void KGraphicD3D9::drawTriangleList(const float *vertices, int vertexCount, int triangleCount) {
    drawTriangles(nullptr, nullptr, vertices, vertexCount, triangleCount);
}

void KGraphicD3D9::drawTriangleListWithMask(KGraphic *mask, const float *maskCoordinates, const float *vertices,
                                            int vertexCount, int triangleCount) {
    // As with polygons, a null mask draws nothing instead of falling back to the unmasked list.
    if (!mask) return;
    drawTriangles(static_cast<KGraphicD3D9 *>(mask), maskCoordinates, vertices, vertexCount, triangleCount);
}
