// The pointer mapped into a scene through its camera: the "CAMERA" element's turn and scale, or
// the zoom around the camera's centre.

#include "engine/content/draw/VySceneView.h"
#include "engine/core/base/ZMath.h"

#include <cmath>

namespace {

// A zoom this close to 0 (a popup at the end of its closing, or passing 0 in its bounce) shows
// the scene as a point: nothing of it can be under the pointer.
constexpr float kMinZoom = 1e-6f;

bool usableZoom(float zoom) { return std::fabs(zoom) >= kMinZoom && std::isfinite(zoom); }

}  // namespace

bool VySceneView::toHitPoint(const VyPoint &p, bool ignoreCameraElement, VyPoint &q) const {
    const float cx = screen.centreX, cy = screen.centreY;
    const float ox = screen.offsetX, oy = screen.offsetY;
    const CameraElement &camera = cameraElement;
    if (camera.shown && !ignoreCameraElement) {
        const float s = camera.scale;
        // The sine and cosine of the negated angle, from the tables as the drawing uses them.
        const float sn = ZTrigTables::sinDeg(-camera.angle);
        const float c = ZTrigTables::cosDeg(-camera.angle);
        const float sinPhi = -sn;
        const float dx = (p.x - cx) * s + camera.x - s * ox - cx;
        const float dy = (p.y - cy) * s + camera.y - cy;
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
    const CameraElement &camera = cameraElement;
    if (camera.shown) {
        const float s = camera.scale;
        const float x1 = (x - cx) * s + camera.x + ox;
        const float y1 = (y - cy) * s + camera.y + oy;
        const float sn = ZTrigTables::sinDeg(-camera.angle);
        const float c = ZTrigTables::cosDeg(-camera.angle);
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
