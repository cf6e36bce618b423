#pragma once
// Cuts a hole in an element's image in the shape of another element's image: where the brush
// element overlaps the target, the brush's alpha is taken from the target's. The composition runs
// on the CPU in a copy of the target's pixels, redone from the untouched pixels whenever either
// element moves or changes size (the hole follows the brush), and is drawn from a picture of the
// effect's own in place of the element. Endless. Exact for elements drawn upright; rotation is not
// taken into account. Owned by the effect list, with its picture and pixel buffers; the brush
// element is observed. Main thread only.

#include <memory>
#include <vector>

#include "engine/objects/VyEffect.h"
#include "engine/objects/VyQuadTransform.h"

class KGraphic;

class VyEffectBrushCpu : public VyEffect {
public:
    // Null unless both elements' pictures could be read.
    static std::unique_ptr<VyEffectBrushCpu> create(VyEffectTarget *target, VyEffectTarget *brush);

    ~VyEffectBrushCpu() override;
    void tick() override;
    void draw(float alpha) override;

    // The eight watched values: element x, y, brush x, y (world), element w, h, brush w, h.
    struct State {
        float values[8] = {};
        bool operator==(const State &other) const;
    };

    VyEffectTarget *brush;
    bool changed = false;
    VyPoint corners[4];
    VyPoint brushCorners[4];
    int width = 0, height = 0;
    int brushWidth = 0, brushHeight = 0;
    State states[2];
    int stateIndex = 0;
    std::vector<uint32_t> targetPixels;
    std::vector<uint32_t> brushPixels;
    std::vector<uint32_t> work;

private:
    VyEffectBrushCpu(VyEffectTarget *target, VyEffectTarget *brush);
    State currentState() const;
    void compose();

    std::unique_ptr<KGraphic> m_picture;
};
