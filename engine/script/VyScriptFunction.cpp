// Calling script functions (VyScriptFunction, see VyScriptRecords.h).

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"

#include <algorithm>

namespace {

// The body of a `fun` statement and its first formal parameter.
constexpr int kBodyPosition = 9;
constexpr int kFirstFormal = 1;
// Formals stand at positions 1 to 8, between the function's name at 0 and its body at 9.
constexpr int kFormalCount = 8;

}  // namespace

// A declared body wins over the native handler, which runs when the statement is absent or too
// short to hold a body. A function bound without a task runs under the caller's task.
void VyScriptFunction::call(bool resetLocals, int nativeArgument) {
    if (!context) return;
    VyScriptContent &content = context->content();
    VyScriptTask *caller = content.currentTask();
    if (task && task != caller) content.setCurrentTask(task);
    if (declaration && declaration->parameterCount() > kBodyPosition) {
        declaration->runBlockParam(*context, kBodyPosition, resetLocals);
    } else if (nativeHandler) {
        nativeHandler(nativeContext ? *nativeContext : *context, nativeArgument);
    }
    // The body may have changed the current task: the caller's comes back in every case.
    if (content.currentTask() != caller) content.setCurrentTask(caller);
}

// The formal's old value is put back afterwards, so a function that calls itself this way finds
// its own argument again. A null argument clears the formal for the call.
void VyScriptFunction::callWithArgument(const ZValue *argument) {
    if (!context || !declaration || declaration->parameterCount() <= kBodyPosition) return;
    ZValue *formal = nullptr;
    ZValue saved;
    ZValue &first = declaration->parameters[kFirstFormal];
    if (first.type != ZValueType::None) formal = context->deref(first, true);
    if (formal) {
        saved = *formal;
        if (argument) *formal = *argument;
        else formal->clear();
    }
    // Locals are not reset: the formal is one of the body's locals and already holds the argument.
    call(false, 0);
    if (formal) *formal = saved;
}

// False means that there is no script body and nothing ran. Arguments beyond the eighth, or from
// the first empty formal on, are dropped: with two formals and three arguments the third is lost.
bool VyScriptFunction::callWithArguments(const ZValue *arguments, int count) {
    if (!context || !declaration || declaration->parameterCount() <= kBodyPosition) return false;
    count = std::clamp(count, 0, kFormalCount);
    ZValue *formals[kFormalCount] = {};
    ZValue saved[kFormalCount];
    for (int i = 0; i < count; i++) {
        ZValue &formal = declaration->parameters[kFirstFormal + i];
        if (formal.type == ZValueType::None) break;
        formals[i] = context->deref(formal, true);
        if (!formals[i]) continue;
        saved[i] = *formals[i];
        *formals[i] = arguments[i];
    }
    call(false, 0);
    for (int i = 0; i < count; i++)
        if (formals[i]) *formals[i] = saved[i];
    return true;
}
