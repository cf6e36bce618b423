// The skeletal animation built-ins: scripts play, mix, skin, show and turn the slots of an
// element's skeletal animation, wait for its ends, loops and events, attach elements to its slots,
// and load or unload it. Misuse is a script error; the script goes on.

#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VyRenderable.h"
#include "engine/objects/builtins/VyObjectBuiltins.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptClosure.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"

#include <memory>
#include <string>

namespace {

// Returns void, so a handler can report and leave in a single return statement.
void fail(VySceneScript &script, const char *text) { script.reportError(text, nullptr, 0); }

// A null name is printed as nothing after the text.
void failWithName(VySceneScript &script, const char *text, const char *name) {
    script.reportErrorf("%s%s", text, name ? name : "");
}

// Parameter i when it is an element, without the save mark (the after- built-ins do not mark).
ZSceneElement *unmarkedElement(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value && value->type == ZValueType::Element ? static_cast<ZSceneElement *>(value->object) : nullptr;
}

// Looks only at whether an animation is attached, not at spineEnabled, so commands also reach one
// that is switched off. The element keeps the ownership; the pointer must not be used after
// replaceAnimation has run on that element.
SpineAnimation *animationOf(ZSceneElement *element) {
    return element ? element->attachments().spineAnimation.get() : nullptr;
}

VyScriptFunction *functionParam(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value && value->type == ZValueType::Function ? static_cast<VyScriptFunction *>(value->object) : nullptr;
}

bool numberParamIs(VySceneScript &script, VyScriptCommand &command, int i, float expected) {
    const ZValue *value = command.param(script, i);
    return value && value->isNumber() && value->number == expected;
}

// The element's animation and the name parameter(s), or null after the script error.
SpineAnimation *checkedAnimation(VySceneScript &script, VyScriptCommand &command, const char *names[],
                                 int nameCount = 1) {
    // Parameter 0 is the element and the names follow from parameter 1, so nameCount 2 reads
    // parameters 1 and 2. The caller's array needs room for nameCount entries, and they may be
    // used only when the result is not null. The element is checked first, so a call lacking both
    // reports the element.
    SpineAnimation *animation = animationOf(elementParam(script, command, 0));
    if (!animation) {
        fail(script, "Something is wrong with the element");
        return nullptr;
    }
    for (int i = 0; i < nameCount; i++) {
        names[i] = command.textParam(script, 1 + i);
        if (!names[i]) {
            fail(script, "There is no name");
            return nullptr;
        }
    }
    return animation;
}

// Puts a new animation in the element's place. Page-texture uses the element took for the old one
// go back; the new one takes them when the element holds its resources, so every use taken is given
// back once.
void replaceAnimation(ZSceneElement &element, std::shared_ptr<SpineAnimation> animation, bool enabled) {
    // Must run before the assignment below, which drops the element's hold on the old animation.
    // Textures count as taken only when the element holds its resources and the animation was
    // enabled, so giving them back in any other state would unbalance the uses.
    if (element.bookkeeping().resourcesAcquired() && element.attachments().spineEnabled &&
        element.attachments().spineAnimation)
        element.attachments().spineAnimation->releaseAtlasTextures();
    element.editAttachments().spineAnimation = std::move(animation);
    element.editAttachments().spineEnabled = enabled;
    // The same two conditions as for the release, now for the new animation. With the element
    // holding resources, going from an enabled animation to a disabled one gives one use back and
    // takes none. The pointer is not tested here, so enabled must not be passed with a null
    // animation.
    if (element.bookkeeping().resourcesAcquired() && enabled)
        element.attachments().spineAnimation->acquireAtlasTextures();
}

// Null when the element's effect target has no engine; callers pass the result straight to the
// SpineAnimation constructor.
VyResourceManager *resourceManagerOf(ZSceneElement &element) {
    VyEngine *engine = element.effectTarget().effectEngine();
    return engine ? engine->resourceManager() : nullptr;
}

void runAnimate(VySceneScript &script, VyScriptCommand &command) {
    const char *name = nullptr;
    SpineAnimation *animation = checkedAnimation(script, command, &name);
    if (!animation) return;
    const bool loop = numberParamIs(script, command, 2, 1.0f);
    // A missing or non-numeric mix goes on as -1, which keeps it apart from an explicit mix of 0.
    const float mix = command.numberParam(script, 3, -1.0f);
    if (!animation->animate(name, loop, mix)) failWithName(script, "Cannot find animation: ", name);
}

void runSetMix(VySceneScript &script, VyScriptCommand &command) {
    const char *names[2] = {};
    SpineAnimation *animation = checkedAnimation(script, command, names, 2);
    // The two names take parameters 1 and 2, which is why the duration is parameter 3.
    if (animation) animation->setMix(names[0], names[1], command.numberParam(script, 3, 0.0f));
}

void runMixAll(VySceneScript &script, VyScriptCommand &command) {
    // There is no name to check here, so this skips checkedAnimation and reports its own text.
    SpineAnimation *animation = animationOf(elementParam(script, command, 0));
    if (!animation) return fail(script, "First parameter must be a spine animation");
    animation->mixAll(command.numberParam(script, 1, 1.0f));
}

void runSetSkin(VySceneScript &script, VyScriptCommand &command) {
    const char *name = nullptr;
    SpineAnimation *animation = checkedAnimation(script, command, &name);
    if (animation && !animation->setSkin(name)) failWithName(script, "Cannot find skin: ", name);
}

// The number 0 shows (value 1), anything else hides.
int showValue(VySceneScript &script, VyScriptCommand &command) {
    return numberParamIs(script, command, 2, 0.0f) ? 1 : 0;
}

void runShowSlot(VySceneScript &script, VyScriptCommand &command) {
    const char *name = nullptr;
    SpineAnimation *animation = checkedAnimation(script, command, &name);
    if (animation && !animation->showSlot(name, showValue(script, command)))
        failWithName(script, "Cannot find slot: ", name);
}

void runShowParentSlot(VySceneScript &script, VyScriptCommand &command) {
    const char *name = nullptr;
    SpineAnimation *animation = checkedAnimation(script, command, &name);
    // The value is made exactly as for runShowSlot, with the number 0 giving 1, so any reversal of
    // its meaning has to come from showParentSlot.
    if (animation && !animation->showParentSlot(name, showValue(script, command)))
        failWithName(script, "Cannot find slot: ", name);
}

void runAfterAnimate(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = unmarkedElement(script, command, 0);
    // The closure is made before the checks, and the unique_ptr frees it on each early return.
    // Once moved into afterAnimate it belongs to that call, whatever the result.
    std::unique_ptr<VyScriptClosure> closure(command.makeClosure(script, 1, false));
    // Unlike the handlers that go through animationOf, this one also needs the animation to be
    // enabled. Anything missing ends the command without a script error; only a refusal by
    // afterAnimate is reported.
    if (!element || !element->attachments().spineEnabled || !element->attachments().spineAnimation || !closure) return;
    if (!element->attachments().spineAnimation->afterAnimate(std::move(closure))) fail(script, "After is not ready");
}

void runAfterLoop(VySceneScript &script, VyScriptCommand &command) {
    SpineAnimation *animation = animationOf(unmarkedElement(script, command, 0));
    // Only an animation started looping has loops to wait for.
    if (animation && animation->looping) animation->afterLoop(functionParam(script, command, 1));
}

void runAfterEvent(VySceneScript &script, VyScriptCommand &command) {
    SpineAnimation *animation = animationOf(unmarkedElement(script, command, 0));
    const char *event = command.textParam(script, 1);
    // Only the animation and the event name are required; a missing function does not stop the
    // call and goes on as null.
    if (!animation || !event) return fail(script, "After event");
    animation->afterEvent(event, functionParam(script, command, 2));
}

void runRotateSlot(VySceneScript &script, VyScriptCommand &command) {
    const char *name = nullptr;
    SpineAnimation *animation = checkedAnimation(script, command, &name);
    if (animation && !animation->rotateSlot(name, command.numberParam(script, 2, 1.0f)))
        failWithName(script, "Cannot find slot: ", name);
}

void runCopyAnimation(VySceneScript &script, VyScriptCommand &command) {
    script.content().reportEngineError("cmdSPCopyAnimation");
    ZSceneElement *source = unmarkedElement(script, command, 0);
    ZSceneElement *target = elementParam(script, command, 1);
    SpineAnimation *original = animationOf(source);
    if (!target || !original) return;
    // The copy is built from the source's file paths, not from its running state, so the tracks,
    // mixes and skin set on the source do not come along. Each of the two then plays on its own.
    auto copy = std::make_shared<SpineAnimation>(resourceManagerOf(*target), original->atlasPath().c_str(),
                                                 original->jsonPath().c_str());
    copy->load();
    // The source's horizontal scale becomes the copy's scale factor: sx 0.5 gives 0.5, and an sx
    // that is not a number gives 1.
    copy->scaleFactor = source->cells().sx().isNumber() ? source->cells().sx().number : 1.0f;
    replaceAnimation(*target, std::move(copy), true);
    // The skeleton takes the picture's place; a use the element took of the picture goes back.
    if (target->bookkeeping().resourcesAcquired() && target->renderable() && !target->links().prototype())
        target->renderable()->release();
    target->setRenderable(nullptr);
}

void runSeek(VySceneScript &script, VyScriptCommand &command) {
    SpineAnimation *animation = animationOf(elementParam(script, command, 0));
    if (!animation) return fail(script, "Not spine element.");
    const ZValue *time = command.param(script, 1);
    // Written as a negated comparison so that a NaN time is refused along with negative ones. An
    // animation without a state has no tracks to move.
    if (!time || !time->isNumber() || !(time->number >= 0.0f) || !animation->state) return;
    // Every occupied track gets the same time whatever its own position was: a seek to 1.5 puts
    // two tracks at 0.2 and 3.0 both at 1.5. Empty tracks return null and are skipped.
    for (int i = 0; i < animation->state->trackCount(); i++)
        if (SpTrackEntry *entry = animation->state->getCurrent(i)) entry->time = time->number;
}

void runAttachElement(VySceneScript &script, VyScriptCommand &command) {
    SpineAnimation *animation = animationOf(elementParam(script, command, 0));
    ZSceneElement *attached = elementParam(script, command, 1);
    // Both elements are fetched before either is checked, so when both are wrong only the missing
    // animation is reported.
    if (!animation) return fail(script, "Not spine element.");
    if (!attached) return fail(script, "There is no element to attach");
    const char *slot = command.textParam(script, 2);
    if (!slot) return fail(script, "There is no slot defined");
    // The animation is given the address of the element's effect target, and runDetachElement
    // passes that same address to undo the link.
    animation->attachElement(&attached->effectTarget(), slot);
}

void runDetachElement(VySceneScript &script, VyScriptCommand &command) {
    SpineAnimation *animation = animationOf(elementParam(script, command, 0));
    ZSceneElement *attached = elementParam(script, command, 1);
    if (!animation) return fail(script, "Not spine element.");
    if (!attached) return fail(script, "There is no element to attach");
    // No slot is asked for: the attached element alone says what to detach.
    animation->detachElement(&attached->effectTarget());
}

void runSetSpeed(VySceneScript &script, VyScriptCommand &command) {
    // An element without an animation is passed over silently here, while runSeek reports it.
    if (SpineAnimation *animation = animationOf(elementParam(script, command, 0)))
        animation->setSpeed(command.numberParam(script, 1, 1.0f));
}

void runLoad(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    const char *name = command.textParam(script, 1);
    std::string atlasPath, jsonPath;
    // A name that pathsFor refuses ends the command before anything is touched, so the element
    // keeps its current animation.
    if (!element || !name || !SpineAnimation::pathsFor(name, atlasPath, jsonPath)) return;
    auto animation = std::make_shared<SpineAnimation>(resourceManagerOf(*element), atlasPath.c_str(), jsonPath.c_str());
    const bool loaded = animation->load();
    // The new animation takes the old one's place even when loading failed. The flag is then left
    // as it was: a failed load on an element that was off stays off, on one that was on stays on.
    replaceAnimation(*element, std::move(animation), loaded || element->attachments().spineEnabled);
    // Comes after the replacement, so that the element acquires with the new animation already in
    // place and enabled.
    if (loaded) element->acquireResources();
}

void runUnload(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (!element || !element->attachments().spineEnabled) return;
    // Resources go back while spineEnabled is still set, because texture uses are counted only for
    // an enabled animation, as in replaceAnimation. Clearing the flag first would hide that the
    // animation had any.
    element->releaseResources();
    // Only the flag changes; the animation object stays attached, so animationOf still finds it
    // until another one replaces it. A second unload stops at the flag test above and releases
    // nothing twice.
    element->editAttachments().spineEnabled = false;
}

}  // namespace

void installSpineBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::sp_animate, runAnimate);
    runtime.setHandler(ZId::sp_set_mix, runSetMix);
    runtime.setHandler(ZId::sp_mix_all, runMixAll);
    runtime.setHandler(ZId::sp_set_skin, runSetSkin);
    runtime.setHandler(ZId::sp_show_slot, runShowSlot);
    runtime.setHandler(ZId::sp_show_parent_slot, runShowParentSlot);
    runtime.setHandler(ZId::sp_after_animate, runAfterAnimate);
    runtime.setHandler(ZId::sp_after_loop, runAfterLoop);
    runtime.setHandler(ZId::sp_after_event, runAfterEvent);
    runtime.setHandler(ZId::sp_rotate_slot, runRotateSlot);
    runtime.setHandler(ZId::sp_copy_animation, runCopyAnimation);
    runtime.setHandler(ZId::sp_seek, runSeek);
    runtime.setHandler(ZId::sp_attach_element, runAttachElement);
    runtime.setHandler(ZId::sp_dettach_element, runDetachElement);
    runtime.setHandler(ZId::sp_set_speed, runSetSpeed);
    runtime.setHandler(ZId::sp_load, runLoad);
    runtime.setHandler(ZId::sp_unload, runUnload);
}
