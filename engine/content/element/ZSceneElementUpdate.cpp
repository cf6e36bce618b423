// The per-tick work of a scene element: its frame counter and fade, hover highlight, typing,
// world transform through its parent, parallax, idle motion, effective alpha and emitters.

#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/element/VyElementHost.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VyShader.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHoverStep = 0.05f;
constexpr float kSpineTick = 0.01f;  // seconds a skeleton advances per tick

// Moves a pending closure of the element to its scene script's timed closures (it runs in the next
// timed pass; a non-fx one counts as pending work).
void queueElementClosure(const ZSceneElement &element, std::unique_ptr<VyScriptClosure> &closure) {
    if (!closure) return;
    if (!element.sceneSide()) {
        closure.reset();
        return;
    }
    VySceneScript &script = element.sceneSide()->script();
    if (!closure->fx) script.content().tickReport().countPending();
    closure->countdown = 0;
    script.timedClosures.append(closure.release());
}

// Hands the element's world position, scale and "angle" cell to its skeletal animation and
// updates it by seconds (the frame step advances it; the tick's last step only poses it).
void syncSpine(const ZSceneElement &element, float seconds) {
    SpineAnimation &spine = *element.attachments().spineAnimation;
    // The skeleton's own scale factor applies once, in its update.
    spine.x = element.quad().x.numberOr0();
    spine.y = element.quad().y.numberOr0();
    spine.scaleX = element.transform().worldScaleX();
    spine.scaleY = element.transform().worldScaleY();
    spine.rotation = element.cells().angle().numberOr0();
    spine.update(seconds);
}

// Raises the signals of the element's timeline events at its frame position.
void raiseTimelineEvents(const ZSceneElement &element) {
    const ZSceneElementCompletions *done = element.parts().completions();
    if (!done || done->timelineEvents.empty()) return;
    const int32_t position = element.animator().loopPosition(element.frameTime());
    for (const ZSceneElementTimelineEvent &event : done->timelineEvents)
        if (event.time == position && event.signal) event.signal->raiseRequest = true;
}

}  // namespace

void ZSceneElement::updateFrameAnimation() {
    const bool wasRunning = m_animator.animation().running;
    const float before = frameTime();
    if (m_cells.isActive()) {
        editDrawCells().frameTime = m_animator.step(before);
        if (attachments().spineEnabled && attachments().spineAnimation) {
            attachments().spineAnimation->flipX = flippedX();
            attachments().spineAnimation->flipY = flippedY();
            if (colourPending()) {
                attachments().spineAnimation->r = pendingColour()[0];
                attachments().spineAnimation->g = pendingColour()[1];
                attachments().spineAnimation->b = pendingColour()[2];
                attachments().spineAnimation->a = pendingColour()[3];
            }
            syncSpine(*this, kSpineTick);
        }
        // The material's clocks run with the element.
        if (attachments().shader) attachments().shader->update(0.01f);
    }
    raiseTimelineEvents(*this);
    if (!m_animator.completes(wasRunning, before, frameTime())) return;
    ZSceneElementCompletions *done = parts().completions();
    if (done) queueElementClosure(*this, done->animationDone);
    if (m_animator.endLoopWait() && done) queueElementClosure(*this, done->animationAfter);
}

void ZSceneElement::dropClosures() {
    if (!m_parts.m_slots) return;
    m_parts.m_slots->completions.animationDone.reset();
    m_parts.m_slots->completions.animationAfter.reset();
    m_parts.m_slots->completions.fadeDone.reset();
    if (m_parts.m_slots->attachments.spineAnimation) m_parts.m_slots->attachments.spineAnimation->dropPendingClosures();
}

void ZSceneElement::startFrameAnimation(float speed, float first, float last, bool fx,
                                        std::unique_ptr<VyScriptClosure> closure) {
    // The curve the element was walking ends here: its tracks would otherwise follow this
    // animation's positions instead of the element's own tracks.
    if (m_scene) m_scene->dropCurveTracks(*this);
    m_animator.start(speed, first, last, fx);
    editDrawCells().frameTime = first;
    if (closure || m_parts.m_slots) parts().editCompletions().animationDone = std::move(closure);
}

void ZSceneElement::startFade(bool show, int32_t ticks, bool fx, std::unique_ptr<VyScriptClosure> closure) {
    // A running fade with a closure, or a new one with its own, ends first, so that its closure
    // runs and the new fade starts from its beginning; else the new one keeps the proportion done.
    if (m_animator.fading() && (closure || (parts().completions() && parts().completions()->fadeDone))) finishFade();
    m_animator.startFade(show, ticks, fx);
    if (closure || m_parts.m_slots) parts().editCompletions().fadeDone = std::move(closure);
    if (show) setVisible(true);
    if (!m_animator.fading()) finishFade();
}

void ZSceneElement::finishFade() {
    if (!m_animator.endFade()) setVisible(false);
    if (ZSceneElementCompletions *done = parts().completions()) queueElementClosure(*this, done->fadeDone);
}

void ZSceneElement::updateTransform() {
    // Values set by scripts and effects hold against the tracks evaluated before this step.
    pending().apply(m_cells.m_x, m_cells.m_y, m_cells.m_angle, m_cells.m_sx, m_cells.m_sy);
    if (m_transform.zPinned()) m_cells.m_z.setNumber(m_transform.pinnedZ());
    VyDrawCells &drawn = editDrawCells();
    if (colourPending()) {
        drawn.red.setNumber(pendingColour()[0]);
        drawn.green.setNumber(pendingColour()[1]);
        drawn.blue.setNumber(pendingColour()[2]);
        m_cells.m_a.setNumber(pendingColour()[3]);
    }
    ZSceneElementTransform::Local local;
    local.x = m_cells.m_x.numberOr0();
    local.y = m_cells.m_y.numberOr0();
    local.angle = m_cells.m_angle.numberOr0();
    // A picked element shrinking before its flight draws at the shrink's scale.
    local.scaleX = parts().isShrinking() ? parts().pickup()->shrink.scaleX : m_cells.m_sx.numberOr0();
    local.scaleY = parts().isShrinking() ? parts().pickup()->shrink.scaleY : m_cells.m_sy.numberOr0();
    local.depth = m_cells.m_offsetZ.numberOr0() + m_cells.m_z.numberOr0();
    // The parent may be the element itself: it reads the element's own values as they stand.
    drawn.quad.x.setNumber(local.x);
    drawn.quad.y.setNumber(local.y);
    drawn.quad.angle.setNumber(local.angle);
    const ZSceneElementTransform::Placed placed = m_transform.place(local, m_links.m_parent);
    drawn.quad.x.setNumber(placed.x);
    drawn.quad.y.setNumber(placed.y);
    drawn.quad.angle.setNumber(placed.angle);

    m_cells.m_cx.setNumber(m_hitArea.centreX() + placed.x);
    m_cells.m_cy.setNumber(m_hitArea.centreY() + placed.y);
    drawn.quad.width.setNumber(m_transform.baseWidth() * m_transform.worldScaleX());
    drawn.quad.height.setNumber(m_transform.baseHeight() * m_transform.worldScaleY());
    drawn.quad.baseWidth.setNumber(m_transform.baseWidth());
    drawn.quad.baseHeight.setNumber(m_transform.baseHeight());
}

int32_t ZSceneElement::update(const PointerTargets *targets) {
    VyElementScene *scene = m_scene;
    int32_t busy = m_animator.busyWork(m_cells.isActive());
    if (m_animator.fading()) {
        if (m_animator.tickFade()) finishFade();
        else if (!m_animator.fade().fx) busy++;
    }

    // The highlight holds while the game waits.
    VyTextInput *textInput = this->textInput();
    if ((renderable() || textInput) && !(scene && scene->content().tickReport().waiting())) {
        if (targets && targets->underPointer == this) {
            editDrawCells().hoverAmount = std::min(hoverAmount() + kHoverStep, 1.0f);
            if (textInput && targets->clicked == this) {
                textInput->focused = true;
                textInput->blinkCounter = 1;
            }
        } else {
            editDrawCells().hoverAmount = std::max(hoverAmount() - kHoverStep, 0.0f);
        }
    }

    if (textPart()) {
        ZValue &charsCount = textPart()->charsCount;
        if (charsCount.numberOr0() >= 0.0f && charsCount.isNumber())
            charsCount.setNumber(charsCount.number + textPart()->charsSpeed.numberOr0());
    }

    updateTransform();

    // The scene takes the pointer's offset again on a tick of its content (targets given).
    float pointerX = 0.0f, pointerY = 0.0f;
    if (scene && scene->parallaxPointer(targets != nullptr, pointerX, pointerY)) {
        m_transform.easeParallax(pointerX, pointerY);
        if (!m_links.m_parent) {
            const float shiftX = m_transform.parallaxShiftX(), shiftY = m_transform.parallaxShiftY();
            if (shiftX != 0.0f) editDrawCells().quad.x.setNumber(quad().x.numberOr0() - shiftX);
            if (shiftY != 0.0f) editDrawCells().quad.y.setNumber(quad().y.numberOr0() - shiftY);
        }
    }

    if (attachments().idleMotion) attachments().idleMotion->update();

    if (m_visible) {
        float value = m_animator.fadedAlpha(m_cells.m_a.numberOr0());
        if (attachments().idleMotion && attachments().idleMotion->variesAlpha())
            value += attachments().idleMotion->opacityOffset();
        editDrawCells().alpha.setNumber(value);
    } else {
        editDrawCells().alpha.setNumber(0.0f);
    }

    m_emitters.update();
    if (attachments().spineAnimation && m_visible && attachments().spineEnabled) syncSpine(*this, 0.0f);
    if (m_video) updateVideo();

    // A copy shares its source's box; only the owner ticks it.
    if (textInput && textInput->owner == this) textInput->update();

    int position = 0;
    if (renderable() && renderable()->loopPosition(static_cast<int>(frameTime()), &position))
        setCurrentFrame(static_cast<float>(position) / 100.0f);

    return busy;
}

namespace {

template <class Key>
void stableInsertionSort(ZArray<ZSceneElement *, 0> &list, Key key) {
    for (int i = 1; i < list.count(); i++) {
        ZSceneElement *moving = list[i];
        const float k = key(*moving);
        int j = i - 1;
        while (j >= 0 && k < key(*list[j])) {
            list[j + 1] = list[j];
            j--;
        }
        list[j + 1] = moving;
    }
}

}  // namespace

void sortElementsByWorldZ(ZArray<ZSceneElement *, 0> &list) {
    stableInsertionSort(list, [](const ZSceneElement &e) { return e.transform().worldZ(); });
}
