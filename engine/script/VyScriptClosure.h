#pragma once
// A deferred block: what `after`, `wait` and the animation built-ins keep to run later, with the
// task that was current when it was made and a copy of the local values it may read.
//
// A closure is made by VyScriptCommand::makeClosure and owned by the list it is put in: the
// timed or waiting list of its context, or the element, effect or animation that runs it. It is
// deleted after it ran or when its list goes. The task's closures list only refers to it.
//
// Lifetime: a closure refers to its context, its command's block, its task and (waiting list)
// its signal, all of which live in context pools. When a context goes, every other context of
// the content drops the closures that refer to a task or signal of the leaving one
// (VySceneScript::forgetContext), so none runs on freed memory.
//
// Threads: the thread that runs the content's scripts (the main thread once loaded).

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <vector>

class VySceneScript;
class VyScriptSignal;
class VyScriptTask;
struct VyScriptBlock;
struct VyScriptCommand;

struct VyScriptClosure {
    VyScriptClosure() = default;
    VyScriptClosure(const VyScriptClosure &) = delete;
    VyScriptClosure &operator=(const VyScriptClosure &) = delete;
    // Takes the closure out of its task's list.
    ~VyScriptClosure();

    // Runs the block with the closure's task current and the captured locals in place; the
    // caller's task and the live locals come back afterwards. The current block is left at the
    // captured block.
    void run();
    // Exchanges the captured values with the live values of the captured block's locals.
    void swapLocals();
    // Removes the closure from its task's closures list (once).
    void detachFromTask();

    VySceneScript *context = nullptr;
    VyScriptCommand *command = nullptr;
    VyScriptBlock *block = nullptr;
    VyScriptTask *task = nullptr;
    VyScriptBlock *capturedBlock = nullptr;
    std::vector<ZValue> captured;
    int32_t countdown = 0;
    VyScriptSignal *signal = nullptr;
    bool fx = false;
};

using VyScriptClosureList = ZArray<VyScriptClosure *, 0>;

// Deletes every closure of a list and empties it.
void deleteClosures(VyScriptClosureList &list);
