#include "engine/core/app/VyGame.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "engine/core/app/VyScreenLayout.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyEngineHooks.h"
#include "engine/core/engine/VySplashScreen.h"
#include "engine/core/pack/ZArchiveResourceLoader.h"
#include "framework/graphics/KGraphic.h"
#include "framework/resource/KResource.h"
#include "framework/sound/KSound.h"
#include "framework/system/KSystem.h"
#include "framework/text/KTrueText.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindow.h"

namespace {

// Copies at most size - 1 bytes of text and terminates.
void copyBounded(char *out, size_t size, const std::string &text) {
    const size_t length = std::min(text.size(), size - 1);
    memcpy(out, text.data(), length);
    out[length] = 0;
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------

VyGame::VyGame() {
    KSystem::initialize();
    setDefaultOptions();
    ZArchiveResourceLoader::instance()->mountArchive("data.pak");
    readGameDescription();
    collectorsEdition = gameInfo.collectorsEdition;
    wideScreen = gameInfo.wideScreen;
    suspended = false;
    hdGraphics = false;
    clipOn = false;
    options[kMusicFadeOff].setNumber(0.0f);
    computeScreenLayout();
    atlasesOn = true;
    atlasFormat = 0;
}

VyGame::~VyGame() {
    delete engine;
    engine = nullptr;
    delete splash;
    splash = nullptr;
    if (s_instance == this) s_instance = nullptr;
}

// ---- KGame slots ------------------------------------------------------------------------------

const char *VyGame::getWindowTitle() {
    copyBounded(m_windowTitle, sizeof m_windowTitle, gameInfo.gameName);
    return m_windowTitle;
}

const char *VyGame::getGameFolderName() {
    copyBounded(m_folderName, sizeof m_folderName, gameInfo.safeGameName);
    return m_folderName;
}

const char *VyGame::getCompanyFolderName() { return gameInfo.developerName.c_str(); }

const char *VyGame::getGameVersion() { return gameInfo.gameVersion.c_str(); }

bool VyGame::run() {
    if (KSystem::activateRunningInstance(getGameFolderName())) return true;
    loadOptionsAndOpenWindow();
    if (!window) return false;
    splash = new VySplashScreen(this);
    while (frame()) {}
    return true;
}

// ---- the frame step ---------------------------------------------------------------------------

bool VyGame::frame() {
    if (!window) return false;
    if (!suspended) {
        updateTiming();
        engineStep();
        window->setWorldView(0, 0, 0, 1.0f, false);
        frameHook();
        std::this_thread::yield();
        window->flipBackBuffer(true);
    } else {
        // Nothing runs while suspended, but the window's messages must still be handled, or the
        // resume event never arrives.
        window->processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    if (window->isQuitRequested()) {
        shutdown();
        return false;
    }
    if (!window->isActive()) pause();
    return true;
}

void VyGame::engineStep() {
    if (splash) {
        splash->update();
        if (splash->isFinished()) {
            delete splash;
            splash = nullptr;
        }
        return;
    }

    if (!engine) {
        engine = new VyEngine(this);
        engine->init();
        engine->initialised = true;
        engine->active = true;
        if (window) window->resetFrameTiming();
        timeAccumulator = 0;
    }

    if (engine->initialised) {
        engine->frame();
        if (engine->quitRequested) {
            if (engine->restartRequested) {
                delete engine;
                engine = nullptr;
            } else if (window) {
                window->setQuitRequested(true);
            }
        }
    }
}

// ---- pause and resume -------------------------------------------------------------------------

void VyGame::pause() {
    KSound::pauseAll();
    if (!engine || !engine->initialised) return;

    if (VyEngineContent *content = engine->currentContent) {
        content->releaseTakenElement();
        KGraphic *white = content->plainWhitePicture();
        if (white && content->hasScene("paused_menu")) {
            white->setBlendFactors(4, 5);
            white->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
            white->drawRect(0, 0, VyScreenLayout::wideScreenWidth, VyScreenLayout::visibleHeight, 0, 0, 0, 0.75f);
            content->drawSceneNow("paused_menu", VyScreenLayout::offsetX + VyScreenLayout::centreX,
                                  VyScreenLayout::offsetY + VyScreenLayout::centreY);
        }
    }
    engine->active = false;
    VyEngineHooks &hooks = VyEngineHooks::get();
    if (hooks.pauseVideos) hooks.pauseVideos(*engine);
}

void VyGame::resume() {
    if (!window || !window->isActive()) return;
    suspended = false;

    const bool engineRuns = engine && engine->initialised;
    VyEngineContent *content = engineRuns ? engine->currentContent : nullptr;
    KSound::resumeAll(content && content->hasScene("paused_menu"));
    if (!engineRuns) return;

    engine->active = true;
    VyEngineHooks &hooks = VyEngineHooks::get();
    if (hooks.resumeVideos) hooks.resumeVideos(*engine);
    if (content) {
        float multiplier = engine->configFloat("particle_multiplier", 1.0f);
        content->setParticleMultiplier(multiplier < 0.0f ? 0.0f : multiplier > 1.0f ? 1.0f : multiplier);
        content->callRootFunction("on_resume");
        content->setResumeMark(1);
    }
    window->resetFrameTiming();
    timeAccumulator = 0;
    KInput::mouseEnabled = engine->configInt("disable_mouse", 0) == 0;
    KInput::cursorSpeed = engine->configFloat("cursor_speed", 1.0f);
}

// ---- events -----------------------------------------------------------------------------------

bool VyGame::onWindowEvent(KEvent *event) {
    VyGame *game = s_instance;
    if (!game || !event) return true;
    switch (event->type) {
        case KEvent::kButtonDown:
        case KEvent::kKeyDown:
        case KEvent::kChar:
            if (game->engine && game->engine->currentContent) game->engine->currentContent->routeTextInputEvent(event);
            break;
        case KEvent::kActivated: game->resume(); break;
        case KEvent::kDeactivated: game->pause(); break;
        case KEvent::kSuspend:
            if (game->optionSwitch(kFullscreen) != 0) game->suspended = true;
            break;
        case KEvent::kResume: game->suspended = false; break;
        case KEvent::kLowMemory: KSystem::log("LOW MEMORY"); break;
        default: break;
    }
    return true;
}

// ---- shutdown ---------------------------------------------------------------------------------

void VyGame::shutdown() {
    if (engine) {
        if (engine->currentContent) engine->currentContent->callRootFunction("on_cleanup");
        engine->shuttingDown = true;
        if (engine->hasConfigValue("game.is_survey") && engine->configInt("game.is_survey", 0) > 0)
            engine->openSurveyLink();
        delete engine;
        engine = nullptr;
    }
    // Pictures go before the device they live on.
    delete splash;
    splash = nullptr;

    KTrueText::deleteSharedBatch();
    KResource::shutdown();

    delete window;
    window = nullptr;
    ZArchiveResourceLoader::destroyInstance();

    saveOptions();
}

// ---- program entry ----------------------------------------------------------------------------

int gameMain() {
    srand(static_cast<unsigned>(time(nullptr)));
    auto *game = new VyGame;
    VyGame::setInstance(game);
    game->createStateFolder();
    game->run();
    delete game;
    VyGame::setInstance(nullptr);
    return 0;
}
