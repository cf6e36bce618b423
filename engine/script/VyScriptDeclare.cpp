// The declaration pass (VyScriptBlock::declare): run once per scene at the end of linking. It
// binds every fun statement to its function and every task and action statement to its task,
// gives tasks their elements (one sub-task per element of an array), and reports statements that
// stand where they cannot run.

#include "engine/script/VySceneScript.h"

#include "engine/script/VyScriptContent.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"

#include <cstdio>

namespace {

// Walks a linked block's commands in order and treats them by kind, reading the value types that
// linking has put into the parameters. A fun statement fills in its function's record: the
// statement, the owning task and, for a member such as door.open, the property's cell. A root task
// statement settles its element first, then has its body walked with the task or a sub-task as
// owner. The content's current task and the script's current command follow the walk and are null
// when it ends.
constexpr int kMaxFunctionName = 127;

// The statement bound last stands. A null owner means that call() runs the function under its
// caller's task.
void bindFunction(VyScriptFunction *function, VyScriptCommand &declaration, VyScriptTask *owner) {
    if (!function) return;
    function->declaration = &declaration;
    function->task = owner;
    function->isDefined.setNumber(1.0f);
}

// The function "<prefix><owner>.<name>", bound to the statement and stored into a member cell.
void bindMemberFunction(VySceneScript &script, VyScriptCommand &declaration, VyScriptTask *owner, char prefix,
                        const char *ownerName, const char *name, ZValue *member) {
    // Task door and name open give "@door.open", item lamp and name use give "^lamp.use"; the
    // prefix keeps a task and an item of the same name apart. Names are cut at 127 characters.
    char functionName[kMaxFunctionName + 1];
    snprintf(functionName, sizeof functionName, "%c%s.%s", prefix, ownerName ? ownerName : "", name);
    VyScriptFunction *function = script.function(functionName);
    bindFunction(function, declaration, owner);
    if (function && member) *member = function->ownValue;
}

ZValue *taskProperty(VyScriptTask &task, const char *name) {
    ZNamedValue *property = task.properties.find(name, true);
    return property ? &property->value : nullptr;
}

void declareFunction(VySceneScript &script, VyScriptCommand &command, VyScriptTask *task) {
    VyScriptParameter &first = command.parameters[0];
    if (first.type == ZValueType::Property && first.object) {
        auto &property = *static_cast<ZValueProperty *>(first.object);
        if (!property.name || !property.name[0]) {
            script.reportError("Invalid property of task-function", nullptr, 0);
            return;
        }
        if (task) {
            // Inside a task block only ".name" is allowed: the task's own function.
            if (property.object.type != ZValueType::None) {
                script.reportError("Task-function inside task should be named .function-name", nullptr, 0);
                return;
            }
            // The word ".open" links with no object before the dot, so the owner comes from the
            // block being declared.
            bindMemberFunction(script, command, task, '@', task->name, property.name,
                               taskProperty(*task, property.name));
            return;
        }
        ZValue *owner = script.deref(property.object, false);
        if (owner && owner->type == ZValueType::InventoryItem && owner->object) {
            auto *item = static_cast<VyInventoryItem *>(owner->object);
            // An item without a member of this name binds nothing and reports nothing. The owner
            // is null because an item function belongs to no task.
            if (ZValue *member = script.content().itemMember(item, property.name))
                bindMemberFunction(script, command, nullptr, '^', script.content().itemName(item), property.name,
                                   member);
            return;
        }
        // At the root "door.open" names the task itself, and the function will run with door as
        // its current task.
        if (owner && owner->type == ZValueType::Task && owner->object) {
            auto *ownerTask = static_cast<VyScriptTask *>(owner->object);
            bindMemberFunction(script, command, ownerTask, '@', ownerTask->name, property.name,
                               taskProperty(*ownerTask, property.name));
            return;
        }
        script.reportError("Invalid task of task-function", nullptr, 0);
        return;
    }
    ZValue *value = script.deref(first, false);
    if (value && value->type == ZValueType::Function && value->object) {
        bindFunction(static_cast<VyScriptFunction *>(value->object), command, task);
        return;
    }
    // A word that came to nothing is passed over in silence; a value of another type, or a
    // function value without its function, is reported.
    if (value && value->type != ZValueType::None) script.reportError("Invalid function declaration", nullptr, 0);
}

// Sub-tasks for every element of an array, one level of nested arrays deep.
void declareArrayElements(VySceneScript &script, VyScriptTask &task, ZScriptArray &slots, VyScriptBlock *block,
                          int depth) {
    for (ZValue *slot : slots) {
        if (!slot) continue;
        // For the elements [a, [b, [c]]] sub-tasks are made for a and b; c lies one level too
        // deep.
        if (slot->type == ZValueType::Element && slot->object) {
            VyScriptTask *sub = script.newSubTask(task, static_cast<ZSceneElement *>(slot->object));
            if (sub && block) block->declare(script, sub);
        } else if (ZScriptArray *inner = arrayOf(*slot); inner && depth == 0) {
            declareArrayElements(script, task, *inner, block, depth + 1);
        }
    }
}

void declareTask(VySceneScript &script, VyScriptCommand &command) {
    VyScriptParameter &first = command.parameters[0];
    ZValue *value = script.deref(first, false);
    VyScriptTask *task = nullptr;
    if (value && value->type == ZValueType::Task) task = static_cast<VyScriptTask *>(value->object);
    else if (value && value->isText() && value->text) task = script.task(value->text);
    if (!task) return;
    first = task->ownValue;

    // The flag here and the state below must be set before sub-tasks are made, since newSubTask
    // copies both.
    if (command.description->name == ZId::task) task->isTask = true;
    // The first statement stays the declaration, and the element word below is read from it. A
    // duplicate is reported, yet its own body is still declared.
    if (task->declaration) {
        VyScene *scene = script.scene();
        script.reportErrorf("Duplicate task declaration: %s:%s", scene ? script.content().sceneName(scene) : "",
                            task->name);
    } else {
        task->declaration = &command;
    }
    task->state = VyScriptTaskState::Disabled;

    VyScriptParameter &block = command.parameters[2];
    VyScriptBlock *body = block.type == ZValueType::Block ? static_cast<VyScriptBlock *>(block.object) : nullptr;
    const VyScriptParameter &elementWord = task->declaration->parameters[1];
    if (elementWord.type != ZValueType::Variable) {
        if (body) body->declare(script, task);
        return;
    }
    auto *variable = static_cast<VyScriptVariable *>(elementWord.object);
    // What the variable holds during this pass decides: one element goes to the task, an array
    // gives sub-tasks and leaves the task's own element untouched. With neither, the body is not
    // declared.
    ZValue *held = variable ? variable->value : nullptr;
    if (held && held->type == ZValueType::Element) {
        task->element = static_cast<ZSceneElement *>(held->object);
        task->elementValue.setObject(task->element, ZValueType::Element);
        if (body) body->declare(script, task);
    } else if (ZScriptArray *slots = held ? arrayOf(*held) : nullptr) {
        declareArrayElements(script, *task, *slots, body, 0);
    }
}

}  // namespace

// The sub-task copies the kind and state of its task, but its ownValue refers to itself. Gives
// null, with nothing appended, when the pool has no record to give.
VyScriptTask *VySceneScript::newSubTask(VyScriptTask &task, ZSceneElement *element) {
    VyScriptTask *sub = taskPool.allocate();
    if (!sub) return nullptr;
    const char *empty = ZStringTable::instance().intern("");
    sub->context = this;
    sub->name = empty;
    sub->nameValue.setText(empty);
    sub->ownValue.setObject(sub, ZValueType::Task);
    sub->isTask = task.isTask;
    sub->element = element;
    sub->elementValue.setObject(element, ZValueType::Element);
    sub->state = task.state;
    task.subTasks.append(sub);
    return sub;
}

void VyScriptBlock::declare(VySceneScript &script, VyScriptTask *task) {
    VyScriptContent &content = script.content();
    content.setCurrentTask(task);
    for (VyScriptCommand *command : commands) {
        // A nested declare leaves this null, so declareTask cannot count on it once a body has
        // been walked.
        script.currentCommand = command;
        switch (command->kind()) {
            case VyScriptCommandKind::Function:
                if (command->parameterCount() > 0) declareFunction(script, *command, task);
                break;
            case VyScriptCommandKind::Task:
                // Task statements inside a task block are passed over without a report. Three
                // parameters are needed because declareTask reads the body at position 2.
                if (!task && command->parameterCount() >= 3) declareTask(script, *command);
                break;
            case VyScriptCommandKind::Event:
                if (!task) script.reportErrorf("%s outside of task/action block", command->description->name);
                break;
            case VyScriptCommandKind::Command:
                script.reportErrorf("%s cannot be used as root command", command->description->name);
                break;
            default: break;
        }
        script.currentCommand = nullptr;
    }
    // Null is enough here: a nested walk starts from a root statement, where the current task is
    // null already.
    content.setCurrentTask(nullptr);
}
