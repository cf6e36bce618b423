// The navigation and task-state built-ins: main-scene switches (also into another content),
// replaying a scene from its loaded state, popups, and the states of tasks and actions.

#include "engine/content/builtins/VySceneBuiltins.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneReplay.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"
#include "engine/script/VyScriptValue.h"
#include "framework/system/KLog.h"

#include <string>
#include <vector>

namespace {

VyScene *sceneValue(const ZValue *value) {
    return value && value->type == ZValueType::Scene ? static_cast<VyScene *>(value->object) : nullptr;
}

// The content's scene of a name from a script (a name never interned names no scene).
VyScene *sceneNamed(VyContent &content, const char *name) {
    const char *interned = name ? ZStringTable::instance().find(name) : nullptr;
    return interned ? content.findScene(interned) : nullptr;
}

// The content that waits to be swapped in, when it is one of ours (its build finished first).
VyContent *waitingContent(VyContent &content) {
    VyEngine *engine = content.engine();
    return engine ? VyContent::of(engine->packages().waitingContent()) : nullptr;
}

// Loads a content at once on this thread when none waits yet; the waiting one afterwards.
VyContent *loadContentNow(VyContent &content, const char *name) {
    VyEngine *engine = content.engine();
    if (!engine) return nullptr;
    if (!engine->packages().waitingContent() && name) engine->packages().contentLoadThread(name);
    return waitingContent(content);
}

// The first scene of a content a goto switches to: the one named, unless the content's init
// blocks chose one and the switch is not forced.
void setFirstScene(VyContent &waiting, const char *name, bool forced) {
    if (!waiting.transitionTarget() || forced) waiting.stack().transition().setFirstScene(sceneNamed(waiting, name));
}

// A goto into another content builds it on the loader thread while the current content fades
// out, where the engine can move the build (the same work, in the same order, as at once here);
// the first scene is set there, before the hand-over. False when the build was not moved.
bool buildForSwitch(VyEngine &engine, const char *contentName, const char *sceneName, bool forced) {
    return engine.packages().startContentBuild(
        contentName, [scene = std::string(sceneName ? sceneName : ""), forced](VyEngineContent &built) {
            if (VyContent *waiting = VyContent::of(&built)) setFirstScene(*waiting, scene.c_str(), forced);
        });
}

void runGoto(VySceneScript &script, VyScriptCommand &command) {
    VyContent *content = VyContent::of(script);
    if (!content) return;
    VyScene *target = sceneValue(command.param(script, 0));
    ZSceneElement *from = nullptr;
    if (!target) {
        if (ZSceneElement *element = elementParam(script, command, 0)) {
            from = element;
            ZNamedValue *property = element->findCustomProperty(ZId::goto_scene, false);
            if (property && property->value.type == ZValueType::Scene) {
                target = static_cast<VyScene *>(property->value.object);
            } else if (element->links().portalScene()) {
                target = element->links().portalScene();
                if (element->links().isBackPortal()) from = nullptr;
            } else {
                target = element->links().hoScene();
            }
        }
    }

    VyEngine *engine = content->engine();
    const char *contentName = command.textParam(script, 1);
    const char *name = command.textParam(script, 0);
    const ZValue *force = command.param(script, 2);
    const bool forced = force && force->isNumber() && force->number != 0.0f;
    if (engine && contentName && !target && !engine->packages().waitingContent()) {
        if (buildForSwitch(*engine, contentName, name, forced)) {
            content->stack().transition().gotoScene(nullptr, nullptr);
            return;
        }
    }
    if (engine && !engine->packages().waitingContent() && contentName)
        engine->packages().contentLoadThread(contentName);

    if (target) {
        content->stack().transition().gotoScene(target, from);
        content->tickReport().noteTaskChanged();
        return;
    }
    if (VyContent *waiting = waitingContent(*content)) {
        setFirstScene(*waiting, name, forced);
        content->stack().transition().gotoScene(nullptr, nullptr);
        return;
    }
    if (VyScene *named = sceneNamed(*content, name)) {
        content->stack().transition().gotoScene(named, nullptr);
        content->tickReport().noteTaskChanged();
    }
}

void runGotoClean(VySceneScript &script, VyScriptCommand &command) {
    VyContent *content = VyContent::of(script);
    if (!content) return;
    VyScene *target = sceneValue(command.param(script, 0));
    const char *sceneName = command.textParam(script, 0);
    VyContent *waiting = waitingContent(*content);
    if (!target && !waiting) {
        const char *contentName = command.textParam(script, 1);
        if (!contentName || !sceneName) return;
        waiting = loadContentNow(*content, contentName);
        if (!waiting) target = sceneNamed(*content, sceneName);
    }
    // With a content waiting, the work moves there: the scene of that name becomes its first.
    if (waiting) {
        target = sceneNamed(*waiting, sceneName);
        waiting->stack().transition().setFirstScene(target);
    }
    if (!target) return;
    // The root scene's context holds the cells the content and the engine are bound to: it is
    // never replayed.
    VyContent *owner = waiting ? waiting : content;
    if (target == owner->rootScene()) {
        KLog::error("Script", "goto_clean: the root scene \"%s\" is not replayed", target->identity().fullName);
        return;
    }
    // The reset destroys script contexts, maybe the one running this statement: it waits for the
    // end of the tick, and the switch starts after it.
    content->runAfterTick([content, owner, target, waiting]() {
        replayScene(*owner, *target);
        content->stack().transition().gotoScene(waiting ? nullptr : target, nullptr);
    });
}

// The scene of an open statement: a scene, a scene name, or an element's zoom zone (else the
// scene named like the element).
VyScene *popupTarget(VySceneScript &script, VyScriptCommand &command, VyContent &content, ZSceneElement *&element) {
    const ZValue *value = command.param(script, 0);
    if (VyScene *scene = sceneValue(value)) return scene;
    if (value && value->isText()) return sceneNamed(content, value->text);
    element = elementParam(script, command, 0);
    if (!element) return nullptr;
    return element->links().linkedScene() ? element->links().linkedScene() : content.findScene(element->name());
}

void openPopup(VySceneScript &script, VyScriptCommand &command, bool transparent) {
    VyContent *content = VyContent::of(script);
    if (!content) return;
    ZSceneElement *element = nullptr;
    VyScene *scene = popupTarget(script, command, *content, element);
    if (!scene) return;
    // A drag under the popup ends here, with its on_end_move handlers; the element the pointer
    // leaves for the popup gets its mouse-out in the next tick.
    content->inputRouting().endDrag();
    content->inputRouting().leaveHoveredElement();
    content->openPopupScene(scene, element, transparent);
}

void runOpen(VySceneScript &script, VyScriptCommand &command) { openPopup(script, command, false); }
void runOpenTransparent(VySceneScript &script, VyScriptCommand &command) { openPopup(script, command, true); }

void runClose(VySceneScript &script, VyScriptCommand &command) {
    if (VyContent *content = VyContent::of(script)) content->closePopupScene(sceneValue(command.param(script, 0)), -1);
}

VyScriptTask *taskValue(const ZValue *value) {
    return value && value->type == ZValueType::Task ? static_cast<VyScriptTask *>(value->object) : nullptr;
}

void setTaskState(VySceneScript &script, VyScriptCommand &command, VyScriptTaskState state) {
    VyScriptTask *task = taskValue(command.param(script, 0));
    if (!task) task = script.content().currentTask();
    if (!task) return;
    if (ZSceneElement *element = elementParam(script, command, 1)) {
        for (VyScriptTask *sub : task->subTasks) {
            if (sub && sub->element == element) {
                task = sub;
                break;
            }
        }
    }
    task->setState(state);
}

void runDisable(VySceneScript &script, VyScriptCommand &command) {
    setTaskState(script, command, VyScriptTaskState::Disabled);
}
void runEnable(VySceneScript &script, VyScriptCommand &command) {
    setTaskState(script, command, VyScriptTaskState::Enabled);
}
void runComplete(VySceneScript &script, VyScriptCommand &command) {
    setTaskState(script, command, VyScriptTaskState::Completed);
}

// Each task (or action) of the scene's context and each of its sub-tasks.
template <class Act>
void forEachTask(VySceneScript &script, VyScriptCommand &command, bool tasks, Act act) {
    VyScene *scene = sceneValue(command.param(script, 0));
    VySceneScript *context = scene ? script.content().sceneScript(scene) : nullptr;
    if (!context) return;
    for (VyScriptTask *task : context->tasks) {
        if (!task || task->isTask != tasks) continue;
        act(*task);
        for (VyScriptTask *sub : task->subTasks)
            if (sub) act(*sub);
    }
}

// A temporary disabling changes the state and the mark only: "is_enabled" still says what the
// scripts last set, so a script reading it sees the task as it left it.
void disableForAWhile(VyScriptTask &task) {
    if (task.state != VyScriptTaskState::Enabled) return;
    task.state = VyScriptTaskState::Disabled;
    task.temporarilyDisabled = true;
}

void enableAgain(VyScriptTask &task) {
    if (!task.temporarilyDisabled) return;
    if (task.state == VyScriptTaskState::Disabled) task.state = VyScriptTaskState::Enabled;
    task.temporarilyDisabled = false;
}

void runTmpDisableTasks(VySceneScript &script, VyScriptCommand &command) {
    forEachTask(script, command, true, disableForAWhile);
}
void runTmpDisableActions(VySceneScript &script, VyScriptCommand &command) {
    forEachTask(script, command, false, disableForAWhile);
}
void runEnableTasks(VySceneScript &script, VyScriptCommand &command) {
    forEachTask(script, command, true, enableAgain);
}
void runEnableActions(VySceneScript &script, VyScriptCommand &command) {
    forEachTask(script, command, false, enableAgain);
}

void runTaskAdd(VySceneScript &script, VyScriptCommand &command) {
    VyScriptTask *task = taskValue(command.param(script, 0));
    if (!task) return;
    if (ZSceneElement *element = elementParam(script, command, 1)) {
        task->subTask(element);
        return;
    }
    const ZValue *second = command.param(script, 1);
    if (second && second->type == ZValueType::Group) {
        auto *group = static_cast<ZSceneGroup *>(second->object);
        for (ZSceneElement *member : group->elements())
            if (member) task->subTask(member);
        return;
    }
    const ZValue *holder = command.param(script, 1, true);
    ZScriptArray *array = holder ? arrayOf(*holder) : nullptr;
    if (!array) return;
    for (int i = 0; i < array->count(); i++) {
        const ZValue *slot = (*array)[i];
        if (slot && slot->type == ZValueType::Element && slot->object)
            task->subTask(static_cast<ZSceneElement *>(slot->object));
    }
}

}  // namespace

void replayScene(VyContent &content, VyScene &scene) { VySceneReplay(content, scene).run(); }

void installNavigationBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::goto_, runGoto);
    runtime.setHandler(ZId::goto_clean, runGotoClean);
    runtime.setHandler(ZId::open, runOpen);
    runtime.setHandler(ZId::open_transparent, runOpenTransparent);
    runtime.setHandler(ZId::close, runClose);
    runtime.setHandler(ZId::disable, runDisable);
    runtime.setHandler(ZId::enable, runEnable);
    runtime.setHandler(ZId::complete, runComplete);
    runtime.setHandler(ZId::tmp_disable_all_tasks, runTmpDisableTasks);
    runtime.setHandler(ZId::tmp_disable_all_actions, runTmpDisableActions);
    runtime.setHandler(ZId::enable_tmp_disabled_tasks, runEnableTasks);
    runtime.setHandler(ZId::enable_tmp_disabled_actions, runEnableActions);
    runtime.setHandler(ZId::task_add, runTaskAdd);
}
