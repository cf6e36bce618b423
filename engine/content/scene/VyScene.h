#pragma once
// The base class of every scene kind (location, zoom zone, popup, layer, hidden-object scene,
// mini-game): a named set of elements read from scene files, with groups, keyframe tracks and
// scene variables.
//
// A kind attaches through its descriptor (VySceneKind, registered in VySceneKindRegistry; what
// the content asks of a scene it asks kind()) and the virtual hooks
// that the scene's fixed steps call, each a no-op here: update calls tickStep (its own step after
// the elements'), draw calls drawKind (its own drawing, through the engine's batch), handleInput
// calls markItemTargets, takeClick and dropCarried (its part of the pointer), serialize calls
// serializeKind (its save record), the hint search collectHints. What a kind keeps per element,
// and what it draws at one of its elements, hangs in the element's extension slot
// (ZSceneElement::extension). It reaches its content only through host() (VySceneHost).
//
// Ownership: a scene owns its elements, groups, tracks and every small record they point at,
// through its pools (VyScenePools: blocks of 100, freed with the scene, nothing freed singly; and
// the copies made by cloneElement and the ghost effect). Its parts are components it owns by value:
// what it is made of (VySceneParts: its element list, update order, groups, tracks, custom
// properties and effects), the pools, the life-cycle state (VySceneLifecycleState) and how it is
// shown (VySceneViewState, the camera in it); what its elements ask of it (VyElementScene) it
// answers from them. Its save block is written and read by VySceneSave, the records of a scene file
// by VySceneRecordReader, each made for one call. Its own records (identity, cells) others read
// through const accessors and change through its operations. The content that created it owns the
// scene. The scene owns its script context. The content (through its script interface) and the
// engine are observed; without an engine (tools and tests) pictures are named but not bound to
// textures, animations and videos are not loaded.
//
// Threads: built and initialised on the thread that builds the content; afterwards main thread
// only. The scene holds no lock.

#include "engine/content/element/VyElementScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneKind.h"
#include "engine/content/scene/VySceneLifecycleState.h"
#include "engine/content/scene/VySceneParts.h"
#include "engine/content/scene/VyScenePools.h"
#include "engine/content/scene/VySceneViewState.h"
#include "engine/content/scene/ZSceneGroup.h"
#include "engine/content/draw/VySceneView.h"
#include "engine/content/element/ZSceneElementProperty.h"
#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZProducer.h"
#include "engine/core/base/ZPropertiesArray.h"
#include "engine/core/base/ZValue.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VyCustomImage.h"
#include "engine/objects/VyEffectList.h"
#include "engine/objects/VyEffectScriptRunner.h"
#include "engine/objects/VyDrawableImage.h"
#include "engine/objects/VySceneImage.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"

#include <cstdint>
#include <memory>
#include <vector>

class VyContent;
class VyEngine;
class VyInventoryItem;
class VySaveArchive;
class VySceneHost;
struct VyScreenLayout;
struct VySceneTickState;
class VyScriptContent;
class VyScriptSaveArchive;
class VyScene;
class VySceneCamera;
class VySound;
class ZSceneLoader;
class VySceneDrawState;

// Pending work completePendingActions runs at most by default.
constexpr int kMaxScenePendingRounds = 1000;
// Scene-file includes nest at most this deep; deeper ones are refused.
constexpr int kMaxSceneIncludeDepth = 16;

class VyScene : public VyElementScene {
public:
    // Not copied (its pools and script context are its own).
    VyScene(VyScriptContent &content, VyEngine *engine = nullptr);
    virtual ~VyScene();

    // Script-visible members ("name", "local_name", "parent_scene", "main_group", and once the
    // camera exists its "scale", "x" and "y"), else null.
    virtual ZValue *getMember(const char *memberName);
    // Loads the scene file and builds the update order.
    virtual void build();
    virtual void start() {}
    // Reads one scene file into the scene: "<folder>/<name>.scene" (compiled form first), else
    // "data/templates/<name>.scene". A name with '/' is a path relative to the folder.
    virtual void load(const char *folder, const char *sceneName);
    // Initialisation after every scene was built: finishes the elements, binds crop and mask
    // groups, sets the '#' variable defaults.
    virtual void init();
    virtual void onContentLoaded() {}
    // One tick: the update counter, the elements' frame counters, the
    // keyframe tracks, every element's update (parents first), the sort by world z, then the
    // kind's tickStep.
    void update();
    // The kind's own step of a tick, after its elements were updated and sorted.
    virtual void tickStep() {}
    // Drops the tracks of the curve the element follows (beizer_animate), if any: a frame
    // animation started on it afterwards is not a walk along that curve.

    // ---- input ----
    // The input of one tick on the content's tick state: the elements' interaction marks are set
    // again by the script's scan, then the pointer is routed to the frontmost element that takes
    // it. True when the scene took the pointer; a click that nothing took goes to
    // "on_dummy_click".
    bool handleInput();
    // Marks the elements that still wait for an item (an interactive hidden-object ancestor does
    // it for the scene).
    virtual void markItemTargets();
    // The inventory item a name gives in the scene's scripts ("^name"): the parent scene's answer
    // when the scene has a parent, else the content's item of that name; null when none.
    virtual VyInventoryItem *findInventoryItem(const char *itemName);

    // ---- life cycle ----
    // Resources of the scene, its "#e_fade_to_scene" and the children that go with it.
    virtual void loadResources();
    virtual void unloadResources();
    // Appends the names of the pictures loadResources would acquire now (what the elements that
    // hold none yet show, in this scene, its fade-to scene and the children that go with it), so
    // that they can be decoded ahead.
    void namePicturesToLoad(ZArray<const char *, 0> &names);
    // The same for the sounds its scripts preload (those of the scene, its fade-to scene and the
    // children that go with it).
    void nameSoundsToLoad(std::vector<VySound *> &sounds);
    // Loading tied to opening and closing ("#lock_on_open", loading on first open).
    virtual void loadOnOpen();
    virtual void unloadOnClose();
    // Becoming and ceasing to be the main scene, and a popup's four steps.
    virtual void enter();
    virtual void entered();
    virtual void leaving();
    virtual void leave();
    virtual void open();
    virtual void opened();
    virtual void close();
    virtual void closed();
    // The scene variable (found or created) holds the number 1.
    bool variableIsOne(const char *variableName);

    // Videos of the scene stopped while another scene takes the input, and started again.
    virtual void pauseVideos();
    virtual void resumeVideos();

    // ---- clean restart ----
    // A scene replayed from its loaded state (the built-in goto_clean, VySceneReplay) runs,
    // between two ticks: clearPlayState and replaceScript on it and its direct children, then
    // forgetElements and build, init, the compile and the link on each, then the mending of
    // what the content still holds of the old contexts, then the init pass on each.
    //
    // The play state that does not live in the script context or the elements: a hidden-object
    // scene deletes its item list, clears its item counters and forgets the cells its init bound
    // (init binds them again). The base scene keeps none.
    virtual void clearPlayState() {}
    // Makes a new, empty script context and hands back the old one, already out of the content's
    // list of contexts; it goes when the caller lets it go (after mending what points into it).
    std::unique_ptr<VySceneScript> replaceScript();
    // Forgets every element, group, track and effect so that build reads the scene file afresh:
    // closures and emitters dropped, resources given back, the content's pointer targets on them
    // cleared. The records stay in the scene's pools (never freed singly), so a pointer kept
    // elsewhere still reaches valid, detached memory.
    void forgetElements();

    // The main scene's own inventory HUD, drawn by the HUD's inventory bar in place of its items
    // (the hidden-object list); false when the scene has none and the bar is drawn.
    virtual bool drawHudInventory(VySceneDrawState &state) { return false; }
    // Its per-tick update in place of the bar's (the interactive hidden-object strip); false when
    // the scene has none.
    virtual bool updateHudInventory() { return false; }

    // ---- drawing ----
    // Draws a group's elements (null: every element) from the last to the first, so that the
    // element of index 0 ends up in front, with the draw alpha; afterwards the stencil is off and
    // the batch flushed. A scene without elements is logged once.
    void draw(float drawAlpha, ZSceneGroup *group, VySceneDrawState &state);
    // Draws the whole scene with its camera (VySceneCamera::updateView) and alpha, then resets the
    // view to the plain one (0, 0, angle 0, zoom 1). Culls with the camera's scale only once the
    // scene has been drawn as a main scene (m_view.mainDrawCount() above 0).
    void drawWithCamera(float drawAlpha, VySceneDrawState &state);
    // The kind's own drawing, through the engine's batch, at a step of draw: BeforeElement just
    // before one of the scene's elements is drawn (element), in the element's view and whether or
    // not it shows (what a kind lays between its elements: a puzzle's strings at their depth);
    // OverElements, with no element, when the whole scene is drawn (not a single group), in the
    // scene's view with the draw alpha in drawAlpha, over the elements and the content's emitters
    // of the scene (a hidden-object scene's dissolves, a board's pieces). What a kind draws at one
    // of its elements (in place of its picture, over it, after it) goes through the element's
    // extension (VyElementExtension::draw).
    void drawKind(DrawStep step, ZSceneElement *element, VySceneDrawState &state) override {}

    // After an element of the scene had the scripts of its name made
    // (VyElementNameScripts::generate): the kind attaches what it keeps per element, in the
    // element's extension slot.
    virtual void attachElement(ZSceneElement &element) {}
    // The kind's part of the hint search (glitter: the glitter hint rather than the pointing
    // one): offers its candidates through host()->addHintCandidate and answers true
    // when that settled the scene; false lets the scene's script run in the hint pass.
    virtual bool collectHints(bool glitter) { return false; }
    // While the scene is the active one, the hint points only at what is in it (a hidden-object
    // zoom zone whose list is being played).
    virtual bool keepsHints() const { return false; }
    // The kind's part of the pointer routing (VyScenePointer). takeClick: a click on one of the
    // scene's click-marked elements that the kind takes itself (before the element's own
    // take-on-press); true when it did. dropCarried: the kind places the element the pointer
    // carries (state.takenElement) itself: true when it decided, with overTarget telling whether the
    // pointer is over the place (the elements then get only hover sounds).
    virtual bool takeClick(ZSceneElement &element) { return false; }
    virtual bool dropCarried(VySceneTickState &state, ZSceneElement &taken, bool &overTarget) { return false; }

    // ---- saving (VySceneSave) ----
    // Writes the scene's state into a save ('S' and the full name, the changed elements with their
    // custom properties, the saved variables, the tasks, the live signals, the changed groups,
    // 'X'), or reads it back after the content has read 'S' and the name. Elements made by
    // cloneElement are not written: the save never names an element a fresh load lacks. An
    // archive that neither writes nor resolves does nothing and answers true. Read back, every
    // text box shows the text its "#<element name>" variable holds (the box keeps no state of
    // its own in a save).
    bool serialize(VyScriptSaveArchive &archive);
    // The kind's own record, after the scene's data, in both directions (called when the archive
    // writes or resolves); false on an archive failure.
    virtual bool serializeKind(VySaveArchive &archive) { return true; }
    // Runs pending work of the scene at once, the nearest first: timed closures, frame-animation
    // completions and fades (a fade without a closure ends at once). Repeated until nothing is
    // left or maxRounds candidates ran; the number that ran.
    virtual int completePendingActions(int maxRounds = kMaxScenePendingRounds);

    // ---- lookups (VySceneParts) ----
    ZSceneElement *findElement(const char *elementName) const { return m_parts.findElement(elementName); }
    ZSceneGroup *findGroup(const char *groupName) const { return m_parts.findGroup(groupName); }
    // A copy of source named newName, appended to the element list and the update order.
    ZSceneElement *cloneElement(const ZSceneElement &source, const char *newName);
    // The ghost effect's copies: a copy of source under its name with a
    // copy of its picture, appended to the element list and the update order, never saved, with
    // no idle motion; its resources are taken when the scene's are loaded. Deleting takes every
    // occurrence out of both lists, gives back what it took and frees it with its picture.
    ZSceneElement *makeGhostClone(const ZSceneElement &source) override;
    void deleteGhostClone(ZSceneElement *clone) override;
    // False while "#no_inventory" is unbound or holds a non-zero number.
    bool isInventoryAllowed() const;

    // ---- camera ----
    // The camera as the pointer mapping sees it this moment (its toScenePoint turns a pointer
    // position into scene coordinates as text entry places them).
    VySceneView cameraView() const override;

    // What the scene may use of its content, or null when the content hosts no scenes (a bare
    // script content of tools and tests).
    VySceneHost *host() const override { return m_host; }
    // The screen layout of the host; an empty one (all sizes 0) without a host.
    const VyScreenLayout &layout() const override;
    // The same for a scene that may be null (an element not in a scene).
    static const VyScreenLayout &layoutOf(const VyScene *scene);

    // ---- scene variables ----
    // The value cell of the scene variable of that name in the scene's script context, found or
    // created; it lives as long as the scene. Null only when memory runs out.
    ZValue *variable(const char *variableName) override;

    // ---- names and state ----
    VyScriptContent &content() const override { return m_content; }
    VySceneScript &script() const override { return *m_script; }
    VyEngine *engine() const override { return m_engine; }

    // Who the scene is: its names, its parent, and the kind flags the content set when it made it.
    struct Identity {
        const char *localName = nullptr;  // interned
        const char *fullName = nullptr;   // interned
        const char *folder = nullptr;     // interned
        ZValue localNameValue;
        ZValue nameValue;
        VyScene *parentScene = nullptr;
        ZValue parentValue;
        bool isGameplay = false;
        bool isSystem = false;
        bool isZoomZone = false;
        bool isMiniGame = false;
        bool isCutscene = false;
        bool isTopLevel = false;
        bool isPlus = false;
    };
    const Identity &identity() const { return m_identity; }
    // The content names the scene and sets its kind flags when it makes it (tools and tests name
    // their own); the script members "name", "local_name" and "parent_scene" follow the names.
    void setIdentity(const Identity &identity);

    // What the scene is made of: its elements, the order they update in, groups, keyframe tracks,
    // custom properties and the effects running on its elements (VySceneParts); others add to it
    // through its operations.
    VySceneParts &parts() { return m_parts; }
    const VySceneParts &parts() const { return m_parts; }
    // Every element (the root group "*"): file order until sorted by world z.
    ZArray<ZSceneElement *, 0> &elements() { return m_parts.elements(); }
    const ZArray<ZSceneElement *, 0> &elements() const { return m_parts.elements(); }
    VyEffectList &effects() override { return m_parts.effects(); }

    // The kind the scene plays as: the registered kind its name claims when it is a gameplay
    // sub-scene, else the one its class gives itself (VySceneKind::plain() for a plain scene).
    // The content asks it what a scene of that kind wants; observed.
    const VySceneKind &kind() const { return *m_kind; }
    void setKind(const VySceneKind &kind) { m_kind = &kind; }

    // What of the scene's script the content reads: the cells of its '#' variables and its
    // "ho_punishment" function (called by the content's over-click penalty), bound by init.
    struct Cells {
        ZValue *zoomScale = nullptr;
        ZValue *zoomAlpha = nullptr;
        ZValue *noInventory = nullptr;
        ZValue *noPointer = nullptr;
        ZValue *noHud = nullptr;
        ZValue *layer = nullptr;
        ZValue *openTime = nullptr;
        ZValue *closeTime = nullptr;
        ZValue *backgroundFade = nullptr;
        ZValue *nonBlocking = nullptr;
        ZValue *backgroundMusic = nullptr;
        ZValue *backgroundMusicRandomSeek = nullptr;
        VyScriptFunction *punishmentFunction = nullptr;
    };
    const Cells &cells() const { return m_cells; }
    // Binds the cells of the '#' variables (found or made) and sets their defaults: a step of
    // init (tests that build a scene by hand take it alone).
    void bindCells();
    // The clean restart points "ho_punishment" at its namesake in the new script context.
    void setPunishmentFunction(VyScriptFunction *function) { m_cells.punishmentFunction = function; }

    // Where the scene is in its life (VySceneLifecycleState).
    VySceneLifecycleState &lifecycle() { return m_lifecycle; }
    const VySceneLifecycleState &lifecycle() const { return m_lifecycle; }
    // How the scene is shown: its camera, the pointer's parallax, the drawing under way
    // (VySceneViewState).
    VySceneViewState &view() { return m_view; }
    const VySceneViewState &view() const { return m_view; }
    // The blocks every small record of the scene lives in and the copies it made (VyScenePools).
    VyScenePools &pools() { return m_pools; }

    // ---- what its elements ask of it (VyElementScene), answered from its parts ----
    VyScene *asScene() override { return this; }
    CameraShift cameraShift() const override { return m_view.cameraShift(); }
    bool parallaxPointer(bool refresh, float &x, float &y) override;
    int32_t ticksRun() const override { return m_lifecycle.updateCounter(); }
    bool initialising() const override { return m_lifecycle.initialising(); }
    VySceneDrawState *drawing() const override { return m_view.drawing(); }
    ZValue *allocateValues(int count) override { return m_pools.value().allocate(count); }

private:
    friend class VySceneRecordReader;

    Identity m_identity;
    VySceneParts m_parts;
    Cells m_cells;
    VySceneLifecycleState m_lifecycle;
    VySceneViewState m_view;
    VyScenePools m_pools;
    VyScriptContent &m_content;                         // observed
    VySceneHost *m_host;                                // observed, the content's, may be null
    VyEngine *m_engine;                                 // observed, may be null
    const VySceneKind *m_kind = &VySceneKind::plain();  // observed
    std::unique_ptr<VySceneScript> m_script;
    std::vector<std::string> m_includeChain;  // normalised paths of the files being read
};
