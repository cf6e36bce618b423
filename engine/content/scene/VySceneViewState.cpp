// How a scene is shown: its camera and the draws it had.

#include "engine/content/scene/VySceneViewState.h"

VySceneViewState::VySceneViewState() = default;

VySceneViewState::~VySceneViewState() = default;

VySceneCamera &VySceneViewState::makeCamera(VyScene &scene) {
    m_camera = std::make_unique<VySceneCamera>(&scene);
    return *m_camera;
}

bool VySceneViewState::firstEmptyDraw() {
    if (m_emptyDrawWarned) return false;
    m_emptyDrawWarned = true;
    return true;
}
