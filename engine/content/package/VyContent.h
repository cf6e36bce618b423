#pragma once
// A content package: one loaded set of scenes, everything a game shows between two content
// switches. It owns all its scenes (the root scene "game" with the global script context, the
// layer scenes, the locations and their sub-scenes), the two popup stacks, the main-scene
// transition and the fixed-tick update with the input routing. The engine builds it through the
// content module (VyContentModule) and owns it; the script language sees its scenes, elements
// and groups through VySceneScriptContent.
//
// VyContent.cpp: construction, destruction, the load sequence, lookups;
// VyContentScenes.cpp: the scene list and the system set-up;
// VyContentTransition.cpp: the main scene's transition (VySceneTransition, its own component);
// VyContentPopups.cpp: the popup stack (VyPopupStack, its own component);
// VyContentHints.cpp: the hint search (VyHintSearch, its own component);
// VyContentOverclick.cpp: the over-click and its penalty emitter (VyOverclick, its own component);
// VyContentUpdate.cpp: the fixed-tick update, the busy model and the input routing;
// VyContentDrag.cpp: dragging the pressed element;
// VyContentDraw.cpp: the frame, popup backdrops and the fade overlay;
// VyContentPointer.cpp, VyContentCursors.cpp: the pointer, what it carries, the tooltips and the
// system's cursor (VyContentPointer, its own component);
// VyContentPause.cpp: the pause with its paused menu, and the resume.
//
// Threads: constructed and loaded on the thread that builds it (the engine's loader thread for a
// content switch: only what VyEngineContent.h allows is used there); afterwards main thread only,
// inside the engine lock. Nothing here is locked.

#include "engine/content/package/VyContentInventory.h"
#include "engine/content/components/VyContentHints.h"
#include "engine/content/components/VyContentMusic.h"
#include "engine/content/components/VyContentOverclick.h"
#include "engine/content/components/VyContentPointer.h"
#include "engine/content/components/VyContentPopups.h"
#include "engine/content/components/VyContentTransition.h"
#include "engine/content/components/VyContentSaves.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/scene/VySceneScriptContent.h"
#include "engine/core/base/ZValue.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/objects/VyMaskedDrawer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class VyConfiguration;
class VyTexture;
class VyEngine;
struct ZGeneratedContentInfo;
class VyResourceManager;
class VySaveFileOps;
class VyScriptSaveArchive;
class VyScene;
class VySceneFactory;
class VySceneScript;
class VyScriptFunction;
class ZSceneElement;

// A cell holding exactly the number VALUE (a script's flag set to 1, say); false for a null cell.
inline bool isExactly(const ZValue *cell, float value) { return cell && cell->isNumber() && cell->number == value; }

// The kind of a content from its name: "main" 10, "se" 20, "ce" 30, any other 0.
struct ZContentType {
    static constexpr int kMaxName = 32;
    explicit ZContentType(const char *contentName);

    int32_t kind = 0;
    char name[kMaxName + 1] = {};
};

class VyContent : public VyEngineContent, public VySceneScriptContent {
public:
    // Transition states.
    static constexpr int kTransitionIdle = VySceneTransition::kIdle;
    static constexpr int kTransitionFadingOut = VySceneTransition::kFadingOut;
    static constexpr int kTransitionFadingIn = VySceneTransition::kFadingIn;

    static constexpr int kMaxNameBuffer = 259;

    // engine may be null (tests of the scene list without resources): nothing is then read from
    // game.cfg and no resources are loaded. name and folder are interned here.
    VyContent(VyEngine *engine, VyScriptRuntime &runtime, const char *folder, const char *name);
    ~VyContent() override;

    // The content package a script runs in, or null (a script on a content without a package).
    static VyContent *of(VySceneScript &script);
    // The engine's content as a content package, or null (none, or another kind of content).
    static VyContent *of(VyEngineContent *content);

    // ---- VyEngineContent ----
    const char *contentName() const override { return m_name; }
    bool load() override;
    // load() in two steps (see VyEngineContent): beginLoad ends with the worker decoding the
    // system scenes' pictures and the first scene's; finishLoad loads the system scenes.
    void beginLoad() override;
    bool finishLoad() override;
    void gotoScene(const char *sceneName) override;
    void setResumeMark(int mark) override { m_resumeMark = mark; }
    void cleanUp() override;
    void update() override;
    int transitionState() const override { return m_transition.state(); }
    void setTransitionState(int state) override { m_transition.setState(state); }
    void setTransitionFactor(float factor) override { m_transition.setVisibility(factor); }
    float transitionVisibility() const override { return m_transition.visibility(); }
    void signalContentLoaded() override;
    // The option values the scripts set while the content was built on the loader thread go to
    // the game, the option variables share its cells from now on, and the engine functions kept
    // for the swap run (VyContentSystem.cpp).
    void adoptOptions() override;
    // An engine function that reaches the game's options or window ("save_settings", ...) called
    // while the content is built on the loader thread is kept for the swap: true when it was.
    using OptionCall = void (*)(VySceneScript &script, int argument);
    bool deferOptionCall(OptionCall call);
    // A key, character or press event goes to the focused text input of the active scene.
    bool routeTextInputEvent(KEvent *event) override;
    // One frame (VyContentDraw.cpp): the main scene (cross-faded with its fade-to scene while
    // switching to it), the lower popups over their backdrops, the HUD layer (unless the main
    // scene's "#no_hud" is set), the upper popups, the over_hud and system_messages layers, each
    // through its own camera; then the pointer, the fade overlay and the item tooltip.
    void draw() override;
    // The black fade of a main-scene switch while the transition visibility is below 1: the
    // "##transition_scene" scene when there is one, else nothing during a cross-fade to the
    // fade-to scene, else a black veil.
    void drawFadeOverlay();
    // The content's one masked drawer, made at its first use (drawing only).
    VyMaskedDrawer *maskedDrawer() override;
    // What the drawing of a frame shares across scenes (crop, glow, masks, view); a scene drawn
    // outside the content's frame (an inventory item, a test) draws with it too.
    VySceneDrawState &drawState() { return m_drawState; }

    // ---- pause and resume (VyContentPause.cpp) ----
    // Puts the taken element back; with a "paused_menu" scene draws it at once over a black veil.
    void pause() override;
    bool hasPausedMenu() const override;
    // The particle multiplier, the root's "on_resume", the resume mark.
    void resume(float multiplier) override;
    // The taken element is put back (ZSceneElement::untake) and no longer taken.
    void putBackTakenElement() override;

    // ---- the pointer, its tooltips and the system's cursor (VyContentPointer.h) ----
    VyContentPointer &pointer() { return m_pointer; }
    const VyContentPointer &pointer() const { return m_pointer; }

    void stopBackgroundMusic() override { m_music.stop(m_engine); }
    void replayBackgroundMusic() override { m_music.replay(); }

    // ---- VyScriptContent ----
    VyScene *findScene(const char *name) override;
    VyScene *rootScene() override { return m_root; }
    const VyConfiguration *gameConfiguration() override;
    VyInventoryItem *findInventoryItem(VyScene *scene, const char *name) override;
    const char *itemName(VyInventoryItem *item) override;
    ZValue *itemMember(VyInventoryItem *item, const char *name) override;
    ZValue *itemProperty(VyInventoryItem *item, const char *name, bool create) override;
    void setItemHasParts(VyInventoryItem *item) override;

    // The localised text of a key (UTF-8), or null.
    const char *localizedText(const char *key) const;

    // ---- inventory ----
    // The inventory the content module's maker gave (null: the content has no items).
    VyContentInventory *inventory() const override { return m_inventory.get(); }
    void setInventory(std::unique_ptr<VyContentInventory> inventory) { m_inventory = std::move(inventory); }
    // What the inventory sees of this content (the maker builds the inventory on it).
    VyContentInventory::Context &inventoryContext() { return m_inventoryContext; }

    // Script errors and engine messages go to the engine's error report.
    void reportEngineError(const char *text) override;
    // Sounds come from the engine's resource manager (VyContentSounds.cpp).
    VySound *getSound(const char *path) override;
    const char *soundName(VySound *sound) override;
    void acquireSoundResource(VySound *sound) override;
    void releaseSoundResource(VySound *sound) override;
    int soundUseCount(VySound *sound) override;
    bool soundMarkedForPlaying(VySound *sound) override;
    void markSoundForPlaying(VySound *sound, bool on) override;
    bool loadsSoundsAtRunTime() override;
    // The engine's resource manager, or null without an engine.
    VyResourceManager *resourceManager();
    int soundVariantCount(VySound *sound) override;
    VySound *soundVariant(VySound *sound, int index) override;
    // The background music and its cross-fade, run once per tick; the script built-in asks it for
    // a music, tests read where it stands.
    VyContentMusic &music() { return m_music; }
    const VyContentMusic &music() const { return m_music; }

    // ---- identity ----
    const char *folder() const { return m_folder; }
    const ZContentType *contentType() const { return m_type.get(); }
    VyEngine *engine() const override { return m_engine; }
    // The engine's screen layout; the content's own without an engine.
    const VyScreenLayout &layout() const override;
    // The engine host's state folder; empty without one.
    const char *stateFolder() override;

    // ---- scene list (VyContentScenes.cpp) ----
    // Builds every scene of the content from "data/<folder>/scenes.cfg", the root scene first.
    void loadScenes();
    // Creates, names, flags and registers one scene; null when the factory makes none.
    VyScene *createScene(const char *sceneFolder, VyScene *parent, const char *sceneName, int forceSystem);
    // The scenes of a generated content from the package's scene list (folder, name per line):
    // the trees under the common folder, then the tree of every named scene (VyContentGenerated.cpp).
    void createGeneratedScenes(const ZGeneratedContentInfo &info,
                               const std::vector<std::pair<std::string, std::string>> &lines);
    // Compiles and builds every scene, then initialises every scene.
    void loadAllScenes();
    // The root-scene bindings the engine reads and writes.
    void setupSystem();
    // The journal layer's objective elements (journalObjective).
    void findJournalObjectives();
    const std::vector<std::unique_ptr<VyScene>> &scenes() const { return m_scenes; }
    int sceneCount() override { return static_cast<int>(m_scenes.size()); }
    VyScene *sceneAt(int index) override {
        return index >= 0 && index < sceneCount() ? m_scenes[static_cast<size_t>(index)].get() : nullptr;
    }

    // ---- main scene and its transition (VySceneTransition, VyContentTransition.h) ----
    // The scene becomes the main scene; the root's "##main_scene" and "##root_scene" follow.
    void setMainScene(VyScene *scene);
    VySceneTransition &transition() { return m_transition; }
    const VySceneTransition &transition() const { return m_transition; }
    // Requests a main-scene switch to scene (null: the game.cfg "startup" scene) from element.
    void gotoScene(VyScene *scene, ZSceneElement *element) { m_transition.gotoScene(scene, element); }
    // The main scene shows the HUD (its "#no_hud" is bound and not set).
    bool isHudShown() const;
    VyScene *transitionTarget() override { return m_transition.target(); }

    // ---- popups (VyPopupStack, VyContentPopups.h) ----
    VyPopupStack &popups() { return m_popups; }
    const VyPopupStack &popups() const { return m_popups; }
    void openPopupScene(VyScene *scene, ZSceneElement *element, bool transparent) override {
        m_popups.open(scene, element, transparent);
    }
    // A null scene closes the top popup; a negative frame count uses the scene's close time.
    void closePopupScene(VyScene *scene, int frames) override { m_popups.close(scene, frames); }

    // ---- update (VyContentUpdate.cpp) ----
    // Exactly one tick, without the forced count and the timer.
    void updateOnce();
    // The five script passes over every running script context, as in a tick.
    void runScriptPasses();
    void chooseActiveScene();
    void updateScenes();
    void processInput();
    // The pressed element follows the pointer inside its move target while the button is held
    // (VyContentDrag.cpp).
    void updateDrag();
    // The element being dragged (pressed and moving) runs its "on_end_move" handlers at once and
    // its drag ends; nothing without one.
    void endDrag();
    // A popup opens over the element the pointer is on: it stops being the element under the
    // pointer and becomes the mouse-out target of the next tick, whatever that tick's input finds.
    void leaveHoveredElement();
    void handleEscape();
    void raiseGenericClick();
    void raiseWheelSignals();
    // The over_hud and hud scenes' input, then the inventory bar's; true when they took the pointer.
    bool handleHudInput();
    // The HUD tick: the inventory's item fades and HUD message.
    void updateHud();
    // Before the input: every element of the hover-pass scenes has its hover-sound target
    // cleared (the scene's hover pass claims one again).
    void resetHoverSounds();
    // Late in the tick: every element of those scenes moves its hover-sound level one step and
    // plays its hover sound when it owns it.
    void updateHoverSounds();
    // The hover-pass scenes, in order: root, main scene, lower popups, the HUD (while shown),
    // the inventory layer, upper popups, over_hud, system_messages, pointers.
    template <class F>
    void forEachHoverPassScene(F &&visit);
    // After the script passes (VyContentUse.cpp): a held item or taken element used where nothing
    // took it goes back (the item flies to its slot, "on_invalid_use" is told).
    void handleMissedUse();
    // A click into the empty part of the taken element's own scene puts it back (the click is
    // consumed). True when a click came while an element was taken.
    bool dropTakenElementOnClick(VyScene *scene) override;
    // The over-click: missed clicks counted within their window start the penalty at the limit;
    // its emitter sparks at the pointer (VyOverclick, VyContentOverclick.h).
    VyOverclick &overclick() { return m_overclick; }
    const VyOverclick &overclick() const { return m_overclick; }
    // What the scenes' clicks and finds do to its counters.
    void clearMissedClicks() override { m_overclick.clearMissedClicks(); }
    void endOverclickPenalty() override { m_overclick.setPenaltyTicks(0); }
    // An emitter started from the particles layer's element of that name (see startEmitter); null
    // when the layer or the element is missing.
    VyParticleSystemInstance *startNamedParticles(const char *name, ZSceneElement *anchor, bool looping, VyScene *scene,
                                                  float x, float y, bool keepRunning);
    // The first element that took this tick's click, or null.
    ZSceneElement *pendingClickTarget() const;
    bool isInVisibleArea(float x, float y) const;
    // Running work reports itself here during a tick: the next tick is then "waiting".
    void reportBusy() override { m_busyCounter++; }
    int32_t tickCount() const override { return m_tickCounter; }
    // Work that must not run inside a script pass (replaying a scene destroys script contexts,
    // maybe the one that asked): run at the end of the current tick, in the order queued.
    void runAfterTick(std::function<void()> work) { m_afterTick.push_back(std::move(work)); }

    // ---- profiles and game saves (VyContentSaves.h) ----
    VyContentSaves &saves() { return *m_saves; }
    const VyContentSaves &saves() const { return *m_saves; }
    bool loadGame(const char *path) override { return m_saves->loadGame(path); }
    std::string profileSavePath(const char *contentName) override { return m_saves->profileSavePath(contentName); }
    // VyEngineContent: a signal of the active scene.
    void raiseActiveSignal(const char *signalName) override;
    // Binds the engine functions ("save_profile", "select_profile", ...) on the root scene.
    void bindEngineFunctions();

    // ---- hints and location tasks (VyHintSearch, VyContentHints.h) ----
    VyHintSearch &hints() { return m_hints; }
    const VyHintSearch &hints() const { return m_hints; }
    // What the event handlers register in the hint pass (VyScriptContent) goes to the search.
    int addHintCandidate(ZSceneElement *element, VyInventoryItem *item) override {
        return m_hints.addCandidate(element, item);
    }
    void addHintTask(VyScriptTask *task) override { m_hints.addTask(task); }
    void addHintPortal(ZSceneElement *element, VyScene *scene, bool toExplore) override {
        m_hints.addPortal(element, scene, toExplore);
    }
    bool hintPortalExplored(VyScene *scene) override { return m_hints.portalExplored(scene); }
    bool exploredPortal(ZSceneElement **element) override { return m_hints.exploredPortal(element); }

    // ---- state read by the other parts of the content and by tests ----
    // The journal layer's objective elements 00-09, found at load (null where missing).
    static constexpr int kObjectiveCount = 10;
    struct JournalObjective {
        ZSceneElement *title = nullptr;           // "objective_title_NN"
        ZSceneElement *text = nullptr;            // "objective_text_NN"
        ZSceneElement *completedTitle = nullptr;  // "completed_title_NN"
    };
    // Objective 0..kObjectiveCount-1 (an index outside gives an empty one).
    const JournalObjective &journalObjective(int index) const;

    // The layer scenes, found by their fixed names at load ("images", "hud", "over_hud",
    // "system_messages", "journal", "particles", "inventory_scene", "pointers"): the content
    // draws them, runs them and routes the input to them in its own order. Null where the
    // content has none.
    enum class Layer { Images, Hud, OverHud, SystemMessages, Journal, Particles, Inventory, Pointers, Count };
    static constexpr int kLayerCount = static_cast<int>(Layer::Count);
    VyScene *layer(Layer which) const { return m_layers[static_cast<int>(which)]; }
    // A scene of the caller's own takes a layer's place (tests draw a layer without a scene list).
    void setLayer(Layer which, VyScene *scene) { m_layers[static_cast<int>(which)] = scene; }

    // The resume mark: 1 once a resume ran (the engine sets it too, setResumeMark).
    int resumeMark() const { return m_resumeMark; }
    // game.cfg's camera bounce of a main-scene switch.
    const VyCameraBounce &cameraBounce() const { return m_cameraBounce; }
    // The share of particles drawn (the option, 0..1; a resume sets it anew).
    float particleMultiplier() const { return m_particleMultiplier; }
    // Ticks the next update runs whatever the time says (0: as the time says); the input replay
    // bounds them.
    int32_t forcedTicks() const { return m_forcedTicks; }
    void setForcedTicks(int32_t ticks) { m_forcedTicks = ticks; }
    // The last tick had work running (busy reports, tasks completed): the transition waits and
    // the inventory keeps still for this tick.
    bool isBlocked() const { return m_blocked; }
    // The root's "on_generic_dummy_use" (bound by setupSystem), which item uses fall back to.
    VyScriptFunction *genericDummyUseFunction() const { return m_genericDummyUseFunction; }
    // A scene replay rebuilt the scripts: each root handler the content keeps becomes what mend
    // makes of it.
    template <class Mend>
    void mendRootFunctions(Mend &&mend) {
        for (VyScriptFunction **function :
             {&m_invalidUseFunction, &m_genericDummyUseFunction, &m_genericRightClickFunction})
            *function = mend(*function);
    }

    // The click, the pointer targets, the taken element and the busy work of the scenes are in
    // the tick state shared with them (VySceneHost::sceneTick); where the pointer is, in
    // the pointer (pointer().position()).

protected:
    // Every call of a script function by the content goes through here (tests watch it).
    virtual void callScript(VyScriptFunction *function, const ZValue *argument);

private:
    VySceneDrawState m_drawState;
    // What the music sees of this content.
    class MusicContext final : public VyContentMusic::Context {
    public:
        explicit MusicContext(VyContent &content) : m_content(content) {}
        VyEngine *engine() const override { return m_content.m_engine; }
        VyScene *rootScene() const override { return m_content.m_root; }
        VyScene *mainScene() const override { return m_content.mainScene(); }
        VyScene *activeScene() const override { return m_content.activeScene(); }
        int transitionState() const override { return m_content.m_transition.state(); }
        VyScene *transitionTarget() const override { return m_content.m_transition.target(); }
        float transitionVisibility() const override { return m_content.m_transition.visibility(); }

    private:
        VyContent &m_content;
    };
    MusicContext m_musicContext{*this};
    VyContentMusic m_music{m_musicContext};
    VyScene *m_layers[kLayerCount] = {};  // observed; owned by m_scenes
    // Work reported running this tick (reportBusy); the busy model turns it into the next tick's
    // waiting and blocked state (chooseActiveScene).
    int32_t m_busyCounter = 0;
    // The root's "##paused", bound by setupSystem (scripts set it; 1 pauses).
    ZValue *m_pausedCell = nullptr;

    void drawScene(VyScene *scene, float alpha);
    // The picture of the images layer's element "white" (backdrops and fades), or null.
    VyTexture *whiteTexture() const;
    // A black rectangle over the whole wide-screen picture through the "white" picture.
    void drawBlackVeil(float alpha);
    void drawPopupStack(const VyPopupStack::Stack &stack);
    VyScene *pausedMenu() const;
    // What the pointer sees of this content (VyContent.cpp).
    class PointerContext final : public VyContentPointer::Context {
    public:
        explicit PointerContext(VyContent &content) : m_content(content) {}
        VyEngine *engine() const override { return m_content.m_engine; }
        const VySceneTickState &tickState() const override { return m_content.sceneTick(); }
        const VyScreenLayout &layout() const override { return m_content.layout(); }
        VyScene *mainScene() const override { return m_content.mainScene(); }
        VyScene *activeScene() const override { return m_content.activeScene(); }
        VyScene *rootScene() const override { return m_content.m_root; }
        VyScene *pointersLayer() const override { return m_content.layer(Layer::Pointers); }
        VyScene *imagesLayer() const override { return m_content.layer(Layer::Images); }
        VyContentInventory *inventory() const override { return m_content.m_inventory.get(); }
        bool isPaused() const override;
        bool isWaiting() const override;
        bool pointerInWindow() const override { return m_content.input().pointerInWindow; }
        bool penaltyRunning() const override { return m_content.m_overclick.penaltyTicks() > 0; }
        int configInt(const char *key, int fallback) const override { return m_content.configInt(key, fallback); }
        float configFloat(const char *key, float fallback) const override {
            return m_content.configFloat(key, fallback);
        }
        const char *localizedText(const char *key) const override { return m_content.localizedText(key); }
        void itemHovered() override;
        void resetDrawView() override { m_content.m_drawState.setWorldView(VySceneDrawState::View{}); }

    private:
        VyContent &m_content;
    };
    PointerContext m_pointerContext{*this};
    VyContentPointer m_pointer{m_pointerContext};
    std::unique_ptr<VyMaskedDrawer> m_masks;  // made at the first draw
    void setLoadingPercentage(float percentage);
    void addLoadingPercentage(float step);
    void setSystemVariable(const char *name, const ZValue &value);
    void readGameSettings();
    // The system scenes loaded with the content and kept loaded.
    std::vector<VyScene *> systemScenesToPreload() const;
    void preloadSystemScenes();
    void unloadSystemScenes();
    // "##txt_<key>" (the key) and "##<key>" (its text) for every localised text, not saved
    // (VyContentSystem.cpp).
    void setLocalisationVariables();
    // The option variables ("##music_volume", ...) share the game's option cells; on the loader
    // thread they get cells of the content's own until adoptOptions.
    void bindOptionVariables();
    struct DeferredOption {
        ZValue atLoadStart;  // the option when the load began
        ZValue value;        // the variable's cell meanwhile
    };
    DeferredOption m_deferredOptions[VyEngineHost::kOptionCount];
    bool m_optionsDeferred = false;
    std::vector<OptionCall> m_deferredOptionCalls;  // in the order called
    // A root variable (made when new) that saves leave out; null without a root scene.
    VyScriptVariable *unsavedRootVariable(const char *name);
    // A game.cfg reading (the default without an engine or the key).
    int configInt(const char *key, int fallback) const;
    float configFloat(const char *key, float fallback) const;

    // The update steps.
    void tick();
    void forEachScriptContext(void (*pass)(VySceneScript &));

    VyEngine *m_engine;  // observed, may be null
    const char *m_name;
    const char *m_folder;
    std::unique_ptr<ZContentType> m_type;
    std::vector<std::unique_ptr<VyScene>> m_scenes;  // creation order; owned
    VyScene *m_root = nullptr;
    VySceneFactory *m_factory = nullptr;  // while the scene list loads

    // What the transition sees of this content (VyContent.cpp).
    class TransitionContext final : public VySceneTransition::Context {
    public:
        explicit TransitionContext(VyContent &content) : m_content(content) {}
        VyEngine *engine() const override { return m_content.m_engine; }
        const VyScreenLayout &layout() const override { return m_content.layout(); }
        VyScene *mainScene() const override { return m_content.mainScene(); }
        void setMainScene(VyScene *scene) override;
        VyScene *transitionScene() const override;
        VyScene *startupScene() override;
        VyContentMusic &music() override { return m_content.m_music; }
        const VyCameraBounce &cameraBounce() const override { return m_content.m_cameraBounce; }
        void reportBusy() override { m_content.reportBusy(); }
        void leaveMainScene() override;
        void stopMainSceneEffects() override;
        void enterMainScene() override;
        void restartTicks() override;
        void mainSceneEntered() override;

    private:
        VyContent &m_content;
    };
    TransitionContext m_transitionContext{*this};
    VySceneTransition m_transition{m_transitionContext};

    // What the popup stack sees of this content (VyContent.cpp).
    class PopupContext final : public VyPopupStack::Context {
    public:
        explicit PopupContext(VyContent &content) : m_content(content) {}
        int configInt(const char *key, int fallback) const override;
        float configFloat(const char *key, float fallback) const override;
        VyScene *mainScene() const override;
        bool isLeavingMainScene() const override;
        bool isPortrait() const override;
        void reportBusy() override;
        const VyScreenLayout &layout() const override { return m_content.layout(); }

    private:
        VyContent &m_content;
    };
    PopupContext m_popupContext{*this};
    VyPopupStack m_popups{m_popupContext};

    // The tick count, the time not yet ticked away, and the busy model's other counts.
    int32_t m_tickCounter = 0;
    double m_accumulatedTime = 0.0;
    int32_t m_forcedTicks = 0;
    int32_t m_busyBaseline = 0;
    bool m_blocked = false;
    int m_resumeMark = 0;
    float m_particleMultiplier = 1.0f;
    VyCameraBounce m_cameraBounce;
    bool m_systemScenesLoaded = false;
    JournalObjective m_journalObjectives[kObjectiveCount];

    // Cells of the root context the content writes, bound by setupSystem (null without a root).
    ZValue *m_mainSceneCell = nullptr;
    ZValue *m_rootSceneCell = nullptr;
    ZValue *m_activeSceneCell = nullptr;
    ZValue *m_transitionSceneCell = nullptr;
    ZValue *m_inventorySceneCell = nullptr;
    VyScriptFunction *m_invalidUseFunction = nullptr;
    VyScriptFunction *m_genericDummyUseFunction = nullptr;
    VyScriptFunction *m_genericRightClickFunction = nullptr;
    VyScene *m_previousActive = nullptr;
    ZSceneElement *m_underPointerLast = nullptr;  // the element under the pointer in the last tick
    ZSceneElement *m_leftForPopup = nullptr;      // the next tick's mouse-out target (leaveHoveredElement)
    std::vector<std::function<void()>> m_afterTick;

    // What the hint search sees of this content (VyContentScenes.cpp).
    class HintContext final : public VyHintSearch::Context {
    public:
        explicit HintContext(VyContent &content) : m_content(content) {}
        VyScene *activeScene() const override { return m_content.activeScene(); }
        VyScene *mainScene() const override { return m_content.mainScene(); }
        VyScene *hudLayer() const override { return m_content.layer(Layer::Hud); }
        VyScene *rootScene() const override { return m_content.m_root; }
        int sceneCount() const override { return static_cast<int>(m_content.m_scenes.size()); }
        VyScene *sceneAt(int index) const override { return m_content.sceneAt(index); }
        VyScene *findScene(const char *name) override { return m_content.findScene(name); }
        VyInventoryItem *findInventoryItem(VyScene *scene, const char *name) override {
            return m_content.findInventoryItem(scene, name);
        }
        ZValue *itemMember(VyInventoryItem *item, const char *name) override {
            return m_content.itemMember(item, name);
        }
        void runHintPass(VyScene &scene, bool glitter) override;

    private:
        VyContent &m_content;
    };
    HintContext m_hintContext{*this};
    VyHintSearch m_hints{m_hintContext};

    // What the over-click sees of this content (VyContent.cpp).
    class OverclickContext final : public VyOverclick::Context {
    public:
        explicit OverclickContext(VyContent &content) : m_content(content) {}
        VySceneTickState &tickState() override { return m_content.sceneTick(); }
        VyScene *activeScene() const override { return m_content.activeScene(); }
        VyScene *mainScene() const override { return m_content.mainScene(); }
        VyScene *rootScene() const override { return m_content.m_root; }
        bool clickTaken() const override { return m_content.pendingClickTarget() != nullptr; }
        bool isWaiting() const override { return m_content.waiting(); }
        bool isPaused() const override;
        float configFloat(const char *key, float fallback) const override {
            return m_content.configFloat(key, fallback);
        }
        void raiseMissedClick(VyScene &scene) override;
        void punish(VyScene &scene) override;
        void reportBusy() override { m_content.reportBusy(); }
        VyParticleSystemInstance *startPenaltyEmitter() override;
        void releaseEmitter(VyParticleSystemInstance &emitter) override;
        VyPoint pointer() const override { return m_content.m_pointer.position(); }
        VySceneDrawState &drawState() override { return m_content.m_drawState; }
        const VyScreenLayout &layout() const override { return m_content.layout(); }
        void unbindTexture() override;

    private:
        VyContent &m_content;
    };
    OverclickContext m_overclickContext{*this};
    VyOverclick m_overclick{m_overclickContext};
    // Binds the natives of the hint functions to the HUD and journal layers (setupSystem).
    void bindHintFunctions();

    // What the saves see of this content (VyContent.cpp).
    class SavesContext final : public VyContentSavesContext {
    public:
        explicit SavesContext(VyContent &content) : m_content(content) {}
        VyScene *sceneToSave() override;
        VyScene *zoomZoneToSave(ZSceneElement *&from) override;
        bool isSceneSaved(VyScene *scene) override;
        void settleBeforeSave(VyScene *deciding) override;
        void openSavedScene(VyScene *scene) override { m_content.gotoScene(scene, nullptr); }
        void openZoomZoneAfterFadeIn(VyScene *scene, ZSceneElement *element) override {
            m_content.m_popups.setPendingZoom(scene, element);
        }
        void callSavesScript(VyScriptFunction *function, const ZValue *argument) override {
            m_content.callScript(function, argument);
        }

    private:
        VyContent &m_content;
    };
    SavesContext m_savesContext{*this};
    std::unique_ptr<VyContentSaves> m_saves;  // made in the constructor, from the content's name
    // What the inventory sees of this content (VyContent.cpp).
    class InventoryContext final : public VyContentInventory::Context {
    public:
        explicit InventoryContext(VyContent &content) : m_content(content) {}
        VyEngine *engine() const override { return m_content.m_engine; }
        VySceneTickState &tickState() const override { return m_content.sceneTick(); }
        const VyInputSnapshot &tickInput() const override { return m_content.input(); }
        int32_t tickCount() const override { return m_content.tickCount(); }
        const VyScreenLayout &layout() const override { return m_content.layout(); }
        bool isInVisibleArea(float x, float y) const override { return m_content.isInVisibleArea(x, y); }
        VyPoint pointerPosition() const override;
        bool isWaiting() const override;
        bool isBlocked() const override { return m_content.isBlocked(); }
        const char *folder() const override { return m_content.folder(); }
        VyScene *rootScene() const override { return m_content.m_root; }
        VyScene *mainScene() const override { return m_content.mainScene(); }
        VyScene *activeScene() const override { return m_content.activeScene(); }
        VyScene *hudLayer() const override { return m_content.layer(Layer::Hud); }
        VyScene *inventoryLayer() const override { return m_content.layer(Layer::Inventory); }
        VyScene *particlesLayer() const override { return m_content.layer(Layer::Particles); }
        VyScene *pointersLayer() const override { return m_content.layer(Layer::Pointers); }
        VyScene *findScene(const char *name) override { return m_content.findScene(name); }
        void openPopupScene(VyScene *scene, ZSceneElement *element, bool transparent) override {
            m_content.openPopupScene(scene, element, transparent);
        }
        VySceneDrawState &drawState() override { return m_content.m_drawState; }
        VyParticleSystemInstance *startEmitter(VyDrawnElement *element, VyDrawnElement *anchor, bool looping,
                                               VyScene *scene, float x, float y, bool keepRunning) override {
            return m_content.startEmitter(element, anchor, looping, scene, x, y, keepRunning);
        }
        VyParticlePool &particles() override { return m_content.particles(); }
        void reportBusy() override { m_content.reportBusy(); }
        VyContentSaveParts *saveParts() const override { return m_content.saves().parts(); }
        void setSaveParts(VyContentSaveParts *parts) override { m_content.saves().setParts(parts); }

    private:
        VyContent &m_content;
    };
    InventoryContext m_inventoryContext{*this};
    // Deleted first: its items observe the scenes.
    std::unique_ptr<VyContentInventory> m_inventory;
};
