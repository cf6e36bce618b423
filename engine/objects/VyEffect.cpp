/*
 * Runs timed effects on scene elements, from their start by a script to their tick and finish
 * callbacks. start wires the script's blocks or functions to onTick and onFinish, has the effects
 * it replaces marked as finished and hands the new one to the list of its target. tick counts time
 * and links the effect to its element, which lets drawThroughEffect pass the element's draw to it.
 * Closures run with the effect's context, functions through the scripting of the target's list.
 */
#include "engine/objects/VyEffect.h"

#include <cmath>

#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyEffectList.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VySceneScript.h"
#include "framework/graphics/KGraphic.h"

uint32_t VyEffect::nextId = 0;

namespace {

// "#effect_id" := id and "#effect_element" := the element in a context.
void publishId(VySceneScript &context, uint32_t id) {
    if (VyScriptVariable *variable = context.variable("#effect_id")) variable->value->setNumber(float(id));
}

void publishElement(VySceneScript &context, VyEffectTarget *target) {
    const ZValue *self = target ? target->effectSelfValue() : nullptr;
    if (!self) return;
    if (VyScriptVariable *variable = context.variable("#effect_element")) *variable->value = *self;
}

// A parameter cell read for reading: the cell it denotes, or itself for plain values.
const ZValue *readParameter(VySceneScript &context, VyScriptCommand &command, int index) {
    // An index out of range gives null, so start can ask for the parameter after the last one. A
    // block is returned without deref because start tests for that type.
    if (index < 0 || index >= command.parameterCount() || !command.parameters) return nullptr;
    ZValue &cell = command.parameters[index];
    if (cell.type == ZValueType::Block) return &cell;
    return context.deref(cell, false);
}

}  // namespace

void VyEffect::Callback::invoke(VyEffect &effect) {
    switch (callbackKind) {
        case kClosure:
            // Effects can share a context, so the variables are set again just before the closure
            // runs; otherwise they could still name another effect.
            if (effect.context) {
                publishId(*effect.context, effect.id);
                publishElement(*effect.context, effect.target);
            }
            if (closure) closure->run();
            break;
        case kFunction:
            if (function) {
                if (VyEffectScripting *scripting = effect.scripting())
                    scripting->callFunction(*function, effect.target ? effect.target->effectSelfValue() : nullptr,
                                            effect.id);
            }
            break;
        case kNative:
        case kSceneMember:
            if (native) native(effect);
            break;
        default: break;
    }
}

VyEffect::VyEffect(VyEffectTarget *target, int32_t kind) : kind(kind), target(target), id(nextId++) {
    if (target) context = target->effectScript();
}

VyEffect::~VyEffect() {
    // Another effect may have taken over the link since, so it is cleared only if it is still this
    // one. The life check comes first because the target may be gone before the effect.
    if (targetAlive() && target->effectDrawn().drawingEffect() == this) target->effectDrawn().setDrawingEffect(nullptr);
}

void VyEffect::outliveTarget() {
    if (target) m_targetLife = target->lifeHandle();
}

bool VyEffect::targetAlive() {
    if (m_targetLife && !*m_targetLife) target = nullptr;
    return target != nullptr;
}

VyEffectScripting *VyEffect::scripting() const {
    VyEffectList *list = target ? target->effectList() : nullptr;
    return list ? list->scripting() : nullptr;
}

bool VyEffect::countTick() {
    ticks++;
    // With totalTicks 3, onTick runs at counts 1 and 2, and count 3 only sets finished. A total of
    // 0 or 1 finishes at the first count.
    if (ticks < totalTicks) onTick.invoke(*this);
    else finished = true;
    return !finished;
}

void VyEffect::linkDrawing() {
    // Repeated on each tick, so of several drawing effects on one element the last to tick holds
    // the link.
    if (!finished && drawsElement && target) target->effectDrawn().setDrawingEffect(this);
}

void VyEffect::tick() {
    countTick();
    linkDrawing();
}

void VyEffect::finish() { onFinish.invoke(*this); }

void VyEffect::supersede(VyEffect &other) {
    // Only marks the other effect; its onFinish is not called here.
    if (other.kind == kind && other.target == target) other.finished = true;
}

bool VyEffect::beginClip(VyDrawnElement *clipElement) {
    return target && target->effectBeginClip(clipElement, savedClip);
}

void VyEffect::endClip() {
    if (target) target->effectEndClip(savedClip);
}

VyEffect *VyEffect::start(std::unique_ptr<VyEffect> effect, int completionIndex, VySceneScript &context,
                          VyScriptCommand &command, VyEffectList *searched) {
    if (!effect) return nullptr;
    // The element's scene owns the effect; the effects it replaces are looked for in the creating
    // script's scene, so an effect started on another scene's element replaces none of its own.
    VyEffectList *list = effect->target ? effect->target->effectList() : nullptr;
    if (!list) return nullptr;

    // Replaces the context the constructor took from the target, so closures publish into the
    // script that started the effect.
    effect->context = &context;
    publishId(context, effect->id);

    if (completionIndex >= 0) {
        const ZValue *first = readParameter(context, command, completionIndex);
        const ZValue *second = readParameter(context, command, completionIndex + 1);
        VyEffectScripting *scripting = list->scripting();
        auto closureAt = [&](Callback &callback, int index) {
            callback.callbackKind = Callback::kClosure;
            if (scripting) callback.closure = scripting->makeClosure(context, command, index);
        };
        if (first && first->type == ZValueType::Block) {
            closureAt(effect->onFinish, completionIndex);
        } else if (first && first->type == ZValueType::Function && first->object) {
            // A lone function is the finish callback. Followed by a second function or a block, it
            // becomes the tick callback and the second one the finish callback.
            auto *function = static_cast<VyScriptFunction *>(first->object);
            if (second && second->type == ZValueType::Function && second->object) {
                effect->onTick = {Callback::kFunction, function, nullptr, nullptr};
                effect->onFinish = {Callback::kFunction, static_cast<VyScriptFunction *>(second->object), nullptr,
                                    nullptr};
            } else if (second && second->type == ZValueType::Block) {
                effect->onTick = {Callback::kFunction, function, nullptr, nullptr};
                closureAt(effect->onFinish, completionIndex + 1);
            } else {
                effect->onFinish = {Callback::kFunction, function, nullptr, nullptr};
            }
        }
    }

    // Done before append, since supersede compares only kind and target, which the new effect
    // itself would match.
    if (searched) searched->supersedeWith(*effect);
    // Kept apart because effect is null after the move.
    VyEffectTarget *target = effect->target;
    VyEffect *started = list->append(std::move(effect));
    publishElement(context, target);
    return started;
}

uint32_t effectTicks(float seconds) {
    // A second has 100 ticks and fractions are dropped: 0.25 gives 25. Zero, negative and NaN
    // durations give 0, and very large ones are capped, as converting a float outside the range of
    // uint32_t is undefined.
    const float ticks = seconds * 100.0f;
    if (!(ticks > 0.0f)) return 0;
    if (ticks >= 4294967295.0f) return 0xFFFFFFFFu;
    return uint32_t(ticks);
}

bool currentFrameRect(VyEffectTarget &target, float rect[4]) {
    VyDrawnElement &element = target.effectDrawn();
    VyRenderable *renderable = element.renderable();
    if (!renderable) return false;
    static const char *const animateFrames = ZStringTable::instance().intern("animate_frames");
    const ZValue *property = target.effectProperty(animateFrames, false);
    const bool isNumber = property && property->isNumber();
    // A number below 0 pins the frame at time 0, one above 0 follows the content's tick, and 0 or
    // no number follows the element's own frame time.
    if (isNumber && property->number < 0.0f) {
        renderable->frameRect(0, rect);
        return true;
    }
    renderable->frameRect(roundedFrameTime(element), rect);
    if (isNumber && property->number > 0.0f) renderable->frameRect(target.effectContentTick(), rect);
    return true;
}

bool drawThroughEffect(VyDrawnElement &element, float alpha) {
    VyEffect *effect = element.drawingEffect();
    if (!effect) return false;
    // True tells the caller that the draw is settled, so an effect with drawn off hides the
    // element. One that does not draw the element itself returns false and leaves that to the
    // caller.
    if (!effect->drawn) return true;
    if (!effect->drawsElement) return false;
    effect->draw(alpha);
    return true;
}

void VyEffectTarget::effectDrawImageQuad(float opacity, const float corners[8], const float rect[4]) {
    VyDrawnElement &element = effectDrawn();
    VyRenderable *renderable = element.renderable();
    if (!renderable) return;
    const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
    renderable->draw(&element, opacity, source, corners);
    if (KGraphic *graphic = renderable->graphic()) graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void VyPendingTransform::apply(ZValue &xCell, ZValue &yCell, ZValue &angleCell, ZValue &sxCell, ZValue &syCell) const {
    // The flags stay set, so the values are written again at each call until they are released. x
    // and y share one flag, while sx and sy have their own.
    if (positionSet) {
        xCell.setNumber(x);
        yCell.setNumber(y);
    }
    if (angleSet) angleCell.setNumber(angle);
    if (sxSet) sxCell.setNumber(sx);
    if (sySet) syCell.setNumber(sy);
}
