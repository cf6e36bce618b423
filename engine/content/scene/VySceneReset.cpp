// A scene replayed from its loaded state (its script context and elements made afresh), and the
// videos a scene holds while another scene takes the input.

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VyVideo.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"

#include <algorithm>

namespace {

// The video of an element that has a clip, else null.
VyVideo *videoOf(const ZSceneElement &element) {
    if (!element.video() || element.video()->kind() != kVyResourceVideo) return nullptr;
    auto *video = static_cast<VyVideo *>(element.video());
    return video->clip ? video : nullptr;
}

}  // namespace

std::unique_ptr<VySceneScript> VyScene::replaceScript() {
    // The old context leaves the content's list before the new one joins it; it stays alive for
    // its caller, who mends what still points into it before letting it go.
    std::unique_ptr<VySceneScript> old = std::move(m_script);
    m_content.removeScript(old.get());
    m_script = std::make_unique<VySceneScript>(m_content, this, m_pools.value());
    m_cells.punishmentFunction = nullptr;
    return old;
}

void VyScene::forgetElements() {
    m_parts.effects.clear();
    for (ZSceneElement *element : m_parts.rootGroup.elements) {
        element->dropClosures();
        element->dropEmitters();
        element->releaseResources();
    }
    if (m_host) m_host->forgetElementsOf(*this);
    m_parts.rootGroup.elements.clear();
    m_parts.updateOrder.clear();
    m_parts.groups.clear();
    m_parts.tracks.clear();
    m_lifecycle.setResourcesLoaded(false);
}

void VyScene::pauseVideos() {
    for (ZSceneElement *element : m_parts.updateOrder)
        if (VyVideo *video = videoOf(*element)) video->hold();
}

void VyScene::resumeVideos() {
    for (ZSceneElement *element : m_parts.updateOrder) {
        VyVideo *video = videoOf(*element);
        if (!video || roundToInt(element->cells.active.numberOr0()) <= 0 || !video->paused || !video->playing) continue;
        video->playing = false;
        video->play();
    }
}
