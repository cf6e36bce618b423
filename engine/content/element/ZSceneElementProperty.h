#pragma once
// A keyframe track: one value of a scene element driven through (time, value) keys.
//
// The scene loader makes tracks from an element's key records; the scene evaluates every track
// once per tick. Key times and values come from the scene's pools (see VyScene) and live with the
// scene; the track owns nothing. Main thread only once the scene runs.

#include "engine/core/base/ZValue.h"

#include <cstdint>

class ZSceneElement;
template <class T>
class ZProducer;

// Interpolation of angles in degrees the short way round, between keys (ta, va) and (tb, vb) at
// time t. Equal key times give vb (the later key holds).
float lerpAngle(int32_t ta, int32_t tb, float va, float vb, float t);

class ZSceneElementProperty {
public:
    // Key count 0, room for capacity keys from the pools, the target kept. With no room (the
    // pools are out of memory) the track takes no keys.
    void init(ZSceneElement *owner, int capacity, ZProducer<int32_t> &timePool, ZProducer<float> &valuePool,
              ZValue *targetCell);

    // Appends a key while there is room; false when the track is full.
    bool addKey(int32_t time, float value);

    // The value at a frame time in ticks (rounded half away from zero): before the first key the
    // first value; past the last key time L the time wraps modulo L (when L >= 1, else the last
    // value holds); between keys linear, or the short way round for an angle track. A time that
    // falls before the first key after wrapping, equal key times and keys out of order never
    // divide by zero or reach beyond the values of the keys around the time. False with no key.
    bool valueAt(float frameTime, float &value) const;

    // Writes the value at the element's frame time into the target (as a number), and the
    // element's "current_frame".
    void evaluate() const;

    ZSceneElement *element = nullptr;
    int count = 0;
    int capacity = 0;
    int32_t *times = nullptr;
    float *values = nullptr;
    ZValue *target = nullptr;
    bool isAngle = false;  // the target is the element's "angle"
};
