#pragma once
// What a scene element has only when it uses it, made together on the first use of any of it:
// most elements use none, and the element's own record stays small. The hover sound, drag,
// pickup, the completions (what runs when its frame animation or fade ends, its timeline events)
// and the hit mask read next to its picture are kept and changed here; the text, the custom
// properties and the attachments change how the element draws, so the element keeps them behind
// calls of its own (ZSceneElement::makeTextPart, editProperties, editAttachments).
//
// Ownership: the element owns its parts by value; each part (ZSceneElementText, ZSceneElementDrag,
// ZSceneElementPickup) is made one by one within, on first write; the hit mask, like the text field
// and the attachments, is shared with the element's copies. Readers take a missing part as one of
// defaults.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include "engine/content/draw/ZHitMask.h"
#include "engine/content/element/ZSceneElementDrag.h"
#include "engine/content/element/ZSceneElementHoverSound.h"
#include "engine/content/element/ZSceneElementPickup.h"
#include "engine/content/element/ZSceneElementAttachments.h"
#include "engine/content/element/ZSceneElementCompletions.h"
#include "engine/content/element/ZSceneElementText.h"
#include "engine/core/base/ZPropertiesArray.h"

#include <memory>

class VyElementParts {
public:
    VyElementParts();
    VyElementParts(const VyElementParts &) = delete;
    VyElementParts &operator=(const VyElementParts &) = delete;
    ~VyElementParts();

    ZSceneElementHoverSound *hoverSound() const { return m_slots ? m_slots->hoverSound.get() : nullptr; }
    ZSceneElementHoverSound &makeHoverSound();

    ZSceneElementDrag *drag() const { return m_slots ? m_slots->drag.get() : nullptr; }
    ZSceneElementDrag &makeDrag();
    bool isDragging() const { return drag() && drag()->dragging; }
    // Ends a drag (nothing when none runs).
    void stopDragging() {
        if (ZSceneElementDrag *part = drag()) part->dragging = false;
    }

    ZSceneElementPickup *pickup() const { return m_slots ? m_slots->pickup.get() : nullptr; }
    ZSceneElementPickup &makePickup();
    bool isShrinking() const { return pickup() && pickup()->shrink.counter > 0; }

    // What runs when the frame animation or the fade completes, and the timeline events; null
    // while the element has none of them.
    ZSceneElementCompletions *completions() const { return m_slots ? &m_slots->completions : nullptr; }
    ZSceneElementCompletions &editCompletions() { return make().completions; }

    // The mask read next to the element's picture, shared with its copies; empty without one.
    const std::shared_ptr<ZHitMask> &hitMask() const;
    void setHitMask(std::shared_ptr<ZHitMask> mask);

private:
    // The element keeps its text, properties and attachments behind its own calls (they change
    // how it draws), and resets and copies its parts with its other state.
    friend class ZSceneElement;

    // The custom properties, and the "animate_frames" one found among them (null: none), valid
    // while animateFramesKnown.
    struct Properties {
        ZPropertiesArray list;
        const ZNamedValue *animateFrames = nullptr;
        bool animateFramesKnown = false;
    };
    struct Slots {
        std::unique_ptr<ZSceneElementText> text;
        std::unique_ptr<ZSceneElementHoverSound> hoverSound;
        std::unique_ptr<ZSceneElementDrag> drag;
        std::unique_ptr<ZSceneElementPickup> pickup;
        std::unique_ptr<Properties> properties;
        ZSceneElementAttachments attachments;
        ZSceneElementCompletions completions;
        std::shared_ptr<ZHitMask> hitMask;
    };
    Slots &make();

    std::unique_ptr<Slots> m_slots;
};
