#pragma once
// What the script language needs of a content and its scenes, elements, groups, inventory items
// and sounds. The content module's content class derives from it and answers the lookups for its
// own objects; the script language keeps its per-content state here, behind the operations below,
// and in three parts it owns: what the scripts report to the content's tick (VyScriptTickReport),
// the run in progress (VyScriptRun) and the passes that play nothing (VyScriptProbe). What only the
// content's scenes ask of it (the scenes in play, the hint search) is the content's side
// (engine/content's VySceneHost).
//
// Scenes, elements, groups, items and sounds are the content's and the engine's objects: the
// script language only stores pointers to them in values and asks this interface about them, so
// nothing here includes the content module. Texts given to the lookups are interned; lookups add
// no names.
//
// Threads: a content is compiled and linked on the thread that loads it (the loader thread for a
// content switch) and afterwards used only on the main thread; nothing here is locked.

#include "engine/core/base/ZValue.h"

#include "engine/core/base/ZArray.h"
#include "engine/script/VyScriptProbe.h"
#include "engine/script/VyScriptRun.h"
#include "engine/script/VyScriptTickReport.h"

#include <map>
#include <memory>

class VyConfiguration;
class VyInventoryItem;
class VyScene;
class VySceneScript;
class VyScriptRuntime;
class VyScriptTask;
class VySound;
class VyVariableSet;
class ZSceneElement;
class ZSceneGroup;
struct VyScriptBlock;
struct VyScriptCommand;
struct VyScriptVariable;

// What the content made of a scene from its path and name, as the scripts see it.
enum VySceneFlag : int {
    kVySceneGameplay = 1 << 0,
    kVySceneZoomZone = 1 << 1,
    kVySceneMiniGame = 1 << 2,
};

class VyScriptContent {
public:
    // Set 0 is the content's own; 1 to 10 are the profile slots.
    static constexpr int kVariableSetCount = 11;

    explicit VyScriptContent(VyScriptRuntime &runtime);
    VyScriptContent(const VyScriptContent &) = delete;
    VyScriptContent &operator=(const VyScriptContent &) = delete;
    virtual ~VyScriptContent();

    VyScriptRuntime &runtime() const { return m_runtime; }
    // What the scenes of this content may use of it (engine/content's VySceneHost), or null when
    // the content hosts no scenes.
    virtual class VySceneHost *sceneHost() { return nullptr; }

    // ---- the content ----

    // The scene whose full name is that interned text, or null.
    virtual VyScene *findScene(const char *name) = 0;
    // The root scene ("game"), whose context holds the global names; null while there is none.
    virtual VyScene *rootScene() = 0;
    // The game configuration (data/game.cfg) read by #!key and #?key; null when there is none.
    virtual const VyConfiguration *gameConfiguration() { return nullptr; }
    // The sound resource of a data path (data/sounds/..., data/voice/..., data/music/...), made
    // but not loaded when new; null when there is no resource manager.
    virtual VySound *getSound(const char *path) { return nullptr; }
    virtual const char *soundName(VySound *sound) { return nullptr; }
    // ---- sound resources for the scripts (the content answers from its resource manager) ----
    // Takes a use of the sound (the first loads it) and gives one back (the last unloads it and
    // clears its file time, so that it loads afresh).
    virtual void acquireSoundResource(VySound *sound) {}
    virtual void releaseSoundResource(VySound *sound) {}
    virtual int soundUseCount(VySound *sound) { return 0; }
    // The mark that a script acquired the sound for playing it at run time.
    virtual bool soundMarkedForPlaying(VySound *sound) { return false; }
    virtual void markSoundForPlaying(VySound *sound, bool on) {}
    // The game description asks for sounds to load when first played (run-time loading).
    virtual bool loadsSoundsAtRunTime() { return false; }
    // The engine's error report (written only when the engine has an error callback).
    virtual void reportEngineError(const char *text) {}
    // The per-user state folder (profiles, object stores); empty without a program around it.
    virtual const char *stateFolder() { return ""; }

    // ---- scenes ----

    virtual VySceneScript *sceneScript(VyScene *scene) = 0;
    // Full name: for a sub-scene the parent's full name, "_" and the short name.
    virtual const char *sceneName(VyScene *scene) = 0;
    virtual const char *sceneShortName(VyScene *scene) = 0;
    virtual const char *sceneFolder(VyScene *scene) = 0;
    virtual VyScene *parentScene(VyScene *scene) = 0;
    // VySceneFlag bits.
    virtual int sceneFlags(VyScene *scene) = 0;
    // The common script (data/scripts/<name>.script) of the scene's kind, compiled after those of
    // its flags; null when its kind has none.
    virtual const char *sceneKindScript(VyScene *scene) { return nullptr; }
    // A member the scene defines, or null; its custom property (created when asked), or null.
    virtual ZValue *sceneMember(VyScene *scene, const char *name) = 0;
    virtual ZValue *sceneProperty(VyScene *scene, const char *name, bool create) = 0;
    virtual ZSceneElement *findElement(VyScene *scene, const char *name) = 0;
    virtual ZSceneGroup *findGroup(VyScene *scene, const char *name) = 0;
    // The item a name gives in a scene's scripts (the scene answers: an interactive hidden-object
    // scene with its own items), or with no scene the content's item of that name; null when none.
    virtual VyInventoryItem *findInventoryItem(VyScene *scene, const char *name) = 0;

    // ---- elements, groups, items ----

    virtual const char *elementName(ZSceneElement *element) = 0;
    virtual VyScene *elementScene(ZSceneElement *element) = 0;
    // The cell {element, Element} that the element keeps.
    virtual ZValue *elementSelfValue(ZSceneElement *element) = 0;
    // Sets the save mark: the scene's save writes only marked elements.
    virtual void markElement(ZSceneElement *element) = 0;
    virtual ZValue *elementMember(ZSceneElement *element, const char *name) = 0;
    virtual ZValue *elementProperty(ZSceneElement *element, const char *name, bool create) = 0;

    virtual const char *groupName(ZSceneGroup *group) = 0;
    virtual ZValue *groupSelfValue(ZSceneGroup *group) = 0;
    // The scene that holds the group (saves name a group by its scene); null when unknown.
    virtual VyScene *groupScene(ZSceneGroup *group) { return nullptr; }
    // The group's current members, in the group's order.
    virtual int groupElementCount(ZSceneGroup *group) { return 0; }
    virtual ZSceneElement *groupElement(ZSceneGroup *group, int index) { return nullptr; }
    // The element's particle flag: its image is a particle definition that loaded.
    virtual bool elementIsParticle(ZSceneElement *element) { return false; }

    // The numbered alternatives of a sound (none by default); a script sound parameter plays one.
    virtual int soundVariantCount(VySound *sound) { return 0; }
    virtual VySound *soundVariant(VySound *sound, int index) { return nullptr; }
    // The variant of the sound's count to play next: never the one picked last when there are
    // two or more.
    int pickSoundVariant(VySound *sound, int count);

    virtual const char *itemName(VyInventoryItem *item) = 0;
    virtual ZValue *itemMember(VyInventoryItem *item, const char *name) = 0;
    virtual ZValue *itemProperty(VyInventoryItem *item, const char *name, bool create) = 0;

    // ---- the scenes in play ----

    // Linking a context, and its init pass, put its own scenes in play for the while: the scene
    // the player acts in and the location shown under it (either may be null). The content keeps
    // them (a content package in its scene stack) and puts its own choice back afterwards; a
    // content without scenes keeps none.
    virtual void setScenesInPlay(VyScene *active, VyScene *main) {}

    // ---- script state of the content ----

    // The script context of the root scene, or null.
    VySceneScript *rootScript();

    // The task whose statements run; it and its element go to the root variables "#@" and "#$"
    // too.
    VyScriptTask *currentTask() const { return m_currentTask; }
    void setCurrentTask(VyScriptTask *task);
    // The block whose local scope '%' names refer to.
    VyScriptBlock *currentBlock() const { return m_currentBlock; }
    void setCurrentBlock(VyScriptBlock *block) { m_currentBlock = block; }
    // The `call` statement whose native function runs, for the native to read its arguments
    // (parameters 1 to 8); null otherwise.
    VyScriptCommand *callingCommand() const { return m_callingCommand; }
    void setCallingCommand(VyScriptCommand *command) { m_callingCommand = command; }
    // After a scene replay replaced contexts: the current task becomes the one mendTask gives
    // for it, and a current block or calling command of a context that went (isOld) is dropped.
    template <class MendTask, class IsOld>
    void mendRunPointers(MendTask mendTask, IsOld isOld) {
        m_currentTask = mendTask(m_currentTask);
        if (isOld(m_currentBlock)) m_currentBlock = nullptr;
        if (isOld(m_callingCommand)) m_callingCommand = nullptr;
    }
    // Every live script context of this content: a context adds itself when made and removes
    // itself when it goes; a scene replacing its context takes the old one out first.
    const ZArray<VySceneScript *, 0> &scripts() const { return m_scripts; }
    void addScript(VySceneScript *script) { m_scripts.append(script); }
    void removeScript(VySceneScript *script) {
        const int index = m_scripts.indexOf(script);
        if (index >= 0) m_scripts.removeAt(index);
    }
    // A context that goes: nothing of it is kept. Its #&name cells leave the profile references,
    // and its task is no longer current (VySceneScript's destructor calls it).
    void forgetScript(VySceneScript *script);

    // ---- variable sets and profiles ----

    // The variable set in a slot (0 to kVariableSetCount - 1); the sets live as long as the content.
    VyVariableSet &variableSet(int slot) { return *m_variableSets[slot]; }
    // The current profile number (the root variable "##profile_index", rounded), 0 when none.
    int currentProfile();
    // The #&name cells of the scripts by interned name: re-pointed at the variables of the
    // current profile's set when the profile changes. The linker records each cell it fills.
    const std::multimap<const char *, ZValue *> &profileReferences() const { return m_profileReferences; }
    void addProfileReference(const char *name, ZValue *cell) { m_profileReferences.emplace(name, cell); }
    // Points every recorded #&name cell at the variable of that name in the current profile's set
    // (none when no profile is selected); run after the profiles load and when one is selected.
    void bindProfileReferences();

    // ---- what the scripts report to the content's tick (VyScriptTickReport.h) ----
    VyScriptTickReport &tickReport() { return m_tickReport; }

    // ---- the script run in progress (VyScriptRun.h) ----
    VyScriptRun &run() { return m_run; }

    // ---- tick passes that play nothing: the input step's scan, the hint search (VyScriptProbe.h) ----
    VyScriptProbe &probe() { return m_probe; }

private:
    VyScriptRuntime &m_runtime;
    VyScriptTask *m_currentTask = nullptr;
    VyScriptBlock *m_currentBlock = nullptr;
    VyScriptCommand *m_callingCommand = nullptr;
    VyScriptTickReport m_tickReport;
    VyScriptRun m_run;
    VyScriptProbe m_probe;
    std::unique_ptr<VyVariableSet> m_variableSets[kVariableSetCount];
    ZArray<VySceneScript *, 0> m_scripts;
    std::multimap<const char *, ZValue *> m_profileReferences;
    // The root context whose "#@" and "#$" cells mirror the current task, and those cells.
    VySceneScript *m_mirrorRoot = nullptr;
    ZValue *m_currentTaskCell = nullptr;
    ZValue *m_currentElementCell = nullptr;
    // The variant of each sound picked last.
    std::map<VySound *, int> m_lastSoundVariant;
};
