// What the effects ask of a scene element beyond its values (VyEffectTarget): the ghost effect's
// copies, the element's own fade, the busy count, the quad draw through mask and wave grid, and
// clipping to an element's bounds on screen (the rope). The ghost copies belong to the scene.

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VySceneImage.h"
#include "engine/script/VyScriptContent.h"

#include <algorithm>

namespace {

// A picture of its own showing what source shows: a scene image bound to the same name with the
// same sheet, or an animated image read from the same file. Other kinds cannot be copied.
std::unique_ptr<VyRenderable> copyPicture(const VyRenderable *source, VyEngine *engine) {
    if (!source) return nullptr;
    if (source->kind == VyRenderable::kSceneImage) {
        const auto &image = static_cast<const VySceneImage &>(*source);
        auto copy = std::make_unique<VySceneImage>();
        if (engine) copy->setImage(*engine, image.name);
        else copy->name = image.name;
        copy->columns = image.columns;
        copy->rows = image.rows;
        copy->firstFrame = image.firstFrame;
        copy->fps = image.fps;
        copy->delay = image.delay;
        return copy;
    }
    if (source->kind == VyRenderable::kAnimatedImage) {
        const auto &animation = static_cast<const VyAnimatedImage &>(*source);
        auto copy = std::make_unique<VyAnimatedImage>();
        if (engine && animation.folder && animation.fileName) copy->load(*engine, animation.folder, animation.fileName);
        return copy;
    }
    return nullptr;
}

}  // namespace

// ---- the scene's ghost copies -----------------------------------------------------------------

ZSceneElement *VyScene::makeGhostClone(const ZSceneElement &source) {
    GhostClone ghost;
    ghost.element = std::make_unique<ZSceneElement>(source);
    ZSceneElement &clone = *ghost.element;
    // Never saved, no motion of its own, nothing borrowed that it could give back.
    clone.bookkeeping.modified = false;
    clone.cells.noSerialize.setNumber(1.0f);
    clone.editAttachments().idleMotion.reset();
    clone.links.prototype = nullptr;
    clone.links.ownRenderable = nullptr;
    clone.links.imageSource = nullptr;
    clone.links.originalRenderable = nullptr;
    clone.setVideo(nullptr);
    clone.particleSystem = nullptr;
    clone.pending.sxSet = clone.pending.sySet = true;
    ghost.picture = copyPicture(source.renderable(), m_engine);
    clone.setRenderable(ghost.picture.get());
    clone.bookkeeping.placedInUpdateOrder = true;
    parts.rootGroup.elements.append(&clone);
    parts.updateOrder.append(&clone);
    if (lifecycle.resourcesLoaded) clone.acquireResources();
    m_ghostClones.push_back(std::move(ghost));
    return &clone;
}

void VyScene::deleteGhostClone(ZSceneElement *clone) {
    auto found = std::find_if(m_ghostClones.begin(), m_ghostClones.end(),
                              [clone](const GhostClone &ghost) { return ghost.element.get() == clone; });
    if (!clone || found == m_ghostClones.end()) return;
    ZArray<ZSceneElement *, 0> *lists[] = {&parts.rootGroup.elements, &parts.updateOrder};
    for (ZArray<ZSceneElement *, 0> *list : lists)
        for (int i = list->indexOf(clone); i >= 0; i = list->indexOf(clone)) list->removeAt(i);
    if (clone->bookkeeping.resourcesAcquired) clone->releaseResources();
    clone->dropClosures();
    m_ghostClones.erase(found);
}

// ---- VyEffectTarget ---------------------------------------------------------------------------

VyEffectTarget *ZSceneElement::effectClone() { return m_scene ? m_scene->makeGhostClone(*this) : nullptr; }

void ZSceneElement::effectDeleteClone(VyEffectTarget *clone) {
    if (m_scene && clone) m_scene->deleteGhostClone(static_cast<ZSceneElement *>(clone));
}

void ZSceneElement::effectStartFade(bool show, int ticks, bool fx) { startFade(show, ticks, fx); }

void ZSceneElement::effectSetVisible(bool show) { setVisible(show); }

bool ZSceneElement::effectShowsParticlesOrVideo() {
    return particleSystem || emitters().emitter || emitters().secondEmitter || m_video;
}

void ZSceneElement::effectCountBusy() {
    if (m_scene) m_scene->content().countPending();
}

void ZSceneElement::effectDrawImageQuad(float opacity, const float corners[8], const float rect[4]) {
    VySceneDrawState *drawing = m_scene ? m_scene->view.drawing : nullptr;
    drawElementImageQuad(*this, opacity, rect, corners, m_scene ? m_scene->lifecycle.updateCounter : 0,
                         drawing ? drawing->masks : nullptr);
}

bool ZSceneElement::effectBeginClip(VyDrawnElement *clipElement, VyClipState &saved) {
    VyDrawnElement *clip = clipElement ? clipElement : cropElement();
    if (!clip) return false;
    float box[4];
    screenBounds(*clip, box);
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    if (engine) engine->unbindTexture();
    VyEngineHost *host = engine ? engine->host() : nullptr;
    if (!host) return true;
    host->clipState(saved.on, saved.rect);
    host->setClipState(true, box);
    return true;
}

void ZSceneElement::effectEndClip(const VyClipState &saved) {
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    if (engine && engine->host()) engine->host()->setClipState(saved.on, saved.rect);
}

void ZSceneElement::screenBounds(const VyDrawnElement &element, float box[4]) const {
    float corners[8];
    element.quad.corners(corners);
    // The camera's world-to-screen mapping: about the screen centre by its scale, then its offset.
    float scale = 1.0f, offsetX = 0.0f, offsetY = 0.0f;
    if (m_scene && m_scene->view.camera) {
        const VySceneCamera &camera = *m_scene->view.camera;
        if (camera.viewScale > 0.0f) scale = camera.viewScale;
        offsetX = camera.viewX;
        offsetY = camera.viewY;
    }
    const float mx = layout().centreX, my = layout().centreY;
    for (int k = 0; k < 4; k++) {
        const float x = (corners[2 * k] - mx) * scale + mx + offsetX;
        const float y = (corners[2 * k + 1] - my) * scale + my + offsetY;
        if (k == 0) {
            box[0] = box[2] = x;
            box[1] = box[3] = y;
        }
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    }
}
