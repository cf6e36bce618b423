#pragma once
// What a scene element asks of the scene it belongs to: the engine and script side it draws and
// runs with, the screen and camera it is placed on, the scene's tick and drawing under way, its
// effects and small value cells, and the calls a scene answers for its elements (the kind's
// drawing before an element, ghost copies, curve tracks). The scene implements it (VyScene); the
// element reaches its scene only through it, so that the element room needs nothing of the scene
// room above it.
//
// Ownership: the scene owns its elements; an element observes its scene through this interface.
// Threads: as the scene (built on the content's building thread, then main thread only).

#include "engine/content/draw/VySceneView.h"

#include <cstdint>

class VyEffectList;
class VyElementHost;
class VyEngine;
class VyScene;
class VySceneScript;
class VyScriptContent;
class ZSceneElement;
class ZValue;
class VySceneDrawState;
struct VyScreenLayout;

class VyElementScene {
public:
    virtual ~VyElementScene();

    // The scene itself, for those who know scenes (scripts, the content, the kinds).
    virtual VyScene *asScene() = 0;
    // The engine (null for tools and tests), the script side of the content, the scene's script.
    virtual VyEngine *engine() const = 0;
    virtual VyScriptContent &content() const = 0;
    virtual VySceneScript &script() const = 0;
    // What the element may use of the content hosting the scene, or null.
    virtual VyElementHost *host() const = 0;
    // The screen layout of the host; an empty one (all sizes 0) without a host.
    virtual const VyScreenLayout &layout() const = 0;
    // The camera as the pointer mapping sees it this moment.
    virtual VySceneView cameraView() const = 0;
    // The camera's world-to-screen mapping: about the screen centre by scale, then shifted by x, y.
    struct CameraShift {
        float scale = 1.0f;
        float x = 0.0f;
        float y = 0.0f;
    };
    virtual CameraShift cameraShift() const = 0;
    // The pointer's parallax offset from the screen centre (-1..1 each way), taken again from this
    // tick's pointer when refresh; false when the scene's parallax does not follow the pointer.
    virtual bool parallaxPointer(bool refresh, float &x, float &y) = 0;

    // Ticks the scene has run, and whether its init runs now.
    virtual int32_t ticksRun() const = 0;
    virtual bool initialising() const = 0;
    // The frame being drawn while the scene draws, else null.
    virtual VySceneDrawState *drawing() const = 0;
    // The effects running on the scene's elements.
    virtual VyEffectList &effects() = 0;
    // count value cells from the scene's pool, freed with the scene.
    virtual ZValue *allocateValues(int count) = 0;
    // The value cell of the scene variable of that name, found or created; null only when memory
    // runs out.
    virtual ZValue *variable(const char *variableName) = 0;

    // The kind's own drawing at a step of the scene's draw (VyScene::draw says when each comes).
    enum class DrawStep : uint8_t { BeforeElement, OverElements };
    virtual void drawKind(DrawStep step, ZSceneElement *element, VySceneDrawState &state) = 0;
    // The ghost effect's copies: a copy of source with a copy of its picture, and its deletion.
    virtual ZSceneElement *makeGhostClone(const ZSceneElement &source) = 0;
    virtual void deleteGhostClone(ZSceneElement *clone) = 0;
};
