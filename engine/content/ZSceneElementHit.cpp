// Hit testing of scene elements: the pointer mapped into the scene through its camera, then into
// the element's own turned frame, and tested against its polygons, or its rectangle and mask.

#include "engine/content/VyScene.h"
#include "engine/content/VySceneCamera.h"
#include "engine/content/ZSceneElement.h"
#include "engine/core/base/VyResource.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyRenderable.h"

#include <cmath>

namespace {

// A zoom this close to 0 (a popup at the end of its closing, or passing 0 in its bounce) shows
// the scene as a point: nothing of it can be under the pointer.
constexpr float kMinZoom = 1e-6f;

bool usableZoom(float zoom) { return std::fabs(zoom) >= kMinZoom && std::isfinite(zoom); }

// Sine and cosine of the negated angle, from the tables as the drawing uses them.
void negatedSineCosine(float degrees, float &s, float &c) {
    const int i = ZTrigTables::index(-degrees);
    s = ZTrigTables::sine()[i];
    c = ZTrigTables::cosine()[i];
}

// Inside a convex outline whose points run counter-clockwise on the screen (every edge keeps the
// point on its left or on it).
bool insidePolygon(const ZSceneElementHotspot &hotspot, float lx, float ly) {
    const int n = hotspot.count;
    for (int i = 0; i < n; i++) {
        const ZScenePoint &a = hotspot.points[i];
        const ZScenePoint &b = hotspot.points[(i + 1) % n];
        if ((b.y - a.y) * (lx - a.x) - (b.x - a.x) * (ly - a.y) < 0.0f) return false;
    }
    return true;
}

}  // namespace

VySceneView VyScene::cameraView() const {
    VySceneView view;
    view.screen = layout();
    if (camera) {
        view.zoom = camera->zoom;
        view.centreX = camera->centreX;
        view.centreY = camera->centreY;
        view.cameraElement = camera->cameraElement;
        return view;
    }
    // Before init made the camera: an unmoved one, on the visible area's centre.
    view.centreX = view.screen.offsetX + view.screen.centreX;
    view.centreY = view.screen.offsetY + view.screen.centreY;
    view.cameraElement = findElement("CAMERA");
    return view;
}

bool VySceneView::toHitPoint(const VyPoint &p, bool ignoreCameraElement, VyPoint &q) const {
    const float cx = screen.centreX, cy = screen.centreY;
    const float ox = screen.offsetX, oy = screen.offsetY;
    const ZSceneElement *camera = cameraElement;
    if (camera && camera->visible && !ignoreCameraElement) {
        const float s = camera->worldScaleX;
        float sn, c;
        negatedSineCosine(camera->angle.numberOr0(), sn, c);
        const float sinPhi = -sn;  // sn is the sine of the negated angle
        const float dx = (p.x - cx) * s + camera->cx.numberOr0() - s * ox - cx;
        const float dy = (p.y - cy) * s + camera->cy.numberOr0() - cy;
        q.x = cx + dx * c - dy * sinPhi;
        q.y = cy + dy * c + dx * sinPhi;
        return true;
    }
    const float z = zoom;
    if (!usableZoom(z)) {
        q.x = p.x - ox;
        q.y = p.y - oy;
        return false;
    }
    q.x = cx + (centreX - cx) / z + (p.x - cx) / z - ox / z;
    q.y = cy + (centreY - cy) / z + (p.y - cy) / z - oy / z;
    return true;
}

VyPoint VySceneView::toScenePoint(const VyPoint &pointer) const {
    const float cx = screen.centreX, cy = screen.centreY;
    const float ox = screen.offsetX, oy = screen.offsetY;
    float x = pointer.x - ox, y = pointer.y - oy;
    const ZSceneElement *camera = cameraElement;
    if (camera && camera->visible) {
        const float s = camera->worldScaleX;
        const float x1 = (x - cx) * s + camera->cx.numberOr0() + ox;
        const float y1 = (y - cy) * s + camera->cy.numberOr0() + oy;
        float sn, c;
        negatedSineCosine(camera->angle.numberOr0(), sn, c);
        x = cx + (x1 - cx) * c + (y1 - cy) * sn;
        y = cy + (y1 - cy) * c - (x1 - cx) * sn;
    }
    if (zoom != 1.0f && usableZoom(zoom)) {
        // The horizontal offset comes off a second time here and the vertical one does not: text
        // entry places its caret by this point.
        x = (centreX - cx) / zoom + cx + (x - cx) / zoom - ox;
        y = (centreY - cy) / zoom + cy + (y - cy) / zoom;
    }
    return {x, y};
}

void ZSceneElement::loadHitMask() {
    if (!renderable || renderable->kind != VyRenderable::kSceneImage) return;
    hitMask.reset();
    VyTexture *texture = renderable->texture();
    if (texture) hitMask = ZHitMask::loadFor(texture->path());
}

bool ZSceneElement::hitTest(const VyPoint &point, VyPoint *local) const {
    if (ownerScene) return hitTest(ownerScene->cameraView(), point, local);
    VySceneView still;
    still.screen = layout();
    still.centreX = still.screen.offsetX + still.screen.centreX;
    still.centreY = still.screen.offsetY + still.screen.centreY;
    return hitTest(still, point, local);
}

bool ZSceneElement::hitTest(const VySceneView &view, const VyPoint &point, VyPoint *local) const {
    VyPoint q;
    const bool mapped = view.toHitPoint(point, ignoreCamera.numberOr0() != 0.0f, q);

    const float dx = q.x - quad.x.numberOr0();
    const float dy = q.y - quad.y.numberOr0();
    float s, c;
    negatedSineCosine(quad.angle.numberOr0(), s, c);
    const float lx = dx * c + dy * s;
    const float ly = dy * c - dx * s;
    const float w = quad.width.numberOr0(), h = quad.height.numberOr0();
    const float bx = quad.pivotX.numberOr0() * w + lx;
    const float by = quad.pivotY.numberOr0() * h + ly;
    if (local) *local = {bx, by};
    if (!mapped) return false;

    bool hasPolygon = false;
    for (int i = 0; i < hotspotCount; i++) {
        const ZSceneElementHotspot &hotspot = hotspots[i];
        if (hotspot.count < 3 || !hotspot.points) continue;
        if (insidePolygon(hotspot, lx, ly)) return true;
        hasPolygon = true;
    }
    if (hasPolygon) return false;

    if (!(bx >= 0.0f && bx < w && by >= 0.0f && by < h)) return false;
    return !hitMask || hitMask->solidAt(bx, by, w, h);
}
