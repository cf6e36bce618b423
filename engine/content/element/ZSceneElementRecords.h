#pragma once
// The plain records a scene element keeps its state in, one per concern: its links to other
// things, what its transform step reads and writes, its frame animation, its fade, what its
// completions run, its emitters and its attachments. The element holds one of each and hands
// them out; their fields are read and written by the element's code and the
// loaders, built-ins and kinds that serve it. What the element must keep true when it changes
// (its visibility, the picture it shows, its attachments and emitters, its name) is not here: the
// element keeps that behind calls of its own.
//
// Threads: as their element (built on the content's building thread, then main thread only).

#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <memory>
#include <vector>

class SpineAnimation;
class VyElementIdleMotion;
class VyParticleSystemInstance;
class VyRenderable;
class VyScene;
struct VyScriptClosure;
class VyScriptSignal;
class VyShader;
class ZSceneElement;

// What the element is tied to: its picture's name, its parent, the elements it borrows a picture
// from, and the scenes its name leads to. Every pointer is observed. The parent's name and link
// come first: the element keeps them in the cache line its name is in (ZSceneElement).
struct ZSceneElementLinks {
    const char *parentName = nullptr;  // interned parent name from the scene file, resolved by the build
    ZSceneElement *parent = nullptr;
    const char *imageName = nullptr;     // interned picture or resource name
    ZSceneElement *prototype = nullptr;  // lends its renderable
    // set_image: the element whose image this one shows, and the renderable it showed before the
    // first such change (kept through later ones).
    ZSceneElement *imageSource = nullptr;
    VyRenderable *originalRenderable = nullptr;
    VyRenderable *ownRenderable = nullptr;  // kept aside while a prototype's is borrowed
    const char *tooltipKey = nullptr;
    // Scenes the element's name leads to (VyElementNameScripts): through a "portal_" element, the zoom
    // zone of a "zz_" or "mho" element, the hidden-object scene of an "ho" or "mho" element. All
    // scenes of a content live as long as the content.
    VyScene *portalScene = nullptr;
    VyScene *linkedScene = nullptr;
    VyScene *hoScene = nullptr;
    bool isBackPortal = false;  // a portal whose picture is "back"
};

// What the transform step keeps beside the cells: the picture's size, the world values it
// writes, what the element inherits from its parent, a z set by scripts, and the parallax.
struct ZSceneElementTransform {
    float baseWidth = 0.0f;  // picture size at scale 1
    float baseHeight = 0.0f;
    float worldZ = 0.0f;
    float worldScaleX = 1.0f;  // written by the transform step with the quad
    float worldScaleY = 1.0f;
    // x, y, z, a fourth, angle, a sixth, horizontal scale, vertical scale, a ninth (the fourth,
    // sixth and ninth are only kept and copied).
    bool inherit[9] = {true, true, true, true, true, true, true, true, true};
    // A z set by scripts: while on, the transform step copies it into "z" on every tick, as it
    // does the pending position, angle and colour, so that tracks cannot move it away.
    bool pendingZSet = false;
    float pendingZ = 0.0f;
    float parallaxX = 0.0f;  // eased pointer offset
    float parallaxY = 0.0f;
    float parallaxAmount = 0.0f;
    float parallaxSmoothing = 0.0f;
    int32_t parallaxOnX = 0;
    int32_t parallaxOnY = 0;
};

// A timeline event (the built-in event): it raises its signal whenever the rounded frame
// position, taken modulo the loop length for positions of 0 or more, equals its time.
struct ZSceneElementTimelineEvent {
    VyScriptSignal *signal = nullptr;  // of a script context of the content
    int32_t time = 0;                  // ticks
};

// The frame animation (the counter is the drawn part's frameTime); what its completions run is
// in the element's completions part.
struct ZSceneElementAnimation {
    int32_t frameCount = 0;  // largest key time of the element's tracks
    float firstFrame = 0.0f;
    float lastFrame = 0.0f;
    float frameSpeed = 1.0f;
    bool running = false;
    bool fx = false;
    bool afterPending = false;  // complete once more when the free-running loop wraps
    bool afterFx = false;
};

// A fade in or out over ticks, and the factor the effective alpha is multiplied by; what its end
// runs is in the element's completions part.
struct ZSceneElementFade {
    bool isShow = false;
    bool fx = false;
    int32_t length = 0;  // ticks
    int32_t counter = 0;
    float alphaFactor = 1.0f;
};

// What runs when the element's frame animation or fade completes (each closure replacing an
// earlier one), and its timeline events: a part the element makes on first use.
struct ZSceneElementCompletions {
    std::unique_ptr<VyScriptClosure> animationDone;
    std::unique_ptr<VyScriptClosure> animationAfter;  // when the free-running loop wraps
    std::unique_ptr<VyScriptClosure> fadeDone;
    std::vector<ZSceneElementTimelineEvent> timelineEvents;
};

// The particle emitters the element runs, from the content's pool, given back (and forgotten)
// when they die.
struct ZSceneElementEmitters {
    VyParticleSystemInstance *emitter = nullptr;
    VyParticleSystemInstance *secondEmitter = nullptr;
    float secondEmitterDecay = 0.0f;
    bool emitterStarted = false;
};

// What is attached to the element and changes how it draws: a skeletal animation, a material (or
// the file it comes from, loaded by the first draw: the device shader is made on the main thread,
// and scenes may be built on the content loader's), and its idle motion. Shared with its copies.
struct ZSceneElementAttachments {
    std::shared_ptr<SpineAnimation> spineAnimation;
    bool spineEnabled = false;
    std::shared_ptr<VyShader> shader;
    const char *shaderFile = nullptr;  // interned
    std::shared_ptr<VyElementIdleMotion> idleMotion;
};
