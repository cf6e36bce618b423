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
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyShader.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"

#include <algorithm>
#include <cmath>

namespace {

// Indices of the inheritance flags.
enum : int { kInheritX = 0, kInheritY = 1, kInheritZ = 2, kInheritAngle = 4, kInheritScaleX = 6, kInheritScaleY = 7 };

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
            syncSpine(kSpineTick);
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

void ZSceneElement::syncSpine(float seconds) {
    // The skeleton's own scale factor applies once, in its update.
    attachments().spineAnimation->x = quad().x.numberOr0();
    attachments().spineAnimation->y = quad().y.numberOr0();
    attachments().spineAnimation->scaleX = transform.worldScaleX;
    attachments().spineAnimation->scaleY = transform.worldScaleY;
    attachments().spineAnimation->rotation = m_cells.m_angle.numberOr0();
    attachments().spineAnimation->update(seconds);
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
    if (transform.pendingZSet) m_cells.m_z.setNumber(transform.pendingZ);
    if (colourPending()) {
        editDrawCells().red.setNumber(pendingColour()[0]);
        editDrawCells().green.setNumber(pendingColour()[1]);
        editDrawCells().blue.setNumber(pendingColour()[2]);
        m_cells.m_a.setNumber(pendingColour()[3]);
    }
    editDrawCells().quad.x.setNumber(m_cells.m_x.numberOr0());
    editDrawCells().quad.y.setNumber(m_cells.m_y.numberOr0());
    // A picked element shrinking before its flight draws at the shrink's scale.
    const float scaleX = parts().isShrinking() ? parts().pickup()->shrink.scaleX : m_cells.m_sx.numberOr0();
    const float scaleY = parts().isShrinking() ? parts().pickup()->shrink.scaleY : m_cells.m_sy.numberOr0();
    transform.worldScaleX = scaleX;
    transform.worldScaleY = scaleY;
    editDrawCells().quad.angle.setNumber(m_cells.m_angle.numberOr0());
    transform.worldZ = m_cells.m_offsetZ.numberOr0() + m_cells.m_z.numberOr0();

    if (const ZSceneElement *p = links.parent) {
        const float px = p->quad().x.numberOr0(), py = p->quad().y.numberOr0();
        float dx = p->transform.worldScaleX * m_cells.m_x.numberOr0();
        float dy = p->transform.worldScaleY * m_cells.m_y.numberOr0();
        if (!transform.inherit[kInheritX]) dx -= px;
        if (!transform.inherit[kInheritY]) dy -= py;
        if (transform.inherit[kInheritZ]) transform.worldZ += p->transform.worldZ;
        const float parentAngle = p->quad().angle.numberOr0();
        const float s = ZTrigTables::sinDeg(parentAngle), c = ZTrigTables::cosDeg(parentAngle);
        float ox, oy;
        if (transform.inherit[kInheritX] || transform.inherit[kInheritY]) {
            // Local y points up from the parent.
            ox = dx * c - dy * s;
            oy = -dx * s - dy * c;
        } else {
            // Scene positions turned about the parent with it.
            ox = dx * c + dy * s;
            oy = dy * c - dx * s;
        }
        editDrawCells().quad.x.setNumber(px + ox);
        editDrawCells().quad.y.setNumber(py + oy);
        if (transform.inherit[kInheritAngle])
            editDrawCells().quad.angle.setNumber(parentAngle + m_cells.m_angle.numberOr0());
        if (transform.inherit[kInheritScaleX]) transform.worldScaleX = p->transform.worldScaleX * scaleX;
        if (transform.inherit[kInheritScaleY]) transform.worldScaleY = p->transform.worldScaleY * scaleY;
    }

    m_cells.m_cx.setNumber(m_hitArea.centreX() + quad().x.numberOr0());
    m_cells.m_cy.setNumber(m_hitArea.centreY() + quad().y.numberOr0());
    editDrawCells().quad.width.setNumber(transform.baseWidth * transform.worldScaleX);
    editDrawCells().quad.height.setNumber(transform.baseHeight * transform.worldScaleY);
    editDrawCells().quad.baseWidth.setNumber(transform.baseWidth);
    editDrawCells().quad.baseHeight.setNumber(transform.baseHeight);
}

VyParticlePool *ZSceneElement::particlePool() const {
    VyElementHost *host = m_scene ? m_scene->host() : nullptr;
    return host ? &host->particles() : nullptr;
}

void ZSceneElement::dropEmitters() {
    touchDraw();
    VyParticlePool *pool = particlePool();
    for (VyParticleSystemInstance **held : {&m_emitters.emitter, &m_emitters.secondEmitter}) {
        if (!*held) continue;
        if (pool) pool->giveBackInstance(*held);
        *held = nullptr;
    }
}

void ZSceneElement::startHeldEmitter() {
    editEmitters().emitterStarted = true;
    if (!emitters().emitter) return;
    emitters().emitter->start(this, true, scene(), this, 0.0f, 0.0f);
    if (m_cells.m_emission.numberOr0() > 0.5f && m_cells.isActive()) emitters().emitter->preEmit();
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
        const float s = transform.parallaxSmoothing;
        transform.parallaxX = pointerX * s + transform.parallaxX * (1.0f - s);
        transform.parallaxY = pointerY * s + transform.parallaxY * (1.0f - s);
        if (!links.parent) {
            const float px = transform.parallaxX * transform.parallaxAmount,
                        py = transform.parallaxY * transform.parallaxAmount;
            if (std::fabs(px) > 0.1f && transform.parallaxOnX) editDrawCells().quad.x.setNumber(quad().x.numberOr0() - px);
            if (std::fabs(py) > 0.1f && transform.parallaxOnY) editDrawCells().quad.y.setNumber(quad().y.numberOr0() - py);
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

    updateEmitters();
    if (attachments().spineAnimation && m_visible && attachments().spineEnabled) syncSpine(0.0f);
    if (m_video) updateVideo();

    // A copy shares its source's box; only the owner ticks it.
    if (textInput && textInput->owner == this) textInput->update();

    int position = 0;
    if (renderable() && renderable()->loopPosition(static_cast<int>(frameTime()), &position))
        setCurrentFrame(static_cast<float>(position) / 100.0f);

    return busy;
}

void ZSceneElement::updateEmitters() {
    VyParticlePool *pool = particlePool();
    if (!pool) return;
    const bool initialising = m_scene && m_scene->initialising();
    if (!m_visible || initialising) {
        if (emitters().emitter) emitters().emitter->clear();
        return;
    }
    if (!emitters().emitterStarted && !emitters().emitter && particleSystem()) {
        editEmitters().emitter = pool->takeInstance();
        startHeldEmitter();
    }
    if (emitters().emitter) {
        if (m_cells.m_active.numberOr0() < 0.0f) {
            emitters().emitter->clear();
            m_cells.m_active.setNumber(0.0f);
        }
        emitters().emitter->update(
            m_cells.isActive() ? std::clamp(roundToInt(m_cells.m_emission.numberOr0() * 2.0f), 0, 2) : 0);
        // A dead emitter goes back to the pool and the element lets go of it: the pool hands it to
        // the next user.
        if (!emitters().emitter->running) {
            pool->giveBackInstance(emitters().emitter);
            editEmitters().emitter = nullptr;
        }
    }
    if (emitters().secondEmitter) {
        emitters().secondEmitter->update(1);
        if (emitters().secondEmitter->running) {
            emitters().secondEmitter->alphaFactor =
                std::max(emitters().secondEmitter->alphaFactor - emitters().secondEmitterDecay, 0.0f);
        } else {
            pool->giveBackInstance(emitters().secondEmitter);
            editEmitters().secondEmitter = nullptr;
        }
    }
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
    stableInsertionSort(list, [](const ZSceneElement &e) { return e.transform.worldZ; });
}
