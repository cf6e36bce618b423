// The view a scene is drawn in: the camera's world view set for the scene and the screen's view
// put back after it.

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "framework/window/KWindowD3D9.h"

void VySceneDrawState::setWorldView(const View &next) {
    view = next;
    if (host) host->setWorldView(next.x, next.y, next.angle, next.zoom);
    else if (KWindowD3D9 *window = KWindowD3D9::current())
        window->setWorldView(next.x, next.y, next.angle, next.zoom, false);
}

VySceneDrawState::View VySceneDrawState::screenView(const VyScreenLayout &screen) {
    return View{-screen.offsetX, screen.offsetY, 0.0f, 1.0f};
}

void VySceneDrawState::drawScene(VyScene &scene, float alpha) {
    viewX = viewY = 0.0f;
    viewScale = 1.0f;
    if (scene.view.camera) {
        VySceneCamera &camera = *scene.view.camera;
        camera.updateView();
        viewX = camera.viewX;
        viewY = camera.viewY;
        if (scene.view.mainDrawCount > 0 && camera.viewScale > 0.0f) viewScale = camera.viewScale;
        setWorldView(View{camera.viewX, -camera.viewY, camera.viewAngle, camera.viewScale});
    }
    scene.draw(alpha, nullptr, *this);
    setWorldView(View{});
}
