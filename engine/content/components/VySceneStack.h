#pragma once
// The scenes of a content package and which of them are in play: the scene list (the root scene
// "game" first, then in creation order), the layer scenes found by their fixed names, the main
// scene with its timed switch (VySceneTransition), the popups over it (VyPopupStack), the active
// scene chosen each tick, and the tick's clock and busy model. It also knows the orders in which
// a tick runs the scenes' scripts and updates, and the hover pass visits them.
//
// Owned by its content (VyContent::stack); the content's parts (music, pointer, popups, hints,
// over-click, saves, inventory) read it directly. It owns the scenes (they go in reverse creation
// order, the root last), the popups and the transition, and keeps the main and active scene (the
// content answers the scenes and the scripts from here; linking a context puts its own in play for
// a while). Threads: the scene list is built on the thread that builds the content, everything else
// runs on the main thread.

#include "engine/content/components/VyPopupStack.h"
#include "engine/content/components/VySceneTransition.h"

#include <cstdint>
#include <memory>
#include <vector>

class VyEngine;
class VyScene;
class VySceneScript;
class VySceneScriptContent;
struct VyInputSnapshot;
struct VySceneTickState;
struct VyScreenLayout;
struct ZValue;

class VySceneStack {
public:
    // The layer scenes, found by their fixed names at load ("images", "hud", "over_hud",
    // "system_messages", "journal", "particles", "inventory_scene", "pointers"): the content
    // draws them, runs them and routes the input to them in its own order.
    enum class Layer { Images, Hud, OverHud, SystemMessages, Journal, Particles, Inventory, Pointers, Count };
    static constexpr int kLayerCount = static_cast<int>(Layer::Count);

    // content: the script side of the content (the scenes in play, the tick's state and input, the
    // layout); engine may be null (no game.cfg, no host). The transition asks its content the rest.
    VySceneStack(VySceneScriptContent &content, VyEngine *engine, VySceneTransition::Context &transition);
    // clear().
    ~VySceneStack();
    VySceneStack(const VySceneStack &) = delete;
    VySceneStack &operator=(const VySceneStack &) = delete;

    // ---- the scene list ----
    // Every popup is forgotten, no scene is in play, and the scenes go in reverse creation order,
    // the root scene (whose context the others refer to) last.
    void clear();
    // Takes a made scene; the first one is the root scene. Returns it.
    VyScene *add(std::unique_ptr<VyScene> scene);
    const std::vector<std::unique_ptr<VyScene>> &scenes() const { return m_scenes; }
    int sceneCount() const { return static_cast<int>(m_scenes.size()); }
    VyScene *sceneAt(int index) const {
        return index >= 0 && index < sceneCount() ? m_scenes[static_cast<size_t>(index)].get() : nullptr;
    }
    // The scene of that full name (looked up without interning), or null.
    VyScene *findScene(const char *name) const;
    // The root scene ("game"), whose context holds the global names; null before the list is read.
    VyScene *root() const { return m_root; }
    // Finds every layer by its name (the particles layer becomes a system scene).
    void findLayers();
    // Null where the content has none.
    VyScene *layer(Layer which) const { return m_layers[static_cast<int>(which)]; }
    // A scene of the caller's own takes a layer's place (tests draw a layer without a scene list).
    void setLayer(Layer which, VyScene *scene) { m_layers[static_cast<int>(which)] = scene; }
    // The system scenes loaded with the content and kept loaded (without "#lock_on_open" = 1), and
    // their unload (the content goes) once they were loaded.
    std::vector<VyScene *> systemScenesToPreload() const;
    void setSystemScenesLoaded() { m_systemScenesLoaded = true; }
    void unloadSystemScenes();

    // ---- the scenes in play ----
    // The main scene (the location shown) and the active one (the top popup, else the main scene);
    // either may be null.
    VyScene *mainScene() const { return m_mainScene; }
    VyScene *activeScene() const { return m_activeScene; }
    // The scene becomes the main scene; the root's "##main_scene" and "##root_scene" follow.
    void setMainScene(VyScene *scene);
    // Both scenes in play, and nothing else: a context linking puts its own in play for the while,
    // and the content puts its choice back afterwards.
    void setScenesInPlay(VyScene *active, VyScene *main) {
        m_activeScene = active;
        m_mainScene = main;
    }
    // Binds the root-scene cells the stack writes and reads ("##main_scene", "##root_scene",
    // "##active_scene", "##transition_scene", "##paused"); nothing without a root scene.
    void bindRootCells();
    VySceneTransition &transition() { return m_transition; }
    const VySceneTransition &transition() const { return m_transition; }
    VyPopupStack &popups() { return m_popups; }
    const VyPopupStack &popups() const { return m_popups; }
    // The main scene shows the HUD (its "#no_hud" is bound and not set).
    bool isHudShown() const;
    // The root's "##paused" is 1 or more (the pointer and the over-click stand still), and exactly
    // 1 (the scenes under the top popup and the HUD tick stand still).
    bool isPaused() const;
    bool isPausedAtOne() const;
    // The pause ends ("##paused" becomes 0; a game save brings the play to rest).
    void endPause();
    // The scripts wait for running work (timed work pending, a scene switch or a popup running).
    bool isWaiting() const;
    // The "##transition_scene" scene, or null; the game.cfg "startup" scene, or null.
    VyScene *transitionScene() const;
    VyScene *startupScene() const;
    // The steps of a main-scene switch that are the scenes' own: the fade-out ended (the HUD, when
    // shown, and the main scene are left, every popup closes at once), the new scene is entered
    // (the HUD when shown, then the scene), and its fade-in ended (the scene has entered, and a
    // zoom zone a loaded game left open opens).
    void leaveMainScene();
    void enterMainScene();
    void mainSceneEntered();

    // ---- the tick ----
    // Logic ticks run so far (the tick state's count).
    int32_t tickCount() const;
    // The ticks this frame runs: the forced ones when set (and no more forced after), else the
    // host's count for the frame's time (1 without a host).
    int ticksThisFrame();
    // A tick starts: the count goes up and the scenes read it as the time.
    void startTick();
    // The busy model and the active scene (see VyContent::tick): the running work of the last
    // tick makes this one wait or block, the top popup or else the main scene becomes active, its
    // videos go on, the root hears "waiting" or "idle" and "always".
    void chooseActiveScene();
    // Running work reports itself here during a tick: the next tick is then "waiting".
    void reportBusy() { m_busyCounter++; }
    // The work counted so far for the next tick (reports, and the moving popups and a running
    // transition counted when the active scene was chosen).
    int32_t busyCount() const { return m_busyCounter; }
    // The last tick had work running (busy reports, tasks completed): the transition waits and
    // the inventory keeps still for this tick.
    bool isBlocked() const { return m_blocked; }
    // Ticks the next update runs whatever the time says (0: as the time says); the input replay
    // bounds them, a resume and a main-scene switch force one.
    int32_t forcedTicks() const { return m_forcedTicks; }
    void setForcedTicks(int32_t ticks) { m_forcedTicks = ticks; }
    // The ticks start over after a main-scene switch: one tick is forced, the frame timing restarts.
    void restartTicks();
    // The five script passes over every running script context: the root, the main scene under a
    // non-blocking popup, the active scene, the HUD while shown, the inventory, over_hud,
    // system_messages and pointers layers.
    void runScriptPasses();
    // Every running scene's update, in drawing order (while paused only the root, the top popup and
    // the layers over the HUD; while the main scene cross-fades, the scene it fades to before it),
    // and the transition scene while a switch fades.
    void updateScenes();
    // The hover-pass scenes, in order: root, main scene, lower popups, the HUD (while shown), the
    // inventory layer, upper popups, over_hud, system_messages, pointers.
    template <class F>
    void forEachHoverPassScene(F &&visit) const {
        auto run = [&visit](VyScene *scene) {
            if (scene) visit(*scene);
        };
        run(m_root);
        run(mainScene());
        for (const auto &record : m_popups.lower()) run(record->scene);
        if (isHudShown()) run(layer(Layer::Hud));
        run(layer(Layer::Inventory));
        for (const auto &record : m_popups.upper()) run(record->scene);
        run(layer(Layer::OverHud));
        run(layer(Layer::SystemMessages));
        run(layer(Layer::Pointers));
    }

    // ---- what the content's parts read ----
    // The engine, or null (tools and tests).
    VyEngine *engine() const { return m_engine; }
    // The screen the scenes are drawn and hit-tested on (the engine's).
    const VyScreenLayout &layout() const;
    // A point (game coordinates) lies in the visible part of that screen.
    bool isInVisibleArea(float x, float y) const;
    // What the scenes' update and input share with the content this tick, and this tick's input.
    VySceneTickState &tickState() const;
    const VyInputSnapshot &input() const;
    // The press of that button is taken: what reads this tick's input after it no longer sees it.
    void consumePress(int button);
    // game.cfg readings (the fallback without an engine or the key).
    int configInt(const char *key, int fallback) const;
    float configFloat(const char *key, float fallback) const;
    // A portrait game (the host's game description).
    bool isPortrait() const;
    // Where the inventory item of that name sits in the bar (the centre of its cell); false when
    // the content has no such item.
    bool itemBarPosition(const char *itemName, float &x, float &y) const;

private:
    void forEachScriptContext(void (*pass)(VySceneScript &));

    VySceneScriptContent &m_content;
    VyEngine *m_engine;                              // observed, may be null
    std::vector<std::unique_ptr<VyScene>> m_scenes;  // creation order; owned
    VyScene *m_root = nullptr;
    VyScene *m_layers[kLayerCount] = {};  // observed; owned by m_scenes
    VyScene *m_mainScene = nullptr;       // observed; owned by m_scenes
    VyScene *m_activeScene = nullptr;     // observed; owned by m_scenes
    bool m_systemScenesLoaded = false;
    VySceneTransition m_transition;
    VyPopupStack m_popups{*this};

    // Cells of the root context, bound by bindRootCells (null without a root).
    ZValue *m_mainSceneCell = nullptr;
    ZValue *m_rootSceneCell = nullptr;
    ZValue *m_activeSceneCell = nullptr;
    ZValue *m_transitionSceneCell = nullptr;
    ZValue *m_pausedCell = nullptr;

    // The time not yet ticked away, and the busy model: work reported running this tick
    // (reportBusy) becomes the next tick's waiting and blocked state.
    double m_accumulatedTime = 0.0;
    int32_t m_forcedTicks = 0;
    int32_t m_busyCounter = 0;
    int32_t m_busyBaseline = 0;
    bool m_blocked = false;
    VyScene *m_previousActive = nullptr;
};
