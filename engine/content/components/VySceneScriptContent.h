#pragma once
// The script language's view of scenes, elements and groups (VyScriptContent), answered from the
// content module's own classes (items from the host's inventory, hints to its hint search, sounds
// and error reports from its engine), and the scenes' host (VySceneHost) of a content without a package: no inventory,
// nothing to take or drop, no popups. The content package derives from this and adds its scene
// stack, its inventory and its popups.
//
// Owns nothing; the scenes belong to whoever derives. Threads: those of VyScriptContent.

#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/objects/VyDrawCellsPool.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/script/VyScriptContent.h"

#include <utility>
#include <vector>

class VyDrawnElement;
class VyHintSearch;
class VyMaskedDrawer;

class VySceneScriptContent : public VyScriptContent, public VySceneHost {
public:
    // The tick state's particle pool is the content's own.
    explicit VySceneScriptContent(VyScriptRuntime &runtime);
    ~VySceneScriptContent() override;

    // ---- the scenes' host ----
    VySceneHost *sceneHost() override { return this; }
    VySceneTickState &sceneTick() override { return m_tickState; }
    const VySceneTickState &sceneTick() const { return m_tickState; }
    int32_t tickCount() const override { return m_tickState.contentTick(); }
    const VyInputSnapshot &input() const override { return m_input; }
    void reportBusy() override {}
    VyEngine *engine() const override { return nullptr; }
    const VyScreenLayout &layout() const override { return m_layout; }
    VyParticlePool &particles() override { return m_particlePool; }
    VyDrawCellsPool &drawCells() override { return m_drawCells; }
    VyContentInventory *inventory() const override { return nullptr; }
    void mendReplayed(const VySceneReplay &replay) override {}
    void markInventoryTargets() override;
    const ZArray<ZSceneElement *, 0> *itemTargets(VyInventoryItem *item) override;
    bool dropTakenElementOnClick(VyScene *scene) override { return false; }
    void putBackTakenElement() override {}
    void openPopupScene(VyScene *scene, ZSceneElement *element, bool transparent) override {}
    void closePopupScene(VyScene *scene, int frames) override {}
    // No over-click here: the content package counts missed clicks.
    void clearMissedClicks() override {}
    void endOverclickPenalty() override {}
    // This tick's input: the content's input step hands it over once per tick (tools and tests
    // hand in their own).
    void setTickInput(VyInputSnapshot input) { m_input = std::move(input); }
    // A press that was taken: the rest of the tick no longer sees it.
    void consumePress(int button) {
        if (button >= 0 && button < VyInputSnapshot::kButtonCount) m_input.buttonPressed[button] = false;
    }
    // The layout layout() answers for a content without an engine (tools, tests); a content
    // package answers with its engine's instead.
    void setLayout(const VyScreenLayout &layout) { m_layout = layout; }

    VySceneScript *sceneScript(VyScene *scene) override;
    const char *sceneName(VyScene *scene) override;
    const char *sceneShortName(VyScene *scene) override;
    const char *sceneFolder(VyScene *scene) override;
    VyScene *parentScene(VyScene *scene) override;
    int sceneFlags(VyScene *scene) override;
    const char *sceneKindScript(VyScene *scene) override;
    ZValue *sceneMember(VyScene *scene, const char *name) override;
    ZValue *sceneProperty(VyScene *scene, const char *name, bool create) override;
    ZSceneElement *findElement(VyScene *scene, const char *name) override;
    ZSceneGroup *findGroup(VyScene *scene, const char *name) override;
    // The host's inventory answers for its items (nothing without one).
    VyInventoryItem *findInventoryItem(VyScene *scene, const char *name) override;

    const char *elementName(ZSceneElement *element) override;
    VyScene *elementScene(ZSceneElement *element) override;
    ZValue *elementSelfValue(ZSceneElement *element) override;
    void markElement(ZSceneElement *element) override;
    ZValue *elementMember(ZSceneElement *element, const char *name) override;
    ZValue *elementProperty(ZSceneElement *element, const char *name, bool create) override;

    const char *groupName(ZSceneGroup *group) override;
    ZValue *groupSelfValue(ZSceneGroup *group) override;
    int groupElementCount(ZSceneGroup *group) override;
    ZSceneElement *groupElement(ZSceneGroup *group, int index) override;
    VyScene *groupScene(ZSceneGroup *group) override;

    VyMaskedDrawer *maskedDrawer() override { return nullptr; }

    // ---- particles (VySceneEmitters.cpp) ----
    // Free-running emitters (emit, picking, hidden-object finds), from the content's particle
    // pool: ticked by updateEmitters, drawn by their scene after its elements, given back once
    // they stop running.
    const std::vector<VyParticleSystemInstance *> &runningEmitters() const { return m_runningEmitters; }
    // An emitter from the pool's free list (kept running when keepRunning is set).
    VyParticleSystemInstance *startEmitter(VyDrawnElement *element, VyDrawnElement *anchor, bool looping,
                                           VyScene *scene, float x, float y, bool keepRunning) override;
    // One spawn-and-age tick of every running emitter, last to first; one that stopped goes back
    // to the pool.
    void updateEmitters();
    // Draws the running emitters of that scene, last to first, at full alpha.
    void drawEmitters(VyScene *scene) override;
    // Gives every running emitter back to the pool (a main-scene switch, the content's end).
    void stopEmitters();
    // No scene list here: the content package answers.
    int sceneCount() override { return 0; }
    VyScene *sceneAt(int index) override { return nullptr; }
    VyScene *transitionTarget() override { return nullptr; }
    const VySceneKindRegistry *sceneKinds() const override { return m_kinds; }
    // The kinds the content's scenes are made of and named for (observed; none: every scene is
    // plain and element names open no kind).
    void setSceneKinds(const VySceneKindRegistry *kinds) { m_kinds = kinds; }
    void setItemHasParts(VyInventoryItem *item) override;

    const char *itemName(VyInventoryItem *item) override;
    ZValue *itemMember(VyInventoryItem *item, const char *name) override;
    ZValue *itemProperty(VyInventoryItem *item, const char *name, bool create) override;

    // ---- the hint search ----
    // The content's hint search (null: none, nothing is registered); the event handlers'
    // registrations in the hint pass go there.
    virtual VyHintSearch *hintSearch() { return nullptr; }
    bool exploredPortal(ZSceneElement **element) override;
    int addHintCandidate(ZSceneElement *element, VyInventoryItem *item) override;
    void addHintTask(VyScriptTask *task) override;
    void addHintPortal(ZSceneElement *element, VyScene *scene, bool toExplore) override;
    bool hintPortalExplored(VyScene *scene) override;

    // ---- the engine's reports and sounds for the scripts ----
    // Script errors and engine messages go to the engine's error report; sounds are resources of
    // its resource manager, with their numbered alternatives, loaded at once or when first played
    // as the game says. Without an engine there are none.
    void reportEngineError(const char *text) override;
    VySound *getSound(const char *path) override;
    const char *soundName(VySound *sound) override;
    void acquireSoundResource(VySound *sound) override;
    void releaseSoundResource(VySound *sound) override;
    int soundUseCount(VySound *sound) override;
    bool soundMarkedForPlaying(VySound *sound) override;
    void markSoundForPlaying(VySound *sound, bool on) override;
    bool loadsSoundsAtRunTime() override;
    int soundVariantCount(VySound *sound) override;
    VySound *soundVariant(VySound *sound, int index) override;

private:
    // The draw records of the scenes' elements: first, so that it goes last, after every element.
    VyDrawCellsPool m_drawCells;
    VySceneTickState m_tickState;                  // shared with the scenes' update and input of every tick
    VyInputSnapshot m_input;                       // this tick's, read by the scenes through input()
    VyScreenLayout m_layout;                       // without an engine
    const VySceneKindRegistry *m_kinds = nullptr;  // observed
    // Particles and emitters of every element, built-in and free-running emitter of the content;
    // they go with the content, after its scenes.
    VyParticlePool m_particlePool;
    std::vector<VyParticleSystemInstance *> m_runningEmitters;  // from m_particlePool
};

// Parameter i of a statement when it is an element, marked for the save (the built-ins' rule for
// every element they read, unless mark is off); else null.
ZSceneElement *elementParam(VySceneScript &script, VyScriptCommand &command, int i, bool mark = true);
