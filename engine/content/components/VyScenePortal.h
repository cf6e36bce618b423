#pragma once
// A way to a scene: the element of the starting location through which it is reached (may be
// null), and the scene.
//
// A value record of the hint search's state (VyHintState); the element and the scene are observed.
// Main thread only.

class VyScene;
class ZSceneElement;

struct VyScenePortal {
    ZSceneElement *element = nullptr;
    VyScene *scene = nullptr;
};
