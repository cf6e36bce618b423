// The scene stack of a content: the scene list and its layers, the scenes in play, the steps of a
// main-scene switch that are the scenes' own, the tick's clock and busy model, and the orders in
// which a tick runs the scenes.

#include "engine/content/components/VySceneStack.h"

#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VySceneScript.h"

#include <cstdio>
#include <iterator>

namespace {

// Only exactly 1 counts: 2 or 0.5 fails, as do a missing cell and a non-number.
bool cellIsOne(const ZValue *cell) { return cell && cell->isNumber() && cell->number == 1.0f; }

// "#lock_on_open" = 1: a system scene loaded only while open.
bool locksOnOpen(VyScene &scene) { return cellIsOne(scene.variable("#lock_on_open")); }

}  // namespace

VySceneStack::VySceneStack(VySceneScriptContent &content, VyEngine *engine, VySceneTransition::Context &transition)
    : m_content(content), m_engine(engine), m_transition(*this, transition) {}

VySceneStack::~VySceneStack() { clear(); }

void VySceneStack::clear() {
    // The order matters: popup records name scenes they do not own, so they go first, then the
    // scenes in play are unset, and only then are the scenes destroyed, last added first, which
    // leaves the root until the end.
    m_popups.clear();
    setScenesInPlay(nullptr, nullptr);
    while (!m_scenes.empty()) m_scenes.pop_back();
    // The root and the layers point at scenes just destroyed. Unsetting m_root also lets add()
    // choose a new root.
    m_root = nullptr;
    for (VyScene *&layer : m_layers) layer = nullptr;
}

// ---- the scene list ---------------------------------------------------------------------------

VyScene *VySceneStack::add(std::unique_ptr<VyScene> scene) {
    VyScene *added = scene.get();
    if (!added) return nullptr;
    m_scenes.push_back(std::move(scene));
    // The first scene added becomes the root and later ones do not replace it, so the scene whose
    // script holds the "##" cells must be added first.
    if (!m_root) m_root = added;
    return added;
}

VyScene *VySceneStack::findScene(const char *name) const {
    if (!name) return nullptr;
    // A text that is not in the string table cannot be a scene's name, so the walk is skipped. The
    // names are then compared by pointer, which relies on fullName being interned; of two scenes
    // with one name the first added wins.
    const char *interned = ZStringTable::instance().find(name);
    if (!interned) return nullptr;
    for (const auto &scene : m_scenes)
        if (scene->identity().fullName == interned) return scene.get();
    return nullptr;
}

void VySceneStack::findLayers() {
    // In the order of Layer.
    static constexpr const char *kLayerNames[] = {"images",  "hud",       "over_hud",        "system_messages",
                                                  "journal", "particles", "inventory_scene", "pointers"};
    // Checks the length only: a new layer needs its name at the matching place, or the layers
    // after it get the wrong scenes.
    static_assert(std::size(kLayerNames) == kLayerCount);
    // A layer without a scene becomes null. Scenes added after this call are not picked up.
    for (int i = 0; i < kLayerCount; i++) m_layers[i] = findScene(kLayerNames[i]);
    if (VyScene *particles = layer(Layer::Particles)) {
        // The identity is copied, changed and set back whole, so its other fields keep their
        // values. As a system scene the particle layer is then listed by systemScenesToPreload,
        // unless it locks on open.
        VyScene::Identity system = particles->identity();
        system.isSystem = true;
        particles->setIdentity(system);
    }
}

std::vector<VyScene *> VySceneStack::systemScenesToPreload() const {
    std::vector<VyScene *> preloaded;
    for (const auto &scene : m_scenes)
        if (scene->identity().isSystem && !locksOnOpen(*scene)) preloaded.push_back(scene.get());
    return preloaded;
}

void VySceneStack::unloadSystemScenes() {
    // The flag makes a second call do nothing.
    if (!m_systemScenesLoaded) return;
    for (VyScene *scene : systemScenesToPreload()) scene->unloadResources();
    m_systemScenesLoaded = false;
}

// ---- the scenes in play -----------------------------------------------------------------------

void VySceneStack::setMainScene(VyScene *scene) {
    m_mainScene = scene;
    // The cells are null until bindRootCells has run; before that only the member changes and the
    // scripts do not see the switch.
    if (m_mainSceneCell) {
        if (scene) m_mainSceneCell->setObject(scene, ZValueType::Scene);
        else m_mainSceneCell->clear();
    }
    if (m_rootSceneCell) {
        // For a zoom zone inside a room, the main scene cell gets the zone and the root scene cell
        // the room. Only one step up is taken, and a scene without a parent is its own root.
        VyScene *top = scene && scene->identity().parentScene ? scene->identity().parentScene : scene;
        if (top) m_rootSceneCell->setObject(top, ZValueType::Scene);
        else m_rootSceneCell->clear();
    }
}

void VySceneStack::bindRootCells() {
    // The cells belong to the root's script, so the root must have been added first.
    if (!m_root) return;
    m_transitionSceneCell = m_root->variable("##transition_scene");
    m_activeSceneCell = m_root->variable("##active_scene");
    m_mainSceneCell = m_root->variable("##main_scene");
    m_rootSceneCell = m_root->variable("##root_scene");
    m_pausedCell = m_root->variable("##paused");
}

bool VySceneStack::isHudShown() const {
    // A number other than 0 in the noHud cell hides the HUD, while 0 or a non-number shows it.
    // Without a main scene, or without the cell, it counts as hidden.
    VyScene *main = mainScene();
    return main && main->cells().noHud && !(main->cells().noHud->isNumber() && main->cells().noHud->number != 0.0f);
}

// Any number from 1 up is a pause here, while isPausedAtOne wants exactly 1: at 2 this is true,
// yet updateScenes goes on updating the main scene and the popups.
bool VySceneStack::isPaused() const { return m_pausedCell && m_pausedCell->isNumber() && m_pausedCell->number >= 1.0f; }

bool VySceneStack::isPausedAtOne() const { return cellIsOne(m_pausedCell); }

void VySceneStack::endPause() {
    if (m_pausedCell) m_pausedCell->setNumber(0.0f);
}

bool VySceneStack::isWaiting() const { return m_content.tickReport().waiting(); }

VyScene *VySceneStack::transitionScene() const {
    // The type is tested before the cast; an unbound cell or another kind of value means no
    // transition scene.
    const ZValue *cell = m_transitionSceneCell;
    return cell && cell->type == ZValueType::Scene ? static_cast<VyScene *>(cell->object) : nullptr;
}

VyScene *VySceneStack::startupScene() const {
    const VyConfiguration *config = m_engine ? m_engine->config().gameConfig : nullptr;
    char startup[64] = {};
    // A scene name in the configuration must fit in 63 characters, the buffer's 64 less the
    // terminator.
    if (config) std::snprintf(startup, sizeof startup, "%s", config->getText("startup", ""));
    return findScene(startup);
}

void VySceneStack::leaveMainScene() {
    VyScene *hud = layer(Layer::Hud);
    // isHudShown reads the main scene's cell, so this must run while the scene being left is still
    // the main one.
    if (isHudShown() && hud) hud->leave();
    if (VyScene *main = mainScene()) main->leave();
    m_popups.closeAllAtOnce();
}

void VySceneStack::enterMainScene() {
    VyScene *hud = layer(Layer::Hud);
    // The new scene must already be set, as its noHud cell decides whether the HUD is entered with
    // it.
    if (isHudShown() && hud) hud->enter();
    if (VyScene *main = mainScene()) main->enter();
}

void VySceneStack::mainSceneEntered() {
    if (VyScene *main = mainScene()) main->entered();
    // Comes after entered(), so the scene has been told before a zoom zone opens over it.
    m_popups.openPendingZoom(mainScene());
}

// ---- the tick ---------------------------------------------------------------------------------

int VySceneStack::ticksThisFrame() {
    VyEngineHost *host = m_engine ? m_engine->host() : nullptr;
    // A forced count, left by restartTicks, replaces the host's count for one frame only. Without
    // a host a frame is one tick and 10 ms.
    int n = m_forcedTicks;
    if (n != 0) m_forcedTicks = 0;
    else n = host ? host->frameTickCount() : 1;
    m_accumulatedTime += host ? host->frameMilliseconds() : 10.0;
    return n;
}

int32_t VySceneStack::tickCount() const { return tickState().contentTick(); }

void VySceneStack::startTick() {
    // What the scenes read as the time: time-animated pictures, effects, the particles `render`
    // draws, the classic match-3 clock.
    tickState().advanceTick();
}

void VySceneStack::restartTicks() {
    // The next frame runs exactly one tick however much time has passed, so a long pause between
    // frames is not caught up with a burst of ticks.
    m_forcedTicks = 1;
    if (m_engine && m_engine->host()) m_engine->host()->resetFrameTiming();
    m_accumulatedTime = 0.0;
}

// Settles the busy state from what was counted since the last call, then picks the active scene.
// It belongs before runScriptPasses, which chooses its scenes by the active one.
void VySceneStack::chooseActiveScene() {
    // Script timers still counting report through the script content's pending count (recounted
    // by every timed-closure pass).
    m_busyCounter += m_content.tickReport().takePendingCount() + tickState().takeBusy();
    m_content.tickReport().setWaiting(m_busyCounter > 0);
    const int completed = m_content.tickReport().takeCompletedTasks();
    // Waiting needs a count above 0, blocked a count above the baseline or a task just completed.
    m_blocked = m_busyCounter > m_busyBaseline || completed > 0;
    m_busyCounter = m_busyBaseline = 0;
    // A running transition puts 1 in both numbers for the next call: alone it makes the content
    // wait (1 > 0) but not block (1 > 1 fails). One moving popup on top makes the count 2, which
    // blocks.
    if (m_transition.state() != VySceneTransition::kIdle) m_busyCounter = m_busyBaseline = 1;
    m_busyCounter += m_popups.movingCount();

    const ZMiniSceneInfo *top = m_popups.top();
    VyScene *active = top ? top->scene : mainScene();
    m_activeScene = active;

    if (active != m_previousActive) {
        // The cell read is that of the scene coming to the front: a popup with 1 there leaves the
        // videos of the scene before it playing. Without a new active scene they are paused.
        const ZValue *nonBlocking = active ? active->cells().nonBlocking : nullptr;
        if (m_previousActive && !cellIsOne(nonBlocking)) m_previousActive->pauseVideos();
        if (active) active->resumeVideos();
        m_previousActive = active;
    }
    if (m_activeSceneCell) {
        if (active) m_activeSceneCell->setObject(active, ZValueType::Scene);
        else m_activeSceneCell->clear();
    }
    if (m_root) {
        VySceneScript &root = m_root->script();
        // Raised after the active scene cell is written, so handlers find the current scene there.
        VyContentScripts::raise(root.signal(isWaiting() ? "waiting" : "idle"));
        VyContentScripts::raise(root.signal("always"));
    }
}

void VySceneStack::runScriptPasses() {
    // Each pass covers all the contexts before the next begins, so one scene's signals are not
    // handled until the timed closures of every scene in the round have been ticked.
    forEachScriptContext(&VyContentScripts::tickTimedClosures);
    forEachScriptContext(&VyContentScripts::tickSignals);
    forEachScriptContext(&VyContentScripts::tickWaitingClosures);
    forEachScriptContext(&VyContentScripts::tickCommands);
    forEachScriptContext(&VyContentScripts::endTick);
}

void VySceneStack::forEachScriptContext(void (*pass)(VySceneScript &)) {
    auto run = [pass](VyScene *scene) {
        if (scene) pass(scene->script());
    };
    run(m_root);
    VyScene *main = mainScene();
    VyScene *active = activeScene();
    // Under a popup the main scene's scripts run only if the popup's nonBlocking number is above
    // 0. The main != active test keeps a main scene that is itself active from running twice, as
    // the active scene follows.
    if (main && main != active && active && active->cells().nonBlocking && active->cells().nonBlocking->isNumber() &&
        active->cells().nonBlocking->number > 0.0f)
        run(main);
    run(activeScene());
    if (isHudShown()) run(layer(Layer::Hud));
    run(layer(Layer::Inventory));
    run(layer(Layer::OverHud));
    run(layer(Layer::SystemMessages));
    run(layer(Layer::Pointers));
}

void VySceneStack::updateScenes() {
    auto run = [](VyScene *scene) {
        if (scene) scene->update();
    };
    run(m_root);
    // At a pause of exactly 1 only the top popup's scene is updated here, so a popup over the
    // paused game stays alive while the main scene, the HUD and the popups below it stand still.
    if (isPausedAtOne()) {
        if (const ZMiniSceneInfo *top = m_popups.top()) run(top->scene);
    } else {
        // Only a fully open blocking popup stops the main scene; while the popup is still opening
        // or closing the scene goes on.
        if (mainScene() && !m_popups.isBlockingPopupOpen()) {
            // Cross-fading, the scene to come goes on under the main scene.
            if (m_transition.crossFades()) run(m_transition.target());
            run(mainScene());
        }
        // Lower popups, HUD, upper popups: the order in which they lie over each other, bottom
        // first.
        for (const auto &record : m_popups.lower()) run(record->scene);
        if (isHudShown()) run(layer(Layer::Hud));
        for (const auto &record : m_popups.upper()) run(record->scene);
    }
    run(layer(Layer::OverHud));
    run(layer(Layer::SystemMessages));
    run(layer(Layer::Pointers));
    if (m_transition.visibility() < 1.0f) run(transitionScene());
}

// ---- what the content's parts read ------------------------------------------------------------

const VyScreenLayout &VySceneStack::layout() const { return m_content.layout(); }

bool VySceneStack::isInVisibleArea(float x, float y) const {
    // The left and top edges belong to the area, the right and bottom ones do not: with an offset
    // of 100 and a width of 800, x = 100 is inside and x = 900 is outside.
    const VyScreenLayout &screen = layout();
    return screen.offsetX <= x && x < screen.offsetX + screen.visibleWidth && screen.offsetY <= y &&
           y < screen.offsetY + screen.visibleHeight;
}

VySceneTickState &VySceneStack::tickState() const { return m_content.sceneTick(); }

const VyInputSnapshot &VySceneStack::input() const { return m_content.input(); }

void VySceneStack::consumePress(int button) { m_content.consumePress(button); }

int VySceneStack::configInt(const char *key, int fallback) const {
    return m_engine ? m_engine->configInt(key, fallback) : fallback;
}

float VySceneStack::configFloat(const char *key, float fallback) const {
    return m_engine ? m_engine->configFloat(key, fallback) : fallback;
}

bool VySceneStack::itemBarPosition(const char *itemName, float &x, float &y) const {
    // The null scene sends the search to the content's inventory instead of a scene's own items.
    // On false, x and y are left untouched.
    VyInventoryItem *item = itemName ? m_content.findInventoryItem(nullptr, itemName) : nullptr;
    const ZValue *itemX = item ? m_content.itemMember(item, ZId::x) : nullptr;
    const ZValue *itemY = item ? m_content.itemMember(item, ZId::y) : nullptr;
    if (!itemX || !itemY) return false;
    x = itemX->numberOr0();
    y = itemY->numberOr0();
    return true;
}

bool VySceneStack::isPortrait() const {
    return m_engine && m_engine->host() && m_engine->host()->gameDescription().portraitMode;
}
