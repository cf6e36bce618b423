// The per-tick work of a scene element: its frame counter and fade, hover highlight, typing,
// world transform through its parent, parallax, idle motion, effective alpha and emitters.

#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/scene/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "framework/sound/KSound.h"
#include "engine/core/media/VySound.h"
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
constexpr float kHoverSoundRise = 0.01f;
constexpr float kHoverSoundFall = 0.005f;
constexpr float kMinFrameSpeed = 0.01f;
constexpr float kSpineTick = 0.01f;  // seconds a skeleton advances per tick

float clampUnit(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

bool ZSceneElement::isActive() const { return roundToInt(active.numberOr0()) > 0; }

void ZSceneElement::updateFrameAnimation() {
    const bool wasRunning = frameAnimRunning;
    const float before = frameTime;
    if (isActive()) {
        if (firstFrame > lastFrame) {
            frameTime -= frameSpeed;
            if (lastFrame >= frameTime) {
                frameTime = lastFrame;
                frameAnimRunning = false;
            }
        } else {
            frameTime += frameSpeed;
            // A loop over picture frames runs freely: it completes at once and keeps counting.
            if (firstFrame >= 0.0f) frameAnimRunning = false;
            else if (frameTime >= lastFrame) {
                frameTime = lastFrame;
                frameAnimRunning = false;
            }
        }
        if (spineEnabled && spineAnimation) {
            spineAnimation->flipX = flippedX();
            spineAnimation->flipY = flippedY();
            if (colourPending) {
                spineAnimation->r = pendingColour[0];
                spineAnimation->g = pendingColour[1];
                spineAnimation->b = pendingColour[2];
                spineAnimation->a = pendingColour[3];
            }
            syncSpine(kSpineTick);
        }
        // The material's clocks run with the element.
        if (shader) shader->update(0.01f);
    }
    raiseTimelineEvents();
    if (frameAnimRunning) return;
    bool completes = wasRunning;
    if (!wasRunning && afterAnimatePending && frameCount > 0)
        completes = roundToInt(before) / frameCount < roundToInt(frameTime) / frameCount;
    if (!completes) return;
    queueClosure(frameDoneClosure);
    if (afterAnimatePending) {
        afterAnimatePending = false;
        queueClosure(afterAnimateClosure);
    }
}

void ZSceneElement::raiseTimelineEvents() {
    if (timelineEvents.empty()) return;
    int position = roundToInt(frameTime);
    if (position >= 0 && frameCount > 0) position %= frameCount;
    for (const TimelineEvent &event : timelineEvents)
        if (event.time == position && event.signal) event.signal->raiseRequest = true;
}

void ZSceneElement::queueClosure(std::unique_ptr<VyScriptClosure> &closure) {
    if (!closure) return;
    if (!ownerScene) {
        closure.reset();
        return;
    }
    VySceneScript &script = ownerScene->script();
    if (!closure->fx) script.content().countPending();
    closure->countdown = 0;
    script.timedClosures.append(closure.release());
}

void ZSceneElement::dropClosures() {
    frameDoneClosure.reset();
    afterAnimateClosure.reset();
    fadeDoneClosure.reset();
    if (spineAnimation) spineAnimation->dropPendingClosures();
}

void ZSceneElement::syncSpine(float seconds) {
    // The skeleton's own scale factor applies once, in its update.
    spineAnimation->x = quad.x.numberOr0();
    spineAnimation->y = quad.y.numberOr0();
    spineAnimation->scaleX = worldScaleX;
    spineAnimation->scaleY = worldScaleY;
    spineAnimation->rotation = angle.numberOr0();
    spineAnimation->update(seconds);
}

void ZSceneElement::startFrameAnimation(float speed, float first, float last, bool fx,
                                        std::unique_ptr<VyScriptClosure> closure) {
    // The curve the element was walking ends here: its tracks would otherwise follow this
    // animation's positions instead of the element's own tracks.
    if (ownerScene) ownerScene->dropCurveTracks(*this);
    frameAnimRunning = true;
    firstFrame = first;
    lastFrame = last;
    frameSpeed = speed < kMinFrameSpeed || !std::isfinite(speed) ? kMinFrameSpeed : speed;
    frameAnimFx = fx;
    frameTime = first;
    frameDoneClosure = std::move(closure);
}

void ZSceneElement::startFade(bool show, int32_t ticks, bool fx, std::unique_ptr<VyScriptClosure> closure) {
    if (ticks < 0) ticks = 0;
    if (fadeCounter < fadeLength) {
        // Keeps the proportion of a running fade done; a fade with a closure of its own ends
        // first, so that its closure runs and the new fade starts from its beginning.
        fadeCounter = static_cast<int32_t>(static_cast<int64_t>(fadeCounter) * ticks / fadeLength);
        if (closure || fadeDoneClosure) finishFade();
    } else {
        fadeCounter = 0;
    }
    fadeIsShow = show;
    fadeLength = ticks;
    fadeFx = fx;
    fadeDoneClosure = std::move(closure);
    if (show) visible = true;
    if (fadeCounter >= fadeLength) finishFade();
}

void ZSceneElement::finishFade() {
    fadeCounter = fadeLength = 0;
    if (!fadeIsShow) visible = false;
    queueClosure(fadeDoneClosure);
}

ZValue &ZSceneElement::effectValue(Value which) {
    switch (which) {
        case Value::X: return x;
        case Value::Y: return y;
        case Value::Angle: return angle;
        case Value::Sx: return sx;
        case Value::Sy: return sy;
        case Value::A: break;
    }
    return a;
}

VyEffectList *ZSceneElement::effectList() { return ownerScene ? &ownerScene->effects : nullptr; }

VySceneScript *ZSceneElement::effectScript() { return ownerScene ? &ownerScene->script() : nullptr; }

ZValue *ZSceneElement::effectProperty(const char *internedName, bool create) {
    ZNamedValue *property = internedName ? customProperties.find(internedName, create) : nullptr;
    return property ? &property->value : nullptr;
}

int ZSceneElement::effectContentTick() {
    const VySceneHost *host = ownerScene ? ownerScene->host() : nullptr;
    return host ? host->tickCount() : 0;
}

VyEngine *ZSceneElement::effectEngine() { return ownerScene ? ownerScene->engine() : nullptr; }

void ZSceneElement::updateTransform() {
    // Values set by scripts and effects hold against the tracks evaluated before this step.
    pending.apply(x, y, angle, sx, sy);
    if (pendingZSet) z.setNumber(pendingZ);
    if (colourPending) {
        red.setNumber(pendingColour[0]);
        green.setNumber(pendingColour[1]);
        blue.setNumber(pendingColour[2]);
        a.setNumber(pendingColour[3]);
    }
    quad.x.setNumber(x.numberOr0());
    quad.y.setNumber(y.numberOr0());
    // A picked element shrinking before its flight draws at the shrink's scale.
    const float scaleX = isShrinking() ? m_pickup->shrink.scaleX : sx.numberOr0();
    const float scaleY = isShrinking() ? m_pickup->shrink.scaleY : sy.numberOr0();
    worldScaleX = scaleX;
    worldScaleY = scaleY;
    quad.angle.setNumber(angle.numberOr0());
    worldZ = offsetZ.numberOr0() + z.numberOr0();

    if (const ZSceneElement *p = parent) {
        const float px = p->quad.x.numberOr0(), py = p->quad.y.numberOr0();
        float dx = p->worldScaleX * x.numberOr0();
        float dy = p->worldScaleY * y.numberOr0();
        if (!inherit[kInheritX]) dx -= px;
        if (!inherit[kInheritY]) dy -= py;
        if (inherit[kInheritZ]) worldZ += p->worldZ;
        const float parentAngle = p->quad.angle.numberOr0();
        const float s = ZTrigTables::sinDeg(parentAngle), c = ZTrigTables::cosDeg(parentAngle);
        float ox, oy;
        if (inherit[kInheritX] || inherit[kInheritY]) {
            // Local y points up from the parent.
            ox = dx * c - dy * s;
            oy = -dx * s - dy * c;
        } else {
            // Scene positions turned about the parent with it.
            ox = dx * c + dy * s;
            oy = dy * c - dx * s;
        }
        quad.x.setNumber(px + ox);
        quad.y.setNumber(py + oy);
        if (inherit[kInheritAngle]) quad.angle.setNumber(parentAngle + angle.numberOr0());
        if (inherit[kInheritScaleX]) worldScaleX = p->worldScaleX * scaleX;
        if (inherit[kInheritScaleY]) worldScaleY = p->worldScaleY * scaleY;
    }

    cx.setNumber(hotspotCentre[0] + quad.x.numberOr0());
    cy.setNumber(hotspotCentre[1] + quad.y.numberOr0());
    quad.width.setNumber(baseWidth * worldScaleX);
    quad.height.setNumber(baseHeight * worldScaleY);
    quad.baseWidth.setNumber(baseWidth);
    quad.baseHeight.setNumber(baseHeight);
}

void ZSceneElement::claimHoverSound() {
    if (!hoverSound()) return;
    m_hoverSound->target = 1.0f;
    m_hoverSound->sound->hoverOwner = this;
}

void ZSceneElement::updateHoverSound(VyEngine *engine) {
    // An element without a hover sound has its level and target at 0: nothing moves.
    if (!m_hoverSound) return;
    ZSceneElementHoverSound &part = *m_hoverSound;
    if (part.level < part.target) part.level = std::min(part.level + kHoverSoundRise, part.target);
    else if (part.level > part.target) part.level = std::max(part.level - kHoverSoundFall, part.target);
    VySound *hoverSound = part.sound;
    if (!hoverSound || hoverSound->hoverOwner != this) return;
    const float volume = part.volume * part.level;
    if (hoverSound->sound && hoverSound->sound->isPlaying()) {
        hoverSound->setVolume(volume, engine);
        return;
    }
    // A sound that ended is not started again in silence once the pointer has left.
    if (engine && engine->packages().current() && hoverSound->isLoaded() && part.level > 0.0f)
        hoverSound->play(volume, engine, false, false);
}

VyParticlePool *ZSceneElement::particlePool() const {
    VySceneHost *host = ownerScene ? ownerScene->host() : nullptr;
    return host ? &host->particles() : nullptr;
}

void ZSceneElement::dropEmitters() {
    VyParticlePool *pool = particlePool();
    for (VyParticleSystemInstance **held : {&emitter, &secondEmitter}) {
        if (!*held) continue;
        if (pool) pool->giveBackInstance(*held);
        *held = nullptr;
    }
}

void ZSceneElement::startHeldEmitter() {
    emitterStarted = true;
    if (!emitter) return;
    emitter->start(this, true, ownerScene, this, 0.0f, 0.0f);
    if (emission.numberOr0() > 0.5f && isActive()) emitter->preEmit();
}

void ZSceneElement::update(VySceneTickState *state) {
    VyScene *scene = ownerScene;
    int32_t busy = 0;
    if (isActive() && frameAnimRunning && !frameAnimFx) busy++;
    if (afterAnimatePending && !afterAnimateFx) busy++;

    if (fadeCounter < fadeLength) {
        if (++fadeCounter >= fadeLength) finishFade();
        else if (!fadeFx) busy++;
    }

    // The highlight holds while the game waits.
    VyTextInput *textInput = this->textInput();
    if ((renderable || textInput) && !(scene && scene->content().waiting())) {
        if (state && state->targets.underPointer == this) {
            hoverAmount = std::min(hoverAmount + kHoverStep, 1.0f);
            if (textInput && state->targets.clickedElement == this) {
                textInput->focused = true;
                textInput->blinkCounter = 1;
            }
        } else {
            hoverAmount = std::max(hoverAmount - kHoverStep, 0.0f);
        }
    }

    if (m_text) {
        ZValue &charsCount = m_text->charsCount;
        if (charsCount.numberOr0() >= 0.0f && charsCount.isNumber())
            charsCount.setNumber(charsCount.number + m_text->charsSpeed.numberOr0());
    }

    updateTransform();

    if (scene && scene->parallaxFollowsPointer) {
        const VyScreenLayout &screen = scene->layout();
        if (state && screen.centreX > 0.0f && screen.centreY > 0.0f) {
            const VyPoint p = state->pointer.position;
            if (p.x >= -2.0f && p.x <= screen.visibleWidth + 2.0f && p.y >= -2.0f &&
                p.y <= screen.visibleHeight + 2.0f) {
                scene->parallaxPointerX = clampUnit(p.x / screen.centreX - 1.0f);
                scene->parallaxPointerY = clampUnit(p.y / screen.centreY - 1.0f);
            }
        }
        const float s = parallaxSmoothing;
        parallaxX = scene->parallaxPointerX * s + parallaxX * (1.0f - s);
        parallaxY = scene->parallaxPointerY * s + parallaxY * (1.0f - s);
        if (!parent) {
            const float px = parallaxX * parallaxAmount, py = parallaxY * parallaxAmount;
            if (std::fabs(px) > 0.1f && parallaxOnX) quad.x.setNumber(quad.x.numberOr0() - px);
            if (std::fabs(py) > 0.1f && parallaxOnY) quad.y.setNumber(quad.y.numberOr0() - py);
        }
    }

    if (idleMotion) idleMotion->update();

    if (visible) {
        float value = a.numberOr0();
        if (fadeCounter < fadeLength) {
            const float done = static_cast<float>(fadeCounter) * value / static_cast<float>(fadeLength);
            value = fadeIsShow ? done : value - done;
        }
        value *= alphaFactor;
        if (idleMotion && idleMotion->variesAlpha()) value += idleMotion->opacityOffset();
        alpha.setNumber(value);
    } else {
        alpha.setNumber(0.0f);
    }

    updateEmitters();
    if (spineAnimation && visible && spineEnabled) syncSpine(0.0f);
    if (m_video) updateVideo();

    // A copy shares its source's box; only the owner ticks it.
    if (textInput && textInput->owner == this) textInput->update();

    int position = 0;
    if (renderable && renderable->loopPosition(static_cast<int>(frameTime), &position))
        currentFrame.setNumber(static_cast<float>(position) / 100.0f);

    if (state) state->busy += busy;
}

void ZSceneElement::updateEmitters() {
    VyParticlePool *pool = particlePool();
    if (!pool) return;
    const bool initialising = ownerScene && ownerScene->initialising;
    if (!visible || initialising) {
        if (emitter) emitter->clear();
        return;
    }
    if (!emitterStarted && !emitter && particleSystem) {
        emitter = pool->takeInstance();
        startHeldEmitter();
    }
    if (emitter) {
        if (active.numberOr0() < 0.0f) {
            emitter->clear();
            active.setNumber(0.0f);
        }
        emitter->update(isActive() ? std::clamp(roundToInt(emission.numberOr0() * 2.0f), 0, 2) : 0);
        // A dead emitter goes back to the pool and the element lets go of it: the pool hands it to
        // the next user.
        if (!emitter->running) {
            pool->giveBackInstance(emitter);
            emitter = nullptr;
        }
    }
    if (secondEmitter) {
        secondEmitter->update(1);
        if (secondEmitter->running) {
            secondEmitter->alphaFactor = std::max(secondEmitter->alphaFactor - secondEmitterDecay, 0.0f);
        } else {
            pool->giveBackInstance(secondEmitter);
            secondEmitter = nullptr;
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
    stableInsertionSort(list, [](const ZSceneElement &e) { return e.worldZ; });
}

void sortElementsByArea(ZArray<ZSceneElement *, 0> &list) {
    stableInsertionSort(list, [](const ZSceneElement &e) { return e.baseWidth * e.baseHeight; });
}
