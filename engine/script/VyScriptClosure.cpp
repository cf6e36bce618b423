// Closures (VyScriptClosure.h), signals and the per-tick passes of a context that run them
// (VySceneScript: timed closures, signals, waiting closures, end of tick, flush).

#include "engine/script/VyScriptClosure.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRuntime.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

VyScriptClosure::~VyScriptClosure() { detachFromTask(); }

void VyScriptClosure::detachFromTask() {
    if (!task) return;
    // A closure that was never listed (an fx one) or is already detached gives -1 here, which
    // makes a repeated call harmless.
    const int index = task->closures.indexOf(this);
    if (index >= 0) task->closures.swapRemoveAt(index);
}

void VyScriptClosure::swapLocals() {
    if (!capturedBlock || !capturedBlock->locals) return;
    VyScriptScope &scope = *capturedBlock->locals;
    // Values pair with variables by position, and the shorter side sets the limit: with 2 captured
    // values and 3 locals, the third local keeps its live value.
    const size_t count = std::min(captured.size(), static_cast<size_t>(scope.count()));
    for (size_t i = 0; i < count; i++) {
        VyScriptVariable *variable = scope[static_cast<int>(i)];
        // An exchange undoes itself when repeated: the first call puts the captured values in
        // place, the second brings the live ones back and keeps in captured whatever the block
        // wrote.
        if (variable && variable->value) std::swap(captured[i], *variable->value);
    }
}

void VyScriptClosure::run() {
    if (!context) return;
    VyScriptContent &content = context->content();
    VyScriptTask *caller = content.currentTask();
    content.setCurrentTask(task);
    content.setCurrentBlock(capturedBlock);
    swapLocals();
    if (block) block->run(*context);
    // Must mirror the swap before the block ran, otherwise the live locals would stay replaced by
    // the captured ones.
    swapLocals();
    content.setCurrentTask(caller);
    // The task stops listing this closure as soon as the block has run, before the owner deletes
    // it; the destructor's own call then finds nothing to remove.
    detachFromTask();
}

void deleteClosures(VyScriptClosureList &list) {
    for (VyScriptClosure *closure : list) delete closure;
    list.clear();
}

VyScriptClosure *VyScriptCommand::makeClosure(VySceneScript &script, int index, bool fx) {
    const ZValue *value = param(script, index);
    if (!value || value->type != ZValueType::Block || !value->object) return nullptr;
    auto *block = static_cast<VyScriptBlock *>(value->object);
    VyScriptContent &content = script.content();
    // An empty block still gives a closure while a task is current, since a listed closure holds
    // that task back until it has run.
    if (block->commands.isEmpty() && !content.currentTask()) return nullptr;
    auto *closure = new (std::nothrow) VyScriptClosure;
    if (!closure) return nullptr;
    closure->context = &script;
    closure->command = this;
    closure->block = block;
    closure->task = content.currentTask();
    closure->capturedBlock = content.currentBlock();
    closure->fx = fx;
    // Copies the values in scope order. A variable without a value cell gets an empty placeholder,
    // so that later positions still line up in swapLocals.
    if (VyScriptBlock *captured = content.currentBlock(); captured && captured->locals) {
        closure->captured.reserve(static_cast<size_t>(captured->locals->count()));
        for (VyScriptVariable *variable : *captured->locals)
            closure->captured.push_back(variable && variable->value ? *variable->value : ZValue());
    }
    // An fx closure keeps its task for its run but does not hold the task back from finishing.
    if (!fx && closure->task) closure->task->closures.append(closure);
    // The caller now owns the closure and must set its countdown or signal and put it in a list;
    // until then the countdown is 0 and the signal null.
    return closure;
}

namespace {

// Runs closures taken out of their list, in order, deleting each.
void runAndDelete(std::vector<VyScriptClosure *> &due) {
    for (VyScriptClosure *closure : due) {
        closure->run();
        delete closure;
    }
}

}  // namespace

// Due closures are taken out first and run only after the walk, because a block may add timed
// closures while it runs. Those additions are first counted down on the next tick.
void VySceneScript::tickTimedClosures() {
    std::vector<VyScriptClosure *> due;
    for (int i = timedClosures.count() - 1; i >= 0; i--) {
        VyScriptClosure *closure = timedClosures[i];
        if (!closure) {
            timedClosures.swapRemoveAt(i);
            continue;
        }
        // The decrement comes before the test, so a countdown of 3 runs on the third tick, and
        // both 1 and 0 run on the first.
        if (--closure->countdown <= 0) {
            timedClosures.swapRemoveAt(i);
            due.push_back(closure);
        } else if (!closure->fx) {
            m_content.tickReport().countPending();
        }
    }
    // Collected from the last to the first: run in list order.
    std::reverse(due.begin(), due.end());
    runAndDelete(due);
}

void VySceneScript::tickSignals() {
    for (VyScriptSignal *signal : signals) {
        if (!signal) continue;
        // A delay of 2 drops to 1 on one tick and raises the signal on the next. A delay of 0
        // means no timer is running, and the signal then waits for a raiseRequest.
        if (signal->delay > 0 && --signal->delay == 0) signal->raiseRequest = true;
        if (signal->raiseRequest) {
            // The flag stays up until endTick clears it, so the waiting closures must be ticked
            // between these two passes to see it.
            signal->fired = true;
            signal->raiseRequest = false;
        }
    }
}

void VySceneScript::tickWaitingClosures() {
    std::vector<VyScriptClosure *> due;
    for (int i = waitingClosures.count() - 1; i >= 0; i--) {
        VyScriptClosure *closure = waitingClosures[i];
        // Without a signal a closure could never become due, so it is dropped without running.
        if (!closure || !closure->signal) {
            waitingClosures.swapRemoveAt(i);
            delete closure;
            continue;
        }
        // The flag is only read here, which lets several closures waiting for the same signal run
        // in the same tick.
        if (closure->signal->fired) {
            waitingClosures.swapRemoveAt(i);
            due.push_back(closure);
        }
    }
    std::reverse(due.begin(), due.end());
    runAndDelete(due);
}

void VySceneScript::endTick() {
    for (VyScriptSignal *signal : signals) {
        if (signal) signal->fired = false;
    }
    for (VyScriptTask *task : tasks) {
        if (task && task->state == VyScriptTaskState::Completed) m_content.tickReport().countCompletedTask();
    }
}

// Runs the remaining timed closures at once, smallest countdown first: 5, 2 and 3 run as 2, 3, 5.
// Countdowns are not reduced meanwhile, so a closure added by a running block competes with its
// full countdown.
void VySceneScript::flushTimedClosures() {
    // A closure that makes another each time it runs would keep the flush going for ever.
    int budget = runtime().limits.immediatePasses;
    while (!timedClosures.isEmpty()) {
        int nearest = -1;
        for (int i = timedClosures.count() - 1; i >= 0; i--) {
            VyScriptClosure *closure = timedClosures[i];
            if (!closure) continue;
            if (nearest < 0 || closure->countdown < timedClosures[nearest]->countdown) nearest = i;
        }
        // Only null entries are left.
        if (nearest < 0) {
            timedClosures.clear();
            break;
        }
        // Taken out before it runs, since its block may change the list; the search therefore
        // starts afresh each round.
        VyScriptClosure *closure = timedClosures.removeAt(nearest);
        // With a limit of 3, three closures run; a fourth is deleted unrun together with the rest
        // of the list.
        if (budget-- <= 0) {
            if (closure->command)
                closure->command->reportError(*this, "Closures kept making closures while the scene was left");
            delete closure;
            deleteClosures(timedClosures);
            break;
        }
        closure->run();
        delete closure;
    }
}

// Must be called while the tasks of the other context still exist, because deleting a closure
// takes it out of its task's list.
void VySceneScript::forgetContext(VySceneScript &other) {
    auto refersToOther = [&other](const VyScriptClosure *closure) { return closure && other.reachedBy(*closure); };
    for (VyScriptClosureList *list : {&timedClosures, &waitingClosures}) {
        for (int i = list->count() - 1; i >= 0; i--) {
            VyScriptClosure *closure = (*list)[i];
            if (!refersToOther(closure)) continue;
            list->removeAt(i);
            delete closure;
        }
    }
}
