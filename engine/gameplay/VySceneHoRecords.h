#pragma once
// The two records of hidden-object play: one thing to find (VySceneHOItem: its name, HUD cell and
// the elements that make it up) and the hidden-object state of one element
// (VySceneElementHoInfo: found, collected, its disappear animation, strike-out and links), which
// the element carries as its scene kind's extension (hoRecord). The element operations that
// collect, take and place hidden objects (VySceneHoObjects.cpp) work on them.
//
// Ownership: the hidden-object scene owns its items (one allocation each) and the element records
// (from its record pool, never freed singly; VySceneHo::attachRecord). Elements and emitters named
// here are observed; the dissolve and found emitters belong to the record that names them (the
// hidden-object scene gives them back to the particle pool when they end).
//
// Threads: main thread, except that records are attached on the thread that builds the content.

#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZArray.h"

#include <cstdint>
#include <limits>

class VyScene;
class VySceneHo;
class VyParticleSystemInstance;

struct VySceneHOItem {
    static constexpr int kMaxName = 63;

    VySceneHOItem(VySceneHo *owner, const char *itemName);
    VySceneHOItem(const VySceneHOItem &) = delete;
    VySceneHOItem &operator=(const VySceneHOItem &) = delete;

    // Every element collected (counted on the item), respectively done (animation and strike-out
    // ended). An item without elements is neither.
    bool isCollected() const { return elements.count() > 0 && collected == elements.count(); }
    bool isDone() const { return elements.count() > 0 && done == elements.count(); }
    // Gives the item its HUD slot and cell for a list of visibleCount entries (the cell grid of
    // columnsFor/rowsFor around the configured centre, or around "inventory_mho_background" in a
    // zoom zone), then looks up its silhouette.
    void placeInHud(int hudSlot, int visibleCount);
    // One of its elements has the custom property "concealed" as a number above 0.
    bool hasConcealedElement() const;
    // "sil_" + name, else "sil_" + name less its first three characters; null when neither exists.
    ZSceneElement *findSilhouette() const;

    // HUD grid of n entries: columns 1, 2, 3 or 4; rows at most 3.
    static int columnsFor(int n);
    static int rowsFor(int n);

    VySceneHo *scene;
    char name[kMaxName + 1] = {};  // the element name up to '|'; also the localisation key
    int32_t slot = -1;
    float hudX = 0.0f, hudY = 0.0f;
    float cellWidth = 0.0f, cellHeight = 0.0f;
    float savedX = 0.0f, savedY = 0.0f;
    int32_t sandCount = 0;
    bool shown = false;
    ZArray<ZSceneElement *, 0> elements;  // not owned
    ZSceneElement *silhouette = nullptr;
    ZSceneElement *linkedElement = nullptr;  // set by `pick`; not saved
    bool kept = false;
    int32_t forcedOrder = std::numeric_limits<int32_t>::max();
    bool hiddenByDisable = false;
    bool hasTarget = false;
    int32_t collected = 0;
    int32_t done = 0;
    bool drawn = false;
    float hudAlpha = 1.0f;
};

class VySceneElementHoInfo : public VyElementExtension {
public:
    static constexpr char kExtensionKind = 0;
    static constexpr int kDissolveEmitters = 5;
    static constexpr int32_t kDisappearStart = -70;

    VySceneElementHoInfo() : VyElementExtension(&kExtensionKind) {}

    // Clears the per-list state (item, counts, links, animation, emitters are forgotten, not
    // stopped) and binds the picked copy to the element itself; enabled stays. The element's
    // picture cuts are undone when the element carries this record.
    void reset(ZSceneElement *element);
    // How far the dissolve front has swept through the bounds: 0 (untouched) to 1 (all of it); 0
    // when the bounds are empty.
    float dissolveProgress() const;

    // ---- what the element's scene and content ask of it ----
    bool vanishing() const override { return disappearing; }
    // While the picked copy dissolves from the left: the dissolve's progress.
    float sweepProgress() const override;
    // A listed object puts itself back (ho_untake).
    bool untake(ZSceneElement &element) override;
    ZSceneElement *carriedTarget() const override { return target; }
    // The picked copy stands for the object under the pointer.
    ZSceneElement *carriedPicture() const override { return picked; }
    // The element linked in place of the listed object is shown with its hint.
    ZSceneElement *hintPartner() const override;
    // "ho_text_x" and "ho_text_y": where the item's text stands in the HUD, read afresh each time;
    // members only while the record has an item.
    ZValue *member(ZSceneElement &element, const char *name) override;

    bool found = false;
    bool disappearing = false;
    bool strikePending = false;
    bool collected = false;
    int32_t disappearType = 1;
    bool enabled = false;
    VySceneHOItem *item = nullptr;
    int32_t collectedIndex = 0;
    ZSceneElement *target = nullptr;
    ZSceneElement *placedElement = nullptr;
    ZSceneElement *picked = nullptr;
    float strikeProgress = 0.0f;
    VyParticleSystemInstance *foundEmitter = nullptr;
    int32_t disappearCounter = 0;
    float dissolveFront = 0.0f;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    VyParticleSystemInstance *dissolveEmitters[kDissolveEmitters] = {};
    bool nextItemMark = false;
    float zAtPick = 0.0f;  // the picked copy's "z" when it was raised (on the clicked element's record)
    bool raised = false;   // the picked copy is drawn in front of every element while its found animation runs
    ZValue textX, textY;   // the cells "ho_text_x" and "ho_text_y" hand out
};

// The element's hidden-object record, or null when it carries none.
inline VySceneElementHoInfo *hoRecord(const ZSceneElement *element) {
    return element ? element->extensionAs<VySceneElementHoInfo>() : nullptr;
}

// ---- the element operations (VySceneHoObjects.cpp) ----
// Collects this hidden object: with a visible target it is placed there ("ho_placed"), otherwise
// it is found, counted on its item and its picked copy starts the disappear animation in front of
// everything ("ho_found"). Nothing without an item or once found.
void pickHoObject(ZSceneElement &element);
// A click on a listed hidden object: collected at once without a target, else carried to its
// target ("ho_take").
void takeHoObject(ZSceneElement &element);
// Puts back the hidden object the pointer carries ("ho_untake").
void untakeHoObject(ZSceneElement &element);
// The picked copy's z back from the clicked element's zAtPick, its raise undone.
void restoreRaisedZ(ZSceneElement &element, ZSceneElement &picked);

// A data/game.cfg reading through the scene's content, the default when the content has no
// configuration or the key is absent (hidden-object keys are read at every use).
float hoConfigFloat(VyScene &scene, const char *key, float fallback);
int hoConfigInt(VyScene &scene, const char *key, int fallback);
