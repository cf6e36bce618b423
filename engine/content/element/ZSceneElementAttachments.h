#pragma once
// What is attached to a scene element and changes how it draws: a skeletal animation, a material
// (or the file it comes from, loaded by the first draw: the device shader is made on the main
// thread, and scenes may be built on the content loader's), and its idle motion. A record of the
// element's parts (VyElementParts), which the element keeps behind its own calls (attachments,
// editAttachments).
//
// Ownership: shared with the element's copies through counted pointers; the file name is interned.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <memory>

class SpineAnimation;
class VyElementIdleMotion;
class VyShader;

struct ZSceneElementAttachments {
    std::shared_ptr<SpineAnimation> spineAnimation;
    bool spineEnabled = false;
    std::shared_ptr<VyShader> shader;
    const char *shaderFile = nullptr;  // interned
    std::shared_ptr<VyElementIdleMotion> idleMotion;
};
