/*
 * Breaks the element's image into a grid of pieces that fly apart, each with its own random motion
 * and life. Settings::from reads the parameters from the properties of a function value, and the
 * constructor cuts the pieces and draws their random values. tick moves them, each kind of motion
 * after its own delay. draw drops the pieces whose life is over and draws the rest from their
 * share of the texture, which is bound once for all of them.
 */
#include "engine/objects/VyEffectExplode.h"

#include <algorithm>
#include <cmath>

#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KLog.h"
#include "framework/system/KRandom.h"

using Value = VyEffectTarget::Value;

namespace {

// Scales 32 random bits to the range 0 to 1 and then to a to b. The narrowing to float can round
// up to 1, so b itself can come out.
float uniform(float a, float b) { return a + (b - a) * float(double(KRandom::next()) * (1.0 / 4294967296.0)); }

}  // namespace

VyEffectExplode::Settings VyEffectExplode::Settings::from(const ZValue *value) {
    Settings s;
    if (!value || value->type != ZValueType::Function || !value->object) return s;
    auto *function = static_cast<VyScriptFunction *>(value->object);
    auto read = [function](const char *name, float &out) {
        ZNamedValue *property = function->properties.find(ZStringTable::instance().intern(name), false);
        // A missing property, or one that is not a number, leaves the default.
        if (property && property->value.isNumber()) out = property->value.number;
    };
    read("parts", s.parts);
    read("angle_offset", s.angleOffset);
    read("gravity_x", s.gravityX);
    read("gravity_y", s.gravityY);
    read("min_speed", s.minSpeed);
    read("max_speed", s.maxSpeed);
    read("air_friction_min", s.airFrictionMin);
    read("air_friction_max", s.airFrictionMax);
    read("offset_explode_x", s.offsetExplodeX);
    read("offset_explode_y", s.offsetExplodeY);
    read("rotation_min", s.rotationMin);
    read("rotation_max", s.rotationMax);
    read("scale_x_min", s.scaleXMin);
    read("scale_x_max", s.scaleXMax);
    read("scale_y_min", s.scaleYMin);
    read("scale_y_max", s.scaleYMax);
    // Paired with the names below by position, so both lists must keep the same order.
    float *delays[] = {&s.delayGravity,   &s.delayAirFriction, &s.delayRotate, &s.delayVelocityX,
                       &s.delayVelocityY, &s.delayScaleX,      &s.delayScaleY};
    const char *delayNames[] = {"delay_gravity",    "delay_air_friction", "delay_rotate", "delay_velocity_x",
                                "delay_velocity_y", "delay_scale_x",      "delay_scale_y"};
    for (size_t i = 0; i < 7; i++) {
        // Delays are read in seconds and kept in ticks, fractions included: 0.25 becomes 25. A
        // default left in place here is scaled too.
        read(delayNames[i], *delays[i]);
        *delays[i] *= 100.0f;
    }
    return s;
}

VyEffectExplode::VyEffectExplode(VyEffectTarget *target, const Settings &given, float seconds)
    : VyEffect(target, kVyEffectExplode), settings(given) {
    drawsElement = true;
    totalTicks = effectTicks(seconds);
    Settings &s = settings;
    // Written so that NaN returns here as well. The effect still counts its ticks, with no pieces
    // to show.
    if (!(s.parts > 0.0f)) return;  // no pieces (and no division by nothing)
    if (s.parts > kMaxParts) {
        KLog::warning("Effects", "explode parts %.1f cut to %.0f", double(s.parts), double(kMaxParts));
        s.parts = kMaxParts;
    }
    VyDrawnElement &element = target->effectDrawn();
    const VyQuadTransform &q = element.quad();
    const float w = q.width.numberOr0(), h = q.height.numberOr0();
    pieceWidth = w / s.parts;
    pieceHeight = h / s.parts;
    VyTexture *texture = element.renderable() ? element.renderable()->texture() : nullptr;
    const float texW = texture && texture->graphic ? texture->width : 0.0f;
    const float texH = texture && texture->graphic ? texture->height : 0.0f;

    const float x = q.x.numberOr0(), y = q.y.numberOr0(), px = q.pivotX.numberOr0(), py = q.pivotY.numberOr0();
    const float angle = q.angle.numberOr0();
    const float sine = ZTrigTables::sinDeg(angle), cosine = ZTrigTables::cosDeg(angle);
    // The element's top left corner, found by turning the pivot offset by the angle. At angle 0
    // this is x - px * w: x 100, width 80 and pivot 0.5 give 60.
    const float ox = x - px * w * cosine - py * h * sine, oy = y - py * h * cosine + px * w * sine;
    const float ex = x + s.offsetExplodeX, ey = y + s.offsetExplodeY;

    const int side = int(std::ceil(s.parts));
    pieces.reserve(size_t(side) * size_t(side));
    for (int i = 0; float(i) < s.parts; i++) {
        for (int j = 0; float(j) < s.parts; j++) {
            Piece piece;
            const float cx = ox + (float(i) + 0.5f) * pieceWidth, cy = oy + (float(j) + 0.5f) * pieceHeight;
            float dx = cx - ex, dy = cy - ey;
            piece.rotationSpeed = uniform(s.rotationMin, s.rotationMax);
            // Away from the burst point, swung by up to angleOffset degrees either way. Only the
            // velocity uses the swung direction; the piece itself starts at its place in the grid.
            const float direction = std::atan2(dy, dx) + uniform(-s.angleOffset, s.angleOffset) * 3.1415927f / 180.0f;
            const float length = std::hypot(dx, dy);
            dx = std::cos(direction) * length;
            dy = std::sin(direction) * length;
            const float speed = uniform(s.minSpeed, s.maxSpeed);
            piece.airFriction = uniform(s.airFrictionMin, s.airFrictionMax);
            piece.life = uniform(0.0f, 1.0f) * float(totalTicks);
            piece.scaleXGoal = uniform(s.scaleXMin, s.scaleXMax);
            piece.scaleYGoal = uniform(s.scaleYMin, s.scaleYMax);
            // The velocity: d set to the speed's length; a zero d flies right.
            if (speed == 0.0f) {
                piece.vx = piece.vy = 0.0f;
            } else if (length == 0.0f) {
                piece.vx = speed;
                piece.vy = 0.0f;
            } else {
                // For d = (30, 40) the length is 50, so speed 10 gives vx 6 and vy 8. A negative
                // speed flies towards the burst point.
                piece.vx = dx / length * speed;
                piece.vy = dy / length * speed;
            }
            piece.quad.x.setNumber(cx);
            piece.quad.y.setNumber(cy);
            piece.quad.width.setNumber(pieceWidth);
            piece.quad.height.setNumber(pieceHeight);
            piece.quad.baseWidth.setNumber(1.0f);
            piece.quad.baseHeight.setNumber(1.0f);
            piece.srcLeft = float(i) * texW / s.parts;
            piece.srcTop = float(j) * texH / s.parts;
            piece.srcRight = float(i + 1) * texW / s.parts;
            piece.srcBottom = float(j + 1) * texH / s.parts;
            pieces.push_back(piece);
        }
    }
}

void VyEffectExplode::tick() {
    if (!countTick()) return;
    linkDrawing();
    const Settings &s = settings;
    const float t = float(ticks);
    const float progress = totalTicks ? t / float(totalTicks) : 1.0f;
    for (Piece &p : pieces) {
        // The delays are compared strictly, so one of 50 ticks first lets go on tick 51. Gravity
        // and friction change the velocity even while the x and y delays hold the piece still, and
        // it then sets off with what it has gathered.
        if (s.delayGravity < t) {
            p.vx += s.gravityX;
            p.vy += s.gravityY;
        }
        if (s.delayAirFriction < t && p.airFriction != 0.0f) {
            // Friction is a divisor per tick: 1.25 takes 10 to 8 and then to 6.4, 1 changes
            // nothing, and values between 0 and 1 speed the piece up.
            p.vx /= p.airFriction;
            p.vy /= p.airFriction;
        }
        if (s.delayRotate < t) p.quad.angle.setNumber(p.quad.angle.number + p.rotationSpeed);
        if (s.delayVelocityX < t) p.quad.x.setNumber(p.quad.x.number + p.vx);
        if (s.delayVelocityY < t) p.quad.y.setNumber(p.quad.y.number + p.vy);
        // Progress counts from the start of the effect, not from the end of the delay: goal 3
        // gives twice the width halfway, at once if the delay ends there.
        if (s.delayScaleX < t) p.quad.width.setNumber((progress * (p.scaleXGoal - 1.0f) + 1.0f) * pieceWidth);
        if (s.delayScaleY < t) p.quad.height.setNumber((progress * (p.scaleYGoal - 1.0f) + 1.0f) * pieceHeight);
    }
}

void VyEffectExplode::draw(float) {
    VyDrawnElement &element = target->effectDrawn();
    VyRenderable *renderable = element.renderable();
    VyTexture *texture = renderable ? renderable->texture() : nullptr;
    VyEngine *engine = renderable ? renderable->engine() : nullptr;
    if (!texture || !texture->graphic || !engine) return;
    VyTexture::bindTexture(engine, texture, 0);
    const float t = float(ticks);
    // Pieces whose life is over go (the last takes the place).
    for (size_t i = 0; i < pieces.size();) {
        if (pieces[i].life <= t) {
            // i stays, because the piece moved in from the end has not been tested yet.
            pieces[i] = pieces.back();
            pieces.pop_back();
        } else {
            i++;
        }
    }
    const float r = element.red().numberOr0(), g = element.green().numberOr0(), b = element.blue().numberOr0();
    float corners[8];
    for (Piece &p : pieces) {
        // The last fifth of a life fades out: with life 100, tick 90 gives 1 - 10 / 20 = 0.5. The
        // pass above leaves only lives greater than t, so the divisor is above 0.
        if (t > 0.8f * p.life) p.alpha = 1.0f - (t - 0.8f * p.life) / (0.2f * p.life);
        texture->graphic->setBlitColor(r, g, b, p.alpha);
        p.quad.corners(corners);
        const float source[8] = {p.srcLeft,  p.srcTop,    p.srcRight, p.srcTop,
                                 p.srcRight, p.srcBottom, p.srcLeft,  p.srcBottom};
        texture->drawQuad(engine, source, corners);
    }
    engine->unbindTexture();
    // The graphic belongs to the texture, not to the effect, so the last piece's tint and fade
    // must not stay set on it.
    texture->graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}
