#pragma once
// The hidden-object scene kinds: "ho" (a hidden-object scene opened from a location), "mho" (one
// shown as a zoom zone of its parent), "iho" (an interactive hidden-object scene) and "kho" (a key
// hidden-object scene, a plain scene with its own flag and common script). Each answers what the
// content asks of a scene of its kind: a hidden-object scene counts missed clicks, ends the hint
// search, zooms its transition by its own key and shows the stand-in of a carried object; while
// one of the first three is the main scene the plus items' scenes are not searched for hints.
//
// Constant descriptors that live as long as the program; any thread may read them.

#include "engine/content/scene/VySceneKind.h"

class VySceneKindRegistry;

class VyHiddenObjectKind final : public VySceneKind {
public:
    enum Variant { Ho, Mho, Iho, Kho };
    static const VyHiddenObjectKind &of(Variant variant);
    // Registers the four under their words ("ho" and "ho_...", ...), in that order.
    static void registerAll(VySceneKindRegistry &kinds);

    // The scene plays as a hidden-object scene ("ho" or "mho") / an interactive one.
    static bool isHiddenObject(const VyScene *scene);
    static bool isInteractive(const VyScene *scene);
    static bool isHiddenObjectOrInteractive(const VyScene *scene) {
        return isHiddenObject(scene) || isInteractive(scene);
    }

    const char *commonScript(const VyScene &scene) const override;
    bool countsMissedClicks() const override { return listsObjects(); }
    bool endsHintSearch(const VyScene &scene) const override;
    bool hintsPlusScenes() const override { return m_variant == Kho; }
    const char *transitionZoomKey() const override;
    Carried carried(VyScene &scene, const ZSceneElement &taken) const override;
    bool marksSubSceneItemTargets() const override { return m_variant == Iho; }
    bool adoptsZoomZones() const override { return listsObjects(); }

private:
    VyHiddenObjectKind(Variant variant, const Traits &traits) : VySceneKind(traits), m_variant(variant) {}
    // The kinds of a list of objects to find.
    bool listsObjects() const { return m_variant == Ho || m_variant == Mho; }

    const Variant m_variant;
};
