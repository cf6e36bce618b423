// The ghost effect's copies of a scene element (ZSceneElementEffectTarget::effectClone): they belong
// to the scene.

#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VySceneImage.h"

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
