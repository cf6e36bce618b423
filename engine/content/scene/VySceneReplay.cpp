/*
 * Rebuilds a scene and its direct children on new script contexts, then moves pointers held
 * elsewhere in the content from the old records to the new ones. The constructor picks the scenes,
 * run swaps and rebuilds them, and mendContent walks the content, handing what it finds to the
 * mend overloads. Script records count as old when a context kept in Replayed::old owns them,
 * elements and groups when run put them in its sets. Old and new contexts must exist together
 * during the walk, because names are read from the old records and looked up in the new contexts.
 */
#include "engine/content/scene/VySceneReplay.h"

#include "engine/content/scene/VyContentInventory.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZPropertiesArray.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VyEffect.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptClosure.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"

#include <algorithm>

// The given scene goes in first and is skipped in the loop, so it is not listed twice. Only scenes
// whose parentScene is this very scene follow; a child of a child is left out. The list does not
// change afterwards, which keeps the pointers from oldOwner valid.
VySceneReplay::VySceneReplay(VySceneHost &host, VyScene &scene) : m_content(scene.content()), m_host(host) {
    m_scenes.push_back({&scene, nullptr});
    for (int i = 0; i < host.sceneCount(); i++) {
        VyScene *other = host.sceneAt(i);
        if (other && other != &scene && other->identity().parentScene == &scene) m_scenes.push_back({other, nullptr});
    }
}

// Defined here because the header only forward-declares VySceneScript, and destroying the
// unique_ptr in Replayed needs the complete type.
VySceneReplay::~VySceneReplay() = default;

void VySceneReplay::run() {
    // Once r.old is set, the records of that context test as old.
    for (Replayed &r : m_scenes) {
        r.scene->clearPlayState();
        r.old = r.scene->replaceScript();
    }
    for (Replayed &r : m_scenes) {
        // The sets are filled before forgetElements and build, while the scene still lists its old
        // elements and groups. Those stay in the scene's pools, not in a context's, so the pool
        // test in isOld cannot recognise them.
        for (ZSceneElement *element : r.scene->elements()) m_oldElements.insert(element);
        for (ZSceneGroup *group : r.scene->parts().groups()) m_oldGroups.insert(group);
        r.scene->forgetElements();
        r.scene->build();
    }
    for (Replayed &r : m_scenes) r.scene->init();
    for (Replayed &r : m_scenes) r.scene->script().loadSceneScripts();
    // Scripts can name things in another scene, so each replayed scene is compiled before the
    // first one is linked.
    for (Replayed &r : m_scenes) VyContentScripts::link(r.scene->script());

    // Everything that still points into the old contexts is re-pointed or cleared while they
    // exist (their names are read); then they go.
    mendContent();
    // From here isOld answers false and the mend overloads for script records return what they are
    // given, so nothing can be mended any more.
    for (Replayed &r : m_scenes) r.old.reset();

    // Goes in list order: the scene given to the constructor runs its init pass before its
    // children do. A scene without the variable still runs its init pass.
    for (Replayed &r : m_scenes) {
        if (ZValue *singleplay = r.scene->variable("#singleplay")) singleplay->setNumber(1.0f);
        VyContentScripts::runInit(r.scene->script());
    }
}

// ---- what is old and what replaces it ----------------------------------------------------------

const VySceneReplay::Replayed *VySceneReplay::oldOwner(const void *record) const {
    // Null is never old, so the mend overloads hand a null pointer back as null.
    if (!record) return nullptr;
    for (const Replayed &r : m_scenes)
        if (r.old && r.old->ownsRecord(record)) return &r;
    return nullptr;
}

bool VySceneReplay::isOld(const void *record) const { return oldOwner(record) != nullptr; }

// The checks come before the first write, so a closure that gets false is unchanged and the caller
// has to drop it. An old context is recognised by mend returning a different one.
bool VySceneReplay::mend(VyScriptClosure &closure) const {
    // Code of an old context goes with it.
    if (mend(closure.context) != closure.context || isOld(closure.command) || isOld(closure.block) ||
        isOld(closure.capturedBlock))
        return false;
    // A wait on an old signal waits on its namesake; a closure counted by an old task is counted
    // by its namesake.
    closure.signal = mend(closure.signal);
    if (isOld(closure.task)) {
        // Membership is read while closure.task still points at the old task. A closure that was
        // not in the old list is not added to the new one.
        const bool listed = closure.task->closures.indexOf(&closure) >= 0;
        closure.detachFromTask();
        closure.task = mend(closure.task);
        if (listed && closure.task) closure.task->closures.append(&closure);
    }
    // A captured value without a namesake is cleared, but the closure itself stays.
    for (ZValue &value : closure.captured) mend(value);
    return true;
}

VySceneScript *VySceneReplay::mend(VySceneScript *context) const {
    for (const Replayed &r : m_scenes)
        if (r.old && context == r.old.get()) return &r.scene->script();
    return context;
}

VyScriptFunction *VySceneReplay::mend(VyScriptFunction *function) const {
    const Replayed *owner = oldOwner(function);
    if (!owner) return function;
    // The name is read from the old record, so this works only while the old context exists. An
    // old function without a name has no namesake and gives null.
    return function->name ? owner->scene->script().function(function->name) : nullptr;
}

VyScriptSignal *VySceneReplay::mend(VyScriptSignal *signal) const {
    const Replayed *owner = oldOwner(signal);
    if (!owner) return signal;
    return signal->name ? owner->scene->script().signal(signal->name) : nullptr;
}

VyScriptTask *VySceneReplay::mend(VyScriptTask *task) const {
    const Replayed *owner = oldOwner(task);
    if (!owner) return task;
    VySceneScript &fresh = owner->scene->script();
    // A null or an empty name both lead to the sub-task search below.
    if (task->name && task->name[0]) return fresh.task(task->name);
    // A sub-task: the new task of its parent's name, for the new element of the same name.
    for (VyScriptTask *parent : owner->old->tasks) {
        // The first old parent that lists the task decides. Say old task "walk" has unnamed
        // sub-tasks for lamp and door, and the door's is asked for: "walk" is found in the new
        // context, door is mended to the new door, and the sub-task of the new "walk" whose
        // element is that door is returned.
        if (!parent || parent->subTasks.indexOf(task) < 0) continue;
        // Uses find on the task list, so a parent that the new context lacks is not created just
        // to look for a sub-task.
        VyScriptTask *namesake = parent->name ? fresh.tasks.find(parent->name) : nullptr;
        ZSceneElement *element = mend(task->element);
        if (!namesake || !element) return nullptr;
        for (VyScriptTask *sub : namesake->subTasks)
            if (sub && sub->element == element) return sub;
        return nullptr;
    }
    return nullptr;
}

ZSceneElement *VySceneReplay::mend(ZSceneElement *element) const {
    // An element outside the set, including one that build has just made, comes back unchanged.
    if (!element || !m_oldElements.count(element)) return element;
    // The old element can still be read because it stays in its scene's pools. Its scene has been
    // rebuilt by now, so the search by name yields the new element, or null if the file no longer
    // gives one.
    return element->scene() && element->name() ? element->scene()->findElement(element->name()) : nullptr;
}

ZSceneGroup *VySceneReplay::mend(ZSceneGroup *group) const {
    if (!group || !m_oldGroups.count(group)) return group;
    return group->owner() && group->name() ? group->owner()->findGroup(group->name()) : nullptr;
}

void VySceneReplay::mend(ZValue &value) const {
    void *object = value.object;
    // Starts as the old pointer, so a case that leaves it alone ends in the early return below. A
    // null result clears the value; another pointer replaces the object and keeps the type.
    void *fresh = object;
    switch (value.type) {
        case ZValueType::Element: fresh = mend(static_cast<ZSceneElement *>(object)); break;
        case ZValueType::Group: fresh = mend(static_cast<ZSceneGroup *>(object)); break;
        case ZValueType::Function: fresh = mend(static_cast<VyScriptFunction *>(object)); break;
        case ZValueType::Task: fresh = mend(static_cast<VyScriptTask *>(object)); break;
        case ZValueType::Signal: fresh = mend(static_cast<VyScriptSignal *>(object)); break;
        case ZValueType::Variable: {
            // A variable of the old context's own names: the new one of that name.
            const Replayed *owner = oldOwner(object);
            if (!owner) return;
            auto *variable = static_cast<VyScriptVariable *>(object);
            VySceneScript &script = owner->scene->script();
            VyScriptVariable *namesake = nullptr;
            // A variable that lies in the old pools but is not in the context's variables list
            // leaves namesake null, and the value is cleared.
            if (owner->old->variables.indexOf(variable) >= 0 && variable->name)
                namesake = script.variable(variable->name);
            fresh = namesake;
            break;
        }
        case ZValueType::Block:
        case ZValueType::Array:
        case ZValueType::Indexing:
        case ZValueType::Property:
        case ZValueType::SceneObject:
        case ZValueType::Object:
            // Nothing names these: what the old context made goes with it.
            if (isOld(object)) fresh = nullptr;
            break;
        // The remaining types are left untouched.
        default: return;
    }
    if (fresh == object) return;
    if (fresh) value.object = fresh;
    else value.clear();
}

void VySceneReplay::mend(ZPropertiesArray &properties) const {
    // Values change in place: a property whose value is cleared keeps its entry.
    for (ZNamedValue *property : properties.values())
        if (property) mend(property->value);
}

// ---- the walk over the content ---------------------------------------------------------------

void VySceneReplay::mendContent() {
    // Covers each scene of the host, not just the replayed ones, since any of them may hold a link
    // into the old contexts.
    for (int i = 0; i < m_host.sceneCount(); i++)
        if (VyScene *scene = m_host.sceneAt(i)) mendScene(*scene);
    for (VySceneScript *script : m_content.scripts())
        if (script) mendScript(*script);

    // The content receives the two questions as callbacks, while the host and the inventory below
    // receive this object and ask it themselves.
    m_content.mendRunPointers([this](VyScriptTask *task) { return mend(task); },
                              [this](const void *record) { return isOld(record); });
    m_host.mendReplayed(*this);

    if (VyContentInventory *inventory = m_host.inventory()) inventory->forgetReplayed(*this);
}

void VySceneReplay::mendScene(VyScene &scene) {
    scene.pools().value().forEach([this](ZValue &value) { mend(value); });
    mend(scene.parts().customProperties());
    scene.setPunishmentFunction(mend(scene.cells().punishmentFunction));
    for (ZSceneElement *element : scene.elements())
        if (element) mendElement(*element);
    scene.parts().effects().forEach([this](VyEffect &effect) {
        // Completion blocks of an old context run its code: they go; functions and the context
        // the callbacks run in are re-pointed.
        const bool oldContext = mend(effect.context) != effect.context;
        // A callback that loses its target also gets the kind kNone, so the kind does not go on
        // naming a closure or function that is gone.
        for (VyEffect::Callback *callback : {&effect.onFinish, &effect.onTick}) {
            if (callback->callbackKind == VyEffect::Callback::kClosure && oldContext) {
                callback->closure.reset();
                callback->callbackKind = VyEffect::Callback::kNone;
            } else if (callback->callbackKind == VyEffect::Callback::kFunction) {
                callback->function = mend(callback->function);
                if (!callback->function) callback->callbackKind = VyEffect::Callback::kNone;
            }
        }
        effect.context = mend(effect.context);
    });
}

void VySceneReplay::mendElement(ZSceneElement &element) {
    // The editable array is requested only when there are properties to mend.
    if (element.properties().count() > 0) mend(element.editProperties());
    ZSceneElementCompletions *done = element.parts().completions();
    if (!done) return;  // an element without its parts has no closures, attachments or events
    for (auto *closure : {&done->animationDone, &done->animationAfter, &done->fadeDone})
        if (*closure && !mend(**closure)) closure->reset();
    // The animation gets the same answers as the closures above: false for a closure that must go,
    // null for a function without a namesake.
    if (element.attachments().spineAnimation)
        element.attachments().spineAnimation->forgetScript(
            [this](VyScriptClosure &closure) { return mend(closure); },
            [this](VyScriptFunction *function) { return mend(function); });
    auto &events = done->timelineEvents;
    for (ZSceneElement::TimelineEvent &event : events) event.signal = mend(event.signal);
    // An old signal without a name mends to null, and its event is removed; so is an event whose
    // signal was null already. The others keep their order.
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const ZSceneElement::TimelineEvent &event) { return !event.signal; }),
                 events.end());
}

void VySceneReplay::mendScript(VySceneScript &script) {
    // A variable bound to a cell of an old context's pools gets a cell of its own.
    script.variablePool.forEach([this, &script](VyScriptVariable &variable) {
        // The new cell does not take over the old cell's value.
        if (variable.value && isOld(variable.value)) variable.value = script.newValues(1);
    });
    // Compiled statements: words linked to another scene's names (hall:&f, hall:@t, room:!go,
    // #hall:x, hall:lamp) and the expression records.
    script.parameterPool.forEach([this](ZValue &value) { mend(value); });
    // The value overload treats an indexing as a whole and does not look inside it. The operands
    // of live records are therefore mended here, pool by pool, and the same goes for properties
    // and scene objects below.
    script.indexingPool.forEach([this](ZValueIndexing &indexing) {
        mend(indexing.base);
        mend(indexing.index);
    });
    script.propertyPool.forEach([this](ZValueProperty &property) { mend(property.object); });
    script.sceneObjectPool.forEach([this](ZValueSceneObject &sceneObject) {
        mend(sceneObject.scene);
        mend(sceneObject.name);
    });
    script.arrayPool.forEach([this](ZScriptArray &array) {
        // An old slot is set to null instead of being removed, so the count and the other indices
        // stay the same.
        for (int i = 0; i < array.count(); i++)
            if (isOld(array[i])) array[i] = nullptr;
    });
    // A task refers to its element twice, by raw pointer and as a script value, and both are
    // mended by the same name lookup.
    script.taskPool.forEach([this](VyScriptTask &task) {
        mend(task.properties);
        task.element = mend(task.element);
        mend(task.elementValue);
    });
    script.functionPool.forEach([this](VyScriptFunction &function) {
        mend(function.properties);
        function.task = mend(function.task);
        function.nativeContext = mend(function.nativeContext);
    });
    script.signalPool.forEach([this](VyScriptSignal &signal) { mend(signal.properties); });
    script.objectPool.forEach([this](VyScriptObject &object) {
        mend(object.properties);
        mend(object.ownValue);
    });
    // Closures that run old code go with the old context (VySceneScript::forgetContext, which
    // then finds nothing else of it in the others).
    for (VyScriptClosureList *list : {&script.timedClosures, &script.waitingClosures})
        for (VyScriptClosure *closure : *list)
            if (closure) mend(*closure);
}
