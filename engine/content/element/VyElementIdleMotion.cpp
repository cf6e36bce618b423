/*
 * Runs four independent cycles on one element: angle, position, scale and an opacity offset.
 * init() resets everything, settings included, so the settings are filled in after it. restart()
 * then takes the element's current values as the base and turns seconds into ticks at 100 a second
 * and percents into fractions, and update() steps one counter per cycle. The tick that finds a
 * counter at its period moves nothing in that cycle; it resets the counter and draws new random
 * values where asked.
 */
#include "engine/content/element/VyElementIdleMotion.h"

#include "engine/content/element/ZSceneElement.h"
#include "framework/system/KRandom.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
}

// Dividing by 2^32 maps an unsigned 32-bit draw to 0..1; rounding to float can make the highest
// draws exactly 1.
float VyElementIdleMotion::random01() { return static_cast<float>(KRandom::next() * (1.0 / 4294967296.0)); }

// Interpolates along both legs, then between the two results: x values 0, 10, 0 at t 0.5 give 5
// and 5, so 5. t is not clamped; a sway period that is not whole takes it slightly above 1 on the
// last tick.
ZScenePoint VyElementIdleMotion::bezier(const ZScenePoint &p0, const ZScenePoint &p1, const ZScenePoint &p2, float t) {
    const ZScenePoint a{p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t};
    const ZScenePoint b{p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t};
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

void VyElementIdleMotion::init(ZSceneElement *element) {
    *this = VyElementIdleMotion();
    m_element = element;
    // A null element is allowed: restart() and update() then do nothing.
    if (element) m_curve[0] = {element->cells().x().numberOr0(), element->cells().y().numberOr0()};
}

void VyElementIdleMotion::restart() {
    if (settings.enabled != 1 || !m_element) return;
    ZSceneElement &e = *m_element;
    const float angle = e.cells().angle().numberOr0();
    const float x = e.cells().x().numberOr0();
    const float y = e.cells().y().numberOr0();

    if (settings.swingPeriod > 0.0f) {
        m_swingBase = angle;
        m_swingUpper = angle + settings.swingAmplitude;
        m_swingLower = angle - settings.swingAmplitude;
        e.cells().turnTo(angle - settings.swingAmplitude);
        m_swingAmplitude = m_configSwingAmplitude = settings.swingAmplitude;
        m_swingDirection = 0;
        m_swingPeriod = m_configSwingPeriod = settings.swingPeriod * 100.0f;
    }

    m_centreX = x;
    m_centreY = y;
    m_configSwayX = settings.swayDistanceX;
    m_configSwayY = settings.swayDistanceY;
    m_swayPeriod = m_configSwayPeriod = settings.swayPeriod * 100.0f;
    const float dx = settings.swayDistanceX;
    const float dy = settings.swayDistanceY;
    // Without random sway, d3 and e3 are the reach of the cosine sway until the next restart: a
    // distance of 10 gives a reach between 5 and 15.
    const float d1 = uniform(dx / 2, 1.5f * dx), d2 = uniform(dx / 2, 1.5f * dx), d3 = uniform(dx / 2, 1.5f * dx);
    const float e1 = uniform(dy / 2, 1.5f * dy), e2 = uniform(dy / 2, 1.5f * dy), e3 = uniform(dy / 2, 1.5f * dy);
    m_curve[0] = {x, y};
    m_curve[1] = {x + d1, y + e1};
    m_curve[2] = {x - d2, y - e2};
    m_curvePoint = {x + d3 / 2, y + e3 / 2};
    m_swayX = d3;
    m_swayY = e3;

    // With sx at 0 both base scales keep their earlier values, which are 0 after init().
    if (e.cells().sx().numberOr0() != 0.0f) {
        m_baseSx = e.cells().sx().numberOr0();
        m_baseSy = e.cells().sy().numberOr0();
    }
    // From here on the configured pulse amplitudes are fractions.
    m_pulseX = m_configPulseX = settings.pulseAmplitudeX * 0.01f;
    m_pulseY = m_configPulseY = settings.pulseAmplitudeY * 0.01f;
    m_pulsePeriod = m_configPulsePeriod = settings.pulsePeriod * 100.0f;

    m_opacityFraction = settings.opacityAmplitude * 0.01f;
    m_configOpacity = settings.opacityAmplitude;
    m_opacityPeriod = m_configOpacityPeriod = settings.opacityPeriod * 100.0f;

    if (settings.swingRandom) {
        // A whole number of ticks lets the counter land exactly on the period, where the half
        // swing is complete.
        m_swingPeriod = std::floor(uniform(0.8f * m_configSwingPeriod, 1.2f * m_configSwingPeriod));
        // The first random amplitude is one to two thirds of the configured one, later ones two
        // thirds to all of it: for 12 degrees, 4 to 8 and then 8 to 12.
        m_swingAmplitude = 2.0f * m_configSwingAmplitude / 3.0f - random01() * m_configSwingAmplitude / 3.0f;
    }
    if (settings.swayRandomX || settings.swayRandomY)
        m_swayPeriod = uniform(0.8f * m_configSwayPeriod, m_configSwayPeriod);
    // Needs the centre and m_curve[2] set above, as the new segment is built from both.
    if (settings.swayRandomX) newSwaySegment(true);
    if (settings.swayRandomY) newSwaySegment(false);
    if (settings.pulseRandom) {
        const float g = uniform(50.0f, 120.0f);
        m_pulseX = m_configPulseX * g * 0.01f;
        m_pulseY = m_configPulseY * g * 0.01f;
        m_pulsePeriod = uniform(0.8f * m_configPulsePeriod, 1.2f * m_configPulsePeriod);
    }
    if (settings.opacityRandom) {
        m_opacityPeriod = uniform(0.8f * m_configOpacityPeriod, 1.2f * m_configOpacityPeriod);
        m_opacityFraction = random01() * m_configOpacity * 0.01f;
    }
}

// Replaces one axis of the curve and leaves the other alone, so the two axes can be random
// independently. The segment starts at the element's present coordinate, which avoids a jump
// between segments.
void VyElementIdleMotion::newSwaySegment(bool horizontal) {
    const float configured = horizontal ? m_configSwayX : m_configSwayY;
    const float distance = uniform(configured / 2, configured);
    const float coordinate = horizontal ? m_element->cells().x().numberOr0() : m_element->cells().y().numberOr0();
    const float centre = horizontal ? m_centreX : m_centreY;
    auto axis = [horizontal](ZScenePoint &p) -> float & { return horizontal ? p.x : p.y; };
    (horizontal ? m_swayX : m_swayY) = distance;
    axis(m_curve[0]) = coordinate;
    // The value is below 1 for draws under 2 / 2.95, about 0.68, so roughly two segments in three
    // try the lower side first.
    const bool formA = static_cast<int>(random01() * 2.95f - 1.0f) < 1;
    if (formA) {
        // The old end point is read here before the next statement overwrites it.
        axis(m_curve[1]) = axis(m_curve[2]) - distance / 2;
        // The test uses half the distance but the move takes all of it. With centre 100 and
        // distance 20, a start at 95 goes to 75, while a start at 85 fails the test (75 is below
        // 80) and turns back to 105.
        axis(m_curve[2]) =
            coordinate - distance / 2 < centre - distance ? coordinate + distance : coordinate - distance;
    } else {
        axis(m_curve[1]) = axis(m_curve[2]) + distance / 2;
        axis(m_curve[2]) =
            coordinate + distance / 2 <= centre + distance ? coordinate + distance : coordinate - distance;
    }
}

void VyElementIdleMotion::update() {
    if (!settings.enabled || !m_element) return;
    ZSceneElement &e = *m_element;

    if (m_swingAmplitude != 0.0f) {
        if (m_swingPeriod > 0.0f && m_swingPeriod > m_swingCounter) {
            m_swingCounter += 1.0f;
            // 1 - cos runs from 0 to 2 over the period, so a half swing covers twice the
            // amplitude, slow at both ends: amplitude 5 over 200 ticks gives 5 degrees at tick 100
            // and 10 at tick 200.
            float v = (1.0f - std::cos(kPi * m_swingCounter / m_swingPeriod)) * m_swingAmplitude;
            if (m_swingDirection == 0) v = -v;
            e.cells().turnTo(m_swingBase + v);
        } else {
            const float angle = e.cells().angle().numberOr0();
            if (settings.swingRandom) {
                // Drawn from the configured values, not the last drawn ones, so the variation does
                // not build up over the cycles.
                m_swingPeriod = std::floor(uniform(0.8f * m_configSwingPeriod, 1.2f * m_configSwingPeriod));
                m_swingAmplitude = uniform(2.0f * m_configSwingAmplitude / 3.0f, m_configSwingAmplitude);
                // m_swingDirection still names the half just finished, so 0 means the next one
                // goes up. The amplitude is cut when twice its size would pass the limit: at angle
                // 4 with limit 10, amplitude 5 would reach 14, so it becomes 3 and ends at 10.
                const bool up = m_swingDirection == 0;
                const float limit = up ? m_swingUpper : m_swingLower;
                if (up ? angle + 2 * m_swingAmplitude > limit : angle - 2 * m_swingAmplitude < limit)
                    m_swingAmplitude = std::fabs(std::fabs(angle) - std::fabs(limit)) / 2;
            }
            m_swingDirection = m_swingDirection ? 0 : 1;
            m_swingBase = angle;
            m_swingCounter = 0.0f;
        }
    }

    if (settings.swayDistanceX != 0.0f || settings.swayDistanceY != 0.0f) {
        if (m_swayPeriod > 0.0f && m_swayPeriod > static_cast<float>(m_swayCounter)) {
            m_swayCounter++;
            // Both axes share this phase, even when one follows the random curve and the other the
            // cosine.
            const float phase = static_cast<float>(m_swayCounter) / m_swayPeriod;
            if (settings.swayRandomX || settings.swayRandomY) {
                const float t = settings.easedCurve ? (1.0f - std::cos(kPi * phase)) / 2 : phase;
                m_curvePoint = bezier(m_curve[0], m_curve[1], m_curve[2], t);
            }
            if (settings.swayDistanceX != 0.0f) {
                if (settings.swayRandomX) e.cells().moveXTo(m_curvePoint.x);
                else e.cells().moveXTo(m_centreX + std::cos(2 * kPi * phase) * m_swayX);
            }
            if (settings.swayDistanceY != 0.0f) {
                if (settings.swayRandomY) e.cells().moveYTo(m_curvePoint.y);
                else e.cells().moveYTo(m_centreY + std::cos(2 * kPi * phase) * m_swayY);
            }
        } else {
            if (settings.swayRandomX || settings.swayRandomY)
                m_swayPeriod = uniform(0.8f * m_configSwayPeriod, m_configSwayPeriod);
            if (settings.swayRandomX) newSwaySegment(true);
            if (settings.swayRandomY) newSwaySegment(false);
            m_swayCounter = 0;
        }
    }

    if (m_pulsePeriod > 0.0f && m_pulsePeriod > static_cast<float>(m_pulseCounter)) {
        m_pulseCounter++;
        const float s = std::sin((2 * kPi * static_cast<float>(m_pulseCounter) + kPi) / m_pulsePeriod);
        // The scale swings around its base: base 1 with fraction 0.1 stays within 0.9 and 1.1. The
        // floor of 0 keeps a deep pulse from making it negative.
        if (m_pulseX != 0.0f) e.cells().setScaleX(std::max(0.0f, m_baseSx + s * m_pulseX));
        if (m_pulseY != 0.0f) e.cells().setScaleY(std::max(0.0f, m_baseSy + s * m_pulseY));
    } else if (m_pulsePeriod > 0.0f) {
        if (settings.pulseRandom) {
            const float g = uniform(50.0f, 120.0f);
            // g is a percentage here; the multiplication by 0.01 below makes the result a fraction
            // again.
            if (m_configPulseX != 0.0f) m_pulseX = m_configPulseX * g;
            if (m_configPulseY != 0.0f) m_pulseY = m_configPulseY * g;
            m_pulsePeriod = uniform(0.8f * m_configPulsePeriod, 1.2f * m_configPulsePeriod);
            m_pulseX *= 0.01f;
            m_pulseY *= 0.01f;
        }
        m_pulseCounter = 0;
    }

    if (m_opacityPeriod > 0.0f && m_opacityPeriod > static_cast<float>(m_opacityCounter)) {
        m_opacityCounter++;
        // A negative amplitude leaves the offset as it was, 0 after init(). An amplitude of 30
        // moves it between -0.3 and 0.3.
        if (settings.opacityAmplitude >= 0.0f)
            m_opacityOffset = std::sin((2 * kPi * static_cast<float>(m_opacityCounter) - kPi / 2) / m_opacityPeriod) *
                              m_opacityFraction;
    } else if (m_opacityPeriod > 0.0f) {
        if (settings.opacityRandom) {
            m_opacityPeriod = uniform(0.8f * m_configOpacityPeriod, 1.2f * m_configOpacityPeriod);
            m_opacityFraction = random01() * m_configOpacity * 0.01f;
        }
        m_opacityCounter = 0;
    }
}
