#pragma once
// What a scene may use of the content that owns it: the tick state and counter, this tick's input,
// the inventory, taking and dropping elements, the busy count, the missed clicks, the popups, the
// scenes in play and the hint search. A scene reaches it through VyScene::host(); a scene kind
// built in a module above the content uses only this, never the content package's own class.
//
// The content implements it (VySceneScriptContent answers for a content without a package: no
// inventory, no popups, no missed clicks counted). What the scenes' elements ask of it (the tick
// count, the particle pool, the carried and released elements) is its VyElementHost part.
// Observed by the scenes; main thread only.

#include "engine/content/element/VyElementHost.h"
#include "engine/core/base/ZArray.h"
#include "engine/core/engine/VyInputSnapshot.h"
#include "engine/objects/VyQuadTransform.h"

#include <cstdint>

class VyContentInventory;
class VyDrawCellsPool;
class VyDrawnElement;
class VyEngine;
class VyInventoryItem;
class VyMaskedDrawer;
class VyParticlePool;
class VyParticleSystemInstance;
class VyScene;
class VySceneReplay;
class VySceneKindRegistry;
class VyScriptTask;
struct VyScreenLayout;
class ZSceneElement;
struct VySceneTickState;

class VySceneHost : public VyElementHost {
public:

    // ---- the tick ----
    // What the scenes' update and input share with the content this tick.
    virtual VySceneTickState &sceneTick() = 0;
    // This tick's input.
    virtual const VyInputSnapshot &input() const = 0;
    // Counts work still running this tick (the content waits while the count is not zero).
    virtual void reportBusy() = 0;

    // ---- the click and what the pointer carries (VySceneHost.cpp, kept in the tick state) ----
    // Whether the tick's click went down (where the pointer is: pointerOf(input())).
    bool clickedThisTick();
    // The element the pointer carries after a take, or null.
    ZSceneElement *takenElement() override;
    void setTakenElement(ZSceneElement *element) override;
    // The inventory item in hand, or null.
    void setHeldItem(VyInventoryItem *item);
    // The element whose drag ended: the on_end_move handlers read it.
    ZSceneElement *releasedElement() override;
    void setReleasedElement(ZSceneElement *element) override;
    // Nothing of the tick (pointer targets, the pressed and the taken element) points into scene
    // any more: its elements are going away.
    void forgetElementsOf(const VyScene &scene);

    // ---- the content ----
    // The scene the player acts in (the top popup, else the main scene) and the location shown
    // under it; null while there is none. The content picks the active scene each tick.
    virtual VyScene *activeScene() const = 0;
    virtual VyScene *mainScene() const = 0;
    // The engine, or null (tools and tests).
    virtual VyEngine *engine() const = 0;
    // The screen layout the scenes draw and hit-test in: the engine's.
    virtual const VyScreenLayout &layout() const = 0;
    // The content's scenes in scene-list order, and the scene a main-scene transition is going
    // to, if any.
    virtual int sceneCount() = 0;
    virtual VyScene *sceneAt(int index) = 0;
    virtual VyScene *transitionTarget() = 0;
    // The scene kinds the program registered (their element-name words), or null.
    virtual const VySceneKindRegistry *sceneKinds() const = 0;

    // ---- particles and drawing ----
    // The pool the draw records of the scenes' elements come from (it outlives the scenes).
    virtual VyDrawCellsPool &drawCells() = 0;
    // A free-running emitter started from element's particle definition (looping, in scene,
    // following anchor when given, at x, y or offset by them), kept running by the content when
    // keepRunning is set. Null without an element or when memory runs out.
    virtual VyParticleSystemInstance *startEmitter(VyDrawnElement *element, VyDrawnElement *anchor, bool looping,
                                                   VyScene *scene, float x, float y, bool keepRunning) = 0;
    // Draws the content's free-running emitters of that scene.
    virtual void drawEmitters(VyScene *scene) = 0;
    // The drawer of masked and cropped elements for drawing outside the content's frame; null
    // when there is none (masked elements then draw unmasked).
    virtual VyMaskedDrawer *maskedDrawer() = 0;

    // ---- inventory, take and drop ----
    // The content's inventory, or null when it has none.
    virtual VyContentInventory *inventory() const = 0;
    // After a clean restart of scenes (VySceneReplay): the content's own links into their old
    // script contexts (its root functions, the hint search's lists) re-pointed through the replay.
    virtual void mendReplayed(const VySceneReplay &replay) = 0;
    // The inventory's part of a scene's input (nothing, and no targets, without an inventory):
    // the elements on_use handlers offered to the items this tick take the use, and the elements
    // the held item goes onto (null: none).
    virtual void markInventoryTargets() = 0;
    virtual const ZArray<ZSceneElement *, 0> *itemTargets(VyInventoryItem *item) = 0;
    // A click that puts the taken element down on the scene; true when it did.
    virtual bool dropTakenElementOnClick(VyScene *scene) = 0;
    // The taken element goes back where it was taken from.
    virtual void putBackTakenElement() = 0;
    // An inventory slot element named "<item>_NN" holds one part of a multi-part item: the item
    // is told so (without an inventory nothing happens).
    virtual void setItemHasParts(VyInventoryItem *item) = 0;

    // ---- the over-click ----
    // A click a scene took, or a hidden object found, starts the count of missed clicks again;
    // a clicked target also ends the penalty they started. Nothing where no clicks are counted.
    virtual void clearMissedClicks() = 0;
    virtual void endOverclickPenalty() = 0;

    // ---- the hint search, as the event handlers see it ----
    // The content's hint search answers these; without one nothing is registered. A portal being
    // explored: true, with its element (which may be null).
    virtual bool exploredPortal(ZSceneElement **element) = 0;
    // Offers an element (and the item to use on it) to the search: 0 when nothing was offered, 1
    // near, 2 far.
    virtual int addHintCandidate(ZSceneElement *element, VyInventoryItem *item) = 0;
    // A task with an on_hint handler and something left to do.
    virtual void addHintTask(VyScriptTask *task) = 0;
    // A way to scene through element: a zoom zone or popup (toExplore) or a location (found).
    virtual void addHintPortal(ZSceneElement *element, VyScene *scene, bool toExplore) = 0;
    // This search explored a portal to scene already.
    virtual bool hintPortalExplored(VyScene *scene) = 0;

    // ---- popups ----
    // Opens scene as a popup, zooming from element when given (transparent: the scene under it
    // stays drawn), and closes it over frames ticks.
    virtual void openPopupScene(VyScene *scene, ZSceneElement *element, bool transparent) = 0;
    virtual void closePopupScene(VyScene *scene, int frames) = 0;
};

// Where the tick's pointer is, as elements are hit-tested: the tick's input keeps the one position
// (game coordinates, view offsets included).
inline VyPoint pointerOf(const VyInputSnapshot &input) { return {input.pointerX, input.pointerY}; }
// The primary button went down this tick: the press edge the tick's input keeps (a click a taken
// element or the over-click used up is VySceneHost::clickedThisTick's).
inline bool pressedThisTick(const VyInputSnapshot &input) { return input.buttonPressed[0]; }
// The tick's pointer lies in the visible area of the screen (offsets included; left and top
// inclusive).
bool pointerInVisibleArea(const VyInputSnapshot &input, const VyScreenLayout &screen);
