// How a scene is shown: its camera and the draws it had.

#include "engine/content/scene/VySceneViewState.h"

#include "engine/core/engine/VyScreenLayout.h"
#include "engine/objects/VyQuadTransform.h"

#include <algorithm>

// Keeps a scene's camera and its last parallax offset, and answers with defaults or the previous
// offset when there is no camera or no usable pointer.
VySceneViewState::VySceneViewState() = default;

VySceneViewState::~VySceneViewState() = default;

VySceneCamera &VySceneViewState::makeCamera(VyScene &scene) {
    // Destroys any earlier camera, so references to it must not be kept across this call.
    m_camera = std::make_unique<VySceneCamera>(&scene);
    return *m_camera;
}

bool VySceneViewState::firstEmptyDraw() {
    if (m_emptyDrawWarned) return false;
    m_emptyDrawWarned = true;
    return true;
}

VyElementScene::CameraShift VySceneViewState::cameraShift() const {
    VyElementScene::CameraShift shift;
    if (m_camera) {
        const VySceneCamera::View &view = m_camera->view();
        // A scale of 0 or less leaves the shift's default scale, while x and y are still taken.
        if (view.scale > 0.0f) shift.scale = view.scale;
        shift.x = view.x;
        shift.y = view.y;
    }
    return shift;
}

bool VySceneViewState::parallaxPointer(const VyPoint *pointer, const VyScreenLayout &screen, float &x, float &y) {
    if (!m_parallaxFollowsPointer) return false;
    if (pointer && screen.centreX > 0.0f && screen.centreY > 0.0f) {
        const VyPoint p = *pointer;
        if (p.x >= -2.0f && p.x <= screen.visibleWidth + 2.0f && p.y >= -2.0f && p.y <= screen.visibleHeight + 2.0f) {
            // With centreX 640, x 960 gives 0.5; x -2 would give just under -1 and is clamped.
            m_parallaxPointerX = std::clamp(p.x / screen.centreX - 1.0f, -1.0f, 1.0f);
            m_parallaxPointerY = std::clamp(p.y / screen.centreY - 1.0f, -1.0f, 1.0f);
        }
    }
    x = m_parallaxPointerX;
    y = m_parallaxPointerY;
    return true;
}
