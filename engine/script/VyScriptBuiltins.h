#pragma once
// The catalogue of the main built-in table: every command word of the script language with its
// kind and parameter signature, in table order, ending with the end record.
//
// The runtime copies the catalogue into its own main table (VyScriptRuntime), where the modules
// that build the handlers install them at engine start (VyScriptRuntime::setHandler). Until a
// handler is installed, a command's record runs a handler that logs once that the command is not
// built yet; the commands that do nothing on this platform run an empty handler; include, init,
// fun, task and action have no handler (the compiler and the passes handle them).

#include "engine/script/VyScriptCommand.h"

constexpr int kMainScriptCommandCount = 247;

// The constant catalogue: kMainScriptCommandCount records and the end record.
const VyScriptCommandDescription *mainScriptCommandCatalogue();

// The handler of the commands that do nothing.
void scriptCommandDoesNothing(VySceneScript &script, VyScriptCommand &command);
// The handler of the commands whose handler is not installed: logs "Script: <name> is not built
// yet, WARNING" the first time each command runs.
void scriptCommandNotBuilt(VySceneScript &script, VyScriptCommand &command);
