/*
 * Gives access to a scene's state by casting this object to VyScene and forwarding to the part
 * that holds it. Nothing is stored here: the parallax pointer lives in the scene's view, so calls
 * without refresh read what an earlier one left.
 */
#include "engine/content/scene/VySceneElementSide.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/core/engine/VyScreenLayout.h"

#include <algorithm>

// The cast is unchecked, so this object must be the base of a VyScene.
VyScene *VySceneElementSide::asScene() { return static_cast<VyScene *>(this); }

const VyScene &VySceneElementSide::scene() const { return static_cast<const VyScene &>(*this); }

VyElementScene::CameraShift VySceneElementSide::cameraShift() const {
    CameraShift shift;
    if (const VySceneCamera *camera = scene().view().camera()) {
        // A scale of 0, as before the first update, leaves the shift's default.
        if (camera->viewScale > 0.0f) shift.scale = camera->viewScale;
        shift.x = camera->viewX;
        shift.y = camera->viewY;
    }
    return shift;
}

bool VySceneElementSide::parallaxPointer(bool refresh, float &x, float &y) {
    VySceneViewState &view = asScene()->view();
    if (!view.parallaxFollowsPointer()) return false;
    const VyScreenLayout &screen = scene().layout();
    const VySceneHost *host = scene().host();
    if (refresh && host && screen.centreX > 0.0f && screen.centreY > 0.0f) {
        const VyPoint p = pointerOf(host->input());
        // A pointer further than 2 outside the visible area keeps the last position. With centreX
        // 400, p.x 600 gives 0.5 and -1 clamps to -1.
        if (p.x >= -2.0f && p.x <= screen.visibleWidth + 2.0f && p.y >= -2.0f && p.y <= screen.visibleHeight + 2.0f)
            view.setParallaxPointer(std::clamp(p.x / screen.centreX - 1.0f, -1.0f, 1.0f),
                                    std::clamp(p.y / screen.centreY - 1.0f, -1.0f, 1.0f));
    }
    x = view.parallaxPointerX();
    y = view.parallaxPointerY();
    return true;
}

int32_t VySceneElementSide::ticksRun() const { return scene().lifecycle().updateCounter(); }

bool VySceneElementSide::initialising() const { return scene().lifecycle().initialising(); }

VySceneDrawState *VySceneElementSide::drawing() const { return scene().view().drawing(); }

ZValue *VySceneElementSide::allocateValues(int count) { return asScene()->pools().value().allocate(count); }
