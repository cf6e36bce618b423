// Control-flow built-ins: do, if, if2 to if4, while, for, for_each, call, execute_immediately,
// and the value comparison that every conditional built-in shares.

#include "engine/script/VyScriptLanguageBuiltins.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZIdentifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

bool compareScriptValues(const ZValue *a, const char *op, const ZValue *b) {
    if (!op) return false;
    const bool aNumber = a && a->isNumber(), bNumber = b && b->isNumber();
    if (aNumber || bNumber) {
        const float x = a ? a->numberOr0() : 0.0f, y = b ? b->numberOr0() : 0.0f;
        const bool equal = std::fabs(x - y) <= 0.0001f;
        switch (op[0]) {
            case '=': return equal;
            case '<':
                if (op[1] == 0) return !equal && x < y;
                if (op[1] == '=') return equal || x < y;
                if (op[1] == '>') return !equal;
                return false;
            case '>':
                if (op[1] == 0) return !equal && x > y;
                if (op[1] == '=') return equal || x > y;
                return false;
            default: return false;
        }
    }
    if ((a && a->isText()) || (b && b->isText())) {
        const char *s = a && a->isText() && a->text ? a->text : "";
        const char *t = b && b->isText() && b->text ? b->text : "";
        const bool equal = strcmp(s, t) == 0;
        return op[0] == '=' ? equal : !equal;
    }
    const bool aEmpty = !a || a->isNone(), bEmpty = !b || b->isNone();
    if (aEmpty || bEmpty) {
        if (op[0] == '<' && op[1] == '>') return !(aEmpty && bEmpty);
        if (op[0] == '=') return aEmpty && bEmpty;
    }
    const bool same = (a ? a->integer64 : 0) == (b ? b->integer64 : 0);
    return op[0] == '=' ? same : !same;
}

namespace {

// The comparison word of an if or while, resolved when the script is linked if it is a constant
// text: how two numbers compare under it. 0 when it is not constant (a variable): the word is
// read at every run.
enum CompareCode : uint32_t {
    kCompareRead = 0,
    kCompareEqual,         // "=" and every word that starts with '='
    kCompareLess,          // "<"
    kCompareLessEqual,     // "<="
    kCompareNotEqual,      // "<>"
    kCompareGreater,       // ">"
    kCompareGreaterEqual,  // ">="
    kCompareNever,         // any other word: no two numbers compare under it
};

uint32_t linkCompareWord(const VyScriptCommand &command) {
    if (command.parameterCount() < 3) return kCompareRead;
    const ZValue &cell = command.parameters[1];
    if (!cell.isText() || !cell.text) return kCompareRead;
    const char *op = cell.text;
    switch (op[0]) {
        case '=': return kCompareEqual;
        case '<':
            return op[1] == 0     ? kCompareLess
                   : op[1] == '=' ? kCompareLessEqual
                   : op[1] == '>' ? kCompareNotEqual
                                  : kCompareNever;
        case '>': return op[1] == 0 ? kCompareGreater : op[1] == '=' ? kCompareGreaterEqual : kCompareNever;
        default: return kCompareNever;
    }
}

// Two numbers under a linked comparison word, as compareScriptValues compares them.
inline bool compareNumbers(float x, uint32_t code, float y) {
    const bool equal = std::fabs(x - y) <= 0.0001f;
    switch (code) {
        case kCompareEqual: return equal;
        case kCompareLess: return !equal && x < y;
        case kCompareLessEqual: return equal || x < y;
        case kCompareNotEqual: return !equal;
        case kCompareGreater: return !equal && x > y;
        case kCompareGreaterEqual: return equal || x > y;
        default: return false;
    }
}

// The condition of an if or while (parameters 0 to 2). Two plain numbers under a linked word are
// compared in place; everything else goes through compareParams.
inline bool linkedCondition(VySceneScript &script, VyScriptCommand &command) {
    const uint32_t code = command.linkedWords;
    if (code != kCompareRead && (command.expressions & 5u) == 0) [[likely]] {
        const ZValue *a = command.operand(0), *b = command.operand(2);
        if (a && b && a->isNumber() && b->isNumber()) [[likely]]
            return compareNumbers(a->number, code, b->number);
        return compareScriptValues(a, command.parameters[1].text, b);
    }
    return compareParams(script, command, 0, 1, 2);
}

}  // namespace

bool compareParams(VySceneScript &script, VyScriptCommand &command, int ia, int iop, int ib) {
    const ZValue *a = command.param(script, ia);
    const char *op = command.textParam(script, iop);
    const ZValue *b = command.param(script, ib);
    return compareScriptValues(a, op, b);
}

namespace {

int roundedParam(VySceneScript &script, VyScriptCommand &command, int i, int fallback) {
    const float x = command.numberParam(script, i, static_cast<float>(fallback));
    int out = 0;
    if (roundToInt(x, out)) return out;
    return std::isnan(x) ? 0 : (x > 0 ? INT32_MAX : INT32_MIN);
}

// The report of a loop stopped by one of the runtime's bounds; the run stops with it.
[[gnu::noinline, gnu::cold]] bool stopLoop(VySceneScript &script, VyScriptCommand &command, bool loopOver) {
    const VyScriptRuntime::Limits &limits = script.runtime().limits;
    char text[112];
    if (loopOver)
        snprintf(text, sizeof text, "%s stopped after %lld iterations", command.description->name,
                 static_cast<long long>(limits.loopIterations));
    else
        snprintf(text, sizeof text, "%s stopped: the run went past %lld loop rounds", command.description->name,
                 static_cast<long long>(limits.runRounds));
    command.reportError(script, text);
    script.content().run().abort();
    return false;
}

// Counts one more iteration of a loop; past the runtime's bound of one loop, or of all the loops
// of the run together (loops inside loops), the run stops with an error.
inline bool loopMayGoOn(VySceneScript &script, VyScriptCommand &command, int64_t &iterations) {
    VyScriptContent &content = script.content();
    if (content.run().aborted()) return false;
    const VyScriptRuntime::Limits &limits = content.runtime().limits;
    const bool loopOver = ++iterations > limits.loopIterations;
    if (!loopOver && content.run().countRound(limits.runRounds)) [[likely]]
        return true;
    return stopLoop(script, command, loopOver);
}

void runDo(VySceneScript &script, VyScriptCommand &command) { command.runBlockParam(script, 0, true); }

void runIf(VySceneScript &script, VyScriptCommand &command) {
    command.runBlockParam(script, linkedCondition(script, command) ? 3 : 5, false);
}

void runIfN(VySceneScript &script, VyScriptCommand &command, int n) {
    bool result = compareParams(script, command, 0, 1, 2);
    for (int k = 1; k < n; k++) {
        const bool next = compareParams(script, command, 4 * k, 4 * k + 1, 4 * k + 2);
        const char *logic = command.textParam(script, 4 * k - 1);
        if (!logic) return script.reportError("Missing logic operand", nullptr, 0);
        if (logic[0] == '&') {
            result = result && next;
        } else if (logic[0] == '|') {
            if (result) break;
            result = next;
        } else {
            script.reportErrorf("Unknown logic operand \"%s\"", logic);
        }
    }
    if (result) command.runBlockParam(script, 4 * n - 1, false);
    else command.runBlockParam(script, 4 * n + 1, false);
}

void runIf2(VySceneScript &script, VyScriptCommand &command) { runIfN(script, command, 2); }
void runIf3(VySceneScript &script, VyScriptCommand &command) { runIfN(script, command, 3); }
void runIf4(VySceneScript &script, VyScriptCommand &command) { runIfN(script, command, 4); }

void runWhile(VySceneScript &script, VyScriptCommand &command) {
    int64_t iterations = 0;
    while (linkedCondition(script, command)) {
        if (!loopMayGoOn(script, command, iterations)) break;
        command.runBlockParam(script, 3, false);
    }
}

void runFor(VySceneScript &script, VyScriptCommand &command) {
    ZValue *variable = command.param(script, 0, true);
    if (!variable) return;
    const ZValue saved = *variable;
    const int64_t first = roundedParam(script, command, 1, 1);
    const int64_t last = roundedParam(script, command, 2, 0);
    const int64_t step = roundedParam(script, command, 3, 1);
    int64_t iterations = 0;
    VyScriptBlock *body = command.blockWrittenAt(4);
    for (int64_t i = first; step != 0 && (step > 0 ? i <= last : i >= last); i += step) {
        if (!loopMayGoOn(script, command, iterations)) break;
        variable->setNumber(static_cast<float>(i));
        if (body) body->run(script);
        else command.runBlockParam(script, 4, false);
    }
    *variable = saved;
}

void runForEach(VySceneScript &script, VyScriptCommand &command) {
    if (!script.scene()) return;
    ZValue *variable = command.param(script, 0, true);
    if (!variable) return;
    const ZValue saved = *variable;
    const ZValue *collection = command.param(script, 1);
    VyScriptContent &content = script.content();
    if (collection && collection->type == ZValueType::Group && collection->object) {
        auto *group = static_cast<ZSceneGroup *>(collection->object);
        for (int i = 0; i < content.groupElementCount(group) && !content.run().aborted(); i++) {
            variable->setObject(content.groupElement(group, i), ZValueType::Element);
            command.runBlockParam(script, 2, false);
        }
    } else if (ZScriptArray *array = collection ? arrayOf(*collection) : nullptr) {
        for (int i = 0; i < array->count() && !content.run().aborted(); i++) {
            ZValue *slot = (*array)[i];
            *variable = slot ? *slot : ZValue();
            command.runBlockParam(script, 2, false);
        }
    }
    *variable = saved;
}

// The argument positions (1 to 8) of a call that hold a word, one bit each, resolved when the
// script is linked: a position empty then stays empty, so a run looks at the others only.
constexpr int kCallFormals = 8, kCallBody = 9;
constexpr uint32_t kCallArgumentsLinked = 1u << 31;

uint32_t linkCallArguments(const VyScriptCommand &command) {
    uint32_t given = kCallArgumentsLinked;
    const int last = std::min(kCallFormals, command.parameterCount() - 1);
    for (int i = 1; i <= last; i++)
        if (!command.parameters[i].isNone()) given |= 1u << i;
    return given;
}

// A value cell that is written before it is read: a call fills only the cells it uses.
union ZValueRoom {
    ZValue value;
    ZValueRoom() {}
};

void runCall(VySceneScript &script, VyScriptCommand &command) {
    const ZValue *target = (command.expressions & 1u) == 0 ? command.operand(0) : command.param(script, 0);
    if (!target || target->type != ZValueType::Function || !target->object) return;
    auto *function = static_cast<VyScriptFunction *>(target->object);
    VyScriptCommand *declaration = function->declaration;
    if (!declaration || declaration->parameterCount() <= kCallBody || !function->context) {
        if (!function->nativeHandler) return;
        VyScriptContent &content = script.content();
        VyScriptCommand *previous = content.callingCommand();
        content.setCallingCommand(&command);
        function->call(true, 0);
        content.setCallingCommand(previous);
        return;
    }
    // The arguments bind their formals in order up to the first empty one: an argument after a
    // gap (or after a variable that holds nothing) leaves its formal as it is.
    if (!(command.linkedWords & kCallArgumentsLinked)) command.linkedWords = linkCallArguments(command);
    int given[kCallFormals];
    ZValueRoom arguments[kCallFormals];
    int count = 0;
    const uint32_t positions = command.linkedWords & ~kCallArgumentsLinked;
    for (int i = 1; i <= kCallFormals && (positions >> i) & 1u; i++) {
        const ZValue *value = (command.expressions >> i) & 1u ? command.param(script, i) : command.operand(i);
        if (!value || value->isNone()) break;
        given[count] = i;
        arguments[count++].value = *value;
    }
    VySceneScript &own = *function->context;
    VyScriptBlock *body = declaration->blockWrittenAt(kCallBody);
    if (body) body->resetLocals();
    ZValue *formals[kCallFormals];
    ZValueRoom saved[kCallFormals];
    for (int k = 0; k < count; k++) {
        ZValue &formal = declaration->parameters[given[k]];
        formals[k] = formal.isNone() ? nullptr
                     : formal.type == ZValueType::Variable && formal.object
                         ? static_cast<VyScriptVariable *>(formal.object)->value
                         : own.deref(formal, true);
        if (!formals[k]) continue;
        saved[k].value = *formals[k];
        *formals[k] = arguments[k].value;
    }
    if (body) {
        // What function->call does for a body written in place, without going through the
        // position again: the function's task and its body current while the body runs.
        VyScriptContent &content = own.content();
        VyScriptTask *caller = content.currentTask();
        if (function->task && function->task != caller) content.setCurrentTask(function->task);
        VyScriptBlock *previous = content.currentBlock();
        content.setCurrentBlock(body);
        body->run(own);
        content.setCurrentBlock(previous);
        if (content.currentTask() != caller) content.setCurrentTask(caller);
    } else {
        function->call(false, 0);
    }
    for (int k = 0; k < count; k++) {
        if (formals[k]) *formals[k] = saved[k].value;
    }
}

void runExecuteImmediately(VySceneScript &script, VyScriptCommand &command) {
    const int before = script.timedClosures.count();
    command.runBlockParam(script, 0, false);
    VyScriptContent &content = script.content();
    const int limit = script.runtime().limits.immediatePasses;
    int passes = 0;
    while (script.timedClosures.count() > before && !content.run().aborted()) {
        if (++passes > limit) {
            char text[96];
            snprintf(text, sizeof text, "execute_immediately stopped after %d passes of closures", limit);
            command.reportError(script, text);
            content.run().abort();
            break;
        }
        for (int i = before; i < script.timedClosures.count(); i++) {
            if (VyScriptClosure *closure = script.timedClosures[i]) closure->countdown = 0;
        }
        script.tickTimedClosures();
    }
}

}  // namespace

void installControlBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::do_, runDo);
    runtime.setHandler(ZId::if_, runIf);
    runtime.setHandler(ZId::if2, runIf2);
    runtime.setHandler(ZId::if3, runIf3);
    runtime.setHandler(ZId::if4, runIf4);
    runtime.setHandler(ZId::while_, runWhile);
    runtime.setLinkHook(ZId::if_, linkCompareWord);
    runtime.setLinkHook(ZId::while_, linkCompareWord);
    runtime.setHandler(ZId::for_, runFor);
    runtime.setHandler(ZId::for_each, runForEach);
    runtime.setHandler(ZId::call, runCall);
    runtime.setLinkHook(ZId::call, linkCallArguments);
    runtime.setHandler(ZId::execute_immediately, runExecuteImmediately);
}
