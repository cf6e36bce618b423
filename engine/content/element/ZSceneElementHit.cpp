// Hit testing of scene elements: the pointer, mapped into the scene by the scene's view, turned into
// the element's own frame and tested against its polygons, or its rectangle and mask.

#include "engine/content/draw/VySceneView.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/scenefiles/ZSceneElementHotspot.h"
#include "engine/core/base/VyResource.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyRenderable.h"

#include <cmath>

namespace {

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

void ZSceneElement::loadHitMask() {
    if (!renderable() || renderable()->kind != VyRenderable::kSceneImage) return;
    parts().setHitMask(nullptr);
    VyTexture *texture = renderable()->texture();
    if (texture) parts().setHitMask(ZHitMask::loadFor(texture->path()));
}

bool ZSceneElement::hitTest(const VyPoint &point, VyPoint *local) const {
    if (m_scene) return hitTest(m_scene->cameraView(), point, local);
    VySceneView still;
    still.screen = layout();
    still.centreX = still.screen.offsetX + still.screen.centreX;
    still.centreY = still.screen.offsetY + still.screen.centreY;
    return hitTest(still, point, local);
}

bool ZSceneElement::hitTest(const VySceneView &view, const VyPoint &point, VyPoint *local) const {
    VyPoint q;
    const bool mapped = view.toHitPoint(point, drawCells().ignoreCamera.numberOr0() != 0.0f, q);

    const float dx = q.x - quad().x.numberOr0();
    const float dy = q.y - quad().y.numberOr0();
    // The sine and cosine of the negated angle, from the tables as the drawing uses them.
    const float s = ZTrigTables::sinDeg(-quad().angle.numberOr0());
    const float c = ZTrigTables::cosDeg(-quad().angle.numberOr0());
    const float lx = dx * c + dy * s;
    const float ly = dy * c - dx * s;
    const float w = quad().width.numberOr0(), h = quad().height.numberOr0();
    const float bx = quad().pivotX.numberOr0() * w + lx;
    const float by = quad().pivotY.numberOr0() * h + ly;
    if (local) *local = {bx, by};
    if (!mapped) return false;

    bool hasPolygon = false;
    for (int i = 0; i < m_hitArea.hotspotCount(); i++) {
        const ZSceneElementHotspot &hotspot = m_hitArea.hotspots()[i];
        if (hotspot.count < 3 || !hotspot.points) continue;
        if (insidePolygon(hotspot, lx, ly)) return true;
        hasPolygon = true;
    }
    if (hasPolygon) return false;

    if (!(bx >= 0.0f && bx < w && by >= 0.0f && by < h)) return false;
    const ZHitMask *mask = parts().hitMask().get();
    return !mask || mask->solidAt(bx, by, w, h);
}
