#pragma once
// What a scene element is tied to: its picture's name, its parent, the elements it borrows a
// picture from, and the scenes its name leads to. A plain record the element holds; its fields are
// read and written by the element's code and the loaders, built-ins and kinds that serve it.
//
// Ownership: every pointer is observed (names are interned; elements and scenes belong to their
// scenes and content).
//
// Threads: as its element (built on the content's building thread, then main thread only).

class VyRenderable;
class VyScene;
class ZSceneElement;

// The parent's name and link come first: the element keeps them in the cache line its name is in
// (ZSceneElement).
struct ZSceneElementLinks {
    const char *parentName = nullptr;  // interned parent name from the scene file, resolved by the build
    ZSceneElement *parent = nullptr;
    const char *imageName = nullptr;     // interned picture or resource name
    ZSceneElement *prototype = nullptr;  // lends its renderable
    // set_image: the element whose image this one shows, and the renderable it showed before the
    // first such change (kept through later ones).
    ZSceneElement *imageSource = nullptr;
    VyRenderable *originalRenderable = nullptr;
    VyRenderable *ownRenderable = nullptr;  // kept aside while a prototype's is borrowed
    const char *tooltipKey = nullptr;
    // Scenes the element's name leads to (VyElementNameScripts): through a "portal_" element, the zoom
    // zone of a "zz_" or "mho" element, the hidden-object scene of an "ho" or "mho" element. All
    // scenes of a content live as long as the content.
    VyScene *portalScene = nullptr;
    VyScene *linkedScene = nullptr;
    VyScene *hoScene = nullptr;
    bool isBackPortal = false;  // a portal whose picture is "back"
};
