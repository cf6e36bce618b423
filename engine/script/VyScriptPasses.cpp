// The walks over compiled blocks (VyScriptBlock, see VyScriptCommand.h) after the declaration
// pass (VyScriptDeclare.cpp): the init pass, the tick pass in its three modes and the plain run.

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "framework/system/KThread.h"

#include <algorithm>
#include <cstdio>

namespace {

using Kind = VyScriptCommandKind;

VyScriptBlock *blockAt(VyScriptCommand &command, int index) {
    if (index >= command.parameterCount()) return nullptr;
    const ZValue &cell = command.parameters[index];
    return cell.type == ZValueType::Block ? static_cast<VyScriptBlock *>(cell.object) : nullptr;
}

VyScriptTask *taskAt(VyScriptCommand &command, int index) {
    if (index >= command.parameterCount()) return nullptr;
    const ZValue &cell = command.parameters[index];
    return cell.type == ZValueType::Task ? static_cast<VyScriptTask *>(cell.object) : nullptr;
}

// A task declaration's task, or each of its sub-tasks when it has some, with the declaration's
// block: f(task, block).
template <class F>
void forEachDeclaredTask(VyScriptCommand &command, F &&f) {
    VyScriptTask *task = taskAt(command, 0);
    VyScriptBlock *block = blockAt(command, 2);
    if (!task || !block) return;
    if (task->subTasks.isEmpty()) {
        f(*task, *block);
        return;
    }
    for (int s = 0; s < task->subTasks.count(); s++)
        if (VyScriptTask *sub = task->subTasks[s]) f(*sub, *block);
}

}  // namespace

void VyScriptBlock::runInit(VySceneScript &script) {
    VyScriptContent &content = script.content();
    for (int i = 0; i < commands.count(); i++) {
        VyScriptCommand *command = commands[i];
        if (!command || !command->description) continue;
        if (command->kind() == Kind::Init) {
            command->runBlockParam(script, 0, true);
            continue;
        }
        if (command->kind() != Kind::Task) continue;
        forEachDeclaredTask(*command, [&](VyScriptTask &task, VyScriptBlock &block) {
            content.setCurrentTask(&task);
            block.runInit(script);
        });
        content.setCurrentTask(nullptr);
    }
}

void VyScriptBlock::runTaskHandlers(VySceneScript &script, const char *handler, const ZSceneElement *element) {
    VyScriptContent &content = script.content();
    VyScriptTask *const previous = content.currentTask();
    VyScriptCommand *const previousCommand = script.currentCommand;
    for (int i = 0; i < commands.count() && element; i++) {
        VyScriptCommand *command = commands[i];
        if (!command || !command->description || command->kind() != Kind::Task) continue;
        forEachDeclaredTask(*command, [&](VyScriptTask &task, VyScriptBlock &block) {
            if (task.element != element) return;
            content.setCurrentTask(&task);
            for (VyScriptCommand *statement : block.commands) {
                const VyScriptCommandDescription *description = statement ? statement->description : nullptr;
                if (!description || description->name != handler || !description->handler) continue;
                script.currentCommand = statement;
                description->handler(script, *statement);
            }
        });
    }
    // A handler run from inside another task's block (a built-in that ends a drag) leaves that
    // task current for the statements after it.
    content.setCurrentTask(previous);
    script.currentCommand = previousCommand;
}

void VyScriptBlock::tick(VySceneScript &script) {
    VyScriptContent &content = script.content();
    VyScriptBlock *previous = content.currentBlock();
    content.setCurrentBlock(this);
    resetLocals();
    script.currentCommand = nullptr;
    const bool held = content.tickReport().waiting() && !content.probe().hinting();
    for (int i = 0; i < commands.count(); i++) {
        VyScriptCommand *command = commands[i];
        if (!command || !command->description) continue;
        if (command->kind() == Kind::Task) {
            VyScriptTask *task = taskAt(*command, 0);
            VyScriptBlock *block = blockAt(*command, 2);
            if (!task || !block) continue;
            const int count = task->subTasks.isEmpty() ? 1 : task->subTasks.count();
            for (int s = 0; s < count; s++) {
                VyScriptTask *current = task->subTasks.isEmpty() ? task : task->subTasks[s];
                content.setCurrentTask(current);
                if (content.probe().hinting()) {
                    if (VySceneScript *root = content.rootScript()) {
                        if (VyScriptVariable *showHint = root->variable("##show_hint"))
                            showHint->value->setNumber(1.0f);
                    }
                }
                block->tick(script);
                if (!content.probe().scanning() && !content.probe().hinting() &&
                    task->state == VyScriptTaskState::Completed && task->closures.isEmpty()) {
                    task->state = VyScriptTaskState::Finished;
                    task->isEnabled.setNumber(0.0f);
                    content.tickReport().noteTaskChanged();
                }
            }
            content.setCurrentTask(nullptr);
            continue;
        }
        VyScriptHandler handler = command->description->handler;
        if (!handler) continue;
        bool runs = false;
        switch (command->kind()) {
            case Kind::On: runs = !content.probe().hinting(); break;
            case Kind::Event:
                runs = !held && content.currentTask() && content.currentTask()->state == VyScriptTaskState::Enabled;
                break;
            default: runs = !held && !content.probe().hinting(); break;
        }
        if (!runs) continue;
        script.currentCommand = command;
        {
            // A run stopped by a bound ends with the statement that began it.
            VyScriptRunScope run(content.run());
            handler(script, *command);
        }
        script.currentCommand = nullptr;
    }
    script.currentCommand = nullptr;
    content.setCurrentBlock(previous);
}

namespace {

// What the stack of a thread keeps back from the scripts' blocks: the frames below the outermost
// block, and what the deepest statement itself needs (a picture's decoder, a sound's start).
constexpr size_t kStackKeptBack = size_t(1) << 20;

// How far the blocks of a run that starts on this thread may take its stack.
[[gnu::noinline]] size_t stackRoomOfThisThread(size_t limit) {
    const size_t stack = KThread::stackBytesOfThisThread();
    if (stack == 0) return limit;
    return stack > kStackKeptBack ? std::min(limit, stack - kStackKeptBack) : 0;
}

// The refusal of a run nested past the runtime's bound, kept out of the run's own path.
[[gnu::noinline, gnu::cold]] void refuseDeepRun(VySceneScript &script, VyScriptBlock &block) {
    VyScriptCommand *at = script.currentCommand;
    if (!at && !block.commands.isEmpty()) at = block.commands[0];
    char text[96];
    snprintf(text, sizeof text, "Script blocks nested %d deep ran out of stack (a call without end?)",
             script.content().run().depth());
    if (at) at->reportError(script, text);
    else script.reportError(text, nullptr, 0);
    script.content().run().abort();
}

// The statements of a block, each the context's current statement while it runs; the run ends
// early when a bound stops it. Inlined into the two ways a block is run.
[[gnu::always_inline]] inline void runStatements(VySceneScript &script, VyScriptBlock &block) {
    VyScriptContent &content = script.content();
    VyScriptRunScope run(content.run());
    if (content.run().aborted()) return;
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (content.run().depth() == 0) {
        content.run().noteStack(here, stackRoomOfThisThread(content.runtime().limits.runStackBytes));
    } else if (!content.run().stackAllows(here)) [[unlikely]] {
        return refuseDeepRun(script, block);
    }
    VyScriptNestScope nested(content.run());
    if (block.linkedCount == block.commands.count()) [[likely]] {
        for (const VyScriptStep *step = block.steps.begin(), *end = block.steps.end(); step != end; step++) {
            script.currentCommand = step->command;
            step->handler(script, *step->command);
            if (content.run().aborted()) [[unlikely]]
                break;
        }
    } else {
        // Not laid out (or changed since): the list is read again after each statement.
        for (int i = 0; i < block.commands.count(); i++) {
            VyScriptCommand *command = block.commands[i];
            const VyScriptCommandDescription *description = command ? command->description : nullptr;
            if (!description || !description->handler) continue;
            script.currentCommand = command;
            description->handler(script, *command);
            if (content.run().aborted()) [[unlikely]]
                break;
        }
    }
    script.currentCommand = nullptr;
}

}  // namespace

void VyScriptBlock::run(VySceneScript &script) { runStatements(script, *this); }

bool VyScriptCommand::runBlockParam(VySceneScript &script, int index, bool resetLocals) {
    // A block written in place is what the position holds nearly always; a variable that holds
    // a block goes through param.
    const ZValue *value = index >= 0 && index < parameterCount() && parameters[index].type == ZValueType::Block
                              ? &parameters[index]
                              : param(script, index);
    if (!value || value->type != ZValueType::Block || !value->object) return false;
    auto *block = static_cast<VyScriptBlock *>(value->object);
    if (letterAt(index) != 'B') {
        runStatements(script, *block);
        return true;
    }
    VyScriptContent &content = script.content();
    VyScriptBlock *previous = content.currentBlock();
    content.setCurrentBlock(block);
    if (resetLocals) block->resetLocals();
    runStatements(script, *block);
    content.setCurrentBlock(previous);
    return true;
}

void VyScriptBlock::resetLocals() {
    if (!locals) return;
    for (VyScriptVariable *variable : *locals) {
        if (variable && variable->value) variable->value->clear();
    }
}

// ---- the context's passes -----------------------------------------------------------------

void VySceneScript::runInit() {
    setOwnLinkScenes();
    topBlock.runInit(*this);
    setLinkScenes(nullptr, nullptr, nullptr);
}

void VySceneScript::tickCommands() { topBlock.tick(*this); }
