// The program entry: the game folder is the current directory; no command line is read.

#include "engine/replay/VyInputReplay.h"
#include "app/VyProgramModules.h"
#include "engine/core/app/VyGame.h"
#include "framework/system/KSystem.h"

int main() {
    KSystem::initialize();
    VyInputReplay::prepare();
    return gameMain(&vyProgramModules);
}
