#pragma once
// What a scene kind keeps per element, hung in the element's extension slot, and what the
// element's scene and content ask of it.
//
// Ownership: the kind that attaches it owns it; the element observes it. Threads: main thread
// only, as the element once its content is swapped in.

#include <cstdint>

class VySceneDrawState;
class ZSceneElement;
struct ZValue;

// What a scene kind keeps per element, hung in the element's extension slot. The kind that
// attaches it (or the content part: the inventory bar on its background) owns it, keeps it alive
// as long as the element's scene and takes it off before going; the element only observes it.
// One kind per element: the tag (the address of a static member of the attaching kind's
// extension class, kExtensionKind) tells which, so that ZSceneElement::extensionAs finds only its
// own.
class VyElementExtension {
public:
    // Where the element's draw calls draw: never, in place of the element's picture, right after
    // its picture, or after its picture and text. The picture steps come only when the element
    // draws a picture (visible, not transparent, sized, on the screen), with its drawn alpha; the
    // last whenever the element shows, with the alpha its parents hand down.
    enum class Draws : uint8_t { Nothing, InsteadOfPicture, OverPicture, AfterContent };

    explicit VyElementExtension(const void *kindTag, Draws draws = Draws::Nothing) : draws(draws), m_kindTag(kindTag) {}
    VyElementExtension(const VyElementExtension &) = delete;
    VyElementExtension &operator=(const VyElementExtension &) = delete;
    virtual ~VyElementExtension() = default;

    const void *kindTag() const { return m_kindTag; }

    // What the element's scene and content ask of the kind's record, with the answers of an
    // element the kind leaves alone:
    // The element is being taken off the picture (a found object's copy): the elements drawn after
    // it are drawn unclipped, whatever clip was on.
    virtual bool vanishing() const { return false; }
    // How far (0 to 1) the element's picture is being swept away from its left edge while drawn;
    // below 0 when it is not.
    virtual float sweepProgress() const { return -1.0f; }
    // The element, carried by the pointer, is put back by its kind; true when the kind did.
    virtual bool untake(ZSceneElement &element) { return false; }
    // Where the carried element goes, or null.
    virtual ZSceneElement *carriedTarget() const { return nullptr; }
    // What the pointer shows while carrying the element, or null for the element itself.
    virtual ZSceneElement *carriedPicture() const { return nullptr; }
    // A second element shown with the element's hint, or null.
    virtual ZSceneElement *hintPartner() const { return nullptr; }
    // The kind's own script member of the element, found before the element's own; null for
    // none.
    virtual ZValue *member(ZSceneElement &element, const char *name) { return nullptr; }
    // The kind's drawing at the element (see Draws), through the engine's batch. Copies of the
    // element share its extension: a kind that draws only at the element it attached to checks.
    virtual void draw(ZSceneElement &element, float alpha, VySceneDrawState &state) {}

    const Draws draws;

private:
    const void *m_kindTag;
};
