#pragma once
// The script text and links that an element's name conventions ask for: inventory zones and
// slots, portals, the scenes of the registered kinds, zoom zones, dialogues and mini-games. The
// texts are compiled at the front of the scene's top-level block and run by the scene's init once
// every scene of the content exists; the links (the scenes the name leads to, the inventory item,
// the tooltip key) are made on the element, and the scene's kind then attaches what it keeps per
// element.
//
// Owns nothing; the scene and the element are the caller's. Threads: the thread that builds the
// scene's content.

#include "engine/content/scene/ZGeneratedScript.h"

#include <string>
#include <vector>

class VyScene;
class ZSceneElement;

class VyElementNameScripts {
public:
    // The texts generate compiles for element of scene, in order, with the links made.
    static std::vector<ZGeneratedScript> make(VyScene &scene, ZSceneElement &element);
    // Makes them and compiles them into the scene's top-level block.
    static void generate(VyScene &scene, ZSceneElement &element);
};
