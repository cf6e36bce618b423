#pragma once
// The member cells of a scene element that scripts read and write through
// ZSceneElement::getMember: its place, turn, scale and depth, its base alpha, its hotspot centre,
// its switches (saved, tooltip, active, pointer-active, hint), its index, its inventory item and
// its emission, and the values that name it. Each cell stays at its address as long as the
// element, so a script or a track may keep a pointer to it. Those a frame reads to draw the
// element ("current_frame", "ignore_camera", the colour, flips and quad) are in its draw record
// (VyDrawnElement::drawCells).
//
// Ownership: a component the element owns by value. Everyone reads the cells through the const
// accessors; code outside the element changes them only through the operations below, which say
// what happens; the element (a friend) resets them, fills the values that name it and hands out
// the cells to scripts, tracks and effects.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include "engine/core/base/ZValue.h"

#include <cstdint>

class VyInventoryItem;

class ZSceneElementCells {
public:
    // Position ("x", "y") in the parent's frame, depth ("z") and a depth offset ("offset_z") added
    // to it, turn in degrees ("angle"), scale ("sx", "sy").
    const ZValue &x() const { return m_x; }
    const ZValue &y() const { return m_y; }
    const ZValue &z() const { return m_z; }
    const ZValue &angle() const { return m_angle; }
    const ZValue &sx() const { return m_sx; }
    const ZValue &sy() const { return m_sy; }
    // Base alpha ("a"; "alpha", the effective one, is recomputed every tick).
    const ZValue &a() const { return m_a; }
    // World position of the hotspot centre ("cx", "cy"), written by the transform step.
    const ZValue &cx() const { return m_cx; }
    const ZValue &cy() const { return m_cy; }
    const ZValue &noSerialize() const { return m_noSerialize; }
    const ZValue &tooltipActive() const { return m_tooltipActive; }
    const ZValue &active() const { return m_active; }
    const ZValue &proActive() const { return m_proActive; }
    const ZValue &noHint() const { return m_noHint; }
    const ZValue &index() const { return m_index; }
    const ZValue &inventory() const { return m_inventory; }
    const ZValue &emission() const { return m_emission; }      // particle emission and video play switch
    const ZValue &sceneValue() const { return m_sceneValue; }  // "scene"
    const ZValue &selfValue() const { return m_selfValue; }    // the element as a value
    const ZValue &nameValue() const { return m_nameValue; }    // "name"

    // "active" rounded half away from zero is above 0.
    bool isActive() const;
    // "pro_active" / "no_hint" rounded is not 0: what the hint search may point at.
    bool isProActive() const;
    bool isNoHint() const;

    void moveTo(float x, float y) {
        m_x.setNumber(x);
        m_y.setNumber(y);
    }
    // One coordinate alone, the other kept as it is (a drag along one axis).
    void moveXTo(float x) { m_x.setNumber(x); }
    void moveYTo(float y) { m_y.setNumber(y); }
    void setDepth(float z) { m_z.setNumber(z); }
    void setDepthOffset(float offset) { m_offsetZ.setNumber(offset); }
    void turnTo(float degrees) { m_angle.setNumber(degrees); }
    void setScale(float sx, float sy) {
        m_sx.setNumber(sx);
        m_sy.setNumber(sy);
    }
    void setScaleX(float sx) { m_sx.setNumber(sx); }
    void setScaleY(float sy) { m_sy.setNumber(sy); }
    // Turns the particle emission (or a video's play) on or off: 0 off, 1 on, 2 at double rate.
    void setEmission(float emission) { m_emission.setNumber(emission); }
    // "active": 0 stops the element's own work (tracks, video, emitters), below 0 ends its emitter.
    void setActive(float active) { m_active.setNumber(active); }
    void setIndex(int index) { m_index.setNumber(static_cast<float>(index)); }
    // The inventory item (of any kind) the element stands for.
    void setInventoryItem(VyInventoryItem *item) { m_inventory.setObject(item, ZValueType::InventoryItem); }
    // A copy made at run time is saved with its scene unless neverSaved.
    void setNeverSaved(bool neverSaved) { m_noSerialize.setNumber(neverSaved ? 1.0f : 0.0f); }
    void setBaseAlpha(float a) { m_a.setNumber(a); }

    // The same with a cell's value as it stands, number or not: copied from another element, or
    // put back after a change made only for one step.
    void moveTo(const ZValue &x, const ZValue &y) {
        m_x = x;
        m_y = y;
    }
    void setDepth(const ZValue &z) { m_z = z; }
    void turnTo(const ZValue &degrees) { m_angle = degrees; }
    void setScale(const ZValue &sx, const ZValue &sy) {
        m_sx = sx;
        m_sy = sy;
    }

    // The cells that tracks and effects animate: they keep the cell's address and write it on
    // their ticks, as a script does through the element's member lookup.
    enum class Animated : uint8_t { X, Y, Z, Angle, Sx, Sy, A, Emission };
    ZValue &animated(Animated which);
    // The element as a value, as scripts receive it when they name the element.
    ZValue &selfCell() { return m_selfValue; }

private:
    friend class ZSceneElement;

    ZValue m_x, m_y, m_z, m_offsetZ, m_angle, m_sx, m_sy;
    ZValue m_a;
    ZValue m_cx, m_cy;
    ZValue m_noSerialize, m_tooltipActive, m_active, m_proActive, m_noHint, m_index, m_inventory;
    ZValue m_emission;
    ZValue m_sceneValue;
    ZValue m_selfValue;
    ZValue m_nameValue;
    ZValue m_parentValue;  // "parent", refilled on every read
};
