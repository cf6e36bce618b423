// Crossing, meeting angles, the tangle check and the tiling of strings.

#include "engine/minigames/untangle/VyUntangleGeometry.h"

#include <algorithm>
#include <cmath>

namespace VyUntangleGeometry {

namespace {

constexpr double kEpsilon = 0.0001;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// In doubles: the collinearity test compares against a small absolute epsilon.
struct Line {
    double x, y, dx, dy;
};

// The segment from a to b with both ends pulled 1 towards each other.
Line shortened(const VyUntanglePoint &a, const VyUntanglePoint &b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Two ends on one spot have no direction, and the division below would be by zero.
    if (length <= 0.0) return {a.x, a.y, 0.0, 0.0};
    const double ux = dx / length, uy = dy / length;
    // From (0, 0) to (10, 0) this gives start (1, 0) and direction (8, 0). The pulled ends keep
    // two strings on one pin from counting as crossing where they meet.
    return {a.x + ux, a.y + uy, dx - 2.0 * ux, dy - 2.0 * uy};
}

double crossProduct(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

float distance(const VyUntanglePoint &p, const VyUntanglePoint &q) { return std::hypot(p.x - q.x, p.y - q.y); }

float roundHalfAway(float v) { return v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f); }

}  // namespace

bool cross(const VyUntangleSegment &s, const VyUntangleSegment &t) {
    const Line p = shortened(s.a, s.b);
    const Line q = shortened(t.a, t.b);
    const double rx = q.x - p.x, ry = q.y - p.y;
    const double den = crossProduct(p.dx, p.dy, q.dx, q.dy);
    const double numeratorP = crossProduct(rx, ry, q.dx, q.dy);
    const double numeratorQ = crossProduct(rx, ry, p.dx, p.dy);
    // Parallel lines would divide by about zero, so they count as crossing only when both
    // numerators vanish too, as they do for strings along one line.
    if (std::fabs(den) < kEpsilon) return std::fabs(numeratorP) < kEpsilon && std::fabs(numeratorQ) < kEpsilon;
    // Fractions of the way along each line to the meeting point: the diagonals (0, 0)-(10, 10) and
    // (0, 10)-(10, 0) give 0.5 for both.
    const double along = numeratorP / den;
    const double across = numeratorQ / den;
    return along >= 0.0 && along <= 1.0 && across >= 0.0 && across <= 1.0;
}

float angleAtSharedPin(const VyUntangleSegment &s, const VyUntangleSegment &t) {
    const void *pins[4] = {s.pinA, s.pinB, t.pinA, t.pinB};
    const VyUntanglePoint points[4] = {s.a, s.b, t.a, t.b};
    int shared = -1;
    // For strings A-B and B-C the pins are {A, B, B, C}: shared is 1, first 0 and last 3, so the
    // angle is the one at B.
    for (int i = 0; i < 4 && shared < 0; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (pins[i] == pins[j]) {
                shared = i;
                break;
            }
    if (shared < 0) return kNoAngle;
    int first = -1, last = -1;
    for (int i = 0; i < 4; ++i) {
        if (pins[i] == pins[shared]) continue;
        if (first < 0) first = i;
        last = i;
    }
    // Two strings over the same pair of pins leave only one other pin, so there is no angle to
    // measure.
    if (first < 0 || pins[first] == pins[last]) return kNoAngle;
    const VyUntanglePoint &S = points[shared], &F = points[first], &G = points[last];
    const double sf = distance(S, F), sg = distance(S, G), fg = distance(F, G);
    // Pins on the same spot count as angle 0, which is below any positive lowAngle.
    if (sf <= 0.0 || sg <= 0.0) return 0.0f;
    // Law of cosines: three distances of 10 give 0.5, so 60 degrees. Rounding could push the
    // quotient just outside -1 to 1, where acos has no value.
    const double cosine = std::clamp((sf * sf + sg * sg - fg * fg) / (2.0 * sf * sg), -1.0, 1.0);
    return static_cast<float>(std::acos(cosine) * kDegrees);
}

bool markTangled(const std::vector<VyUntangleSegment> &strings, float lowAngle, std::vector<uint8_t> &tangled) {
    tangled.assign(strings.size(), 0);
    bool any = false;
    for (size_t i = 0; i < strings.size(); ++i)
        for (size_t j = i + 1; j < strings.size(); ++j) {
            // kNoAngle has to be at least lowAngle, or strings that share no pin would be marked.
            // An angle equal to lowAngle passes.
            if (!cross(strings[i], strings[j]) && angleAtSharedPin(strings[i], strings[j]) >= lowAngle) continue;
            tangled[i] = tangled[j] = 1;
            any = true;
        }
    return any;
}

VyUntanglePoint Tiling::tile(int i) const {
    if (length <= 0.0f) return {roundHalfAway(start.x), roundHalfAway(start.y)};
    const float d = float(i) * float(advance) / length;
    return {roundHalfAway(start.x + (end.x - start.x) * d), roundHalfAway(start.y + (end.y - start.y) * d)};
}

Tiling tiling(VyUntanglePoint a, VyUntanglePoint b, float tileWidth, bool stretched) {
    Tiling result;
    const double angle = std::atan2(double(a.y) - b.y, double(a.x) - b.x);
    const float cx = float(std::cos(angle)), cy = float(std::sin(angle));
    // Each end moves 1 towards the other: pins at (100, 0) and (0, 0) give 99 to 1, a length of
    // 98.
    result.start = {a.x - cx, a.y - cy};
    result.end = {b.x + cx, b.y + cy};
    result.length = distance(result.start, result.end);
    result.rotation = float(1.0 - angle * kDegrees);
    // A tile overlaps the one before by a pixel; a tile of a pixel or less still moves on by one.
    const float step = roundHalfAway(tileWidth);
    result.advance = step - 1.0f >= 1.0f ? int(std::min(step - 1.0f, 1e9f)) : 1;
    if (stretched || !std::isfinite(result.length)) {
        result.count = 1;
    } else {
        // A length of 98 with tiles 32 wide advances by 31 and gives 3 + 1 tiles, at 99, 68, 37
        // and 6. The limit is applied in double, before the conversion to int.
        const double tiles = std::floor(double(result.length) / result.advance) + 1.0;
        result.count = int(std::min<double>(tiles, kMaxTiles));
    }
    return result;
}

}  // namespace VyUntangleGeometry
