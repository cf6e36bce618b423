#pragma once
// A scene replayed from its loaded state (the built-in goto_clean): the scene and its direct
// children get new script contexts and read their scene files afresh, and whatever the rest of
// the content still holds of their old contexts and old elements is re-pointed at its namesake in
// the new ones, or cleared, before the old contexts go.
//
// The work, each step over all the scenes before the next: play state cleared and a new context
// made (the old one kept aside, out of the content's list); elements forgotten and the scene file
// built; init; the compile; the link pass; then the mending over the whole content; then the old
// contexts go; then "#singleplay" := 1 and the init pass. No script runs between the first step
// and the mending, so nothing reaches an old context meanwhile.
//
// What is mended: value cells of every scene (variables, array slots, captured locals), the
// compiled statements of the other contexts (words linked to the replayed scenes' names), custom
// properties of scenes, elements, groups, tasks, functions, signals and script objects, element
// closures and timeline events, the effects' callbacks, the scenes' and the content's function
// links, the current task, the hint search's lists and, through VyContentInventory, what the
// inventory keeps. Old elements stay in their scene's pools (detached, never freed singly), so a
// raw pointer some other record keeps still reaches valid memory; values that scripts see are
// re-pointed at the new element of the same name.
//
// Owned by the caller for the one replay; observes the content (its script side and, through
// VySceneHost, its scenes and the parts that keep links into them) and its scenes. Main thread,
// between ticks (never inside a script pass: contexts go).

#include "engine/core/base/ZValue.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

class VySceneHost;
class VyScriptContent;
class VyScene;
class VySceneScript;
class VyScriptFunction;
class VyScriptSignal;
class VyScriptTask;
class ZPropertiesArray;
class ZSceneElement;
class ZSceneGroup;
struct VyScriptClosure;

class VySceneReplay {
public:
    // The scene and every scene of its content whose parent it is, in list order; host is the
    // scene's content as its scenes see it.
    VySceneReplay(VySceneHost &host, VyScene &scene);
    VySceneReplay(const VySceneReplay &) = delete;
    VySceneReplay &operator=(const VySceneReplay &) = delete;
    ~VySceneReplay();

    // The whole replay (it runs once).
    void run();

    // ---- what the mending asks (also of records other modules keep) ----
    // Whether an address lies in a pool of an old context.
    bool isOld(const void *record) const;
    // The namesake in the new context or scene of something old, anything else as it is.
    // Functions, tasks, signals and the context's own variables are found or made by name, as
    // the link pass would; elements, groups and sub-tasks only found (null when the new scene
    // has none).
    VyScriptFunction *mend(VyScriptFunction *function) const;
    VyScriptTask *mend(VyScriptTask *task) const;
    VyScriptSignal *mend(VyScriptSignal *signal) const;
    ZSceneElement *mend(ZSceneElement *element) const;
    ZSceneGroup *mend(ZSceneGroup *group) const;
    VySceneScript *mend(VySceneScript *context) const;
    // A closure that runs code of an old context: false (it must go); otherwise its signal, task
    // and captured locals are re-pointed and true.
    bool mend(VyScriptClosure &closure) const;
    // A value that refers to something old is re-pointed at its namesake, or cleared.
    void mend(ZValue &value) const;
    void mend(ZPropertiesArray &properties) const;
    // Every entry of a list mended; the ones that went with the old contexts leave the list.
    template <class T>
    void mendList(std::vector<T *> &list) const {
        for (T *&entry : list) entry = mend(entry);
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    }

private:
    struct Replayed {
        VyScene *scene = nullptr;
        std::unique_ptr<VySceneScript> old;
    };
    // The replayed scene whose old context holds the record, or null.
    const Replayed *oldOwner(const void *record) const;
    void mendContent();
    void mendScene(VyScene &scene);
    void mendElement(ZSceneElement &element);
    void mendScript(VySceneScript &script);

    VyScriptContent &m_content;
    VySceneHost &m_host;
    std::vector<Replayed> m_scenes;
    std::unordered_set<const ZSceneElement *> m_oldElements;
    std::unordered_set<const ZSceneGroup *> m_oldGroups;
};
