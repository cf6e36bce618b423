// A scene element in a save, and the element the pointer takes.

#include "engine/content/package/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "framework/system/KLog.h"

namespace {

// The file versions from which each group of fields is in a save.
constexpr int kBaseVersion = 10;
constexpr int kNoHintVersion = 23;
constexpr int kFrameStateVersion = 25;
constexpr int kParentVersion = 29;
constexpr int kTakeOnPressVersion = 34;
constexpr int kColourVersion = 36;

bool serializeMark(VyScriptSaveArchive &archive, uint16_t &marks, uint16_t mark) {
    bool on = (marks & mark) != 0;
    if (!archive.serializeFlag(on)) return false;
    marks = on ? uint16_t(marks | mark) : uint16_t(marks & ~mark);
    return true;
}

// A frame number as the save keeps it: a whole 32-bit number in four raw bytes.
bool serializeFrame(VyScriptSaveArchive &archive, float &frame) {
    int32_t whole = static_cast<int32_t>(frame);
    if (!archive.serializeBytes(&whole, 4)) return false;
    if (archive.isLoading()) frame = static_cast<float>(whole);
    return true;
}

}  // namespace

bool ZSceneElement::serialize(VyScriptSaveArchive &archive) {
    modified = true;
    const int version = archive.version();
    if (version < kBaseVersion) return true;
    const bool loading = archive.isLoading();

    if (!serializeFrame(archive, firstFrame) || !serializeFrame(archive, lastFrame)) return false;
    if (version >= kFrameStateVersion) {
        if (!archive.serializeFloat(frameSpeed) || !archive.serializeFloat(frameTime) ||
            !archive.serializeFlag(frameAnimRunning) || !archive.serializeFlag(frameAnimFx))
            return false;
    }
    if (!archive.serializeFlag(pending.positionSet) || !archive.serializeFloat(pending.x) ||
        !archive.serializeFloat(pending.y) || !archive.serializeFlag(pendingZSet) ||
        !archive.serializeFlag(colourPending))
        return false;
    if (version >= kColourVersion && colourPending) {
        for (float &channel : pendingColour)
            if (!archive.serializeFloat(channel)) return false;
    }
    if (!archive.serializeFloat(pendingZ) || !archive.serializeFlag(pending.angleSet) ||
        !archive.serializeFloat(pending.angle) || !archive.serializeFloat(alphaFactor))
        return false;
    if (version >= kParentVersion) {
        ZSceneElement *savedParent = parent;
        if (!archive.serializeElementRef(savedParent)) return false;
        if (loading) {
            // An element is never its own parent; the scene rebuilds its update order after the read.
            parent = savedParent == this ? nullptr : savedParent;
            parentName = parent ? parent->name : nullptr;
        }
    }
    if (!archive.serializeFlag(visible) || !archive.serializeValue(active) || !archive.serializeValue(proActive))
        return false;
    if (!serializeMark(archive, marks, kMarkLook) || !serializeMark(archive, marks, kMarkPick) ||
        !serializeMark(archive, marks, kMarkGoTo) || !serializeMark(archive, marks, kMarkMove))
        return false;
    if (!archive.serializeElementRef(moveTarget)) return false;
    int8_t mode = dragMode;
    if (!archive.serializeBytes(&mode, 1)) return false;
    if (mode < 0 || mode > kMaxDragMode) {
        KLog::error("Save", "element '%s' has the drag mode %d", name ? name : "", int(mode));
        return false;
    }
    dragMode = mode;
    if (!serializeMark(archive, marks, kMarkRotate) || !serializeMark(archive, marks, kMarkClick) ||
        !serializeMark(archive, marks, kMarkSlide))
        return false;
    if (version >= kTakeOnPressVersion && !archive.serializeFlag(takeOnPress)) return false;
    if (!archive.serializeBytes(&pointerIndex, 1)) return false;
    if (version >= kNoHintVersion && !archive.serializeValue(noHint)) return false;

    // The element the running emitter was started from.
    ZSceneElement *emitterSource = emitter ? dynamic_cast<ZSceneElement *>(emitter->owner) : nullptr;
    if (!archive.serializeElementRef(emitterSource)) return false;
    if (loading && archive.isResolving() && emitterSource) {
        if (VyParticlePool *pool = particlePool()) {
            if (emitter) pool->giveBackInstance(emitter);
            emitter = pool->takeInstance();
            if (emitter) emitter->start(emitterSource, true, ownerScene, this, 0.0f, 0.0f);
        }
    }
    ZSceneElement *savedPrototype = prototype;
    if (!archive.serializeElementRef(savedPrototype)) return false;
    if (loading && archive.isResolving() && savedPrototype && savedPrototype != this) {
        if (!prototype) ownRenderable = renderable;
        prototype = savedPrototype;
        renderable = savedPrototype->renderable;
    }
    if (!archive.serializeSoundRef(hoverSound) || !archive.serializeFloat(hoverSoundVolume)) return false;
    for (ZValue *cell : {&text, &textKey, &textColorR, &textColorG, &textColorB})
        if (!archive.serializeValue(*cell)) return false;
    return true;
}

void ZSceneElement::take() {
    VySceneHost *host = ownerScene ? ownerScene->host() : nullptr;
    startFade(false, 5, true);
    if (!host) return;
    if (ZSceneElement *previous = host->takenElement(); previous && previous != this) previous->untake();
    host->setTakenElement(this);
    // The picture stays loaded while the pointer carries it, whatever the scene does.
    if (m_takenPicture) m_takenPicture->release();
    m_takenPicture = renderable;
    if (m_takenPicture) m_takenPicture->acquire();
}

void ZSceneElement::untake() {
    VySceneHost *host = ownerScene ? ownerScene->host() : nullptr;
    if (m_takenPicture) m_takenPicture->release();
    m_takenPicture = nullptr;
    if (extension && extension->untake(*this)) return;
    if (!host || host->takenElement() != this) return;
    VySceneScript *root = ownerScene->content().rootScript();
    VyScriptFunction *handler = root ? root->function("on_untake_element") : nullptr;
    if (VyContentScripts::isDeclared(handler)) VyContentScripts::call(handler);
    host->setTakenElement(nullptr);
    startFade(true, 5, true);
}

void ZSceneElement::fireOnEndMove() {
    VySceneHost *host = ownerScene ? ownerScene->host() : nullptr;
    if (!host) return;
    // The handlers read the drag's end element: this one while they run.
    ZSceneElement *const released = host->releasedElement();
    host->setReleasedElement(this);
    ownerScene->script().topBlock.runTaskHandlers(ownerScene->script(), ZId::on_end_move, this);
    host->setReleasedElement(released);
}
