#pragma once
// What a scene element is tied to: its parent, its picture's name, the elements it borrows a
// picture from, its tooltip, and the scenes its name leads to. The parent's name and link come
// first: the element keeps them in the cache line its name is in (ZSceneElement).
//
// Ownership: a component the element owns by value; every pointer in it is observed (elements of
// the same scene, renderables of the scene's pools, scenes of the content, which live as long as
// the content). Everyone reads it through the element's const accessor; the scene's reader and
// build, built-ins and kinds change it through the operations below; the element itself keeps the
// borrowed pictures (showPictureOf, its save, its resource uses).
//
// Threads: as its element (built on the content's building thread, then main thread only).

class VyRenderable;
class VyScene;
class ZSceneElement;

class ZSceneElementLinks {
public:
    // The parent's name as the scene file gives it (interned; null for none), which the scene's
    // build resolves to the parent.
    const char *parentName() const { return m_parentName; }
    ZSceneElement *parent() const { return m_parent; }
    // The picture or resource the element's record names (interned; null for a copy made at run
    // time).
    const char *imageName() const { return m_imageName; }
    // The element whose renderable this one shows in place of its own (a save's prototype), and
    // its own renderable, kept aside meanwhile.
    ZSceneElement *prototype() const { return m_prototype; }
    VyRenderable *ownRenderable() const { return m_ownRenderable; }
    // The element whose picture this one shows (ZSceneElement::showPictureOf), and the renderable
    // it showed before the first such change (kept through later ones).
    ZSceneElement *imageSource() const { return m_imageSource; }
    VyRenderable *originalRenderable() const { return m_originalRenderable; }
    // The text key of the element's tooltip (interned), or null.
    const char *tooltipKey() const { return m_tooltipKey; }
    // The scenes the element's name leads to (VyElementNameScripts): through a "portal_" element
    // (back: a portal whose picture is "back"), the zoom zone of a "zz_" or "mho" element, the
    // hidden-object scene of an "ho" or "mho" element; null for none.
    VyScene *portalScene() const { return m_portalScene; }
    bool isBackPortal() const { return m_isBackPortal; }
    VyScene *linkedScene() const { return m_linkedScene; }
    VyScene *hoScene() const { return m_hoScene; }

    // The parent the scene file names (interned), resolved by the scene's next build.
    void nameParent(const char *interned) { m_parentName = interned; }
    // The parent the element follows from now on (null: none); its parent name stays.
    void setParent(ZSceneElement *parent) { m_parent = parent; }
    void setTooltip(const char *key) { m_tooltipKey = key; }
    // Clicking the element leads through a portal into scene (null: nowhere), back when its
    // picture says so.
    void leadThroughPortal(VyScene *scene, bool back) {
        m_portalScene = scene;
        m_isBackPortal = back;
    }
    // The zoom zone the element opens (null: none).
    void zoomInto(VyScene *scene) { m_linkedScene = scene; }
    // The hidden-object scene the element opens (null: none).
    void openHoScene(VyScene *scene) { m_hoScene = scene; }
    // A copy made at run time names no picture of its own.
    void forgetImageName() { m_imageName = nullptr; }
    // A copy that may give nothing back forgets what it borrowed: its prototype, the element it
    // shows the picture of, and the renderables kept aside.
    void forgetBorrowedPictures() {
        m_prototype = nullptr;
        m_ownRenderable = nullptr;
        m_imageSource = nullptr;
        m_originalRenderable = nullptr;
    }
    // The element shows its own picture again (the caller gives it back its original
    // renderable): it no longer shows its image source's.
    void forgetImageSource() { m_imageSource = nullptr; }

private:
    friend class ZSceneElement;

    const char *m_parentName = nullptr;
    ZSceneElement *m_parent = nullptr;
    const char *m_imageName = nullptr;
    ZSceneElement *m_prototype = nullptr;
    ZSceneElement *m_imageSource = nullptr;
    VyRenderable *m_originalRenderable = nullptr;
    VyRenderable *m_ownRenderable = nullptr;
    const char *m_tooltipKey = nullptr;
    VyScene *m_portalScene = nullptr;
    VyScene *m_linkedScene = nullptr;
    VyScene *m_hoScene = nullptr;
    bool m_isBackPortal = false;
};
