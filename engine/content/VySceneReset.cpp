// A scene replayed from its loaded state (its script context and elements made afresh), and the
// videos a scene holds while another scene takes the input.

#include "engine/content/VyScene.h"
#include "engine/content/VySceneScriptContent.h"
#include "engine/content/VySceneTickState.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VyVideo.h"
#include "engine/script/VyScriptRecords.h"

#include <algorithm>

namespace {

// The video of an element that has a clip, else null.
VyVideo *videoOf(const ZSceneElement &element) {
    if (!element.video || element.video->kind() != kVyResourceVideo) return nullptr;
    auto *video = static_cast<VyVideo *>(element.video);
    // A video without a clip counts as none, so pausing and resuming pass over it.
    return video->clip ? video : nullptr;
}

bool madeBy(const std::unique_ptr<VyScriptClosure> &closure, const VySceneScript &script) {
    return closure && closure->context == &script;
}

}  // namespace

// Swaps the script context in a fixed order: references to the old one are dropped first, then it
// is destroyed, then the new one is made on the same value pool. The old context must still exist
// during the sweep, because closures and events are matched by its address.
void VyScene::replaceScript() {
    // Elements anywhere in the content may hold closures or timeline events of the old context.
    const VySceneScript &old = *m_script;
    auto forget = [&old](ZSceneElement &element) {
        for (auto *closure : {&element.frameDoneClosure, &element.afterAnimateClosure, &element.fadeDoneClosure})
            if (madeBy(*closure, old)) closure->reset();
        auto &events = element.timelineEvents;
        // Events without a signal, or with a signal of another context, stay and keep their order.
        events.erase(std::remove_if(events.begin(), events.end(),
                                    [&old](const ZSceneElement::TimelineEvent &event) {
                                        return event.signal && event.signal->context == &old;
                                    }),
                     events.end());
    };
    auto *sceneContent = dynamic_cast<VySceneScriptContent *>(&m_content);
    const int count = sceneContent ? sceneContent->sceneCount() : 0;
    for (int i = 0; i < count; i++)
        if (VyScene *scene = sceneContent->sceneAt(i))
            for (ZSceneElement *element : scene->rootGroup.elements) forget(*element);
    // Covers this scene when the content is of another kind or does not list it; if it was swept
    // above, this pass finds nothing more.
    for (ZSceneElement *element : rootGroup.elements) forget(*element);

    // The old context goes before the new one joins the content's list.
    m_script.reset();
    m_script = std::make_unique<VySceneScript>(m_content, this, valuePool);
    punishmentFunction = nullptr;
}

// Lets go of all elements in two stages: each gives up its closures, emitters and resources, then
// the tick state's references to them are cleared. The lists are emptied last, since both stages
// still read the elements.
void VyScene::forgetElements() {
    effects.clear();
    VySceneTickState *state = tickState();
    for (ZSceneElement *element : rootGroup.elements) {
        element->dropClosures();
        element->dropEmitters(state);
        element->releaseResources();
    }
    if (state) {
        // Takes the pointer by reference so that the slot in the tick state itself is cleared;
        // elements of other scenes stay where they are.
        auto ours = [this](ZSceneElement *&element) {
            if (element && element->ownerScene == this) element = nullptr;
        };
        for (VySceneTickState::Pair *pair : {&state->look, &state->pick, &state->useTarget, &state->goTo, &state->slide,
                                             &state->drag, &state->useOn}) {
            ours(pair->hover);
            ours(pair->clicked);
        }
        ours(state->underPointer);
        ours(state->clickedElement);
        ours(state->pressed);
        ours(state->takenElement);
    }
    rootGroup.elements.clear();
    updateOrder.clear();
    groups.clear();
    tracks.clear();
    // With the flag off, unloadResources skips its release step until loadResources has run again.
    resourcesLoaded = false;
}

void VyScene::pauseVideos() {
    for (ZSceneElement *element : updateOrder)
        if (VyVideo *video = videoOf(*element)) video->hold();
}

void VyScene::resumeVideos() {
    for (ZSceneElement *element : updateOrder) {
        VyVideo *video = videoOf(*element);
        // Only a video that was playing when paused goes on, and only if its element is active
        // after rounding: 0.4 becomes 0 and stays held, 1 resumes.
        if (!video || roundToInt(element->active.numberOr0()) <= 0 || !video->paused || !video->playing) continue;
        // Cleared first so that play() meets a video not marked as playing.
        video->playing = false;
        video->play();
    }
}
