/*
 * Fills the engine's hook table with functions that pass each call on to the engine's resource
 * manager or its atlases. They capture nothing and work on the engine they are handed, so one
 * installation serves whichever engine makes the call.
 */
#include "engine/core/resources/VyResourceHooks.h"

#include "engine/core/app/VyGame.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHooks.h"
#include "engine/core/resources/VyAtlas.h"
#include "engine/core/resources/VyResourceManager.h"

void vyInstallResourceHooks() {
    VyEngineHooks &hooks = VyEngineHooks::get();
    hooks.createResourceManager = [](VyEngine &engine) {
        // An existing manager is kept, so a second call does not replace it and lose its
        // resources.
        if (!engine.resourceManager) engine.resourceManager = new VyResourceManager(&engine);
    };
    hooks.deleteResourceManager = [](VyEngine &engine) {
        delete engine.resourceManager;
        // Cleared so that the hooks testing for a manager do nothing afterwards, and a later
        // create makes a new one.
        engine.resourceManager = nullptr;
    };
    hooks.getConfiguration = [](VyEngine &engine, const char *path) -> VyConfiguration * {
        // A configuration may be asked for before createResourceManager has run; the manager made
        // here is then the one that hook finds.
        if (!engine.resourceManager) engine.resourceManager = new VyResourceManager(&engine);
        return engine.resourceManager->getConfiguration(path, true);
    };
    hooks.unloadGraphics = [](VyEngine &engine) {
        if (engine.resourceManager) engine.resourceManager->unloadGraphics();
    };
    hooks.reloadGraphics = [](VyEngine &engine) {
        if (engine.resourceManager) engine.resourceManager->reloadGraphics();
    };
    hooks.pauseVideos = [](VyEngine &engine) {
        if (engine.resourceManager) engine.resourceManager->pauseVideos();
    };
    hooks.resumeVideos = [](VyEngine &engine) {
        if (engine.resourceManager) engine.resourceManager->resumeVideos();
    };
    hooks.updateSoundVolumes = [](VyEngine &engine) {
        if (engine.resourceManager) engine.resourceManager->updateSoundVolumes();
    };
    hooks.loadAtlasMaps = [](VyEngine &engine) {
        VyAtlases::loadAtlasMaps(engine.atlases, &engine, engine.resourceManager);
    };
    hooks.deleteAtlases = [](VyEngine &engine) { VyAtlases::deleteAtlases(engine.atlases); };
}
