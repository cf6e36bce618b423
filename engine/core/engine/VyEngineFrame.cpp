// The engine's per-frame work, the content loader thread and the content swap,
// the options applied every tick, texture binding, error reports, the survey link, the
// text-scale bracket, pause and resume, and the HD/SD graphics switch.

#include <cstdio>
#include <cstring>

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZNotificationCenter.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"
#include "framework/system/KThread.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindow.h"

// ---- per frame --------------------------------------------------------------------------------

void VyEngine::frame() {
    if (!currentContent) return;

    {
        KFrameTrace::Span span("swap");
        swapInLoadedContent();
    }

    std::lock_guard<std::recursive_mutex> guard(m_engineLock);
    if (m_loading.load()) currentContent->showLoadingPercentage(m_loadingPercentage.load());
    if (active) {
        m_input->readWindow(host ? host->hostWindow() : nullptr);
        {
            KFrameTrace::Span span("modules");
            for (const auto &m : m_modules) m->frame(*this);
        }
        {
            KFrameTrace::Span span("update");
            currentContent->update();
        }
        if (active) {
            {
                KFrameTrace::Span span("draw");
                currentContent->draw();
            }
            KFrameTrace::Span span("after draw");
            for (const auto &m : m_modules) m->frameDrawn(*this);
        }
    }
}

// A content that finished loading replaces the current one once the current content's script has
// moved its transition to the switching state. A pushed content stays alive; any other is deleted.
void VyEngine::swapInLoadedContent() {
    // A build that loads a profile's save is not waited for: it ends once its thread has, and the
    // scripts hear of the save a tick before the swap.
    if (m_switchProfile.attached && !isLoaderRunning()) finishContentBuild();
    if (switchOnHold()) return;
    // A content built for the switch is waited for once the switch is due (not under the hand-over
    // lock, which its thread takes to hand the content over).
    if (currentContent->transitionState() == VyEngineContent::kTransitionSwitching) finishContentBuild();
    std::lock_guard<std::mutex> guard(m_handOverLock);
    VyEngineContent *loaded = m_loadedContent.load();
    if (!loaded) return;
    if (currentContent->transitionState() != VyEngineContent::kTransitionSwitching) return;

    loaded->setTransitionState(VyEngineContent::kTransitionSwitching);
    loaded->adoptOptions();
    if (pushedContent != currentContent) {
        currentContent->stopBackgroundMusic();
        deleteContent(currentContent);
    }
    currentContent = loaded;
    m_loadedContent.store(nullptr);
    if (strcmp(loaded->contentName() ? loaded->contentName() : "", "se") == 0)
        ZNotificationCenter::defaultCenter().postNotificationName("data_se_content_loaded");
}

// ---- content switching ------------------------------------------------------------------------

bool VyEngine::isLoaderRunning() const { return m_loaderThread && !m_loaderThread->isFinished(); }

void VyEngine::waitForLoader() { m_loaderThread.reset(); }

void VyEngine::noteOptionsAtLoadStart() {
    if (!host) return;
    for (int i = 0; i < VyEngineHost::kOptionCount; i++) {
        const auto option = static_cast<VyEngineHost::Option>(i);
        if (const ZValue *cell = host->optionCell(option)) optionsAtLoadStart[i] = *cell;
        else optionsAtLoadStart[i].setNumber(host->optionVolume(option));
    }
}

bool VyEngine::startContentLoad(const char *name) {
    // A build for a switch is the main thread's own work moved aside: it ends first.
    finishContentBuild();
    if (isLoaderRunning()) {
        KLog::error("Game", "content \"%s\" is not loaded while another content loads", name ? name : "");
        return false;
    }
    m_loaderThread.reset();
    if (currentContent && configInt("scenes.transition.on_content_change", 0) == 1) {
        currentContent->setTransitionState(VyEngineContent::kTransitionContentChange);
        currentContent->setTransitionFactor(1.0f);
    }
    noteOptionsAtLoadStart();

    // The thread keeps the name: the interned copy lives until the process ends. It is set before
    // the thread starts and read only by it.
    m_loaderContentName = ZStringTable::instance().intern(name);
    auto thread = std::make_unique<KThread>();
    if (!thread->start(&VyEngine::loaderThreadMain, this)) {
        KLog::error("Game", "cannot start the content loader thread");
        return false;
    }
    m_loaderThread.reset(thread.release());
    return true;
}

void VyEngine::loaderThreadMain(void *user, void *) {
    auto *engine = static_cast<VyEngine *>(user);
    engine->contentLoadThread(engine->m_loaderContentName);
}

void VyEngine::pushContent(const char *name) {
    name = ZStringTable::instance().intern(name);
    if (!checkContentExists(name)) return;
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        pushedContent = currentContent;
    }
    startContentLoad(name);
}

const ZContentInfo *VyEngine::findContent(const char *name) const {
    for (const ZContentInfo &info : contents)
        if (info.name == name) return &info;
    return nullptr;
}

const ZGeneratedContentInfo *VyEngine::findGeneratedContent(const char *name) const {
    for (const auto &info : generatedContents)
        if (info->name == name) return info.get();
    return nullptr;
}

bool VyEngine::checkContentExists(const char *name) {
    name = ZStringTable::instance().intern(name);
    if (findContent(name) || findGeneratedContent(name)) return true;
    char text[kMaxReportText + 1];
    snprintf(text, sizeof text, "ERROR: The requested content \"%s\" does not exist!", name ? name : "");
    reportError(text);
    return false;
}

void VyEngine::contentLoadThread(const char *name) {
    if (!name) return;
    name = ZStringTable::instance().intern(name);
    const ZContentInfo *info = findContent(name);
    const ZGeneratedContentInfo *generated = info ? nullptr : findGeneratedContent(name);
    if (!info && !generated) {
        char text[kMaxReportText + 1];
        snprintf(text, sizeof text, "ERROR: The requested content \"%s\" does not exist!", name);
        reportError(text);
        return;
    }

    VyEngineContent *current;
    VyEngineContent *pushed;
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        current = currentContent;
        pushed = pushedContent;
    }
    if (!current) return;

    if (current->contentName() == name) {
        current->signalContentLoaded();
        return;
    }
    if (pushed && pushed->contentName() == name) {
        current->signalContentLoaded();
        pushed->reloadProfiles();
        pushed->replayBackgroundMusic();
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_loadedContent.store(pushed);
        pushedContent = nullptr;
        return;
    }

    buildContent(info ? info->folder : generated->folder, name, current);
}

void VyEngine::buildContent(const char *folder, const char *name, VyEngineContent *current) {
    const bool forSwitch = current == nullptr;
    if (!forSwitch) m_loading.store(true);
    std::unique_ptr<VyEngineContent> content = createContent(folder, name);
    if (content) content->load();
    if (content && forSwitch && m_afterSwitchBuild) m_afterSwitchBuild(*content);
    if (forSwitch) loadRequestedProfile(content.get());
    if (!forSwitch) current->signalContentLoaded();
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_loadedContent.store(content.get());
        if (content) m_ownedContents.push_back(std::move(content));
    }
    if (!forSwitch) m_loading.store(false);
}

bool VyEngine::startContentBuild(const char *name, std::function<void(VyEngineContent &)> afterBuild) {
    // Not from inside another build (a goto in the init blocks of a content being built).
    if (!name || !onMainThread() || m_loading.load() || !currentContent || m_switchBuild || isLoaderRunning() ||
        m_loadedContent.load())
        return false;
    name = ZStringTable::instance().intern(name);
    const ZContentInfo *info = findContent(name);
    const ZGeneratedContentInfo *generated = info ? nullptr : findGeneratedContent(name);
    if ((!info && !generated) || currentContent->contentName() == name) return false;
    if (pushedContent && pushedContent->contentName() == name) return false;

    m_loaderThread.reset();
    noteOptionsAtLoadStart();
    m_loaderContentName = name;
    m_afterSwitchBuild = std::move(afterBuild);
    m_switchRandom = KRandom::fork();
    m_switchBuild = true;
    m_switchProfile = SwitchProfile{};
    auto thread = std::make_unique<KThread>();
    if (!thread->start(&VyEngine::switchBuildThreadMain, this)) {
        m_switchBuild = false;
        m_afterSwitchBuild = nullptr;
        m_switchRandom.reset();
        return false;
    }
    m_loaderThread.reset(thread.release());
    currentContent->signalContentLoaded();
    return true;
}

void VyEngine::switchBuildThreadMain(void *user, void *) {
    auto *engine = static_cast<VyEngine *>(user);
    const char *name = engine->m_loaderContentName;
    const ZContentInfo *info = engine->findContent(name);
    const ZGeneratedContentInfo *generated = info ? nullptr : engine->findGeneratedContent(name);
    KThread::runBehindOtherThreads();
    KRandom::drawFrom(engine->m_switchRandom.get());
    engine->buildContent(info ? info->folder : generated->folder, name, nullptr);
    KRandom::drawFrom(nullptr);
}

void VyEngine::finishContentBuild() {
    // The build's own scripts (on the loader thread) find no content waiting yet, as they would
    // during a build on the main thread.
    if (!onMainThread() || !m_switchBuild) return;
    m_switchBuild = false;
    {
        KFrameTrace::Span span("build wait");
        m_loaderThread.reset();
    }
    KRandom::join(*m_switchRandom);
    m_switchRandom.reset();
    std::function<void(VyEngineContent &)> afterBuild = std::move(m_afterSwitchBuild);
    m_afterSwitchBuild = nullptr;
    if (!m_switchProfile.attached) return;
    m_switchProfile.attached = false;
    m_switchProfile.announced = true;
    if (VyEngineContent *loaded = m_loadedContent.load())
        profileLoaded(loaded, m_switchProfile.path, m_switchProfile.read, std::move(afterBuild));
}

VyEngineContent *VyEngine::waitingContent() {
    finishContentBuild();
    return m_loadedContent.load();
}

VyEngineContent *VyEngine::contentReadyToSwap() {
    if (m_switchProfile.attached) {
        // The next tick hears how the save went.
        if (!isLoaderRunning()) finishContentBuild();
        return nullptr;
    }
    if (m_switchProfile.announced) {
        m_switchProfile.announced = false;
        return m_loadedContent.load();
    }
    return waitingContent();
}

// ---- options ----------------------------------------------------------------------------------

void VyEngine::applyOptions() {
    if (!host) return;
    host->checkFullscreenMode();
    const bool wanted = host->optionSwitch(VyEngineHost::kFullscreen) != 0;
    KWindow *window = host->hostWindow();
    if (wanted != fullscreenState && window) {
        if (window->toggleFullScreen(wanted)) fullscreenState = wanted;
        else host->setOption(VyEngineHost::kFullscreen, fullscreenState ? 1.0f : 0.0f);
    }
    for (const auto &m : m_modules) m->optionsApplied(*this);
}

// ---- pause, resume, graphics switch -----------------------------------------------------------

void VyEngine::pause() {
    if (currentContent) currentContent->pause();
    active = false;
    for (const auto &m : m_modules) m->pause(*this);
}

bool VyEngine::keepsSoundsPausedOnResume() const { return currentContent && currentContent->hasPausedMenu(); }

void VyEngine::resume() {
    active = true;
    for (const auto &m : m_modules) m->resume(*this);
    if (currentContent) {
        const float multiplier = configFloat("particle_multiplier", 1.0f);
        currentContent->resume(multiplier < 0.0f ? 0.0f : multiplier > 1.0f ? 1.0f : multiplier);
    }
    if (host) host->resetFrameTiming();
    applyInputSettings();
}

void VyEngine::applyInputSettings() {
    KInput::mouseEnabled = configInt("disable_mouse", 0) == 0;
    KInput::cursorSpeed = configFloat("cursor_speed", 1.0f);
}

void VyEngine::switchGraphics() {
    resourceManager->unloadGraphics();
    loadAtlasMaps();
    resourceManager->reloadGraphics();
}

// ---- texture binding --------------------------------------------------------------------------

void applyEngineBlendMode(KGraphic *picture, int blendMode) {
    if (!picture) return;
    switch (blendMode) {
        case 1: picture->setBlendFactors(0, 5); break;
        case 2: picture->setBlendFactors(4, 1); break;
        case 3: picture->setBlendFactors(2, 3); break;
        default: picture->setBlendFactors(4, 5); break;
    }
}

void VyEngine::bindPicture(KGraphic *picture, int blendMode) {
    if (!picture) return;
    if (picture == boundGraphic && blendMode == boundBlendMode) return;
    if (boundGraphic && batch) batch->endBatch();
    boundGraphic = picture;
    boundBlendMode = blendMode;
    applyEngineBlendMode(picture, blendMode);
    if (batch) batch->beginBatch(picture);
}

void VyEngine::unbindTexture() {
    if (!boundGraphic) return;
    if (batch) batch->endBatch();
    boundGraphic = nullptr;
}

// ---- reports and links ------------------------------------------------------------------------

void VyEngine::reportError(const char *text) {
    if (!errorCallback || reportLevel < 0 || !text) return;
    // The callback the host installed decides where the text goes (the program's logs it).
    errorCallback(text, errorUserData);
}

void VyEngine::openSurveyLink() {
    const VyConfigurationValue *value = linksConfig ? linksConfig->findValue("survey_link") : nullptr;
    if (!value) return;
    char url[KSystem::kPathSize];
    snprintf(url, sizeof url, "%s", value->value());
    KSystem::openUrl(url);
}

// ---- text scale -------------------------------------------------------------------------------

float VyEngine::textScaleX(float x) const {
    const float centre = layout().wideScreenWidth * 0.5f;
    return (x - centre) * layout().textScale + centre;
}

float VyEngine::textScaleY(float y) const {
    const float centre = (host ? host->gameDescription().screenHeight : layout().visibleHeight) * 0.5f;
    return (y - centre) * layout().textScale + centre;
}

void VyEngine::beginTextScale() {
    if (!host) return;
    host->saveWorldView();
    VyEngineHost::View view = host->worldView();
    const float scale = layout().textScale != 0.0f ? layout().textScale : 1.0f;
    view.x = view.x - view.zoom * layout().offsetX;
    view.zoom = view.zoom / scale;
    host->setWorldView(view.x, view.y, view.angle, view.zoom);
    host->reapplyClip();
}

void VyEngine::endTextScale() {
    if (!host) return;
    host->restoreWorldView();
    host->reapplyClip();
}
