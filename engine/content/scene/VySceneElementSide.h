#pragma once
// The scene as its elements see it (VyElementScene): the part of what an element asks of its
// scene that the scene answers from its parts (its tick count and init, the frame being drawn,
// the camera's screen mapping, the pointer's parallax, its value pool). The scene derives from it;
// what the scene answers under its own names (engine, script, layout, camera view, ghost copies,
// the kind's drawing) it overrides itself.
//
// Owns nothing: it is the scene. Threads: as the scene.

#include "engine/content/element/VyElementScene.h"

class VyScene;

class VySceneElementSide : public VyElementScene {
public:
    VyScene *asScene() override;
    CameraShift cameraShift() const override;
    bool parallaxPointer(bool refresh, float &x, float &y) override;
    int32_t ticksRun() const override;
    bool initialising() const override;
    VySceneDrawState *drawing() const override;
    ZValue *allocateValues(int count) override;

private:
    const VyScene &scene() const;
};
