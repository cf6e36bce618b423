#pragma once
// The path the ball chain rolls along: a uniform Catmull-Rom spline through the path's point
// elements, resampled to one position per pixel of length, with the direction of each step.
//
// Built once from the points' positions; afterwards read only. Plain data, owned by the scene.

#include "engine/objects/VyQuadTransform.h"

#include <cstddef>
#include <vector>

class VyZumaPath {
public:
    // Samples of one segment of the spline: t = 0, 0.01, ... while t < 1.
    static constexpr int kSamplesPerSegment = 101;

    // Where the path passes a point element: the element's index in the point list and the path
    // position at the first sample of its segment.
    struct Marker {
        int point = 0;
        int pathIndex = 0;
    };

    // A path through a point farther than this from the origin on either axis, or longer than
    // kMaxLength, is damaged data rather than a path on a screen: it is refused.
    static constexpr float kMaxCoordinate = 100000.0f;
    static constexpr float kMaxLength = 200000.0f;

    // Builds the spline through the points (the first and last repeated as their own neighbours)
    // and resamples it. False, leaving no path, with fewer than 2 points, a spline too short to
    // give 2 positions, or a refused one (refusal() then says why).
    bool build(const std::vector<VyPoint> &points);
    void clear();

    // Why the last build refused its points (a point out of range, a path too long); null when it
    // did not.
    const char *refusal() const { return m_refusal; }

    bool empty() const { return m_positions.size() < 2; }
    int count() const { return static_cast<int>(m_positions.size()); }
    // Length of the spline in pixels (0 when not built).
    float length() const { return m_length; }
    // Position and direction (degrees, 0 down the screen, 90 right) at a path index; an index
    // outside the path reads the nearest end.
    VyPoint position(int index) const { return m_positions[clampIndex(index)]; }
    float angle(int index) const { return m_angles[clampIndex(index)]; }
    const std::vector<Marker> &markers() const { return m_markers; }

private:
    size_t clampIndex(int index) const {
        if (index < 0) return 0;
        return static_cast<size_t>(index) < m_positions.size() ? static_cast<size_t>(index) : m_positions.size() - 1;
    }

    std::vector<VyPoint> m_positions;
    std::vector<float> m_angles;
    std::vector<Marker> m_markers;
    float m_length = 0.0f;
    const char *m_refusal = nullptr;
};
