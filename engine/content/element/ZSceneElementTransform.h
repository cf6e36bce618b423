#pragma once
// Where a scene element stands in the world beside its member cells: the size of its picture at
// scale 1, the world depth and scale its transform step works out from its cells and its parent,
// which of its parent's values it takes on, a depth pinned by scripts, and the parallax that moves
// an element without parent against the pointer.
//
// Ownership: a component the element owns by value. Everyone reads it through the element's const
// accessor; the scene's reader, built-ins and kinds change it through the operations below; the
// element runs its step every tick (ZSceneElement::updateTransform, update), writes the world
// position it gives into its quad, and saves the pinned depth.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <cstdint>

class ZSceneElement;

class ZSceneElementTransform {
public:
    // The parent's values an element takes on, by their place in the scene file's flag string
    // (of 9 flags; the fourth, sixth and ninth are only kept and copied).
    enum Inherit : int {
        kInheritX = 0,
        kInheritY = 1,
        kInheritZ = 2,
        kInheritAngle = 4,
        kInheritScaleX = 6,
        kInheritScaleY = 7
    };
    static constexpr int kInheritFlags = 9;

    // The picture's size at scale 1.
    float baseWidth() const { return m_baseWidth; }
    float baseHeight() const { return m_baseHeight; }
    // What the last step worked out: the world depth (the parent's added when inherited) and
    // scale.
    float worldZ() const { return m_worldZ; }
    float worldScaleX() const { return m_worldScaleX; }
    float worldScaleY() const { return m_worldScaleY; }
    // Whether the element takes on its parent's value which (an Inherit, or any of the 9 flags).
    bool inherits(int which) const { return which >= 0 && which < kInheritFlags && m_inherit[which]; }
    // A depth set by scripts: while pinned, every step copies it into "z" (as it does the held
    // position, turn and colour), so that tracks cannot move it away.
    bool zPinned() const { return m_zPinned; }
    float pinnedZ() const { return m_pinnedZ; }
    // How strongly the pointer's offset moves the element (amount), how fast the offset followed
    // eases to the pointer's (smoothing, the share of the new offset each tick), and along which
    // axes.
    float parallaxAmount() const { return m_parallaxAmount; }
    float parallaxSmoothing() const { return m_parallaxSmoothing; }
    int32_t parallaxOnX() const { return m_parallaxOnX; }
    int32_t parallaxOnY() const { return m_parallaxOnY; }

    void setBaseSize(float width, float height) {
        m_baseWidth = width;
        m_baseHeight = height;
    }
    // The element takes its parent's value which on (or leaves it).
    void setInherit(int which, bool on) {
        if (which >= 0 && which < kInheritFlags) m_inherit[which] = on;
    }
    void setParallax(float amount, int32_t onX, int32_t onY, float smoothing) {
        m_parallaxAmount = amount;
        m_parallaxOnX = onX;
        m_parallaxOnY = onY;
        m_parallaxSmoothing = smoothing;
    }
    void pinZ(float z) {
        m_zPinned = true;
        m_pinnedZ = z;
    }
    void unpinZ() { m_zPinned = false; }
    // What a drawer that places the element itself (not through its step) gives it; the next step
    // works them out again.
    void setWorldScale(float scaleX, float scaleY) {
        m_worldScaleX = scaleX;
        m_worldScaleY = scaleY;
    }
    void setWorldZ(float z) { m_worldZ = z; }
    // The base size as the effects animate it: they keep the address and write it on their ticks.
    float &animatedBaseWidth() { return m_baseWidth; }
    float &animatedBaseHeight() { return m_baseHeight; }

    // ---- the step ----
    // What the step takes of the element: its cells once the held values went in (depth is
    // "offset_z" plus "z"; the scale is a shrinking pickup's while it shrinks).
    struct Local {
        float x = 0.0f, y = 0.0f, angle = 0.0f;
        float scaleX = 1.0f, scaleY = 1.0f;
        float depth = 0.0f;
    };
    // Where the element stands in the world: its quad's position and turn.
    struct Placed {
        float x = 0.0f, y = 0.0f, angle = 0.0f;
    };
    // One step: the world scale and depth from local, and through parent (null for none; its quad
    // and transform as they stand) the world position and turn, each as far as the element takes
    // on the parent's. The element's quad already holds local's position and turn (the parent
    // may be the element itself).
    Placed place(const Local &local, const ZSceneElement *parent);
    // Eases the parallax's offset one tick toward the pointer's (x, y).
    void easeParallax(float pointerX, float pointerY);
    // How far the parallax moves an element without parent against the pointer, along x or y: 0
    // when that axis is off or the move is a tenth of a pixel or less.
    float parallaxShiftX() const;
    float parallaxShiftY() const;

private:
    friend class ZSceneElement;

    float m_baseWidth = 0.0f;
    float m_baseHeight = 0.0f;
    float m_worldZ = 0.0f;
    float m_worldScaleX = 1.0f;
    float m_worldScaleY = 1.0f;
    bool m_inherit[kInheritFlags] = {true, true, true, true, true, true, true, true, true};
    bool m_zPinned = false;
    float m_pinnedZ = 0.0f;
    float m_parallaxX = 0.0f;  // eased pointer offset
    float m_parallaxY = 0.0f;
    float m_parallaxAmount = 0.0f;
    float m_parallaxSmoothing = 0.0f;
    int32_t m_parallaxOnX = 0;
    int32_t m_parallaxOnY = 0;
};
