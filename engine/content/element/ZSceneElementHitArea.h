#pragma once
// Where a scene element is hit: its hotspot polygons and their centre. The polygons live in the
// scene's hotspot pool (the scene owns them; the area only observes them); the mask read next to
// the element's picture is the element's (ZSceneElement::hitMask).
//
// Ownership: a component the element owns by value. Everyone reads it through the const
// accessors; the scene's loader hands it its polygons (setHotspots) and fills their points; the
// element works out their centre when it finishes loading.
//
// Threads: as its element (built on the content's building thread, then main thread only).

struct ZSceneElementHotspot;

class ZSceneElementHitArea {
public:
    // The polygons (hotspotCount of them, null for none); each one's points are the pool's.
    ZSceneElementHotspot *hotspots() const { return m_hotspots; }
    int hotspotCount() const { return m_hotspotCount; }
    // The mean of the polygons' points, in the element's own frame.
    float centreX() const { return m_centre[0]; }
    float centreY() const { return m_centre[1]; }

    // The polygons the loader took from the scene's pool (count of them; 0 with none).
    void setHotspots(ZSceneElementHotspot *hotspots, int count) {
        m_hotspots = hotspots;
        m_hotspotCount = hotspots ? count : 0;
    }
    void setCentre(float x, float y) {
        m_centre[0] = x;
        m_centre[1] = y;
    }

private:
    ZSceneElementHotspot *m_hotspots = nullptr;
    int m_hotspotCount = 0;
    float m_centre[2] = {};
};
