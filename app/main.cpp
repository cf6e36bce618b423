// The program entry: the game folder is the current directory; no command line is read.

#include "engine/core/app/VyGame.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/resources/VyResourceHooks.h"
#include "framework/system/KSystem.h"

int main() {
    KSystem::initialize();
    // The engine's neighbour modules plug into it before the first engine is built.
    vyInstallResourceHooks();
    vyInstallMedia();
    vyInstallLocale();
    return gameMain();
}
