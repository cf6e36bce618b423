#pragma once
// Idle motion: an element that lives on its own. It swings its angle back and forth, sways its
// position around where it was placed (smoothly, or along random curves), pulses its scale and
// breathes its opacity, each with its own period and optional random variation per cycle.
//
// Made by the scene loader from an element's 'D' record and held by the element (shared with the
// element's copies, which it does not move). restart() once after the scene was loaded, update()
// once per tick. It writes the element's "x", "y", "sx", "sy" and "angle" as numbers and offers an
// opacity offset that the element adds to its alpha. Main thread only once the scene runs.

#include "engine/content/scenefiles/ZScenePoint.h"

#include <cstdint>

class ZSceneElement;

class VyElementIdleMotion {
public:
    // The 17 values of a 'D' record, in record order. Periods are in seconds.
    struct Settings {
        int32_t enabled = 0;
        float swingPeriod = 0.0f;
        float swingAmplitude = 0.0f;  // degrees
        int32_t swingRandom = 0;
        float pulsePeriod = 0.0f;
        float pulseAmplitudeX = 0.0f;  // percent of scale
        float pulseAmplitudeY = 0.0f;
        int32_t pulseRandom = 0;
        int32_t easedCurve = 0;
        float swayPeriod = 0.0f;
        float swayDistanceX = 0.0f;
        float swayDistanceY = 0.0f;
        int32_t swayRandomX = 0;
        int32_t swayRandomY = 0;
        float opacityPeriod = 0.0f;
        float opacityAmplitude = 0.0f;  // percent; below 0 no offset
        int32_t opacityRandom = 0;
    };

    // Zeroes everything and remembers the element (observed; it outlives the motion's use).
    void init(ZSceneElement *element);
    // Sets the motion up from the element's current values (only when enabled is exactly 1).
    void restart();
    // One tick (nothing when not enabled).
    void update();

    // The point at t of the quadratic curve p0, p1, p2.
    static ZScenePoint bezier(const ZScenePoint &p0, const ZScenePoint &p1, const ZScenePoint &p2, float t);

    // The element's drawn alpha takes this offset while variesAlpha().
    bool variesAlpha() const { return settings.enabled != 0 && m_opacityPeriod != 0.0f; }
    float opacityOffset() const { return m_opacityOffset; }

    Settings settings;

private:
    static float random01();
    static float uniform(float a, float b) { return a + random01() * (b - a); }
    void newSwaySegment(bool horizontal);

    ZSceneElement *m_element = nullptr;
    ZScenePoint m_curve[3];
    ZScenePoint m_curvePoint;
    float m_swingCounter = 0.0f;
    int32_t m_pulseCounter = 0;
    int32_t m_swayCounter = 0;
    int32_t m_opacityCounter = 0;
    float m_swingBase = 0.0f;
    int32_t m_swingDirection = 0;
    float m_swingUpper = 0.0f;
    float m_swingLower = 0.0f;
    float m_swingPeriod = 0.0f;  // ticks
    float m_swingAmplitude = 0.0f;
    float m_centreX = 0.0f;
    float m_centreY = 0.0f;
    float m_swayX = 0.0f;  // working distances
    float m_swayY = 0.0f;
    float m_swayPeriod = 0.0f;  // ticks
    float m_baseSx = 0.0f;
    float m_baseSy = 0.0f;
    float m_pulseX = 0.0f;  // fractions
    float m_pulseY = 0.0f;
    float m_pulsePeriod = 0.0f;  // ticks
    float m_opacityFraction = 0.0f;
    float m_opacityPeriod = 0.0f;  // ticks
    float m_opacityOffset = 0.0f;
    // The configured values that random draws start from (periods in ticks).
    float m_configSwingPeriod = 0.0f;
    float m_configSwingAmplitude = 0.0f;
    float m_configSwayX = 0.0f;
    float m_configSwayY = 0.0f;
    float m_configSwayPeriod = 0.0f;
    float m_configPulseX = 0.0f;
    float m_configPulseY = 0.0f;
    float m_configPulsePeriod = 0.0f;
    float m_configOpacity = 0.0f;
    float m_configOpacityPeriod = 0.0f;
};
