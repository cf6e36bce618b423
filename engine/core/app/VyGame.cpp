#include "engine/core/app/VyGame.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyDrawWarmUp.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/pack/ZArchiveResourceLoader.h"
#include "framework/resource/KResource.h"
#include "framework/sound/KSound.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KLog.h"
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

VyGame::VyGame(VyEngineModuleFactory modules) : m_modules(modules) {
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
}

VyGame::~VyGame() {
    engine.reset();
    splash.reset();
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
    if (KSystem::activateRunningInstance(getGameFolderName())) {
        KLog::info("Game", "another copy of \"%s\" is running: it is asked to come to the front, and this one ends",
                   getGameFolderName());
        return true;
    }
    loadOptionsAndOpenWindow();
    if (!window) return false;
    // Before the first frame of play, so that none carries the driver's first use of a drawing
    // state: a state a frame behind the splash, which shows at once.
    m_drawWarmUp = std::make_unique<VyDrawWarmUp>(window);
    // The window shows: the memory the first scenes' pictures and textures will take is faulted
    // in while the splash plays.
    KSystem::warmHeap(KSystem::kWarmHeapBytes);
    splash = std::make_unique<VySplashScreen>(this);
    while (frame()) {}
    return true;
}

// ---- the frame step ---------------------------------------------------------------------------

bool VyGame::frame() {
    if (!window) return false;
    if (!suspended) {
        updateTiming();
        // Every frame starts from the clear colour: what the frame leaves uncovered shows no trace
        // of the frames before it.
        window->setWorldView(0, 0, 0, 1.0f, true);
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
        KFrameTrace::label("splash");
        // The splash's first frame draws only its own states; each frame after it draws one of
        // the warm-up's first, which the splash's own clear then covers.
        if (m_drawWarmUp && splash->elapsed > 0.0 && !m_drawWarmUp->step()) m_drawWarmUp.reset();
        {
            KFrameTrace::Span span("splash");
            splash->update();
        }
        // The engine starts while the splash fades out, a step a frame: the engine and its
        // modules, then the first content, which is built on the loader thread during the
        // splash's last frames.
        if (!engine && splash->isFadingOut()) startEngine();
        else if (engineInitPending) beginEngineInit();
        if (splash->isFinished()) {
            splash.reset();
            // The next frame finishes the engine's start and draws the first content's first
            // frame: it starts as soon as the splash's last one is shown.
            if (window) window->resetFrameTiming();
        }
        return;
    }

    // What the splash's frames left of the warm-up is drawn before the first frame of play.
    if (m_drawWarmUp) {
        m_drawWarmUp->finish();
        m_drawWarmUp.reset();
    }
    if (!engine) startEngine();
    if (engineInitPending) beginEngineInit();
    if (!engine->runState().initialised) {
        KFrameTrace::Span span("engine start end");
        engine->finishInit();
        engine->runState().initialised = true;
        engine->runState().active = true;
        if (window) window->resetFrameTiming();
        timeAccumulator = 0;
    }

    if (engine->runState().initialised) {
        engine->frame();
        if (engine->runState().quitRequested) {
            if (engine->runState().restartRequested) {
                engine.reset();
            } else if (window) {
                window->setQuitRequested(true);
            }
        }
    }
}

void VyGame::startEngine() {
    KFrameTrace::Span span("engine start");
    engine = std::make_unique<VyEngine>(this, m_modules ? m_modules() : VyEngineModuleList{});
    // The engine's error reports (script errors above all) go to the log.
    engine->hooks().errorCallback = [](const char *text, void *) { KLog::error("Script", "%s", text); };
    engine->startModules();
    engineInitPending = true;
}

void VyGame::beginEngineInit() {
    KFrameTrace::Span span("engine start");
    engineInitPending = false;
    engine->beginInit();
}

// ---- pause and resume -------------------------------------------------------------------------

void VyGame::pause() {
    KSound::pauseAll();
    if (!engine || !engine->runState().initialised) return;
    engine->pause();
}

void VyGame::resume() {
    if (!window || !window->isActive()) return;
    suspended = false;

    const bool engineRuns = engine && engine->runState().initialised;
    KSound::resumeAll(engineRuns && engine->keepsSoundsPausedOnResume());
    if (engineRuns) engine->resume();
}

// ---- events -----------------------------------------------------------------------------------

bool VyGame::onWindowEvent(KEvent *event) {
    VyGame *game = s_instance;
    if (!game || !event) return true;
    // The splash takes the input while it shows, the engine after it (an engine begun during
    // the splash sees nothing that was meant for the splash).
    if (game->splash) game->splash->input().take(*event);
    else if (game->engine) game->engine->input().take(*event);
    switch (event->type) {
        case KEvent::kActivated: game->resume(); break;
        case KEvent::kDeactivated: game->pause(); break;
        case KEvent::kSuspend:
            if (game->optionSwitch(kFullscreen) != 0) game->suspended = true;
            break;
        case KEvent::kResume: game->suspended = false; break;
        case KEvent::kLowMemory: KLog::warning("Game", "LOW MEMORY"); break;
        default: break;
    }
    return true;
}

// ---- shutdown ---------------------------------------------------------------------------------

void VyGame::shutdown() {
    if (engine) {
        // An engine begun during the splash ends without its content's clean-up: it never ran.
        if (engine->runState().initialised) {
            if (engine->packages().current()) engine->packages().current()->cleanUp();
            engine->runState().shuttingDown = true;
            if (engine->hasConfigValue("game.is_survey") && engine->configInt("game.is_survey", 0) > 0)
                engine->openSurveyLink();
        }
        engine.reset();
    }
    // Pictures go before the device they live on.
    splash.reset();

    KTrueText::deleteSharedBatch();
    KResource::shutdown();

    delete window;
    window = nullptr;
    ZArchiveResourceLoader::destroyInstance();

    saveOptions();
}

// ---- program entry ----------------------------------------------------------------------------

int gameMain(VyEngineModuleFactory modules) {
    srand(static_cast<unsigned>(time(nullptr)));
    auto game = std::make_unique<VyGame>(modules);
    VyGame::setInstance(game.get());
    game->createStateFolder();
    game->run();
    game.reset();
    VyGame::setInstance(nullptr);
    return 0;
}
