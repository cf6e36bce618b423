#pragma once
// The hidden-object scene: the player is shown a list of things to find, each one or more scene
// elements ("ho_" + item name, optionally "|" + suffix) hidden in the picture. The scene's script
// builds the list (`ho_do_init`); a click collects an element (pickHoObject), its
// picked copy plays a disappear animation, the item's name is struck out in the HUD list and the
// slot is refilled; the scene finishes when every item is done (with optional iterations and a
// riddle's reward phase). Items can be shown as silhouettes instead of names ("#ho_is_siluete").
//
// VySceneHo.cpp: init, the native script functions, building the list, completion;
// VySceneHoHud.cpp: the per-tick update, the list layout and drawing, the disappear animations,
// the strike-out and the refill; VySceneHoSilhouettes.cpp: the silhouette strip;
// VySceneHoSave.cpp: the hidden-object block of the scene save; VySceneHoHints.cpp: the scene's
// part of the hint search.
//
// Ownership: the scene owns its items and every particle emitter it starts (dissolve, found and
// silhouette emitters): records and lists only observe them, and an emitter goes back to the
// content's particle pool only once it has ended and nothing names it any more, so no record
// can ever stop an emitter the pool has handed to someone else. The elements' hidden-object
// records come from the scene's record pool and hang in the elements' extension slots
// (VySceneHoRecords.h). Main thread only (built on the content loader's thread).

#include "engine/content/element/VyElementDrawer.h"
#include "engine/content/scene/VyScene.h"
#include "engine/gameplay/VySceneHoRecords.h"
#include "engine/gameplay/VyHiddenObjectKind.h"

#include <cstdint>
#include <memory>
#include <vector>

class VyEffect;
class VySaveArchive;
class VyScriptSaveArchive;
class VyParticleSystemInstance;

class VySceneHo : public VyScene {
public:
    static constexpr int kDefaultCount = 12;
    static constexpr int kMaxForced = 12;

    VySceneHo(VyScriptContent &content, VyEngine *engine = nullptr);
    ~VySceneHo() override;

    ZValue *getMember(const char *memberName) override;
    void init() override;
    // The list, its HUD, the silhouettes and the emitters, after the elements' update.
    void tickStep() override;
    // Listed hidden objects that wait to be found take clicks, and targets of carried objects
    // take the drop, even where the scripts declare no click handler for them.
    void markItemTargets() override;
    // A zoom zone's list is drawn on its "inventory_mho_background" (after that element, in the
    // zone's view), so the HUD draws nothing in its place.
    bool drawHudInventory(VySceneDrawState &state) override;
    // The dissolve emitters, over the scene's elements, in its camera's view.
    void drawKind(DrawStep step, ZSceneElement *element, VySceneDrawState &state) override;
    // Before a clean replay (goto_clean): the items and the silhouette state go, every emitter is
    // stopped and forgotten, and every cell init bound is forgotten (the script context that held
    // them is about to be rebuilt; init binds them again).
    void clearPlayState() override;
    // In a hidden-object scene, the "ho_", "picked_ho_" and "target_" elements get their records
    // (an "ho_" element's name without a localisation is logged).
    void attachElement(ZSceneElement &element) override;
    // A record from the scene's pool, reset, hung in the element's extension slot; an element that
    // has one keeps it. wholePicture: the element's picture cuts are undone too (a record given in
    // play or by a load rather than when the scene is built). Null when the element carries
    // another kind's extension or memory runs out.
    VySceneElementHoInfo *attachRecord(ZSceneElement &element, bool wholePicture = false);
    // A click on a listed object of a hidden-object scene takes it (takeHoObject).
    bool takeClick(ZSceneElement &element) override;
    // In a hidden-object scene, a carried hidden object goes onto its own target in this scene
    // (collected by a click there).
    bool dropCarried(VySceneTickState &state, ZSceneElement &taken, bool &overTarget) override;
    // The hint pass (VySceneHoHints.cpp): a zoom zone other than the active scene offers itself
    // through its first element while its list is played; else the unfound objects of the listed
    // items (the glitter: the elements linked in their place) are offered. False when nothing was,
    // so the scene's script runs its hint pass.
    bool collectHints(bool glitter) override;
    // A hidden-object zoom zone keeps the hint while its list is played.
    bool keepsHints() const override {
        return VyHiddenObjectKind::isHiddenObject(this) && identity().isZoomZone && active;
    }

    // ---- the list (VySceneHo.cpp) ----
    void initItems(bool debug, int count, int iterations);
    void buildItemList(bool debug, int count);
    void collectItems(bool debug);
    void chooseItems(bool debug, int count);
    void nextIteration();
    // The first half of `ho_reset`: items deleted, silhouettes cleared, records unlinked.
    void clearItems();
    VySceneHOItem *findItem(const char *itemName) const;
    void countTotalItems(bool beforeChoice);
    void checkCompletion();
    // `ho_find_random_item` and `ho_pick_next_item`.
    void findRandomItem();
    void pickNextItem();

    // ---- HUD (VySceneHoHud.cpp) ----
    void hookListBackground();
    void layoutItemList();
    void applyDisableItems();
    void updateDisappear();
    void updateStrikeOut();
    void drawItemList();
    // The HUD text of an item: its localisation, else its name less "ho_".
    const char *itemText(const VySceneHOItem &item) const;

    // ---- silhouettes (VySceneHoSilhouettes.cpp) ----
    void switchSilhouetteMode();
    void chooseVisibleSilhouettes();
    void updateSilhouettes();
    void pruneSilhouetteEmitters();
    void clearSilhouettes();
    void drawSilhouettes();
    void onSilhouetteSandDone(VyEffect &effect);

    // ---- save (VySceneHoSave.cpp) ----
    // The hidden-object block in both directions (after the scene's own data); false on an
    // archive failure. Elements the scene no longer has are passed over with a log line.
    bool serializeKind(VySaveArchive &archive) override;

    // ---- emitters ----
    // Starts the particle system of the content's "particles" scene element of that name, owned
    // by this scene and named (held) by the caller; null without the element or a particle pool.
    // drawnBy says who draws it: this scene (after its elements, in its camera's view: the
    // dissolves), the HUD layer (with the list: the found sparkle), or null (the silhouette
    // strip draws its own).
    VyParticleSystemInstance *startEmitter(const char *templateName, bool looping, ZSceneElement *anchor, float x,
                                           float y, VyScene *drawnBy);
    // Tells the emitter in slot to stop and forgets it (slot becomes null); it ends by itself.
    void forgetEmitter(VyParticleSystemInstance *&slot);
    // Every emitter of a record stopped and forgotten.
    void forgetEmitters(VySceneElementHoInfo &record);
    int ownedEmitterCount() const { return static_cast<int>(m_emitters.size()); }

    // A scene of the content by its full name ("particles", "hud"), or null.
    VyScene *layerScene(const char *sceneName) const;

    // ---- state ----
    bool active = false;
    std::vector<std::unique_ptr<VySceneHOItem>> items;           // HUD order; owned
    std::vector<VySceneHOItem *> visibleSilhouettes;             // strip order; observed
    std::vector<VyParticleSystemInstance *> silhouetteEmitters;  // owned through m_emitters
    int32_t totalIterations = 0;
    int32_t currentIteration = 0;
    int32_t slotCount = 0;
    ZValue currentIterationValue;
    int32_t iterationTimer = 0;
    bool finished = false;
    bool silhouetteMode = false;
    int32_t silhouetteTimer = 0;
    ZValue totalItemsValue;
    int32_t iterationGroupCount = 0;
    bool totalPending = true;
    float silhouetteSlotWidth = 300.0f;
    float silhouetteSlotHeight = 300.0f;

    // Cells bound by init.
    VyScriptFunction *finishedFunction = nullptr;
    VyScriptFunction *takeFunction = nullptr;
    VyScriptFunction *untakeFunction = nullptr;
    VyScriptFunction *foundFunction = nullptr;
    VyScriptFunction *enableItemFunction = nullptr;
    VyScriptFunction *placedFunction = nullptr;
    ZValue *foundObjectCell = nullptr;
    ZValue *nextSlotDelayCell = nullptr;
    ZValue *iterationsDelayCell = nullptr;
    ZValue *silRefreshAfterCell = nullptr;
    ZValue *isSilhouetteCell = nullptr;
    ZValue *disableItemsCell = nullptr;
    ZValue *blockRenderCell = nullptr;
    ZValue *overridePickCell = nullptr;
    ZValue *inventoryWidthCell = nullptr;  // "#e_inventory_ho_w": the list cells' width

private:
    struct OwnedEmitter {
        VyParticleSystemInstance *instance = nullptr;
        bool held = true;  // a record or list still names it
    };

    // Updates every owned emitter and gives back the ended ones that nothing names.
    void tickEmitters();
    // The running emitters drawn by the given scene (startEmitter's drawnBy).
    void drawEmittersOf(const VyScene *drawnBy);
    // One 'L' part of a save being read.
    bool readElementRecord(VySaveArchive &archive);
    // After a load: items left without elements (the scene no longer has them) are dropped with
    // a log line, so that the list can still be finished.
    void dropEmptyItems();
    void deleteItems();
    // Removes an item from the list (and from the strip) and deletes it.
    void removeItemAt(size_t index);
    void callFunction(const char *functionName);
    void applyLongNameRule();
    // A number read from a scene variable, or fallback when it holds none.
    float numberOf(const char *variableName, float fallback);
    ZValue *textVariable(const char *format, int number);

    std::vector<OwnedEmitter> m_emitters;
    ZProducer<VySceneElementHoInfo> m_records;  // the elements' hidden-object records
    VyElementDrawer m_listDrawer;               // a zoom zone's list on its background
};

// Rounded argument i (1-3) of the running `call`, or fallback when absent or not a number.
int hoCallArgument(VySceneScript &script, int i, int fallback);
