#include "engine/content/scene/VySceneCamera.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyScreenLayout.h"

#include <cmath>

namespace {

float numberOf(const ZValue *cell) { return cell ? cell->numberOr0() : 0.0f; }

// The element's world scale along x: its drawn width over its picture width; 1 when either is 0.
float worldScaleX(const ZSceneElement &element) {
    const float width = element.quad.width.numberOr0();
    const float base = element.quad.baseWidth.numberOr0();
    if (width == 0.0f || base == 0.0f) return 1.0f;
    return width / base;
}

}  // namespace

VySceneCamera::VySceneCamera(VyScene *owner) : scene(owner) {
    const VyScreenLayout &screen = VyScene::layoutOf(owner);
    centreX = screen.offsetX + screen.centreX;
    centreY = screen.offsetY + screen.centreY;
}

void VySceneCamera::bindVariables() {
    if (!scene) return;
    xCell = scene->variable("#CAMERA_X");
    yCell = scene->variable("#CAMERA_Y");
    scaleCell = scene->variable("#CAMERA_SCALE");
    if (xCell) xCell->setNumber(0.0f);
    if (yCell) yCell->setNumber(0.0f);
    if (scaleCell) scaleCell->setNumber(1.0f);
    cameraElement = scene->findElement("CAMERA");
}

void VySceneCamera::updateView() {
    float baseX = 0.0f;
    float baseY = 0.0f;
    float baseScale = 1.0f;
    float angle = 0.0f;
    float elementOffsetX = 0.0f;
    const VyScreenLayout &screen = VyScene::layoutOf(scene);
    if (cameraElement && cameraElement->isVisible()) {
        const float k = 1.0f / worldScaleX(*cameraElement);
        baseX = -(cameraElement->cells.cx.numberOr0() - screen.centreX) * k;
        baseY = -(cameraElement->cells.cy.numberOr0() - screen.centreY) * k;
        baseScale = k;
        angle = cameraElement->cells.angle.numberOr0();
        elementOffsetX = screen.offsetX;
    }
    const float s = numberOf(scaleCell);
    const float x = numberOf(xCell);
    const float y = numberOf(yCell);
    viewX = (screen.centreX - centreX) + (s * baseX - x + bounceX) * zoom + elementOffsetX;
    viewY = (s * baseY - y + bounceY) * zoom + (screen.centreY - centreY);
    viewScale = s * baseScale * zoom;
    viewAngle = angle;
}

void VySceneCamera::applyBounce(const VyCameraBounce &bounce, float t) {
    constexpr float kTwoPi = 6.28318530718f;
    if (bounce.yFrequency != 0.0f && bounce.yAmplitude != 0.0f)
        bounceY = numberOf(yCell) - std::fabs(std::sin(kTwoPi * t * bounce.yFrequency)) * std::exp(-bounce.yDecay * t) *
                                        bounce.yAmplitude;
    if (bounce.xFrequency != 0.0f && bounce.xAmplitude != 0.0f)
        bounceX = numberOf(xCell) -
                  std::exp(-bounce.xDecay * t) * bounce.xAmplitude * std::cos(kTwoPi * t * bounce.xFrequency);
}
