/*
 * Describes four variants of hidden-object scene and answers the engine's questions about them.
 * Each variant is one shared object made on first use, and a scene's variant is recognised by
 * comparing the address of its kind with that object. Registration ties the element words to these
 * objects; the remaining methods choose script names, hint and transition behaviour, and what the
 * pointer carries.
 */
#include "engine/gameplay/VyHiddenObjectKind.h"

#include "engine/content/scene/VySceneKindRegistry.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/gameplay/VySceneIho.h"

#include <cstdio>

namespace {

std::unique_ptr<VyScene> makeHoScene(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VySceneHo>(content, engine);
}

std::unique_ptr<VyScene> makeIhoScene(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VySceneIho>(content, engine);
}

}  // namespace

// Function-local statics give each variant one address for the whole run, which the comparisons
// below depend on; returning a copy would break them. The first call builds all four, whichever
// variant is asked for.
const VyHiddenObjectKind &VyHiddenObjectKind::of(Variant variant) {
    using Word = ElementWord;
    static const VyHiddenObjectKind ho(
        Ho, {.className = "VySceneHo",
             .maker = makeHoScene,
             .flagName = "is_ho",
             .elementWord = {"ho", Word::FromLocationLinked, "ho", "task_ho", "inline task_ho"}});
    // Shares its scene class and flag with ho, so neither can tell the two apart; the kind's
    // address can.
    static const VyHiddenObjectKind mho(Mho,
                                        {.className = "VySceneHo",
                                         .maker = makeHoScene,
                                         .zoomZone = true,
                                         .flagName = "is_ho",
                                         .elementWord = {"mho", Word::ZoomZone, "ho", "task_mho", "inline task_mho"}});
    static const VyHiddenObjectKind iho(
        Iho, {.className = "VySceneIho",
              .maker = makeIhoScene,
              .flagName = "is_iho",
              .elementWord = {"iho", Word::FromLocation, "iho", "task_iho", "inline task_ho"}});
    // No class of its own: a plain scene with its flag.
    static const VyHiddenObjectKind kho(
        Kho, {.flagName = "is_kho", .elementWord = {"kho", Word::FromLocation, "kho", "task_kho", "inline task_ho"}});
    switch (variant) {
        case Ho: return ho;
        case Mho: return mho;
        case Iho: return iho;
        case Kho: return kho;
    }
    // Reached only by a value outside the four variants, which is treated as ho.
    return ho;
}

void VyHiddenObjectKind::registerAll(VySceneKindRegistry &kinds) {
    kinds.addWord("ho", of(Ho));
    kinds.addWord("mho", of(Mho));
    kinds.addWord("iho", of(Iho));
    kinds.addWord("kho", of(Kho));
}

// Accepts both ho and mho, and gives false for a null scene; iho and kho do not count here.
bool VyHiddenObjectKind::isHiddenObject(const VyScene *scene) {
    return scene && (&scene->kind() == &of(Ho) || &scene->kind() == &of(Mho));
}

bool VyHiddenObjectKind::isInteractive(const VyScene *scene) { return scene && &scene->kind() == &of(Iho); }

const char *VyHiddenObjectKind::commonScript(const VyScene &scene) const {
    switch (m_variant) {
        case Ho:
        // The scene's own zoom-zone flag decides, not the variant, so an ho scene marked as a zoom
        // zone gets the mho script.
        case Mho: return scene.identity().isZoomZone ? "common_mho" : "common_ho";
        case Iho: return "common_iho";
        case Kho: return "common_kho";
    }
    return nullptr;
}

bool VyHiddenObjectKind::endsHintSearch(const VyScene &scene) const {
    return listsObjects() && !scene.identity().isZoomZone;
}

const char *VyHiddenObjectKind::transitionZoomKey() const {
    return listsObjects() ? "scenes.transition_ho.camera_zoom" : nullptr;
}

// A hidden object shows the element that stands for it, and may sit off the pointer by the scene's
// "#<name>_delta".
VySceneKind::Carried VyHiddenObjectKind::carried(VyScene &scene, const ZSceneElement &taken) const {
    // Starts from the taken element itself, which remains the answer for kinds that list no
    // objects.
    Carried carried{&taken};
    if (!listsObjects()) return carried;
    if (ZSceneElement *picture = taken.extension() ? taken.extension()->carriedPicture() : nullptr)
        carried.shown = picture;
    if (taken.name()) {
        char name[160];
        // The name is cut to 127 characters so that the prefix, the suffix and the terminator fit:
        // 1 + 127 + 6 + 1 = 135 of 160 bytes. An element named "key" looks up "#key_delta".
        std::snprintf(name, sizeof name, "#%.127s_delta", taken.name());
        const ZValue *delta = scene.variable(name);
        // A missing, non-numeric or zero delta leaves moved and offset as they were.
        if (delta && delta->isNumber() && delta->number != 0.0f) {
            carried.moved = true;
            carried.offset = delta->number;
        }
    }
    return carried;
}
