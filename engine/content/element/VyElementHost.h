#pragma once
// What a scene element asks of the content hosting its scene: the content's tick count, the
// particle pool its emitters come from, and the elements the pointer carries and just released.
// The scenes' host (VySceneHost) is one; the element reaches it through its scene
// (VyElementScene::host).
//
// Ownership: the content owns the host; elements observe it. Threads: main thread only.

#include <cstdint>

class VyParticlePool;
class ZSceneElement;

class VyElementHost {
public:
    virtual ~VyElementHost();

    // Logic ticks the content has run.
    virtual int32_t tickCount() const = 0;
    // The pool the elements' emitters come from.
    virtual VyParticlePool &particles() = 0;
    // The element the pointer carries after a take, or null.
    virtual ZSceneElement *takenElement() = 0;
    virtual void setTakenElement(ZSceneElement *element) = 0;
    // The element whose drag ended: the on_end_move handlers read it.
    virtual ZSceneElement *releasedElement() = 0;
    virtual void setReleasedElement(ZSceneElement *element) = 0;
};
