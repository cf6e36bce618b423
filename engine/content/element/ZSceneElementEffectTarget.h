#pragma once
// A scene element as the effects see it: its values, drawn part, scene, fade and ghost copies, the
// quad draw through its mask and wave grid, and clipping to an element's bounds on screen (the
// rope). Every element has one (ZSceneElement::effectTarget) for as long as it lives; effects hold
// it, never the element, so the scene objects need not know the content module.
//
// Threads: as its element (main thread once the content is swapped in).

#include "engine/objects/VyEffectTarget.h"

class ZSceneElement;

class ZSceneElementEffectTarget final : public VyEffectTarget {
public:
    explicit ZSceneElementEffectTarget(ZSceneElement &element) : m_element(element) {}
    ZSceneElementEffectTarget(const ZSceneElementEffectTarget &) = delete;
    ZSceneElementEffectTarget &operator=(const ZSceneElementEffectTarget &) = delete;

    // The element this target is.
    ZSceneElement &element() const { return m_element; }

    VyDrawnElement &effectDrawn() override;
    ZValue &effectValue(Value which) override;
    float &effectBaseWidth() override;
    float &effectBaseHeight() override;
    VyEffectList *effectList() override;
    VySceneScript *effectScript() override;
    const ZValue *effectSelfValue() override;
    ZValue *effectProperty(const char *internedName, bool create) override;
    // An element value names a scene element, whose target this answers.
    VyEffectTarget *effectTargetOf(const ZValue &value) override;
    int effectContentTick() override;
    VyEngine *effectEngine() override;
    // Ghost copies are the scene's (VyScene::makeGhostClone).
    VyEffectTarget *effectClone() override;
    void effectDeleteClone(VyEffectTarget *clone) override;
    void effectStartFade(bool show, int ticks, bool fx) override;
    void effectSetVisible(bool show) override;
    bool effectShowsParticlesOrVideo() override;
    // One more pending action for the content's tick.
    void effectCountBusy() override;
    // The element's quad draw: through its mask element (the frame's masked drawer) or its wave
    // grid when it has them.
    void effectDrawImageQuad(float opacity, const float corners[8], const float rect[4]) override;
    // Clips to the axis-aligned screen bounds of the clip element's quad through the scene camera,
    // through the engine host's clip state.
    bool effectBeginClip(VyDrawnElement *clipElement, VyClipState &saved) override;
    void effectEndClip(const VyClipState &saved) override;

    // The screen rectangle (x1, y1, x2, y2) around an element's turned quad, seen through the
    // camera of this element's scene.
    void screenBounds(const VyDrawnElement &drawn, float box[4]) const;

private:
    ZSceneElement &m_element;
};
