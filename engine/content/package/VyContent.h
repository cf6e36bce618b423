#pragma once
// A content package: one loaded set of scenes, everything a game shows between two content
// switches. Its scene stack (VySceneStack) owns all its scenes (the root scene "game" with the
// global script context, the layer scenes, the locations and their sub-scenes), the two popup
// stacks and the main-scene transition, and keeps the tick's clock and busy model; the content
// builds the scene list and runs the fixed-tick update, and its parts (music, pointer, input
// routing, hints, over-click, saves, inventory, the frame) read the stack directly.
// The engine builds it through the content module (VyContentModule) and owns it; the script
// language sees its scenes, elements and groups through VySceneScriptContent, and the natives its
// parts bind into scripts find those parts through VyContentParts.
//
// Its parts, each a component in its own pair named for it: the scene list (VySceneList, made for
// the load); the root scene's system set-up and the natives (VyContentSystem); the scenes in play,
// the busy model and the scene orders of a tick (VySceneStack), with the main scene's transition
// (VySceneTransition) and the popup stack (VyPopupStack) that the stack owns; the hint search
// (VyHintSearch); the over-click and its penalty emitter (VyOverclick); the frame, popup backdrops,
// the fade overlay and the paused menu (VyContentFrame); the input routing (VyInputRouting); the
// pointer, what it carries, the tooltips and the system's cursor (VyContentPointer).
//
// Threads: constructed and loaded on the thread that builds it (the engine's loader thread for a
// content switch: only what VyEngineContent.h allows is used there); afterwards main thread only,
// inside the engine lock. Nothing here is locked.

#include "engine/content/scene/VyContentInventory.h"
#include "engine/content/components/VyContentFrame.h"
#include "engine/content/components/VyHintSearch.h"
#include "engine/content/components/VyInputRouting.h"
#include "engine/content/components/VyContentMusic.h"
#include "engine/content/components/VyContentParts.h"
#include "engine/content/components/VyOverclick.h"
#include "engine/content/components/VyContentPointer.h"
#include "engine/content/components/VyPopupStack.h"
#include "engine/content/components/VySceneTransition.h"
#include "engine/content/components/VyContentSaves.h"
#include "engine/content/components/VyContentSystem.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/content/package/ZContentType.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/core/base/ZValue.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyEngineHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class VyConfiguration;
class VyTexture;
class VyEngine;
class VyResourceManager;
class VySaveFileOps;
class VyScriptSaveArchive;
class VyScene;
class VySceneScript;
class VyScriptFunction;
class ZSceneElement;

class VyContent : public VyEngineContent, public VySceneScriptContent, public VyContentParts {
public:
    // The layer scenes (VySceneStack::layer).
    using Layer = VySceneStack::Layer;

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
    void gotoScene(const char *sceneName) override;
    void setResumeMark(int mark) override { m_resumeMark = mark; }
    void cleanUp() override;
    void update() override;
    int transitionState() const override { return m_stack.transition().state(); }
    void setTransitionState(int state) override { m_stack.transition().setState(state); }
    void setTransitionFactor(float factor) override { m_stack.transition().setVisibility(factor); }
    float transitionVisibility() const override { return m_stack.transition().visibility(); }
    void signalContentLoaded() override;
    // The active scene's "#e_content_loading_percentage" (made when missing) as a number.
    void showLoadingPercentage(float percentage) override;
    // The profile list read again from the disk (VyContentSaves::loadProfileList).
    void reloadProfiles() override { m_saves->loadProfileList(); }
    // The options set while the content was built on the loader thread (VyContentSystem).
    void adoptOptions() override { m_system.adoptOptions(); }
    // One frame (VyContentFrame::draw).
    void draw() override { m_frame.draw(); }
    // The content's one masked drawer, made at its first use (drawing only).
    VyMaskedDrawer *maskedDrawer() override { return m_frame.maskedDrawer(); }
    // The frame: the scenes, popups, pointer and fades drawn, and what their drawing shares
    // (VyContentFrame::drawState; a scene drawn outside the frame, an inventory item or a test,
    // draws with it too).
    VyContentFrame &frame() { return m_frame; }

    // ---- pause and resume ----
    // Puts the taken element back; with a "paused_menu" scene draws it at once over a black veil.
    void pause() override;
    bool hasPausedMenu() const override { return m_frame.pausedMenu() != nullptr; }
    // The particle multiplier, the root's "on_resume", the resume mark.
    void resume(float multiplier) override;
    // The taken element is put back (ZSceneElement::untake) and no longer taken.
    void putBackTakenElement() override { m_input.putBackTakenElement(); }

    // ---- the scene stack: the scenes, the scenes in play, the popups, the transition, the tick ----
    VySceneStack &stack() override { return m_stack; }
    const VySceneStack &stack() const { return m_stack; }
    VyScene *activeScene() const override { return m_stack.activeScene(); }
    VyScene *mainScene() const override { return m_stack.mainScene(); }
    void setScenesInPlay(VyScene *active, VyScene *main) override { m_stack.setScenesInPlay(active, main); }

    // ---- the pointer, its tooltips and the system's cursor (VyContentPointer.h) ----
    VyContentPointer &pointer() { return m_pointer; }

    void stopBackgroundMusic() override { m_music.stop(m_engine); }
    void replayBackgroundMusic() override { m_music.replay(); }

    // ---- VyScriptContent ----
    VyScene *findScene(const char *name) override { return m_stack.findScene(name); }
    VyScene *rootScene() override { return m_stack.root(); }
    const VyConfiguration *gameConfiguration() override;

    // The localised text of a key (UTF-8), or null.
    const char *localizedText(const char *key) const;

    // ---- inventory ----
    // The inventory the content module's maker gave (null: the content has no items).
    VyContentInventory *inventory() const override { return m_inventory.get(); }
    void mendReplayed(const VySceneReplay &replay) override;
    void setInventory(std::unique_ptr<VyContentInventory> inventory) { m_inventory = std::move(inventory); }
    // What the inventory sees of this content (the maker builds the inventory on it).
    VyContentInventory::Context &inventoryContext() { return m_parts; }

    // The background music and its cross-fade, run once per tick; the script built-in asks it for
    // a music, tests read where it stands.
    VyContentMusic &music() { return m_music; }

    // ---- identity ----
    const char *folder() const { return m_folder; }
    const ZContentType *contentType() const { return m_type.get(); }
    VyEngine *engine() const override { return m_engine; }
    // The engine's screen layout; the content's own without an engine.
    const VyScreenLayout &layout() const override;
    // The engine host's state folder; empty without one.
    const char *stateFolder() override;

    // ---- the scenes (made by the scene list, VySceneList, and kept by the stack) ----
    // The root scene's system set-up: the bindings the engine reads and writes, the options, the
    // root's handlers, the journal's objectives and the natives (VyContentSystem.h).
    VyContentSystem &system() override { return m_system; }
    int sceneCount() override { return m_stack.sceneCount(); }
    VyScene *sceneAt(int index) override { return m_stack.sceneAt(index); }
    VyScene *transitionTarget() override { return m_stack.transition().target(); }
    void openPopupScene(VyScene *scene, ZSceneElement *element, bool transparent) override {
        m_stack.popups().open(scene, element, transparent);
    }
    // A null scene closes the top popup; a negative frame count uses the scene's close time.
    void closePopupScene(VyScene *scene, int frames) override { m_stack.popups().close(scene, frames); }

    // ---- update ----
    // Exactly one tick, without the forced count and the timer.
    void updateOnce();
    // The HUD tick: the inventory's item fades and HUD message.
    void updateHud();
    // The input routing: the tick's input step, the drag, Escape, the missed use (VyInputRouting).
    VyInputRouting &inputRouting() { return m_input; }
    bool dropTakenElementOnClick(VyScene *scene) override { return m_input.dropTakenElementOnClick(scene); }
    // The over-click: missed clicks counted within their window start the penalty at the limit;
    // its emitter sparks at the pointer (VyOverclick).
    VyOverclick &overclick() { return m_overclick; }
    // What the scenes' clicks and finds do to its counters.
    void clearMissedClicks() override { m_overclick.clearMissedClicks(); }
    void endOverclickPenalty() override { m_overclick.setPenaltyTicks(0); }
    // An emitter started from the particles layer's element of that name (see startEmitter); null
    // when the layer or the element is missing.
    VyParticleSystemInstance *startNamedParticles(const char *name, ZSceneElement *anchor, bool looping, VyScene *scene,
                                                  float x, float y, bool keepRunning);
    // Running work reports itself here during a tick: the next tick is then "waiting".
    void reportBusy() override { m_stack.reportBusy(); }
    int32_t tickCount() const override { return m_stack.tickCount(); }
    // Work that must not run inside a script pass (replaying a scene destroys script contexts,
    // maybe the one that asked): run at the end of the current tick, in the order queued.
    void runAfterTick(std::function<void()> work) { m_afterTick.push_back(std::move(work)); }

    // ---- profiles and game saves (VyContentSaves.h) ----
    VyContentSaves &saves() override { return *m_saves; }
    bool loadGame(const char *path) override { return m_saves->loadGame(path); }
    std::string profileSavePath(const char *contentName) override { return m_saves->profileSavePath(contentName); }
    // VyEngineContent: a signal of the active scene.
    void raiseActiveSignal(const char *signalName) override;

    // ---- hints and location tasks (VyHintSearch) ----
    VyHintSearch &hints() { return m_hints; }
    // What the event handlers register in the hint pass goes to the search (VySceneScriptContent).
    VyHintSearch *hintSearch() override { return &m_hints; }

    // ---- state read by the other parts of the content and by tests ----
    // The resume mark: 1 once a resume ran (the engine sets it too, setResumeMark).
    int resumeMark() const { return m_resumeMark; }
    // The share of particles drawn (the option, 0..1; a resume sets it anew).
    float particleMultiplier() const { return m_particleMultiplier; }

    // The click, the pointer targets, the taken element and the busy work of the scenes are in
    // the tick state shared with them (VySceneHost::sceneTick); where the pointer is, in the
    // tick's input (VySceneHost::input).

protected:
    // Every call of a script function by the content goes through here (tests watch it).
    virtual void callScript(VyScriptFunction *function, const ZValue *argument);

private:
    // What the content's parts ask of it besides the scene stack: each part's Context, answered
    // in one place (VyContent.cpp).
    class PartsContext final : public VySceneTransition::Context,
                               public VyContentPointer::Context,
                               public VyInputRouting::Context,
                               public VyHintSearch::Context,
                               public VyOverclick::Context,
                               public VyContentSaves::Context,
                               public VyContentSystem::Context,
                               public VyContentInventory::Context,
                               public VyContentFrame::Context {
    public:
        explicit PartsContext(VyContent &content) : m_content(content) {}
        // The transition.
        VyContentMusic &music() override { return m_content.m_music; }
        const VyCameraBounce &cameraBounce() const override { return m_content.m_cameraBounce; }
        void mainSceneChanged() override;
        void hideItemTooltip() override;
        void stopAllEffects() override;
        void arrive() override;
        // The pointer.
        VyContentInventory *inventory() const override { return m_content.m_inventory.get(); }
        bool penaltyRunning() const override { return m_content.m_overclick.penaltyTicks() > 0; }
        const char *localizedText(const char *key) const override { return m_content.localizedText(key); }
        void itemHovered() override;
        void resetDrawView() override;
        // The input routing.
        void callScript(VyScriptFunction *function, const ZValue *argument) override {
            m_content.callScript(function, argument);
        }
        VyScriptFunction *invalidUseFunction() const override { return m_content.m_system.rootFunctions().invalidUse; }
        // The hint search.
        VyInventoryItem *findInventoryItem(VyScene *scene, const char *name) override {
            return m_content.findInventoryItem(scene, name);
        }
        ZValue *itemMember(VyInventoryItem *item, const char *name) override {
            return m_content.itemMember(item, name);
        }
        void runHintPass(VyScene &scene, bool glitter) override;
        // The over-click.
        bool clickTaken() const override { return m_content.m_input.pendingClickTarget() != nullptr; }
        void raiseMissedClick(VyScene &scene) override;
        void punish(VyScene &scene) override;
        float configFloat(const char *key, float fallback) const override {
            return m_content.m_stack.configFloat(key, fallback);
        }
        VyParticleSystemInstance *startPenaltyEmitter() override;
        void releaseEmitter(VyParticleSystemInstance &emitter) override;
        VySceneDrawState &drawState() override { return m_content.m_frame.drawState(); }
        void unbindTexture() override;
        // The saves.
        void settleBeforeSave(VyScene *deciding) override;
        void callSavesScript(VyScriptFunction *function, const ZValue *argument) override {
            m_content.callScript(function, argument);
        }
        // The inventory.
        VySceneStack &stack() const override { return m_content.m_stack; }
        const char *folder() const override { return m_content.folder(); }
        VyParticleSystemInstance *startEmitter(VyDrawnElement *element, VyDrawnElement *anchor, bool looping,
                                               VyScene *scene, float x, float y, bool keepRunning) override {
            return m_content.startEmitter(element, anchor, looping, scene, x, y, keepRunning);
        }
        VyParticlePool &particles() override { return m_content.particles(); }
        VyContentSaveParts *saveParts() const override { return m_content.m_saves->parts(); }
        void setSaveParts(VyContentSaveParts *parts) override { m_content.m_saves->setParts(parts); }
        // The system set-up.
        const char *contentName() const override { return m_content.m_name; }
        void bindProfileIndexCell(ZValue *cell) override { m_content.m_saves->setProfileIndexCell(cell); }
        // The frame.
        void drawPointer() override;
        void drawItemTooltip() override;

    private:
        VyContent &m_content;
    };

    void setLoadingPercentage(float percentage);
    void addLoadingPercentage(float step);
    void readGameSettings();
    // Compiles and builds every scene, then initialises every scene.
    void loadAllScenes();
    void preloadSystemScenes();
    // One tick of the update.
    void tick();

    VyEngine *m_engine;  // observed, may be null
    const char *m_name;
    const char *m_folder;
    std::unique_ptr<ZContentType> m_type;
    PartsContext m_parts{*this};
    VySceneStack m_stack;
    VyContentFrame m_frame{m_stack, m_parts};
    VyContentMusic m_music{m_stack};
    VyContentPointer m_pointer{m_stack, m_parts};
    VyHintSearch m_hints{m_stack, m_parts};
    VyOverclick m_overclick{m_stack, m_parts};
    VyInputRouting m_input{m_stack, m_pointer, m_overclick, m_parts};
    std::unique_ptr<VyContentSaves> m_saves;  // made in the constructor, from the content's name
    VyContentSystem m_system{m_stack, m_pointer, m_parts};

    int m_resumeMark = 0;
    float m_particleMultiplier = 1.0f;
    VyCameraBounce m_cameraBounce;  // game.cfg's, for the transition of a main-scene switch
    std::vector<std::function<void()>> m_afterTick;

    // Deleted first: its items observe the scenes.
    std::unique_ptr<VyContentInventory> m_inventory;
};
