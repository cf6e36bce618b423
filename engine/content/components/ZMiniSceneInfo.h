#pragma once
// One open popup: its scene, the element it was opened over, its phase and where the phase is.
//
// Owned by the popup stack it is in (VyPopupStack); the scene and the element are observed. Main
// thread only.

#include <cstdint>

class VyScene;
class ZSceneElement;

struct ZMiniSceneInfo {
    static constexpr int kSteady = 0;
    static constexpr int kClosing = 1;
    static constexpr int kOpening = 3;

    VyScene *scene = nullptr;  // null once the close has finished
    ZSceneElement *element = nullptr;
    int32_t state = kOpening;
    int32_t frameCounter = 0;
    int32_t frameCount = 1;
    float openAmount = 0.0f;
    float drawAlpha = 0.0f;
};
