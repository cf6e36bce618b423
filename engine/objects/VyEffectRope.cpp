/*
 * Simulates a chain of masses joined by springs and draws the element's image along a smooth curve
 * through it. The constructor lays the masses out in a horizontal line and sizes the sample
 * buffer. Each tick pins masses to other elements, limits speeds, advances the simulation and then
 * refills the samples from the mass positions. Drawing reads the samples and never the masses, so
 * a tick has to run before the first draw for the curve to have a shape.
 */
#include "engine/objects/VyEffectRope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"
#include "framework/system/KLog.h"

using Value = VyEffectTarget::Value;

namespace {

constexpr float kTimeStep = 0.002f;
constexpr float kMaxSpeed = 5000.0f;

}  // namespace

// Forces are summed for all springs before any mass moves, so the result does not depend on
// half-updated positions. Velocity is updated first and the new velocity moves the mass
// (semi-implicit Euler), which keeps stiff springs steadier than using the old one.
void VyEffectRope::Simulation::step() {
    for (Mass &m : masses) m.force = {0.0f, 0.0f};
    for (const Linker &s : springs) {
        Mass &a = masses[size_t(s.a)], &b = masses[size_t(s.b)];
        const float dx = a.position.x - b.position.x, dy = a.position.y - b.position.y;
        const float l = std::hypot(dx, dy);
        float fx = 0.0f, fy = 0.0f;
        // Two masses at the same spot give no direction to push in and would divide by zero; only
        // damping acts then.
        if (l != 0.0f) {
            // A stretched spring pulls a towards b: with rest length 10, distance 12 and stiffness
            // 50000 the force is 100000. A compressed one changes the sign and pushes them apart.
            fx = dx / l * (l - s.restLength) * -s.stiffness;
            fy = dy / l * (l - s.restLength) * -s.stiffness;
        }
        fx -= (a.velocity.x - b.velocity.x) * s.damping;
        fy -= (a.velocity.y - b.velocity.y) * s.damping;
        a.force.x += fx;
        a.force.y += fy;
        b.force.x -= fx;
        b.force.y -= fy;
    }
    for (Mass &m : masses) {
        m.force.x += gravity.x * m.mass - m.velocity.x * airFriction;
        m.force.y += gravity.y * m.mass - m.velocity.y * airFriction;
    }
    for (Mass &m : masses) {
        // A pinned mass keeps its position but still pulls on its neighbours through the springs
        // above.
        if (m.fixed) {
            m.velocity = {0.0f, 0.0f};
            continue;
        }
        m.velocity.x += m.force.x / m.mass * kTimeStep;
        m.velocity.y += m.force.y / m.mass * kTimeStep;
        m.position.x += m.velocity.x * kTimeStep;
        m.position.y += m.velocity.y * kTimeStep;
    }
}

std::unique_ptr<VyEffectRope> VyEffectRope::create(VyEffectTarget *target, float length, int pieces, bool joints) {
    // The negated comparison also turns away a NaN length.
    if (!target || !(length >= 1.0f) || pieces < 3) return nullptr;
    return std::make_unique<VyEffectRope>(length, target, pieces, joints);
}

VyEffectRope::VyEffectRope(float ropeLength, VyEffectTarget *target, int pieces, bool withJoints)
    : VyEffect(target, kVyEffectRope), length(ropeLength), joints(withJoints) {
    drawsElement = true;
    target->effectDrawn().setDrawingEffect(this);
    totalTicks = 0xFFFFFFFFu;
    pieceCount = std::max(pieces, 1);
    if (pieceCount > kMaxPieces) {
        KLog::warning("Effects", "rope pieces %d cut to %d", pieceCount, kMaxPieces);
        pieceCount = kMaxPieces;
    }
    totalMass = float(pieceCount) * 0.5f;
    const float n = float(pieceCount);
    const float x = target->number(Value::X), y = target->number(Value::Y);
    simulation.masses.resize(size_t(pieceCount));
    for (int i = 0; i < pieceCount; i++) {
        Mass &m = simulation.masses[size_t(i)];
        // Each mass weighs 0.5 whatever the piece count. Spacing is length / n, so length 100 with
        // 5 pieces puts masses at 0, 20, 40, 60 and 80, joined by four springs of rest length 20.
        m.mass = totalMass / n;
        m.position = {x + float(i) * length / n, y};
    }
    for (int i = 0; i + 1 < pieceCount; i++) {
        Linker spring;
        spring.a = i;
        spring.b = i + 1;
        spring.restLength = length / n;
        simulation.springs.push_back(spring);
    }
    int sampleCount = 50;
    if (const ZValue *property = target->effectProperty(ZStringTable::instance().intern("pieces_count"), false)) {
        // A numeric property is held to 0..500 and another type counts as 50; either is then
        // raised to at least one sample per piece. Without the property the count stays 50.
        sampleCount = property->isNumber() ? int(std::clamp(property->number, 0.0f, float(kMaxSamples))) : 50;
        sampleCount = std::max(sampleCount, pieceCount);
    }
    samples.assign(size_t(std::min(sampleCount, kMaxSamples)), VyPoint{});
}

VyPoint VyEffectRope::bezierPoint(const std::vector<Mass> &masses, float t, std::vector<VyPoint> &scratch) {
    const size_t n = masses.size();
    if (n == 0) return {};
    if (scratch.size() < n) scratch.resize(n);
    for (size_t i = 0; i < n; i++) scratch[i] = masses[i].position;
    // Each pass blends neighbours and leaves one point fewer. Going upwards in place works because
    // scratch[i + 1] is still the previous level's value when read. For x values 0, 10, 20 and t =
    // 0.5: 5, 15, then 10.
    for (size_t level = n - 1; level > 0; level--) {
        for (size_t i = 0; i < level; i++) {
            scratch[i].x += (scratch[i + 1].x - scratch[i].x) * t;
            scratch[i].y += (scratch[i + 1].y - scratch[i].y) * t;
        }
    }
    return scratch[0];
}

void VyEffectRope::tick() {
    char name[] = "rope_control_00";
    for (int i = 1; i <= pieceCount && i <= 99; i++) {
        // Names count from 01 and masses from 0: i = 12 gives "rope_control_12" and pins mass 11.
        name[13] = char('0' + i / 10);
        name[14] = char('0' + i % 10);
        const char *interned = ZStringTable::instance().find(name);
        const ZValue *property = interned ? target->effectProperty(interned, false) : nullptr;
        if (!property || property->type != ZValueType::Element || !property->object) continue;
        // An element value names a scene element, which is an effect target as well.
        VyEffectTarget *pin = target->effectTargetOf(*property);
        if (!pin) continue;
        Mass &m = simulation.masses[size_t(i - 1)];
        // Nothing here clears the flag, so a mass stays pinned at its last position if its
        // property goes away.
        m.fixed = true;
        m.position = {pin->effectDrawn().quad().x.numberOr0(), pin->effectDrawn().quad().y.numberOr0()};
    }
    for (Mass &m : simulation.masses) {
        const float speed = std::hypot(m.velocity.x, m.velocity.y);
        // Scales both components to keep the direction: (6000, 8000) has speed 10000 and becomes
        // (3000, 4000). This runs once per tick, not between steps.
        if (speed > kMaxSpeed) {
            m.velocity.x *= kMaxSpeed / speed;
            m.velocity.y *= kMaxSpeed / speed;
        }
    }
    // Ten thousand steps are 20 simulated seconds, so the rope has had time to settle before it is
    // first drawn. Later ticks advance 0.01 seconds each.
    if (ticks == 0)
        for (int i = 0; i < 10000; i++) simulation.step();
    VyEffect::tick();
    for (int i = 0; i < 5; i++) simulation.step();
    // Dividing by m - 1 puts the first and last samples exactly on the end masses; a single sample
    // uses t = 0.
    const size_t m = samples.size();
    for (size_t k = 0; k < m; k++)
        samples[k] = bezierPoint(simulation.masses, m > 1 ? float(k) / float(m - 1) : 0.0f, m_scratch);
}

void VyEffectRope::draw(float alpha) {
    VyDrawnElement &element = target->effectDrawn();
    VyRenderable *renderable = element.renderable();
    if (!renderable) return;
    const bool clipped = beginClip(nullptr);
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    renderable->frameRect(roundedFrameTime(element), rect);
    rect[0] += 1.0f;
    rect[1] += 1.0f;
    rect[2] -= 1.0f;
    rect[3] -= 1.0f;
    const float mid = (rect[0] + rect[2]) * 0.5f;
    const float leftHalf[4] = {rect[0], rect[1], mid, rect[3]};
    const float rightHalf[4] = {mid, rect[1], rect[2], rect[3]};
    const float opacity = element.alpha().numberOr0() * alpha;
    const float half = element.quad().width.numberOr0() * 0.5f;
    auto angleOf = [this](size_t a, size_t b) {
        return std::atan2(samples[b].y - samples[a].y, samples[b].x - samples[a].x);
    };
    for (size_t h = 1; h < samples.size(); h++) {
        const VyPoint &A = samples[h - 1], &B = samples[h];
        const float theta = angleOf(h - 1, h);
        // The offset is a quarter turn from the segment's direction. For a segment hanging
        // straight down, A + o is on the left, so the image's top edge lies at A and its bottom
        // edge at B.
        const float ox = std::cos(theta + 1.57f) * half, oy = std::sin(theta + 1.57f) * half;
        const float quad[8] = {A.x + ox, A.y + oy, A.x - ox, A.y - oy, B.x - ox, B.y - oy, B.x + ox, B.y + oy};
        target->effectDrawImageQuad(opacity, quad, rect);
        if (!joints || h < 2) continue;
        const float S = angleOf(h - 2, h - 1), X = theta;
        float D = S - X;
        // Brings the turn into one positive range, so that a value below pi means the gap opens on
        // the left-edge side of the image and a larger one on the right-edge side.
        if (D < 0.0f) D += 6.283185f;
        if (D == 0.0f) continue;
        const VyPoint &P = A;
        const bool inner = D < 3.1415927f;
        // Six steps sweep the rim from the old segment's edge to the new one's. With S = 0.5 and X
        // = 0.2, D is 0.3, the step 0.05, and the rim goes from 2.07 to 1.77, which is X + 1.57.
        const float step = inner ? D / 6.0f : (6.283f - D) / 6.0f;
        float rim = inner ? S + 1.57f : S - 1.57f;
        VyPoint previous{P.x + std::cos(rim) * half, P.y + std::sin(rim) * half};
        for (int k = 0; k < 6; k++) {
            rim += inner ? -step : step;
            const VyPoint next{P.x + std::cos(rim) * half, P.y + std::sin(rim) * half};
            if (inner) {
                // Two corners share P, so the quad is a triangle: the image's middle line
                // collapses onto the joint and its outer edge follows the rim.
                const float fan[8] = {previous.x, previous.y, P.x, P.y, P.x, P.y, next.x, next.y};
                target->effectDrawImageQuad(opacity, fan, leftHalf);
            } else {
                const float fan[8] = {P.x, P.y, previous.x, previous.y, next.x, next.y, P.x, P.y};
                target->effectDrawImageQuad(opacity, fan, rightHalf);
            }
            previous = next;
        }
    }
    if (VyEngine *engine = renderable->engine()) engine->unbindTexture();
    if (clipped) endClip();
}
