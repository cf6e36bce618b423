#pragma once
// A drawing hung on one scene element through its extension slot: what a kind (or the inventory
// bar) draws at the element's place in its scene's drawing order, in place of the element's
// picture (a shooting game's balls on its render element), over it (a match-3 board on its
// background) or after the element's picture and text (a list on its background). The element
// keeps its own picture, so its size and place stay what they were.
//
// Ownership: the one who makes it owns it and keeps it as long as the element's scene, or takes
// it off first (going takes it off); the element only observes it. Main thread only.

#include "engine/content/element/ZSceneElement.h"

#include <functional>

class VyElementDrawer : public VyElementExtension {
public:
    static constexpr char kExtensionKind = 0;
    // The drawing, with the alpha the element hands it (see VyElementExtension::Draws).
    using Drawing = std::function<void(float alpha, VySceneDrawState &state)>;

    VyElementDrawer(Draws where, Drawing drawing);
    ~VyElementDrawer() override;

    // Hangs the drawer on the element (taken off the one it was on); false, and left off, while
    // the element carries another extension.
    bool hangOn(ZSceneElement &element);
    // Takes the drawer off its element, if it is still there.
    void takeOff();
    // The element it hangs on, or null.
    ZSceneElement *element() const { return m_element; }

    // Draws only at its own element, not at the copies that share its extension.
    void draw(ZSceneElement &element, float alpha, VySceneDrawState &state) override;

private:
    Drawing m_drawing;
    ZSceneElement *m_element = nullptr;  // observed while hung on it
};
