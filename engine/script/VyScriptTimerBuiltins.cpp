// Timers and signals: after, after_fx, signal, wait, abort, and the signal handler `on`.

#include "engine/script/VyScriptLanguageBuiltins.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZIdentifiers.h"

#include <climits>
#include <cmath>

namespace {

// Seconds to ticks of 10 ms, rounded half away from zero (no minimum).
int ticksOf(float seconds) {
    // 0.25 seconds gives 25 ticks, and 0.004 gives 0. When roundToInt refuses the value, NaN
    // counts as no delay and anything too large is held at the int limit, about 248 days, instead
    // of overflowing.
    int ticks = 0;
    if (roundToInt(static_cast<double>(seconds) * 100.0, ticks)) return ticks;
    return std::isnan(seconds) ? 0 : (seconds > 0 ? INT_MAX : INT_MIN);
}

// Null when the parameter is missing or is not a signal; the callers then do nothing and report no
// error.
VyScriptSignal *signalAt(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value && value->type == ZValueType::Signal ? static_cast<VyScriptSignal *>(value->object) : nullptr;
}

void after(VySceneScript &script, VyScriptCommand &command, bool fx) {
    if (VyScriptClosure *closure = command.makeClosure(script, 1, fx)) {
        closure->countdown = ticksOf(command.numberParam(script, 0, 0.0f));
        script.timedClosures.append(closure);
    }
    // Counted even when no closure was made. Counting here makes the game wait from the tick in
    // which the command runs; the fx form never holds it up.
    if (!fx) script.content().tickReport().countPending();
}

void runAfter(VySceneScript &script, VyScriptCommand &command) { after(script, command, false); }
void runAfterFx(VySceneScript &script, VyScriptCommand &command) { after(script, command, true); }

void runSignal(VySceneScript &script, VyScriptCommand &command) {
    VyScriptSignal *signal = signalAt(script, command, 0);
    if (!signal) return;
    const int ticks = ticksOf(command.numberParam(script, 1, 0.0f));
    // A delay that rounds to 0 ticks, such as 0.004 seconds, becomes a raise request. Otherwise
    // the new delay replaces one still running: 0.5 seconds sets 50 ticks whatever was left.
    if (ticks <= 0) signal->raiseRequest = true;
    else signal->delay = ticks;
}

// Ties the block to the signal in the list of waiting closures. Unlike `after`, it adds nothing to
// the pending count.
void runWait(VySceneScript &script, VyScriptCommand &command) {
    VyScriptSignal *signal = signalAt(script, command, 0);
    if (!signal) return;
    if (VyScriptClosure *closure = command.makeClosure(script, 1, false)) {
        closure->signal = signal;
        script.waitingClosures.append(closure);
    }
}

// Zero can stand for no countdown because runSignal stores only positive delays. A raise already
// requested and the closures waiting for the signal are left alone.
void runAbort(VySceneScript &script, VyScriptCommand &command) {
    if (VyScriptSignal *signal = signalAt(script, command, 0)) signal->delay = 0;
}

// The block runs only if the signal has fired and its active value is a number that rounds to at
// least 1; 0.4 rounds to 0 and keeps the handler off.
void runOn(VySceneScript &script, VyScriptCommand &command) {
    VyScriptSignal *signal = signalAt(script, command, 0);
    if (!signal || !signal->hasFired()) return;
    int active = 0;
    if (!signal->active.isNumber() || !roundToInt(signal->active.number, active) || active <= 0) return;
    command.runBlockParam(script, 1, true);
}

}  // namespace

// Both `after` names need their own handler, since the fx flag is fixed by the wrapper and not
// read from the command.
void installTimerBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::after, runAfter);
    runtime.setHandler(ZId::after_fx, runAfterFx);
    runtime.setHandler(ZId::signal, runSignal);
    runtime.setHandler(ZId::wait, runWait);
    runtime.setHandler(ZId::abort, runAbort);
    runtime.setHandler(ZId::on, runOn);
}
