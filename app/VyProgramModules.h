#pragma once
// The program's engine modules, in start order: the one list that the program and its tests
// hand to the game (gameMain(&vyProgramModules)). A new module is one more line in the .cpp, after
// the modules it uses.

#include "engine/core/engine/VyEngineModule.h"

VyEngineModuleList vyProgramModules();
