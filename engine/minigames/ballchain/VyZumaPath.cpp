#include "engine/minigames/ballchain/VyZumaPath.h"

#include "engine/minigames/shooter/VyShooterSupport.h"

#include <cmath>

namespace {

float catmullRom(float p0, float p1, float p2, float p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * (p0 * (-t + 2.0f * t2 - t3) + p1 * (2.0f - 5.0f * t2 + 3.0f * t3) + p2 * (t + 4.0f * t2 - 3.0f * t3) +
                   p3 * (-t2 + t3));
}

double distance(const VyPoint &a, const VyPoint &b) {
    return std::hypot(double(b.x) - double(a.x), double(b.y) - double(a.y));
}

bool inRange(const VyPoint &point) {
    return std::fabs(point.x) <= VyZumaPath::kMaxCoordinate && std::fabs(point.y) <= VyZumaPath::kMaxCoordinate;
}

}  // namespace

void VyZumaPath::clear() {
    m_positions.clear();
    m_angles.clear();
    m_markers.clear();
    m_length = 0.0f;
    m_refusal = nullptr;
}

bool VyZumaPath::build(const std::vector<VyPoint> &points) {
    clear();
    if (points.size() < 2) return false;
    for (const VyPoint &point : points) {
        // Not-a-number fails the test as well.
        if (!inRange(point)) {
            m_refusal = "a point lies outside the range of a scene";
            return false;
        }
    }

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
    double length = 0.0;
    for (size_t j = 1; j < samples.size(); j++) length += distance(samples[j - 1], samples[j]);
    if (length > kMaxLength) {
        clear();
        m_refusal = "the path is too long";
        return false;
    }
    m_length = static_cast<float>(length);
    if (samples.empty() || m_length <= 1.0f) {
        clear();
        return false;
    }

    // One position a pixel: a walker steps one pixel at a time towards each sample in turn, and
    // stays behind it by what is left of the last pixel. The n steps towards a sample are taken
    // from where the walker started in double precision, so their count is known beforehand and
    // the positions never stop moving (adding 1 to a large float may leave it as it was).
    m_markers.push_back({0, 0});
    double walkerX = samples[0].x, walkerY = samples[0].y;
    m_positions.push_back(samples[0]);
    m_angles.push_back(0.0f);
    for (size_t j = 1; j < samples.size(); j++) {
        const double toX = double(samples[j].x) - walkerX, toY = double(samples[j].y) - walkerY;
        const double d = std::hypot(toX, toY);
        if (d >= 1.0) {
            const double dx = toX / d, dy = toY / d;
            const float angle = directionDegrees(static_cast<float>(dx), static_cast<float>(dy));
            const auto steps = static_cast<size_t>(d);
            for (size_t step = 1; step <= steps; step++) {
                m_positions.push_back(
                    {static_cast<float>(walkerX + dx * double(step)), static_cast<float>(walkerY + dy * double(step))});
                m_angles.push_back(angle);
            }
            walkerX += dx * double(steps);
            walkerY += dy * double(steps);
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
