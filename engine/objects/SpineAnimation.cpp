/*
 * Plays a skeletal animation and links it to scripts and to the elements that follow its bones.
 * load builds the state and the per-bone angle tables; until it has succeeded, most calls refuse
 * or do nothing. Each update shows the pose left by the one before and only then advances the
 * state. State events return through one listener, which merely marks a waiting closure for a
 * later update but calls loop and event functions at once. Extra bone angles live in two parallel
 * tables, wanted and applied, so they can come off before posing and go back on after.
 */
#include "engine/objects/SpineAnimation.h"

#include <algorithm>

#include "engine/core/base/ZValue.h"
#include "engine/objects/VyEffectTarget.h"
#include "engine/script/VyScriptClosure.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/system/KLog.h"
#include "platform/spine/SpSkeleton.h"

namespace {

// The longest path the animation's files may have.
constexpr size_t kMaxPath = 259;

}  // namespace

// Checks the name before it becomes part of a path. A null name counts as empty and is refused,
// and both output strings are cleared on refusal, so no half-built path is left to the caller.
bool SpineAnimation::pathsFor(const char *name, std::string &atlasPath, std::string &jsonPath) {
    const std::string text = name ? name : "";
    bool safe = !text.empty() && text != "." && text != "..";
    // The unsigned cast keeps bytes from 0x80 up, as in UTF-8 names, from turning negative and
    // being taken for control characters.
    for (const char c : text) safe = safe && c != '/' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
    atlasPath = "data/spine/" + text + "/" + text + ".atlas";
    jsonPath = "data/spine/" + text + "/" + text + ".json";
    // Testing the atlas path covers both, as its extension is one character longer. The fixed
    // parts take 18 characters and the name appears twice, so 120 bytes of name fit (258) and 121
    // do not (260).
    if (safe && atlasPath.size() <= kMaxPath) return true;
    KLog::error("Spine", "\"%s\" cannot name an animation folder, not loaded", text.c_str());
    atlasPath.clear();
    jsonPath.clear();
    return false;
}

SpineAnimation::SpineAnimation(VyResourceManager *manager, const char *atlasPath, const char *jsonPath)
    : SpineSkeleton(manager, atlasPath, jsonPath) {}

SpineAnimation::~SpineAnimation() {
    // The state observes the state data; both observe the skeleton data the base class holds.
    state.reset();
    stateData.reset();
    m_pending.clear();
}

// Once the state exists a further call returns at once and leaves position, skin and playback as
// they are. Data without animations or skins is refused here because the code below takes the
// front of both lists.
bool SpineAnimation::load() {
    if (state) return true;
    if (!SpineSkeleton::load() || skeletonData->animations.empty() || skeletonData->skins.empty()) {
        loaded = false;
        return false;
    }
    skeleton->setSkin(skeletonData->skins.front().get());
    skeleton->setToSetupPose();
    x = y = -500.0f;
    scaleX = scaleY = 1.0f;
    rotation = 0.0f;
    scaleFactor = 1.0f;
    skeleton->yDown = true;
    skeleton->updateWorldTransform();
    // One entry per bone, indexed by the bone's index; rotateSlot refuses indices beyond this
    // size.
    m_extraRotation.assign(skeleton->bones().size(), 0.0f);
    m_appliedRotation.assign(skeleton->bones().size(), 0.0f);
    currentAnimation = skeletonData->animations.front().get();
    stateData = std::make_unique<SpAnimationStateData>(*skeletonData);
    state = std::make_unique<SpAnimationState>(*stateData);
    state->setListener([this](SpAnimationState &, int, const SpTrackEntry &, SpEventType type, const SpEvent *event,
                              int loopCount) { onAnimationStateEvent(type, event, loopCount); });
    return true;
}

// Ready closures are moved out of m_pending before the first one runs, because a closure may call
// afterAnimate, which clears that list and would upset a loop still walking it. A closure added
// that way waits for a later end.
void SpineAnimation::runReadyClosures() {
    std::vector<std::unique_ptr<VyScriptClosure>> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!it->ready) {
            ++it;
            continue;
        }
        due.push_back(std::move(it->closure));
        it = m_pending.erase(it);
    }
    // Ends of animations the closures start themselves do not count for closures they leave.
    for (auto &closure : due) {
        m_listening = false;
        if (closure) closure->run();
        m_listening = true;
    }
}

void SpineAnimation::update(float seconds) {
    // Scripts run below may replace the element's animation; this one stays until it returns.
    const std::shared_ptr<SpineAnimation> keepAlive = weak_from_this().lock();
    runReadyClosures();
    SpineSkeleton::update(seconds);
    if (!loaded || !state) return;

    SpBone *root = skeleton->rootBone();
    // The element's scale and turn are put on the root only while world transforms are computed.
    // Left in place they would pile up wherever the animation does not set the root: a scale of 2
    // would become 4 on the next tick. The position is not put on the root at all; it is added
    // when drawing and when placing attached elements.
    float saved[3] = {};
    if (root) {
        saved[0] = root->scaleX, saved[1] = root->scaleY, saved[2] = root->rotation;
        root->scaleX *= scaleX * scaleFactor;
        root->scaleY *= scaleY * scaleFactor;
        root->rotation += rotation;
    }
    skeleton->flipX = flipX;
    skeleton->flipY = flipY;
    skeleton->updateWorldTransform();
    if (root) root->scaleX = saved[0], root->scaleY = saved[1], root->rotation = saved[2];
    placeAttachedElements();

    // Removal must come before apply and addition after it, so the state works on bones free of
    // the extra angles and they are not counted twice.
    state->update(seconds);
    removeExtraRotations();
    state->apply(*skeleton);
    addExtraRotations();
}

void SpineAnimation::placeAttachedElements() {
    const std::vector<SpSlot *> &order = skeleton->drawOrder();
    for (const Attachment &attached : m_attached) {
        if (attached.drawOrderIndex < 0 || attached.drawOrderIndex >= int(order.size())) continue;
        const SpBone *bone = order[size_t(attached.drawOrderIndex)]->bone;
        if (!bone) continue;
        // The world transform already holds the bone's own offset and turn, and the root's turn.
        attached.element->setNumber(VyEffectTarget::Value::X, bone->worldX + x);
        attached.element->setNumber(VyEffectTarget::Value::Y, bone->worldY + y);
        attached.element->setNumber(VyEffectTarget::Value::Angle, bone->worldRotation);
    }
}

// While a closure runs, every event is dropped, loop and named ones included. An End marks just
// the first closure not yet ready, and runReadyClosures picks it up at the start of a following
// update.
void SpineAnimation::onAnimationStateEvent(SpEventType type, const SpEvent *event, int loopCount) {
    if (!m_listening) return;
    switch (type) {
        case SpEventType::End:
            for (Pending &pending : m_pending) {
                if (pending.ready) continue;
                pending.ready = true;
                break;
            }
            break;
        case SpEventType::Complete:
            if (looping && afterLoopFunction) {
                ZValue count;
                count.setNumber(float(loopCount));
                afterLoopFunction->callWithArgument(&count);
            }
            break;
        case SpEventType::Event: {
            if (!event || !event->data) break;
            VyScriptFunction *&function = eventFunctions[event->data->name];
            if (!function) break;
            ZValue value;
            value.setNumber(event->floatValue);
            function->callWithArgument(&value);
            break;
        }
        case SpEventType::Start: break;
    }
}

void SpineAnimation::setToSetupPose() {
    skeleton->setToSetupPose();
    // The reset bones no longer hold any extra, so the applied table must say zero. With the old
    // values kept, addExtraRotations would see no difference and the turns would be lost.
    std::fill(m_appliedRotation.begin(), m_appliedRotation.end(), 0.0f);
    addExtraRotations();
}

void SpineAnimation::removeExtraRotations() {
    std::vector<SpBone> &bones = skeleton->bones();
    for (size_t i = 0; i < m_appliedRotation.size() && i < bones.size(); i++) {
        bones[i].rotation -= m_appliedRotation[i];
        m_appliedRotation[i] = 0.0f;
    }
}

void SpineAnimation::addExtraRotations() {
    std::vector<SpBone> &bones = skeleton->bones();
    for (size_t i = 0; i < m_extraRotation.size() && i < bones.size(); i++) {
        // Only the difference is added, which makes repeated calls harmless: with 30 wanted and 10
        // applied the bone turns by 20, and a second call adds 0.
        bones[i].rotation += m_extraRotation[i] - m_appliedRotation[i];
        m_appliedRotation[i] = m_extraRotation[i];
    }
}

float SpineAnimation::extraRotation(int boneIndex) const {
    return boneIndex >= 0 && boneIndex < int(m_extraRotation.size()) ? m_extraRotation[size_t(boneIndex)] : 0.0f;
}

// An unknown name leaves the current animation untouched. A known one drops the after-loop
// function, so a script has to call afterLoop after animate, not before.
bool SpineAnimation::animate(const char *name, bool loop, float mix) {
    if (!loaded || !state || !name) return false;
    const SpAnimation *animation = skeletonData->findAnimation(name);
    if (!animation) return false;
    afterLoopFunction = nullptr;
    looping = loop;
    setToSetupPose();
    if (mix != -1.0f) {
        const SpTrackEntry *playing = state->getCurrent(0);
        // With nothing on track 0, as right after load, the mix is set from currentAnimation
        // instead. A mix of -1 leaves the duration already stored for this pair.
        setAnimationMix(playing ? playing->animation : currentAnimation, animation, mix);
    }
    state->setAnimation(0, animation, loop);
    currentAnimation = animation;
    return true;
}

void SpineAnimation::setAnimationMix(const SpAnimation *from, const SpAnimation *to, float duration) {
    if (stateData && from && to) stateData->setMix(from, to, duration);
}

// True means only that the call could be handled: unknown animation names set no mix and still
// give true.
bool SpineAnimation::setMix(const char *from, const char *to, float duration) {
    if (!loaded || !stateData || !from || !to) return false;
    const SpAnimation *a = skeletonData->findAnimation(from), *b = skeletonData->findAnimation(to);
    if (a && b) setAnimationMix(a, b, duration);
    return true;
}

// Mixes are directional, so each ordered pair gets its own: three animations make six calls.
void SpineAnimation::mixAll(float duration) {
    if (!loaded) return;
    for (const auto &from : skeletonData->animations)
        for (const auto &to : skeletonData->animations)
            if (from != to) setAnimationMix(from.get(), to.get(), duration);
}

bool SpineAnimation::setSkin(const char *name) {
    if (!loaded || !name) return false;
    const SpSkin *skin = skeletonData->findSkin(name);
    if (!skin) return false;
    skeleton->setSkin(skin);
    setToSetupPose();
    return true;
}

// Only a flag by slot name is stored, which draw looks up; the pose is not touched, so the choice
// outlasts animate and setSkin.
bool SpineAnimation::showSlot(const char *name, int value) {
    if (!loaded || !name || !skeletonData->findSlot(name)) return false;
    hiddenSlots[name] = value == 0;
    return true;
}

// The name must be that of a slot, or nothing changes. The flag is inverted on its way to
// showSlot: value 0 passes 1, which shows.
bool SpineAnimation::showParentSlot(const char *name, int value) {
    if (!skeleton || !skeletonData) return false;
    if (!name || !skeleton->findSlot(name) || !showSlot(name, value == 0)) return true;
    for (const auto &slot : skeletonData->slots) {
        // The walk starts at the parent of the slot's bone, so a slot sitting directly on the
        // named bone is not reached by it.
        for (const SpBoneData *bone = slot->boneData ? slot->boneData->parent : nullptr; bone; bone = bone->parent) {
            if (bone->name != name) continue;
            showSlot(slot->name.c_str(), value == 0);
            break;
        }
    }
    return true;
}

void SpineAnimation::showAllSlots(int value) {
    if (!skeletonData) return;
    for (const auto &slot : skeletonData->slots) showSlot(slot->name.c_str(), value);
}

bool SpineAnimation::rotateSlot(const char *slotName, float angle) {
    SpSlot *slot = skeleton && slotName ? skeleton->findSlot(slotName) : nullptr;
    if (!slot || !slot->bone || !slot->bone->data) return false;
    const SpBone &bone = *slot->bone;
    const size_t index = size_t(bone.data->index);
    if (index >= m_extraRotation.size()) return false;
    // Where the bone is now plus the angle becomes this skeleton's own setup angle of the bone.
    m_extraRotation[index] = bone.rotation + angle - bone.data->rotation;
    return true;
}

// Before load there is no state to hold the speed, so a value set then is lost.
void SpineAnimation::setSpeed(float speed) {
    if (state) state->timeScale = speed;
}

// The waiting closure goes first, even when the call then fails; passing null therefore cancels
// it.
bool SpineAnimation::afterAnimate(std::unique_ptr<VyScriptClosure> closure) {
    m_pending.clear();
    if (!loaded || !closure) return false;
    m_pending.push_back(Pending{std::move(closure), false});
    return true;
}

void SpineAnimation::afterLoop(VyScriptFunction *function) { afterLoopFunction = function; }

void SpineAnimation::afterEvent(const char *eventName, VyScriptFunction *function) {
    if (eventName) eventFunctions[eventName] = function;
}

// Functions registered for named events stay.
void SpineAnimation::dropPendingClosures() {
    // A closure leaves its task's list as it is deleted.
    m_pending.clear();
    afterLoopFunction = nullptr;
}

void SpineAnimation::forgetScript(const std::function<bool(VyScriptClosure &)> &keep,
                                  const std::function<VyScriptFunction *(VyScriptFunction *)> &mend) {
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(),
                       [&keep](const Pending &pending) { return pending.closure && !keep(*pending.closure); }),
        m_pending.end());
    afterLoopFunction = mend(afterLoopFunction);
    // The iterator is taken from erase or next, since erasing invalidates the entry it stands on.
    for (auto it = eventFunctions.begin(); it != eventFunctions.end();) {
        it->second = mend(it->second);
        it = it->second ? std::next(it) : eventFunctions.erase(it);
    }
}

// The earlier attachment ends even if the new slot name is not found.
bool SpineAnimation::attachElement(VyEffectTarget *element, const char *slotName) {
    if (!element || !slotName || !skeleton || !skeletonData) return false;
    detachElement(element);
    const std::vector<SpSlot *> &order = skeleton->drawOrder();
    bool found = false;
    for (size_t i = 0; i < order.size(); i++) {
        if (!order[i]->data || order[i]->data->name != slotName) continue;
        m_attached.push_back(Attachment{element, int(i)});
        found = true;
    }
    return found;
}

void SpineAnimation::detachElement(VyEffectTarget *element) {
    std::erase_if(m_attached, [element](const Attachment &a) { return a.element == element; });
}
