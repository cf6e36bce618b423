// A scene element in a save, and the element the pointer takes.

#include "engine/content/element/VyElementHost.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/system/KLog.h"

namespace {

// The file versions from which each group of fields is in a save.
constexpr int kBaseVersion = 10;
// Each constant is the first version that holds its fields, so the tests use >=. A version 24 save
// has the no-hint cell but not the frame state, the parent, the take-on-press flag or the colour
// channels.
constexpr int kNoHintVersion = 23;
constexpr int kFrameStateVersion = 25;
constexpr int kParentVersion = 29;
constexpr int kTakeOnPressVersion = 34;
constexpr int kColourVersion = 36;

// Passes one bit of marks through the archive as a flag of its own, leaving the other bits alone.
// When the archive fails, marks stays as it was.
bool serializeMark(VyScriptSaveArchive &archive, uint16_t &marks, uint16_t mark) {
    bool on = (marks & mark) != 0;
    if (!archive.serializeFlag(on)) return false;
    marks = on ? uint16_t(marks | mark) : uint16_t(marks & ~mark);
    return true;
}

// A frame number as the save keeps it: a whole 32-bit number in four raw bytes.
bool serializeFrame(VyScriptSaveArchive &archive, float &frame) {
    // The cast drops the fraction, so frame 12.75 is saved as 12. The frame in memory keeps its
    // fraction on a save, since only a read writes it back.
    int32_t whole = static_cast<int32_t>(frame);
    if (!archive.serializeBytes(&whole, 4)) return false;
    if (archive.isLoading()) frame = static_cast<float>(whole);
    return true;
}

}  // namespace

// One routine both writes and reads, so the order of the calls is the save's layout: a new field
// needs its own version test, and no call can move. It stops at the first failure, and what was
// already read into the element stays there.
bool ZSceneElement::serialize(VyScriptSaveArchive &archive) {
    m_bookkeeping.m_modified = true;
    const int version = archive.version();
    // A version 9 save, for example, holds none of these fields. That counts as success, and the
    // element keeps the values it has.
    if (version < kBaseVersion) return true;
    const bool loading = archive.isLoading();
    if (loading) touchDraw();  // what is read back may change how it draws

    VyPendingTransform &held = editPending();
    // Works on a copy that reaches the animator only through restore(), so a failure among these
    // fields leaves the animator unchanged. Before version 25 the speed and both flags keep their
    // present values.
    VyElementAnimator::Animation animation = m_animator.animation();
    if (!serializeFrame(archive, animation.firstFrame) || !serializeFrame(archive, animation.lastFrame)) return false;
    if (version >= kFrameStateVersion) {
        if (!archive.serializeFloat(animation.frameSpeed) || !archive.serializeFloat(editDrawCells().frameTime) ||
            !archive.serializeFlag(animation.running) || !archive.serializeFlag(animation.fx))
            return false;
    }
    if (loading) m_animator.restore(animation);
    if (!archive.serializeFlag(held.positionSet) || !archive.serializeFloat(held.x) ||
        !archive.serializeFloat(held.y) || !archive.serializeFlag(m_transform.m_zPinned) ||
        !archive.serializeFlag(editColourPending()))
        return false;
    // The channels follow only when the flag just passed is set. A version 35 save with the flag
    // set has no channels, and the present ones stay.
    if (version >= kColourVersion && colourPending()) {
        for (int channel = 0; channel < 4; channel++)
            if (!archive.serializeFloat(editPendingColour()[channel])) return false;
    }
    float alphaFactor = m_animator.fade().alphaFactor;
    if (!archive.serializeFloat(m_transform.m_pinnedZ) || !archive.serializeFlag(held.angleSet) ||
        !archive.serializeFloat(held.angle) || !archive.serializeFloat(alphaFactor))
        return false;
    if (loading) m_animator.setAlphaFactor(alphaFactor);
    if (version >= kParentVersion) {
        ZSceneElement *savedParent = m_links.m_parent;
        if (!archive.serializeElementRef(savedParent)) return false;
        if (loading) {
            // An element is never its own parent; the scene rebuilds its update order after the read.
            m_links.m_parent = savedParent == this ? nullptr : savedParent;
            // The name changes together with the pointer, so a parent dropped here leaves no old
            // name behind.
            m_links.m_parentName = m_links.m_parent ? m_links.m_parent->name() : nullptr;
        }
    }
    if (!archive.serializeFlag(m_visible) || !archive.serializeValue(m_cells.m_active) ||
        !archive.serializeValue(m_cells.m_proActive))
        return false;
    // Four marks go here and three more after the drag mode. That split is part of the layout, so
    // they cannot be joined into one run.
    if (!serializeMark(archive, m_interaction.m_marks, kMarkLook) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkPick) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkGoTo) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkMove))
        return false;
    // The drag part is made on a read only when the save holds more than its defaults.
    ZSceneElementDrag drag = parts().drag() ? *parts().drag() : ZSceneElementDrag();
    if (!archive.serializeElementRef(drag.moveTarget)) return false;
    // A drag part that already exists takes the value even when it is null, which clears its old
    // target.
    if (loading && (parts().drag() || drag.moveTarget)) parts().makeDrag().moveTarget = drag.moveTarget;
    if (!archive.serializeBytes(&drag.mode, 1)) return false;
    // A mode outside 0 to kMaxMode fails the whole call, on a save as well as on a read. The move
    // target has already been stored by then.
    if (drag.mode < 0 || drag.mode > ZSceneElementDrag::kMaxMode) {
        KLog::error("Save", "element '%s' has the drag mode %d", name() ? name() : "", int(drag.mode));
        return false;
    }
    if (loading && (parts().drag() || drag.mode != 0)) parts().makeDrag().mode = drag.mode;
    if (!serializeMark(archive, m_interaction.m_marks, kMarkRotate) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkClick) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkSlide))
        return false;
    if (version >= kTakeOnPressVersion) {
        bool takeOnPress = parts().drag() && parts().drag()->takeOnPress;
        if (!archive.serializeFlag(takeOnPress)) return false;
        if (loading && (parts().drag() || takeOnPress)) parts().makeDrag().takeOnPress = takeOnPress;
    }
    if (!archive.serializeBytes(&m_interaction.m_pointerIndex, 1)) return false;
    if (version >= kNoHintVersion && !archive.serializeValue(m_cells.m_noHint)) return false;

    // The element the running emitter was started from.
    ZSceneElement *emitterSource =
        m_emitters.emitter() ? dynamic_cast<ZSceneElement *>(m_emitters.emitter()->owner) : nullptr;
    if (!archive.serializeElementRef(emitterSource)) return false;
    // The reference is passed through on every read to keep the place in the save, but the emitter
    // restarts only while the archive is resolving.
    if (loading && archive.isResolving() && emitterSource) m_emitters.restartFrom(*emitterSource);
    ZSceneElement *savedPrototype = m_links.m_prototype;
    if (!archive.serializeElementRef(savedPrototype)) return false;
    if (loading && archive.isResolving() && savedPrototype && savedPrototype != this) {
        // Keeps the element's own picture only when it has no prototype yet. With one,
        // renderable() may already be the prototype's picture, and storing that would lose the
        // element's own.
        if (!m_links.m_prototype) m_links.m_ownRenderable = renderable();
        m_links.m_prototype = savedPrototype;
        setRenderable(savedPrototype->renderable());
    }
    ZSceneElementHoverSound hover = parts().hoverSound() ? *parts().hoverSound() : ZSceneElementHoverSound();
    if (!archive.serializeSoundRef(hover.sound) || !archive.serializeFloat(hover.volume)) return false;
    // A volume of 0.5 without a sound is enough to make the part. The make call has to come first,
    // because the line after it uses the part through its pointer.
    if (loading && (parts().hoverSound() || hover.sound || hover.volume != 1.0f)) {
        parts().makeHoverSound().sound = hover.sound;
        parts().hoverSound()->volume = hover.volume;
    }
    // Starts from a copy of the whole part, so moving it back keeps what the save does not hold,
    // such as the font, the layout and the offsets.
    ZSceneElementText text = textPart() ? *textPart() : ZSceneElementText();
    const ZSceneElementText plain;
    bool differs = false, read = true;
    for (ZValue ZSceneElementText::*cell :
         {&ZSceneElementText::text, &ZSceneElementText::textKey, &ZSceneElementText::textColorR,
          &ZSceneElementText::textColorG, &ZSceneElementText::textColorB}) {
        ZValue &value = text.*cell;
        read = archive.serializeValue(value);
        if (!read) break;
        const ZValue &before = plain.*cell;
        // One cell that differs from a fresh part in type or bits is enough to give an element
        // without a text part one.
        differs = differs || value.type != before.type || value.integer64 != before.integer64;
    }
    // The cells read before a failure keep their new values.
    if (loading && (textPart() || differs)) makeTextPart() = std::move(text);
    return read;
}

void ZSceneElement::take() {
    VyElementHost *host = m_scene ? m_scene->host() : nullptr;
    // An fx fade, which update() does not count as busy work. It starts even when there is no host
    // to hold the element.
    startFade(false, 5, true);
    if (!host) return;
    // The previous element must be let go before the host takes this one: untake() returns early,
    // without the script call and the fade back in, once the host holds another element.
    if (ZSceneElement *previous = host->takenElement(); previous && previous != this) previous->untake();
    host->setTakenElement(this);
    // The picture stays loaded while the pointer carries it, whatever the scene does.
    if (m_takenPicture) m_takenPicture->release();
    // The pointer is kept so that the later release goes to the very picture acquired here, even
    // if the element's picture has changed since.
    m_takenPicture = renderable();
    if (m_takenPicture) m_takenPicture->acquire();
}

// Gives up the held picture on every path. After that the extension may handle the rest itself by
// returning true, and an element the host does not hold stops there.
void ZSceneElement::untake() {
    VyElementHost *host = m_scene ? m_scene->host() : nullptr;
    if (m_takenPicture) m_takenPicture->release();
    m_takenPicture = nullptr;
    if (extension() && extension()->untake(*this)) return;
    if (!host || host->takenElement() != this) return;
    VySceneScript *root = m_scene->content().rootScript();
    VyScriptFunction *handler = root ? root->function("on_untake_element") : nullptr;
    // The handler runs while the host still holds this element, so the host is cleared only after
    // it.
    if (handler && (handler->declaration || handler->nativeHandler)) handler->call(true, 0);
    host->setTakenElement(nullptr);
    startFade(true, 5, true);
}

void ZSceneElement::fireOnEndMove() {
    VyElementHost *host = m_scene ? m_scene->host() : nullptr;
    if (!host) return;
    // The handlers read the drag's end element: this one while they run.
    ZSceneElement *const released = host->releasedElement();
    host->setReleasedElement(this);
    m_scene->script().topBlock.runTaskHandlers(m_scene->script(), ZId::on_end_move, this);
    // Puts back the earlier element rather than null, so a call made while another release is
    // being handled does not disturb that one.
    host->setReleasedElement(released);
}
