#pragma once
// The script passes the content drives, in one place: linking a context, its init blocks, the
// five per-tick passes, calling a script function and raising a signal. The content calls the
// script language only through these, so that what the language runs stays its own business.
// Threads: those of the context given.

#include "engine/core/base/ZValue.h"

class VySceneScript;
class VyScriptFunction;
class VyScriptSignal;

namespace VyContentScripts {

void link(VySceneScript &script);
// Every init block of the context, once.
void runInit(VySceneScript &script);

// The per-tick passes, in the order a tick runs them.
void tickTimedClosures(VySceneScript &script);
void tickSignals(VySceneScript &script);
void tickWaitingClosures(VySceneScript &script);
void tickCommands(VySceneScript &script);
void endTick(VySceneScript &script);

// A function the scripts declared (or a native bound to it).
bool isDeclared(const VyScriptFunction *function);
// Calls a function with one argument or none; a null function does nothing.
void call(VyScriptFunction *function, const ZValue *argument = nullptr);
// Asks for a raise of the signal at the next signal pass.
void raise(VyScriptSignal *signal);

}  // namespace VyContentScripts
