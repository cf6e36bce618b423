/*
 * Builds the list of modules that the engine is started with. The order is fixed by the sequence
 * of calls and matters, because a module has to come after those it uses: resources, media, locale
 * and script lead, and the content, gameplay and minigame modules follow. Input replay is the one
 * conditional entry and goes last, so its presence leaves the order of the others unchanged.
 */
#include "app/VyProgramModules.h"

#include "engine/replay/VyInputReplay.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/content/builtins/VyElementBuiltinsModule.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/resources/VyResources.h"
#include "engine/gameplay/VyGameplayModule.h"
#include "engine/minigames/ballchain/VyBallChainModule.h"
#include "engine/minigames/bubbleshooter/VyBubbleShooterModule.h"
#include "engine/minigames/match3/ZMatch3Module.h"
#include "engine/minigames/match3classic/VyMatch3ClassicModule.h"
#include "engine/minigames/credits/VyCreditsModule.h"
#include "engine/minigames/guide/VyStrategyGuideModule.h"
#include "engine/minigames/untangle/VyUntangleModule.h"
#include "engine/objects/VyObjectsModule.h"
#include "engine/objects/builtins/VyObjectBuiltins.h"
#include "engine/persist/VyPersistModule.h"
#include "engine/script/VyScriptModule.h"

// Makes new module objects on each call, so two lists share none of them. Reading the replay's
// command file also happens in here, before any module in the list is run by this function's
// caller.
VyEngineModuleList vyProgramModules() {
    VyEngineModuleList modules;
    modules.push_back(std::make_unique<VyResources>());
    modules.push_back(std::make_unique<VyMedia>());
    modules.push_back(std::make_unique<VyLocale>());
    modules.push_back(std::make_unique<VyScriptModule>());
    modules.push_back(std::make_unique<VyObjectsModule>());
    modules.push_back(std::make_unique<VyObjectBuiltinsModule>());
    modules.push_back(std::make_unique<VyPersistModule>());
    modules.push_back(std::make_unique<VyElementBuiltinsModule>());
    modules.push_back(std::make_unique<VyContentModule>());
    modules.push_back(std::make_unique<VyGameplayModule>());
    modules.push_back(std::make_unique<NSMatch3::ZMatch3Module>());
    modules.push_back(std::make_unique<VyBallChainModule>());
    modules.push_back(std::make_unique<VyBubbleShooterModule>());
    modules.push_back(std::make_unique<VyMatch3ClassicModule>());
    modules.push_back(std::make_unique<VyUntangleModule>());
    modules.push_back(std::make_unique<VyCreditsModule>());
    modules.push_back(std::make_unique<VyStrategyGuideModule>());
    // The test tool that plays scripted input, only when a test names its file.
    if (auto replay = VyInputReplay::fromEnvironment()) modules.push_back(std::move(replay));
    // Holds 17 modules in a normal run and 18 with a replay.
    return modules;
}
