#pragma once
// The skeletal animation a scene element carries: a SpineSkeleton with the playing state (an
// animation state over the skeleton data, the mixes between animations, a time scale), the chosen
// skin, hidden slots, elements attached to slots that follow their bones, the script closures and
// functions run when an animation ends, loops or fires an event, and the drawing of the
// attachments.
//
// Every tick the element copies its position, scale, angle, flips and colour into the animation and
// calls update with 0.01 seconds; when it draws it sets maskElement and calls draw with its alpha.
// update first runs the closures whose animation ended in an earlier update, then poses the
// skeleton: its world transform is computed from the pose the last update left (with the element's
// scale, turn and flips on the root), the attached elements are moved onto their bones, and the
// state advances and poses the skeleton for the next one.
//
// Turning a slot (rotateSlot) sets an extra angle of this skeleton's bone, added after every pose:
// the skeleton data is shared by every element showing the same animation and stays as read.
//
// Ownership: the animation owns its state, state data, pending closures and scratch buffers; the
// attached elements, the mask element and the script functions are observed (elements and
// functions live as long as their scenes). The owning element holds the animation through a
// shared pointer; while update runs scripts it keeps itself alive, so a script that replaces the
// element's animation cannot free the one that is running. Main thread only (scripts run there).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/SpineSkeleton.h"
#include "platform/spine/SpAnimationState.h"

class SpAnimation;
class VyDrawnElement;
class VyEffectTarget;
class VyMaskedDrawer;
class VyScriptFunction;
struct VyScriptClosure;

class SpineAnimation : public SpineSkeleton, public std::enable_shared_from_this<SpineAnimation> {
public:
    // Meshes with this many world-vertex values or more are not drawn.
    static constexpr int kMaxMeshValues = 1000;

    SpineAnimation(VyResourceManager *manager, const char *atlasPath, const char *jsonPath);
    ~SpineAnimation() override;

    // The files of the animation named `name`: "data/spine/<name>/<name>.atlas" and ".json". The
    // name comes from scene files and scripts: false (logged) unless it is one plain path
    // component (no '/', '\\', "..", control characters) and the paths fit 259 bytes.
    static bool pathsFor(const char *name, std::string &atlasPath, std::string &jsonPath);

    // The skeleton from the resource; true only for data with at least one animation and one skin.
    // Selects the first skin, places the skeleton at (-500, -500), turns the y axis down, makes the
    // first animation current and sets up the state (nothing plays until animate).
    bool load();
    void update(float seconds) override;
    // Draws the attachments in draw order (hidden slots and pages without a picture skipped),
    // through the mask element when one is set and a masked drawer is given.
    void draw(float alpha, VyMaskedDrawer *masks);

    // Plays the named animation on track 0 from the setup pose. mix, unless -1, becomes the mix
    // duration from the animation playing now to this one. False for an unknown name.
    bool animate(const char *name, bool loop, float mix);
    bool setMix(const char *from, const char *to, float duration);
    void setAnimationMix(const SpAnimation *from, const SpAnimation *to, float duration);
    // The same duration between every two different animations.
    void mixAll(float duration);
    bool setSkin(const char *name);
    // value 0 hides the slot, any other shows it. False for an unknown slot.
    bool showSlot(const char *name, int value);
    // The reverse: value 0 shows the slot of that name and every slot under the bone of that name,
    // any other hides them. True whenever there is a skeleton.
    bool showParentSlot(const char *name, int value);
    void showAllSlots(int value);
    // Turns the slot's bone by angle degrees from where it is now, for this skeleton only.
    bool rotateSlot(const char *slotName, float angle);
    void setSpeed(float speed);
    // The closure (owned from now on) runs in the update after the current animation's track entry
    // ends; it replaces one still waiting. False (and the closure deleted) when not loaded.
    bool afterAnimate(std::unique_ptr<VyScriptClosure> closure);
    // Called with the loop count at every loop of an animation started looping; null: none.
    void afterLoop(VyScriptFunction *function);
    // Called with the event's float value whenever the animation fires the named event; null
    // clears it.
    void afterEvent(const char *eventName, VyScriptFunction *function);
    // Deletes the waiting closures without running them (they leave their tasks' lists) and forgets
    // the after-loop function.
    void dropPendingClosures();
    // After script contexts were replaced: a waiting closure that keep refuses goes (keep may
    // re-point the others), and every function link becomes what mend gives (null: none).
    void forgetScript(const std::function<bool(VyScriptClosure &)> &keep,
                      const std::function<VyScriptFunction *(VyScriptFunction *)> &mend);

    // The element follows the slot's bone from the next update (an earlier attachment of the
    // element is removed first). False without a skeleton or without a slot of that name.
    bool attachElement(VyEffectTarget *element, const char *slotName);
    void detachElement(VyEffectTarget *element);

    // The kit's listener.
    void onAnimationStateEvent(SpEventType type, const SpEvent *event, int loopCount);

    VyDrawnElement *maskElement = nullptr;  // set by the owning element before each draw
    const SpAnimation *currentAnimation = nullptr;
    std::unique_ptr<SpAnimationStateData> stateData;
    std::unique_ptr<SpAnimationState> state;  // after stateData, which it observes
    bool looping = false;
    bool flipX = false, flipY = false;  // mirror the skeleton
    VyScriptFunction *afterLoopFunction = nullptr;
    std::map<std::string, VyScriptFunction *> eventFunctions;
    std::map<std::string, bool> hiddenSlots;  // true: the slot of that name is not drawn
    float scaleFactor = 1.0f;                 // multiplies the element's scale

    // An element following a slot: the slot's position in the draw order.
    struct Attachment {
        VyEffectTarget *element;
        int drawOrderIndex;
    };
    const std::vector<Attachment> &attachments() const { return m_attached; }
    int pendingClosureCount() const { return int(m_pending.size()); }
    // The extra angle rotateSlot gave a bone of this skeleton (0 for none).
    float extraRotation(int boneIndex) const;

private:
    struct Pending {
        std::unique_ptr<VyScriptClosure> closure;
        bool ready = false;  // the animation ended: runs at the next update
    };
    void setToSetupPose();
    // The extra bone angles come off before the state poses the skeleton and go on again after.
    void removeExtraRotations();
    void addExtraRotations();
    void placeAttachedElements();
    void runReadyClosures();

    std::vector<Attachment> m_attached;
    std::vector<Pending> m_pending;
    std::vector<float> m_extraRotation;    // per bone
    std::vector<float> m_appliedRotation;  // per bone: the part of the extra its rotation holds now
    bool m_listening = true;               // off while a closure runs
    std::vector<float> m_worldVertices;    // kMaxMeshValues floats, made on the first mesh
    std::vector<float> m_vertexRecords;    // x, y, u, v per triangle corner of the mesh drawn
};
