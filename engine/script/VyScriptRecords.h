#pragma once
// The named records of a script context: variables, functions, tasks, signals and script
// objects. Each comes from a pool of its context (a variable of a variable set from the
// runtime's shared pool) and lives as long as that pool. Each referable record keeps a value cell
// that refers to itself, so that the dereference of a name can hand out that cell.
//
// Threads: a record belongs to the thread that owns its context (the loader thread while the
// content loads, the main thread afterwards).

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZPropertiesArray.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <memory>

class VySceneScript;
class VyScriptArchive;
class ZSceneElement;
struct VyScriptClosure;
struct VyScriptCommand;

// A named variable of a context, a local scope or a variable set.
struct VyScriptVariable {
    const char *name = nullptr;  // interned, sigil included ("#x", "$door", "%i", "##y")
    ZValue *value = nullptr;     // the value cell
    bool serialize = false;      // saves write only variables with this flag

    // Saves or loads the value (archive versions above 9; nothing below). False when the
    // archive failed.
    bool serializeValue(VyScriptArchive &archive);
};

class VyScriptFunction {
public:
    using NativeHandler = void (*)(VySceneScript &script, int argument);

    VyScriptFunction() = default;
    VyScriptFunction(const VyScriptFunction &) = delete;
    VyScriptFunction &operator=(const VyScriptFunction &) = delete;
    virtual ~VyScriptFunction() = default;

    // "name", "scene", "is_defined"; null for any other name (the caller then uses properties).
    virtual ZValue *getMember(const char *memberName);

    // The one way to call a function (VyScriptFunction.cpp): the owning task is current for the
    // call; a declared body runs in the function's own context (its locals reset first when
    // asked), else the native handler runs with the argument. The caller's task is current again
    // afterwards.
    void call(bool resetLocals, int nativeArgument);
    // Calls a declared function with one value (null: none) in its first formal parameter, which
    // gets its old value back afterwards. Natives are not called this way.
    void callWithArgument(const ZValue *argument);
    // Calls a declared function with up to eight values in its formal parameters, in order and as
    // far as the declaration names them (the rest are dropped); each formal gets its old value
    // back afterwards. Locals are kept. False, and nothing called, without a declaration: the
    // engine's events reach only functions a script declared.
    bool callWithArguments(const ZValue *arguments, int count);

    VySceneScript *context = nullptr;
    const char *name = nullptr;
    ZValue nameValue;                        // {name, Text}
    ZValue ownValue;                         // {this, Function}
    class VyScriptTask *task = nullptr;      // the owning task: current while the function runs
    VyScriptCommand *declaration = nullptr;  // the fun statement; body at position 9
    ZValue isDefined;                        // {1, Number} once declared; none before
    NativeHandler nativeHandler = nullptr;   // run when there is no declaration
    VySceneScript *nativeContext = nullptr;  // null: the function's own context
    ZPropertiesArray properties;
};

enum class VyScriptTaskState : int32_t {
    Undeclared = 0,
    Disabled = 1,
    Enabled = 2,
    Interacting = 3,
    Completed = 4,
    Finished = 5,
};

// The slide gesture an on_slide handler follows for its task: the arrow pressed on and the one
// that fills as the drag goes on (copies in the task's scene, observed), and the drag itself.
struct VyScriptSlide {
    bool active = false;    // a drag that started on the arrow is followed
    float progress = 0.0f;  // 0..1 shown by the full arrow
    float highest = 0.0f;   // the most reached in this drag
    bool shown = false;     // the empty arrow faded in once
    ZSceneElement *emptyArrow = nullptr;
    ZSceneElement *fullArrow = nullptr;
    float startX = 0.0f, startY = 0.0f;
};

class VyScriptTask {
public:
    VyScriptTask() = default;
    VyScriptTask(const VyScriptTask &) = delete;
    VyScriptTask &operator=(const VyScriptTask &) = delete;
    ~VyScriptTask() = default;

    // "element", "name", "is_enabled", "is_completed", "scene"; null otherwise.
    ZValue *getMember(const char *memberName);

    // (VyScriptTask.cpp) The task itself when the element is its own, else the sub-task of that
    // element, made (in the task's state) when missing; a task that still has an element of its
    // own first moves it into a sub-task. Null when memory runs out.
    VyScriptTask *subTask(ZSceneElement *forElement);
    // The end of an interaction handler's block: a task still interacting is completed with an
    // error report, an action is enabled again.
    void onInteraction();
    // Saves or loads the state, its values and the sub-tasks' states. False when the archive
    // failed or held a count that cannot be right.
    bool serialize(VyScriptArchive &archive);
    // Sets the state with the values that mirror it ("is_enabled", "is_completed").
    void setState(VyScriptTaskState newState);

    VySceneScript *context = nullptr;
    const char *name = nullptr;  // empty for a sub-task
    ZValue nameValue;
    ZValue ownValue;  // {this, Task}
    ZSceneElement *element = nullptr;
    ZValue elementValue;  // {element, Element}
    bool isTask = false;  // declared with task (clear for action)
    VyScriptTaskState state = VyScriptTaskState::Undeclared;
    ZValue isEnabled;
    ZValue isCompleted;
    bool temporarilyDisabled = false;
    ZArray<VyScriptTask *, 0> subTasks;
    VyScriptCommand *declaration = nullptr;  // the first task/action statement of this name
    // Non-fx closures made while this task was current that have not run yet; the context's
    // closure lists own them.
    ZArray<VyScriptClosure *, 0> closures;
    ZPropertiesArray properties;
    // Made by the first run of an on_slide handler of the task; kept as long as the task.
    std::unique_ptr<VyScriptSlide> slide;
};

class VyScriptSignal {
public:
    VyScriptSignal() = default;
    VyScriptSignal(const VyScriptSignal &) = delete;
    VyScriptSignal &operator=(const VyScriptSignal &) = delete;
    ~VyScriptSignal() = default;

    // "name", "scene", "active"; null otherwise.
    ZValue *getMember(const char *memberName);

    bool hasFired() const { return fired; }

    VySceneScript *context = nullptr;
    const char *name = nullptr;
    ZValue nameValue;
    ZValue ownValue;  // {this, Signal}
    bool fired = false;
    bool raiseRequest = false;
    int32_t delay = 0;  // ticks until a delayed raise
    ZValue active;      // {1, Number} when made
    ZPropertiesArray properties;
};

class VyScriptObject {
public:
    VyScriptObject() = default;
    VyScriptObject(const VyScriptObject &) = delete;
    VyScriptObject &operator=(const VyScriptObject &) = delete;
    virtual ~VyScriptObject() = default;

    // The member of that name (interned here), added zeroed when create is set; else null.
    virtual ZValue *getMember(const char *memberName, bool create);

    const char *name = nullptr;
    ZPropertiesArray properties;
    ZValue ownValue;   // written when a script assigns to the object itself
    ZValue readValue;  // always {this, Object}: handed out when the object is read
    VySceneScript *context = nullptr;
};
