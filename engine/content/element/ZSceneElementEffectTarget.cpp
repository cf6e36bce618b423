/*
 * Gives effects access to one scene element by passing each request on to the element or to the
 * scene it sits in. The element reference is the only state kept here, and the scene is looked up
 * afresh on each call that needs it, so an element without a scene yields null or 0, or the
 * request does nothing. Values come back as references or pointers into the element, so an effect
 * writes straight into it. Clipping is a pair of calls, with the previous clip state held by the
 * caller in between.
 */
#include "engine/content/element/ZSceneElementEffectTarget.h"

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/element/VyElementHost.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptContent.h"

#include <algorithm>

VyDrawnElement &ZSceneElementEffectTarget::effectDrawn() { return m_element; }

ZValue &ZSceneElementEffectTarget::effectValue(Value which) {
    using Animated = ZSceneElementCells::Animated;
    ZSceneElementCells &cells = m_element.cells();
    switch (which) {
        case Value::X: return cells.animated(Animated::X);
        case Value::Y: return cells.animated(Animated::Y);
        case Value::Angle: return cells.animated(Animated::Angle);
        case Value::Sx: return cells.animated(Animated::Sx);
        case Value::Sy: return cells.animated(Animated::Sy);
        // Alpha leaves the switch for the final return, which also serves a value outside the
        // enumeration, so a reference always comes back.
        case Value::A: break;
    }
    return cells.animated(Animated::A);
}

float &ZSceneElementEffectTarget::effectBaseWidth() { return m_element.transform().animatedBaseWidth(); }

float &ZSceneElementEffectTarget::effectBaseHeight() { return m_element.transform().animatedBaseHeight(); }

VyEffectList *ZSceneElementEffectTarget::effectList() {
    return m_element.sceneSide() ? &m_element.sceneSide()->effects() : nullptr;
}

VySceneScript *ZSceneElementEffectTarget::effectScript() {
    return m_element.sceneSide() ? &m_element.sceneSide()->script() : nullptr;
}

const ZValue *ZSceneElementEffectTarget::effectSelfValue() { return &m_element.cells().selfValue(); }

ZValue *ZSceneElementEffectTarget::effectProperty(const char *internedName, bool create) {
    ZNamedValue *property = m_element.findCustomProperty(internedName, create);
    return property ? &property->value : nullptr;
}

VyEffectTarget *ZSceneElementEffectTarget::effectTargetOf(const ZValue &value) {
    // The type tag is what makes the downcast below valid, so it is tested together with null
    // before the object is touched.
    if (value.type != ZValueType::Element || !value.object) return nullptr;
    return &static_cast<ZSceneElement *>(value.object)->effectTarget();
}

int ZSceneElementEffectTarget::effectContentTick() {
    const VyElementHost *host = m_element.sceneSide() ? m_element.sceneSide()->host() : nullptr;
    return host ? host->tickCount() : 0;
}

VyEngine *ZSceneElementEffectTarget::effectEngine() {
    return m_element.sceneSide() ? m_element.sceneSide()->engine() : nullptr;
}

// The copy belongs to the scene and the returned target lives inside it, so the pointer must not
// be used after effectDeleteClone.
VyEffectTarget *ZSceneElementEffectTarget::effectClone() {
    ZSceneElement *clone = m_element.sceneSide() ? m_element.sceneSide()->makeGhostClone(m_element) : nullptr;
    return clone ? &clone->effectTarget() : nullptr;
}

void ZSceneElementEffectTarget::effectDeleteClone(VyEffectTarget *clone) {
    if (m_element.sceneSide() && clone)
        m_element.sceneSide()->deleteGhostClone(&static_cast<ZSceneElementEffectTarget *>(clone)->element());
}

void ZSceneElementEffectTarget::effectStartFade(bool show, int ticks, bool fx) { m_element.startFade(show, ticks, fx); }

void ZSceneElementEffectTarget::effectSetVisible(bool show) { m_element.setVisible(show); }

bool ZSceneElementEffectTarget::effectShowsParticlesOrVideo() {
    return m_element.particleSystem() || m_element.emitters().any() || m_element.video();
}

void ZSceneElementEffectTarget::effectCountBusy() {
    if (m_element.sceneSide()) m_element.sceneSide()->content().tickReport().countPending();
}

void ZSceneElementEffectTarget::effectDrawImageQuad(float opacity, const float corners[8], const float rect[4]) {
    VyElementScene *scene = m_element.sceneSide();
    // The scene has a draw state only while drawing; without one the quad is drawn with null
    // masks. Note that the source rectangle goes before the corners in the call below, the reverse
    // of this method's own order.
    VySceneDrawState *drawing = scene ? scene->drawing() : nullptr;
    drawElementImageQuad(m_element, opacity, rect, corners, scene ? scene->ticksRun() : 0,
                         drawing ? drawing->frame().masks : nullptr);
}

// False means there is nothing to clip to. Without a host the answer is still true but saved stays
// unwritten; effectEndClip then finds no host either and does not read it.
bool ZSceneElementEffectTarget::effectBeginClip(VyDrawnElement *clipElement, VyClipState &saved) {
    VyDrawnElement *clip = clipElement ? clipElement : m_element.cropElement();
    if (!clip) return false;
    float box[4];
    screenBounds(*clip, box);
    VyEngine *engine = m_element.sceneSide() ? m_element.sceneSide()->engine() : nullptr;
    // Quads batched so far must reach the screen under the old clip.
    if (engine) engine->unbindTexture();
    VyEngineHost *host = engine ? engine->host() : nullptr;
    if (!host) return true;
    host->clipState(saved.on, saved.rect);
    host->setClipState(true, box);
    return true;
}

// Puts back the clip that was on before, which may itself be an enclosing one, instead of just
// switching clipping off.
void ZSceneElementEffectTarget::effectEndClip(const VyClipState &saved) {
    VyEngine *engine = m_element.sceneSide() ? m_element.sceneSide()->engine() : nullptr;
    if (engine && engine->host()) engine->host()->setClipState(saved.on, saved.rect);
}

void ZSceneElementEffectTarget::screenBounds(const VyDrawnElement &drawn, float box[4]) const {
    float corners[8];
    drawn.quad().corners(corners);
    // The camera's world-to-screen mapping: about the screen centre by its scale, then its offset.
    const VyElementScene *scene = m_element.sceneSide();
    const VyElementScene::CameraShift camera = scene ? scene->cameraShift() : VyElementScene::CameraShift{};
    const float scale = camera.scale, offsetX = camera.x, offsetY = camera.y;
    const VyScreenLayout &layout = m_element.layout();
    const float mx = layout.centreX, my = layout.centreY;
    for (int k = 0; k < 4; k++) {
        // With centre 400, scale 2 and offset 10, a corner at 450 lands at 50 * 2 + 400 + 10 =
        // 510.
        const float x = (corners[2 * k] - mx) * scale + mx + offsetX;
        const float y = (corners[2 * k + 1] - my) * scale + my + offsetY;
        // The first corner seeds the box; starting from zeros would stretch it to the screen
        // origin.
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
