#pragma once
// The catalogue of the main built-in table: every command word of the script language with its
// kind and parameter signature, in table order, ending with the end record.
//
// The runtime copies the catalogue into its own main table (VyScriptRuntime), where the modules
// that build the handlers install them at engine start (VyScriptRuntime::setHandler). Until a
// module installs a handler, a command's record runs one that logs once that no module provides
// the command; the commands that do nothing on this platform run an empty handler; include, init,
// fun, task and action have no handler (the compiler and the passes handle them).

#include "engine/script/VyScriptCommand.h"

constexpr int kMainScriptCommandCount = 247;

// The constant catalogue: kMainScriptCommandCount records and the end record.
const VyScriptCommandDescription *mainScriptCommandCatalogue();

// The handler of the commands that do nothing.
void scriptCommandDoesNothing(VySceneScript &script, VyScriptCommand &command);
// The handler of a command no module provides (none of the program's modules installed one): logs
// "Script: no module provides <name>, WARNING" the first time each command runs.
void scriptCommandNoModuleProvides(VySceneScript &script, VyScriptCommand &command);
