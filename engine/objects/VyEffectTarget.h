#pragma once
// What an effect reads and writes of the element it acts on. Each of the content's scene elements
// has an object implementing this interface (ZSceneElementEffectTarget); the scene objects never
// see the content module, so every effect holds a VyEffectTarget.
//
// The target owns nothing of the effect: the effect list of the element's scene owns the
// effects, and the element only observes the one that draws it (VyDrawnElement::drawingEffect).
// Main thread only.

#include <cstdint>
#include <memory>

#include "engine/core/base/ZValue.h"

class VyDrawnElement;
class VyEffectList;
class VyEngine;
class VySceneScript;

// Values an effect asks the element's transform step to take on the next tick. While a flag is
// set the step copies the value into the property on every tick (apply).
struct VyPendingTransform {
    bool positionSet = false;
    float x = 0.0f;
    float y = 0.0f;
    bool angleSet = false;
    float angle = 0.0f;
    bool sxSet = false;
    float sx = 0.0f;
    bool sySet = false;
    float sy = 0.0f;

    // Copies every flagged value into its property cell, as a number.
    void apply(ZValue &xCell, ZValue &yCell, ZValue &angleCell, ZValue &sxCell, ZValue &syCell) const;
};

// The game's clip state: on or off, and the rectangle (x1, y1, x2, y2) in screen pixels.
struct VyClipState {
    bool on = false;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class VyEffectTarget {
public:
    // The property values the effects read and write ("x", "y", "angle", "sx", "sy", "a").
    enum class Value : int { X, Y, Angle, Sx, Sy, A };

    virtual ~VyEffectTarget() {
        if (m_life) *m_life = nullptr;
    }

    // A handle that reads this target while it lives and null once it is gone: an effect kept in
    // the list of another scene than its element's (the wobbles) may outlive the element.
    std::shared_ptr<VyEffectTarget *> lifeHandle() {
        if (!m_life) m_life = std::make_shared<VyEffectTarget *>(this);
        return m_life;
    }
    // A wobble-once runs on the element, whichever scene's list keeps it: one at a time.
    bool wobblingOnce = false;

    // The drawn part: renderable, colour, world quad, drawing-effect link, pending transform.
    virtual VyDrawnElement &effectDrawn() = 0;
    virtual ZValue &effectValue(Value which) = 0;
    // The size of the element's image at scale 1 ("w" and "h" are these times "sx", "sy").
    virtual float &effectBaseWidth() = 0;
    virtual float &effectBaseHeight() = 0;
    // The effect list of the element's scene (the one owner of the element's effects), or null.
    virtual VyEffectList *effectList() = 0;
    // The script context of the element's scene, or null.
    virtual VySceneScript *effectScript() = 0;
    // The cell {element, Element} scripts see.
    virtual const ZValue *effectSelfValue() = 0;
    // The custom property of an interned name (added with value none when create is set), or null.
    virtual ZValue *effectProperty(const char *internedName, bool create) = 0;
    // The effect target of an element value (type element, as scripts hold them), or null.
    virtual VyEffectTarget *effectTargetOf(const ZValue &elementValue) = 0;
    // The content's tick counter (images animated by time).
    virtual int effectContentTick() = 0;
    // The engine whose batch draws, or null (tools, tests without a window).
    virtual VyEngine *effectEngine() = 0;

    // The element's quad draw: its renderable's source rectangle (left, top, right, bottom) into
    // four destination corners (TL, TR, BR, BL) with an opacity; afterwards the picture's blit
    // colour is white again. The scene element adds its mask and wave grid.
    virtual void effectDrawImageQuad(float opacity, const float corners[8], const float rect[4]);

    // ---- what the ghost effect asks of the content (the defaults do nothing) ----

    // A copy of the element in its scene's element list and update order, drawing a copy of its
    // renderable, with its pending "sx"/"sy" flags set. A clone is never saved with its scene and
    // has no idle motion of its own. Null when none can be made.
    virtual VyEffectTarget *effectClone() { return nullptr; }
    // Takes a clone made by effectClone out of its scene (every occurrence), releases what it
    // acquired and deletes it with its renderable copy.
    virtual void effectDeleteClone(VyEffectTarget *clone) {}
    // The element's own fade: show (visible at once) or hide (at the end) over ticks; fx fades do
    // not keep the content waiting.
    virtual void effectStartFade(bool show, int ticks, bool fx) {}
    virtual void effectSetVisible(bool visible) {}
    // True while the element shows a particle system or plays a video.
    virtual bool effectShowsParticlesOrVideo() { return false; }

    // ---- clipping (the rope) ----

    // Clips drawing to the screen bounds of an element's turned quad (null: this element's crop
    // element), seen through the scene's camera; the clip state before goes to saved. False, with
    // nothing changed, when there is nothing to clip to.
    virtual bool effectBeginClip(VyDrawnElement *clipElement, VyClipState &saved) { return false; }
    // Makes a state kept by effectBeginClip the game's clip state again.
    virtual void effectEndClip(const VyClipState &saved) {}
    // One more pending action for the content's current tick (it waits while any is pending).
    virtual void effectCountBusy() {}

    // A property value as a number: 0 unless it holds one.
    float number(Value which) { return effectValue(which).numberOr0(); }
    void setNumber(Value which, float value) { effectValue(which).setNumber(value); }

private:
    std::shared_ptr<VyEffectTarget *> m_life;  // made when first asked for
};
