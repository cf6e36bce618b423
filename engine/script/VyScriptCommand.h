#pragma once
// Compiled statements: the record of a built-in (VyScriptCommandDescription), one compiled
// statement (VyScriptCommand) with its run of parameter cells, and a block of statements
// (VyScriptBlock) with its optional local scope.
//
// Descriptions are constant data of the built-in tables. Commands, parameter cells, blocks and
// scopes come from the pools of the scene's script context and live as long as it.

#include "engine/script/VyScriptNameList.h"
#include "engine/script/VyScriptRecords.h"

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <vector>

class VySceneScript;
class VyScriptTask;
class VySound;
class ZSceneElement;
class ZSceneGroup;
struct VyScriptBlock;
struct VyScriptClosure;
struct VyScriptCommand;
struct VyScriptVariable;

enum class VyScriptCommandKind : int32_t {
    Command = 0,   // a plain command run by its handler
    Include = 1,   // compiled in place by the parser, not stored
    Init = 2,      // its block runs once, in the init pass
    Function = 3,  // declares a function
    Task = 4,      // task and action: declare a task with its block
    On = 5,        // a signal handler
    Event = 6,     // an interaction handler, only inside a task block
};

using VyScriptHandler = void (*)(VySceneScript &script, VyScriptCommand &command);
// What a built-in makes of its constant words when the script is linked, kept in the command's
// linkedWords so that a run need not read them again.
using VyScriptLinkHook = uint32_t (*)(const VyScriptCommand &command);

// One record of a built-in table. A table is an array of records ending with a record whose name
// is empty. The name is the interned handle of the command word (the predefined identifiers put
// these very texts in the string table), so words compare by pointer.
struct VyScriptCommandDescription {
    VyScriptCommandKind kind = VyScriptCommandKind::Command;
    const char *name = "";
    const char *signature = "";  // one letter per parameter position
    VyScriptHandler handler = nullptr;
    int32_t signatureLength = 0;
    VyScriptLinkHook linkHook = nullptr;  // set by the built-in that has one (math)

    constexpr VyScriptCommandDescription() = default;
    constexpr VyScriptCommandDescription(VyScriptCommandKind kind, const char *name, const char *signature,
                                         VyScriptHandler handler)
        : kind(kind), name(name), signature(signature), handler(handler), signatureLength(lengthOf(signature)) {}

    bool isEnd() const { return name[0] == 0; }

    static constexpr int32_t lengthOf(const char *text) {
        int32_t n = 0;
        while (text[n]) n++;
        return n;
    }
};

// A parameter cell has the layout of a value. After parsing: empty, a raw word (RawToken), a
// text (signature letter 'X') or a block; linking replaces raw words with resolved values.
using VyScriptParameter = ZValue;

struct VyScriptCommand {
    // The value kinds that param answers through the context's dereference, one bit per type.
    static constexpr uint32_t kExpressionTypes =
        1u << static_cast<int>(ZValueType::Indexing) | 1u << static_cast<int>(ZValueType::Property) |
        1u << static_cast<int>(ZValueType::SceneObject) | 1u << static_cast<int>(ZValueType::Object);

    const VyScriptCommandDescription *description = nullptr;
    VyScriptParameter *parameters = nullptr;  // description->signatureLength consecutive cells
    const char *source = nullptr;             // interned source name of the statement, or null
    int32_t line = 0;                         // its line in the source, 0 when unknown
    uint32_t linkedWords = 0;                 // the description's linkHook result
    // The positions (below 32) whose cell the link made an expression (indexing, member, scene
    // object, script object), one bit each. The other cells hold a variable reference or a plain
    // value for good: the one change after the link (a #&name cell re-pointed at another
    // profile's variable, or emptied) keeps them so. Built-ins read those through operand().
    uint32_t expressions = 0;

    int parameterCount() const { return description ? description->signatureLength : 0; }
    char letterAt(int i) const { return description->signature[i]; }
    VyScriptCommandKind kind() const { return description->kind; }

    // Resolves the raw words of the parameters and links nested blocks (VyScriptLinker.cpp).
    void link(VySceneScript &script);

    // ---- parameter accessors (VyScriptAccessors.cpp) ----

    // The cell parameter i denotes (null when out of range or denoting nothing). Variables and
    // plain values are answered here; expressions go through the context's dereference.
    ZValue *param(VySceneScript &script, int i, bool write = false) {
        if (i < 0 || i >= parameterCount()) return nullptr;
        ZValue &cell = parameters[i];
        // A variable is what a parameter holds most; plain values come next. One bit test tells
        // the expressions apart from the plain values.
        if (cell.type == ZValueType::Variable)
            return cell.object ? static_cast<const VyScriptVariable *>(cell.object)->value : nullptr;
        const auto type = static_cast<uint32_t>(cell.type);
        if (type < 32 && ((kExpressionTypes >> type) & 1u)) return derefParam(script, cell, write);
        return write ? nullptr : &cell;
    }
    // Parameter i of a position within the signature whose bit in expressions is clear: what
    // param answers, without the range and expression tests.
    ZValue *operand(int i) {
        ZValue &cell = parameters[i];
        if (cell.type == ZValueType::Variable)
            return cell.object ? static_cast<const VyScriptVariable *>(cell.object)->value : nullptr;
        return &cell;
    }
    // The same for writing: a variable's value cell, else null.
    ZValue *operandToWrite(int i) {
        ZValue &cell = parameters[i];
        return cell.type == ZValueType::Variable && cell.object
                   ? static_cast<const VyScriptVariable *>(cell.object)->value
                   : nullptr;
    }
    // Parameter i read as a number; the default when absent or of another type.
    float numberParam(VySceneScript &script, int i, float fallback) {
        const ZValue *value = param(script, i);
        return value && value->isNumber() ? value->number : fallback;
    }
    // Parameter i read as a non-null text, else null.
    const char *textParam(VySceneScript &script, int i) {
        const ZValue *value = param(script, i);
        return value && value->isText() ? value->text : nullptr;
    }
    // The first parameter when it is a group; every element of the group gets its save mark.
    ZSceneGroup *groupParam(VySceneScript &script);
    // Parameter i when it is a sound; a sound with variants gives one of them (never the one
    // picked last while there are two or more).
    VySound *soundParam(VySceneScript &script, int index);
    // Runs the block of parameter i: at a 'B' position as the current block (its locals reset
    // first when asked), at a 'b' position in the current block's scope. False when the
    // parameter holds no block.
    bool runBlockParam(VySceneScript &script, int index, bool resetLocals);
    // The block written in place at position i (not one a variable holds), else null: a loop
    // whose body is one runs it each round without reading the position again.
    VyScriptBlock *blockWrittenAt(int i) const {
        if (i < 0 || i >= parameterCount()) return nullptr;
        const ZValue &cell = parameters[i];
        return cell.type == ZValueType::Block ? static_cast<VyScriptBlock *>(cell.object) : nullptr;
    }
    // A closure of the block of parameter i (VyScriptClosure.cpp): the current task and the
    // current block's local values are captured. Null when the parameter is no block, or when the
    // block is empty and no task is current.
    VyScriptClosure *makeClosure(VySceneScript &script, int index, bool fx);

    // The dereference of a cell that is no variable reference (VyScriptAccessors.cpp).
    static ZValue *derefParam(VySceneScript &script, ZValue &cell, bool write);

    // A script error naming this statement's source and line.
    void reportError(VySceneScript &script, const char *text);
};

// A local scope: the variables of a block given at a signature position 'B'.
using VyScriptScope = VyScriptNameList<VyScriptVariable *>;

// A statement as a block run takes it: the handler of its built-in and the statement.
struct VyScriptStep {
    VyScriptHandler handler;
    VyScriptCommand *command;
};

struct VyScriptBlock {
    ZArray<VyScriptCommand *, 0> commands;
    VyScriptScope *locals = nullptr;  // only for blocks at a 'B' position
    // The commands that have a handler, in order, with their handlers, laid out by the link so
    // that a run goes down one array. A run takes them while the block still holds the number of
    // commands it held then (a nested block never changes after it is compiled); else it walks
    // the commands. Handlers are installed when the runtime is made, before any script compiles.
    ZArray<VyScriptStep, 0> steps;
    int linkedCount = -1;

    // Links every command in order, each the context's current command meanwhile, and lays out
    // the steps.
    void linkCommands(VySceneScript &script);
    // The declaration pass over a block: functions and tasks are bound to their statements, and
    // misplaced statements are reported. task is the task whose block this is (null at the top
    // level); it is the content's current task for the walk (VyScriptDeclare.cpp).
    void declare(VySceneScript &script, class VyScriptTask *task);

    // ---- the passes (VyScriptPasses.cpp) ----

    // Runs the init blocks of this block and of its task blocks.
    void runInit(VySceneScript &script);
    // One tick of this block in the content's current mode (ordinary, scan or hint).
    void tick(VySceneScript &script);
    // Runs every command with a handler, in order. A run nested deeper than the runtime's depth
    // limit (a function calling itself without end) is refused with a script error.
    void run(VySceneScript &script);
    // Runs, outside the tick, the handler statements named `handler` (an interned built-in name)
    // in the blocks of this block's task declarations whose task (or sub-task) belongs to element,
    // each task current while its handlers run; the task current before is current again after.
    void runTaskHandlers(VySceneScript &script, const char *handler, const ZSceneElement *element);
    // Every local variable's value becomes none.
    void resetLocals();
    // Acquires every sound a parameter of the block (or of a nested block) refers to, through
    // VySceneScript::acquireSound, unless the scene loads its sounds at run time
    // (VyScriptSounds.cpp). The scene runs it on its top-level block when it loads its resources.
    void preloadSounds(VySceneScript &script);
    // Appends the sounds preloadSounds would acquire, in its order, acquiring none.
    void nameSoundsToPreload(VySceneScript &script, std::vector<VySound *> &sounds);
};
