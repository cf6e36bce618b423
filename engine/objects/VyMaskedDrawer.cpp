/*
 * Cuts quads to the current mask and works out where each remaining point falls in the drawn
 * picture and in the mask picture. setMask stores the corners, scales and turn that clipToMask and
 * maskPoint read, so it has to run again when the mask element moves, turns or changes its frame.
 * drawQuad clips and then maps; drawQuadUv and drawTriangles only map. The stencil crop uses none
 * of that state: it marks a quad in the stencil buffer and leaves the test on until
 * endStencilMask.
 */
#include "engine/objects/VyMaskedDrawer.h"

#include <cmath>
#include <cstring>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KGraphic.h"
#include "framework/window/KWindowD3D9.h"

using vy::d3d9::D3D9Cmp;
using vy::d3d9::D3D9Device;
using vy::d3d9::D3D9RenderState;
using vy::d3d9::D3D9StencilOp;

namespace {

int signOf(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// The sign of a cross product: 0 on the line through a and b, +1 or -1 on its two sides. With a =
// (0, 0), b = (10, 0) and p = (5, 5) it is 5 * 10 - (-5) * 0 = 50, so +1.
int sideOf(VyPoint p, VyPoint a, VyPoint b) { return signOf((p.y - b.y) * (b.x - a.x) - (p.x - b.x) * (b.y - a.y)); }

float distance(float x0, float y0, float x1, float y1) { return std::hypot(x1 - x0, y1 - y0); }

void setState(D3D9Device *device, D3D9RenderState state, uint32_t value) { device->setRenderState(state, value); }

}  // namespace

VyMaskedDrawer::VyMaskedDrawer(VyEngine *engine) : m_engine(engine) {}

VyMaskedDrawer::~VyMaskedDrawer() = default;

void VyMaskedDrawer::flushBatch() {
    if (m_engine) m_engine->unbindTexture();
}

void VyMaskedDrawer::setMask(VyDrawnElement *element) {
    // Everything of the previous mask goes, so that a mask without a picture never masks with the
    // picture of the one before.
    m_maskElement = element;
    m_maskPicture = nullptr;
    std::memset(m_maskQuad, 0, sizeof m_maskQuad);
    std::memset(m_maskRect, 0, sizeof m_maskRect);
    m_maskScaleX = m_maskScaleY = m_maskOriginX = m_maskOriginY = m_maskSin = 0.0f;
    m_maskCos = 1.0f;
    if (!element) return;
    element->quad().corners(m_maskQuad);

    VyRenderable *renderable = element->renderable();
    KGraphic *picture = renderable ? renderable->graphic() : nullptr;
    if (!picture) return;
    renderable->frameRect(roundedFrameTime(*element), m_maskRect);
    if (VyTexture *texture = renderable->texture()) {
        if (!texture->adjustRects(m_maskRect, m_maskQuad)) return;  // nothing of the picture is stored
    }
    // Set only after the rectangles have been fitted, because the draw methods take a picture here
    // as the sign that maskPoint can be used.
    m_maskPicture = picture;

    const float angle = element->quad().angle.numberOr0();
    m_maskSin = ZTrigTables::sinDeg(angle);
    m_maskCos = ZTrigTables::cosDeg(angle);
    // Picture pixels per unit along the quad's own edges (after the trim fit, so that a trimmed
    // atlas sprite maps its stored part onto the trimmed quad).
    const float width = distance(m_maskQuad[0], m_maskQuad[1], m_maskQuad[2], m_maskQuad[3]);
    const float height = distance(m_maskQuad[0], m_maskQuad[1], m_maskQuad[6], m_maskQuad[7]);
    // A picture part 200 pixels wide on a quad 50 units wide gives scale 4. A quad without width
    // or height gets scale 0 instead of a division by zero.
    m_maskScaleX = width > 0.0f ? (m_maskRect[2] - m_maskRect[0]) / width : 0.0f;
    m_maskScaleY = height > 0.0f ? (m_maskRect[3] - m_maskRect[1]) / height : 0.0f;
    // The first corner, turned the same way as maskPoint turns its points, so that this corner
    // lands on the rectangle's left top. Without a turn, with corner x 100, scale 4 and left 0, a
    // point at x 110 maps to (110 - 100) * 4 = 40.
    m_maskOriginX = m_maskCos * m_maskQuad[0] - m_maskSin * m_maskQuad[1];
    m_maskOriginY = m_maskCos * m_maskQuad[1] + m_maskSin * m_maskQuad[0];
}

VyPoint VyMaskedDrawer::maskPoint(float x, float y) const {
    return {(x * m_maskCos - y * m_maskSin - m_maskOriginX) * m_maskScaleX + m_maskRect[0],
            (y * m_maskCos + x * m_maskSin - m_maskOriginY) * m_maskScaleY + m_maskRect[1]};
}

void VyMaskedDrawer::clipPolygonByEdge(const VyPolygon &subject, VyPoint a, VyPoint b, int orientation,
                                       VyPolygon &out) {
    // The output is cleared before the subject is read, so the two must be different polygons.
    out.clear();
    if (subject.empty()) return;
    // With orientation +1 a point on side +1 gives 2 and a point on the line gives 1, so both
    // stay; side -1 gives 0 and goes.
    auto kept = [&](VyPoint p) { return orientation + sideOf(p, a, b) != 0; };
    // Starting from the last point makes the closing edge, last to first, the first one handled,
    // and keeps the output in order around the polygon.
    VyPoint prev = subject.back();
    if (kept(prev)) out.push_back(prev);
    const size_t last = subject.size() - 1;
    for (size_t k = 0; k < subject.size(); k++) {
        const VyPoint cur = subject[k];
        const int sidePrev = sideOf(prev, a, b), sideCur = sideOf(cur, a, b);
        // Only an edge with its ends strictly on opposite sides gets a crossing. An end on the
        // line is kept as a point itself, and a crossing there would double it.
        if (sidePrev != 0 && sideCur != 0 && sidePrev != sideCur) {
            const float f = (b.y - a.y) * (cur.x - prev.x) - (b.x - a.x) * (cur.y - prev.y);
            if (std::fabs(f) >= 1e-8f) {
                // The fraction of the way from prev to cur. For the line (0, 0) to (10, 0), prev
                // (4, -5) and cur (4, 15), f is -200 and the numerator -50, so t is 0.25 and the
                // crossing is (4, 0).
                const float t = ((a.x - prev.x) * (b.y - a.y) - (a.y - prev.y) * (b.x - a.x)) / f;
                if (t >= 1e-8f && t < 1.0f)
                    out.push_back({prev.x + t * (cur.x - prev.x), prev.y + t * (cur.y - prev.y)});
            }
        }
        // The last point opened the output already.
        if (k != last && kept(cur)) out.push_back(cur);
        prev = cur;
    }
}

VyPolygon VyMaskedDrawer::clipPolygon(const VyPolygon &subject, const VyPolygon &clip) {
    if (clip.size() < 3 || subject.empty()) return {};
    const VyPoint c0 = clip[0], c1 = clip[1], c2 = clip[2];
    // The turn at the second corner tells the winding, and for a convex polygon the inside lies on
    // that same side of every edge. (0, 0), (10, 0), (10, 10) gives 100, so +1.
    const int orientation = signOf((c2.y - c1.y) * (c1.x - c0.x) - (c2.x - c1.x) * (c1.y - c0.y));
    // A clip polygon without area (a mask of width or height 0) leaves nothing.
    if (orientation == 0) return {};
    VyPolygon current = subject, next;
    for (size_t k = 0; k < clip.size(); k++) {
        // The edge from the last corner to the first comes first, then each corner with the one
        // before it, so the outline is closed. Each step clips what the step before has left.
        const VyPoint a = k == 0 ? clip.back() : clip[k - 1];
        const VyPoint b = k == 0 ? clip.front() : clip[k];
        clipPolygonByEdge(current, a, b, orientation, next);
        current.swap(next);
        if (current.empty()) break;
    }
    return current;
}

// Leaves out untouched when nothing remains, so callers may read only the returned number of
// points.
int VyMaskedDrawer::clipToMask(const float quad[8], float out[16]) const {
    if (!m_maskElement) return 0;
    VyPolygon subject(4), clip(4);
    for (int k = 0; k < 4; k++) {
        subject[size_t(k)] = {quad[2 * k], quad[2 * k + 1]};
        clip[size_t(k)] = {m_maskQuad[2 * k], m_maskQuad[2 * k + 1]};
    }
    const VyPolygon result = clipPolygon(subject, clip);
    // A convex quad clipped by a convex quad keeps at most 8 points.
    const int count = result.size() > 8 ? 8 : int(result.size());
    for (int k = 0; k < count; k++) {
        out[2 * k] = result[size_t(k)].x;
        out[2 * k + 1] = result[size_t(k)].y;
    }
    return count;
}

void VyMaskedDrawer::drawQuad(KGraphic *graphic, const float source[4], const float d[8]) {
    if (!m_maskElement || !graphic) return;
    float points[16];
    const int count = clipToMask(d, points);
    if (count < 3) return;

    // Source coordinates from the destination quad's own frame, so the picture stays in place.
    const float topLength = distance(d[0], d[1], d[2], d[3]);
    const float leftLength = distance(d[0], d[1], d[6], d[7]);
    // Both lengths divide below. Written as a negated comparison, the test also turns away NaN.
    if (!(topLength > 0.0f) || !(leftLength > 0.0f)) return;
    // Turning the points by minus the angle of the top edge lays the quad flat, so that distances
    // from its first corner can be scaled directly into source pixels.
    const float a = std::atan2(d[3] - d[1], d[2] - d[0]);
    const float c = std::cos(-a), s = std::sin(-a);
    // A mirrored source gives a negative scale. For a flat quad from x 50 to 150 and a source from
    // 0 to 200 the scale is 2, and a point cut at x 75 reads source x 50.
    const float sx = (source[2] - source[0]) / topLength, sy = (source[3] - source[1]) / leftLength;
    const float originU = d[0] * c - d[1] * s, originV = d[1] * c + d[0] * s;
    float sourcePoints[16], maskPoints[16];
    for (int k = 0; k < count; k++) {
        const float x = points[2 * k], y = points[2 * k + 1];
        sourcePoints[2 * k] = (x * c - y * s - originU) * sx + source[0];
        sourcePoints[2 * k + 1] = (y * c + x * s - originV) * sy + source[1];
    }
    flushBatch();
    if (!m_maskPicture) {
        graphic->blitPolygon(sourcePoints, points, count);
        return;
    }
    for (int k = 0; k < count; k++) {
        const VyPoint m = maskPoint(points[2 * k], points[2 * k + 1]);
        maskPoints[2 * k] = m.x;
        maskPoints[2 * k + 1] = m.y;
    }
    m_maskPicture->setBlendFactors(4, 5);
    graphic->blitPolygonWithMask(m_maskPicture, sourcePoints, maskPoints, points, count);
}

void VyMaskedDrawer::drawQuadUv(KGraphic *graphic, const float source[8], const float quad[8]) {
    if (!m_maskElement || !m_maskPicture || !graphic) return;
    float maskPoints[8];
    for (int k = 0; k < 4; k++) {
        const VyPoint m = maskPoint(quad[2 * k], quad[2 * k + 1]);
        maskPoints[2 * k] = m.x;
        maskPoints[2 * k + 1] = m.y;
    }
    flushBatch();
    m_maskPicture->setBlendFactors(4, 5);
    graphic->blitPolygonWithMask(m_maskPicture, source, maskPoints, quad, 4);
}

void VyMaskedDrawer::drawTriangles(KGraphic *graphic, const float *vertices, int vertexCount, int triangleCount) {
    if (!m_maskElement || !m_maskPicture || !graphic || !vertices || vertexCount <= 0) return;
    // The buffer only grows when a larger list comes, so repeated draws reuse its memory. Each
    // 4-float vertex yields one x, y pair.
    m_maskPoints.resize(size_t(vertexCount) * 2);
    for (int k = 0; k < vertexCount; k++) {
        const VyPoint m = maskPoint(vertices[4 * k], vertices[4 * k + 1]);
        m_maskPoints[size_t(2 * k)] = m.x;
        m_maskPoints[size_t(2 * k + 1)] = m.y;
    }
    flushBatch();
    m_maskPicture->setBlendFactors(4, 5);
    graphic->drawTriangleListWithMask(m_maskPicture, m_maskPoints.data(), vertices, vertexCount, triangleCount);
}

// Marks the quad's pixels with 1 in a cleared stencil buffer, then lets later drawing through only
// where that 1 stands. Clearing each time means crops do not nest: a second call replaces the
// first. Leaving early, without a device or picture, changes no render state.
void VyMaskedDrawer::beginStencilMask(const float quad[8]) {
    KWindowD3D9 *window = KWindowD3D9::current();
    D3D9Device *device = window ? window->getDevice() : nullptr;
    if (!device) return;
    // What the batch holds was drawn before the crop and must not be cropped.
    flushBatch();
    if (!m_stencilPicture) m_stencilPicture.reset(KGraphic::create());
    if (!m_stencilPicture) return;

    device->clear(0, nullptr, vy::d3d9::D3D9CLEAR_STENCIL, 0, 0.0f, 0);
    // Colour writes are off while the quad is drawn, so it marks the stencil without showing on
    // screen.
    setState(device, D3D9RenderState::ColorWriteEnable, 0);
    setState(device, D3D9RenderState::StencilEnable, 1);
    setState(device, D3D9RenderState::StencilFunc, uint32_t(D3D9Cmp::Always));
    setState(device, D3D9RenderState::StencilRef, 1);
    setState(device, D3D9RenderState::StencilMask, 1);
    setState(device, D3D9RenderState::StencilFail, uint32_t(D3D9StencilOp::Keep));
    setState(device, D3D9RenderState::StencilZFail, uint32_t(D3D9StencilOp::Keep));
    setState(device, D3D9RenderState::StencilPass, uint32_t(D3D9StencilOp::Replace));
    m_stencilPicture->drawQuad(quad[0], quad[1], quad[2], quad[3], quad[4], quad[5], quad[6], quad[7], 1, 1, 1, 1);
    // From here on the stencil is only compared, and the Keep operations stop later drawing from
    // changing the marks. The reference value 1 set above stays in use for the comparison.
    setState(device, D3D9RenderState::StencilFunc, uint32_t(D3D9Cmp::Equal));
    // The four low bits turn the red, green, blue and alpha writes back on.
    setState(device, D3D9RenderState::ColorWriteEnable, 15);
    setState(device, D3D9RenderState::StencilFail, uint32_t(D3D9StencilOp::Keep));
    setState(device, D3D9RenderState::StencilZFail, uint32_t(D3D9StencilOp::Keep));
    setState(device, D3D9RenderState::StencilPass, uint32_t(D3D9StencilOp::Keep));
}

void VyMaskedDrawer::beginElementStencilMask(const VyDrawnElement &element) {
    float quad[8];
    element.quad().corners(quad);
    beginStencilMask(quad);
}

void VyMaskedDrawer::endStencilMask() {
    KWindowD3D9 *window = KWindowD3D9::current();
    D3D9Device *device = window ? window->getDevice() : nullptr;
    if (!device) return;
    // The batch has to go out while the stencil test is still on, or the last cropped elements
    // would show outside the crop. The other stencil states may stay, since beginStencilMask sets
    // them anew.
    flushBatch();
    setState(device, D3D9RenderState::StencilEnable, 0);
}
