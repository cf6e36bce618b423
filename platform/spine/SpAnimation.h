#pragma once
// Animations: named sets of timelines that pose a skeleton at a time. Bone timelines (rotate,
// translate, scale) key values relative to the bone's setup pose: a rotation adds degrees, a
// translation adds to the setup position, a scale multiplies the setup scale. Slot timelines set
// the attachment by name and the colour; the event timeline fires events; the draw-order timeline
// reorders the slots; the deform timeline moves the vertices of one mesh attachment.
//
// Between two keys a value follows the curve of the earlier key: linear, stepped (holds the earlier
// value) or a cubic bezier from (0,0) to (1,1) with control points (cx1,cy1) and (cx2,cy2), where x is
// the fraction of time between the keys and y the fraction of the value change.
//
// Ownership: animations belong to their skeleton data; they hold indices into its bones and slots
// and observe its attachments and event data. Threads: applying only reads the animation, so one
// animation may pose skeletons on different threads.

#include <memory>
#include <string>
#include <vector>

class SpSkeleton;
struct SpAttachment;
struct SpEventData;

struct SpCurve {
    enum class Type { Linear, Stepped, Bezier };
    Type type = Type::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;

    // Maps the fraction of time between two keys to the fraction of the value change.
    float apply(float percent) const;
};

// An event as fired: the data's defaults unless the key overrode them.
struct SpEvent {
    const SpEventData *data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

class SpTimeline {
public:
    virtual ~SpTimeline() = default;
    // Poses `skeleton` at `time`, blending by alpha (1 = fully this timeline's value); fires the events
    // after lastTime up to and including time into `events` (may be null).
    virtual void apply(SpSkeleton &skeleton, float lastTime, float time, std::vector<SpEvent> *events,
                       float alpha) const = 0;
    // Time of the last key.
    virtual float duration() const = 0;
};

// Keys shared by the timelines: times in ascending order and the curve that leaves each key.
class SpCurveTimeline : public SpTimeline {
public:
    std::vector<float> times;
    std::vector<SpCurve> curves;
    float duration() const override { return times.empty() ? 0.0f : times.back(); }

protected:
    // Index of the last key at or before `time`, -1 before the first key; with the curved fraction
    // of the way to the next key in `percent` (0 at or after the last key).
    int span(float time, float &percent) const;
};

class SpRotateTimeline : public SpCurveTimeline {
public:
    int boneIndex = 0;
    std::vector<float> angles;
    void apply(SpSkeleton &skeleton, float lastTime, float time, std::vector<SpEvent> *events,
               float alpha) const override;
};

// Translate and scale: two values per key.
class SpTranslateTimeline : public SpCurveTimeline {
public:
    bool scale = false;  // true: a scale timeline, values multiply the setup scale
    int boneIndex = 0;
    std::vector<float> xs, ys;
    void apply(SpSkeleton &skeleton, float lastTime, float time, std::vector<SpEvent> *events,
               float alpha) const override;
};

class SpColorTimeline : public SpCurveTimeline {
public:
    int slotIndex = 0;
    std::vector<float> rgba;  // four values per key
    void apply(SpSkeleton &skeleton, float lastTime, float time, std::vector<SpEvent> *events,
               float alpha) const override;
};

// Sets a slot's attachment; an empty name (null in the file) clears it. Not blended.
class SpAttachmentTimeline : public SpCurveTimeline {
public:
    int slotIndex = 0;
    std::vector<std::string> names;
    void apply(SpSkeleton &skeleton, float lastTime, float time, std::vector<SpEvent> *events,
               float alpha) const override;
};

class SpEventTimeline : public SpCurveTimeline {
public:
    std::vector<SpEvent> keyEvents;  // parallel to times
    void apply(SpSkeleton &skeleton, float lastTime, float time, std::vector<SpEvent> *events,
               float alpha) const override;
};

class SpDrawOrderTimeline : public SpCurveTimeline {
public:
    // Per key: slot indices in drawing order, or empty for the setup order.
    std::vector<std::vector<int>> orders;
    void apply(SpSkeleton &skeleton, float lastTime, float time, std::vector<SpEvent> *events,
               float alpha) const override;
};

// Moves the vertices of one mesh while that mesh is the slot's attachment. For a mesh the keys hold
// whole vertex positions (setup plus the key's offsets); for a skinned mesh they hold the offsets
// added to each bone-weighted position.
class SpDeformTimeline : public SpCurveTimeline {
public:
    int slotIndex = 0;
    const SpAttachment *attachment = nullptr;
    std::vector<std::vector<float>> vertices;  // per key, all of the attachment's values
    void apply(SpSkeleton &skeleton, float lastTime, float time, std::vector<SpEvent> *events,
               float alpha) const override;
};

class SpAnimation {
public:
    std::string name;
    float duration = 0;  // time of the last key of any timeline
    std::vector<std::unique_ptr<SpTimeline>> timelines;

    // Poses the skeleton at `time`. With loop and a duration above 0 both times wrap into the
    // animation, and a wrap fires the events to the end and then those from the start. alpha < 1
    // blends towards the animation's values from the pose the skeleton has (mixing).
    void apply(SpSkeleton &skeleton, float lastTime, float time, bool loop, std::vector<SpEvent> *events,
               float alpha = 1.0f) const;
};
