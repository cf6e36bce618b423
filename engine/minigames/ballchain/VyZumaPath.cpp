#include "engine/minigames/ballchain/VyZumaPath.h"

#include "engine/minigames/shooter/VyShooterSupport.h"

#include <cmath>

namespace {

float catmullRom(float p0, float p1, float p2, float p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * (p0 * (-t + 2.0f * t2 - t3) + p1 * (2.0f - 5.0f * t2 + 3.0f * t3) + p2 * (t + 4.0f * t2 - 3.0f * t3) +
                   p3 * (-t2 + t3));
}

float distance(const VyPoint &a, const VyPoint &b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

void VyZumaPath::clear() {
    m_positions.clear();
    m_angles.clear();
    m_markers.clear();
    m_length = 0.0f;
}

bool VyZumaPath::build(const std::vector<VyPoint> &points) {
    clear();
    if (points.size() < 2) return false;

    // Control points with the ends repeated, so that the spline passes through every point.
    std::vector<VyPoint> control;
    control.reserve(points.size() + 2);
    control.push_back(points.front());
    control.insert(control.end(), points.begin(), points.end());
    control.push_back(points.back());

    std::vector<VyPoint> samples;
    samples.reserve((points.size() - 1) * kSamplesPerSegment);
    for (size_t segment = 0; segment + 1 < points.size(); segment++) {
        const VyPoint &p0 = control[segment], &p1 = control[segment + 1], &p2 = control[segment + 2],
                      &p3 = control[segment + 3];
        // The step is added to a single-precision t, which gives 101 samples a segment.
        for (float t = 0.0f; t < 1.0f; t += 0.01f)
            samples.push_back({catmullRom(p0.x, p1.x, p2.x, p3.x, t), catmullRom(p0.y, p1.y, p2.y, p3.y, t)});
    }
    for (size_t j = 1; j < samples.size(); j++) m_length += distance(samples[j - 1], samples[j]);
    if (samples.empty() || m_length <= 1.0f) {
        clear();
        return false;
    }

    // One position a pixel: a walker steps one pixel at a time towards each sample in turn.
    m_markers.push_back({0, 0});
    VyPoint walker = samples[0];
    m_positions.push_back(walker);
    m_angles.push_back(0.0f);
    for (size_t j = 1; j < samples.size(); j++) {
        for (float d = distance(walker, samples[j]); d >= 1.0f; d = distance(walker, samples[j])) {
            const float dx = (samples[j].x - walker.x) / d, dy = (samples[j].y - walker.y) / d;
            walker.x += dx;
            walker.y += dy;
            m_positions.push_back(walker);
            m_angles.push_back(directionDegrees(dx, dy));
        }
        if ((j + 1) % kSamplesPerSegment == 0 && j + 1 < samples.size())
            m_markers.push_back({static_cast<int>((j + 1) / kSamplesPerSegment), count() - 1});
    }
    if (empty()) {
        clear();
        return false;
    }
    return true;
}
