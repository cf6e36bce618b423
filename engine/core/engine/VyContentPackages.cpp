// The content packages: the list, the packages alive, the loader thread and the swap.

#include "engine/core/engine/VyContentPackages.h"

#include <cstdio>
#include <cstring>

#include "engine/core/base/ZNotificationCenter.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KLog.h"

VyContentPackages::VyContentPackages(VyEngine &engine) : m_engine(engine) {}

void VyContentPackages::deleteAll() {
    m_loaderThread.reset();
    m_list.named.clear();
    // A package waiting for the swap goes first, then a pushed one, then the current one.
    std::lock_guard<std::mutex> guard(m_handOverLock);
    for (VyEngineContent *content : {m_loaded.exchange(nullptr), m_pushed, m_current})
        if (content) deleteContent(content);
    m_pushed = m_current = m_cameBack = nullptr;
    m_owned.clear();
}

// ---- the list ---------------------------------------------------------------------------------

const ZContentInfo *VyContentPackages::findContent(const char *name) const {
    for (const ZContentInfo &info : m_list.named)
        if (info.name == name) return &info;
    return nullptr;
}

const ZGeneratedContentInfo *VyContentPackages::findGeneratedContent(const char *name) const {
    for (const auto &info : m_list.generated)
        if (info->name == name) return info.get();
    return nullptr;
}

bool VyContentPackages::checkContentExists(const char *name) {
    name = ZStringTable::instance().intern(name);
    if (findContent(name) || findGeneratedContent(name)) return true;
    char text[VyEngine::kMaxReportText + 1];
    snprintf(text, sizeof text, "ERROR: The requested content \"%s\" does not exist!", name ? name : "");
    m_engine.reportError(text);
    return false;
}

// ---- the packages alive -----------------------------------------------------------------------

// The first module that builds packages makes it; with none, no package can be built.
std::unique_ptr<VyEngineContent> VyContentPackages::createContent(const char *folder, const char *name) {
    for (const auto &m : m_engine.modules())
        if (std::unique_ptr<VyEngineContent> content = m->createContent(m_engine, folder, name)) return content;
    KLog::info("Loading error", "no content packages can be built in this program");
    return nullptr;
}

void VyContentPackages::setCurrentContent(std::unique_ptr<VyEngineContent> content) {
    std::lock_guard<std::mutex> guard(m_handOverLock);
    m_current = content.get();
    if (content) m_owned.push_back(std::move(content));
}

void VyContentPackages::deleteContent(VyEngineContent *content) {
    for (auto it = m_owned.begin(); it != m_owned.end(); ++it) {
        if (it->get() != content) continue;
        m_owned.erase(it);
        return;
    }
}

// A content that finished loading replaces the current one once the current content's script has
// moved its transition to the switching state. A pushed content stays alive; any other is deleted.
void VyContentPackages::swapInLoadedContent() {
    // A build that loads a profile's save is not waited for: it ends once its thread has, and the
    // scripts hear of the save a tick before the swap.
    if (m_switchProfile.attached && !isLoaderRunning()) finishContentBuild();
    if (switchOnHold()) return;
    // A content built for the switch is waited for once the switch is due (not under the hand-over
    // lock, which its thread takes to hand the content over).
    if (m_current->transitionState() == VyEngineContent::kTransitionSwitching) finishContentBuild();
    VyEngineContent *loaded = nullptr;
    bool cameBack = false;
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        loaded = m_loaded.load();
        if (!loaded) return;
        if (m_current->transitionState() != VyEngineContent::kTransitionSwitching) return;

        loaded->setTransitionState(VyEngineContent::kTransitionSwitching);
        loaded->adoptOptions();
        if (m_pushed != m_current) {
            m_current->stopBackgroundMusic();
            deleteContent(m_current);
        }
        m_current = loaded;
        m_loaded.store(nullptr);
        cameBack = loaded == m_cameBack;
        m_cameBack = nullptr;
        if (strcmp(loaded->contentName() ? loaded->contentName() : "", "se") == 0)
            ZNotificationCenter::defaultCenter().postNotificationName("data_se_content_loaded");
    }
    // A pushed package that comes back reads the profile list the packages after it may have
    // changed: here, once the one it replaces has stopped running (and saving), not when the
    // loader handed it back, so that a change made during that package's fade-out is seen too.
    // Outside the hand-over lock: the reload may run a script.
    if (cameBack) loaded->reloadProfiles();
}

// ---- switching --------------------------------------------------------------------------------

bool VyContentPackages::isLoaderRunning() const { return m_loaderThread && !m_loaderThread->isFinished(); }

void VyContentPackages::waitForLoader() { m_loaderThread.reset(); }

void VyContentPackages::noteOptionsAtLoadStart() {
    VyEngineHost *host = m_engine.host();
    if (!host) return;
    for (int i = 0; i < VyEngineHost::kOptionCount; i++) {
        const auto option = static_cast<VyEngineHost::Option>(i);
        if (const ZValue *cell = host->optionCell(option)) m_optionsAtLoadStart[i] = *cell;
        else m_optionsAtLoadStart[i].setNumber(host->optionVolume(option));
    }
}

bool VyContentPackages::startContentLoad(const char *name) {
    // A build for a switch is the main thread's own work moved aside: it ends first.
    finishContentBuild();
    if (isLoaderRunning()) {
        KLog::error("Game", "content \"%s\" is not loaded while another content loads", name ? name : "");
        return false;
    }
    m_loaderThread.reset();
    if (m_current && m_engine.configInt("scenes.transition.on_content_change", 0) == 1) {
        m_current->setTransitionState(VyEngineContent::kTransitionContentChange);
        m_current->setTransitionFactor(1.0f);
    }
    noteOptionsAtLoadStart();

    // The thread keeps the name: the interned copy lives until the process ends. It is set before
    // the thread starts and read only by it.
    m_loaderContentName = ZStringTable::instance().intern(name);
    auto thread = std::make_unique<KThread>();
    if (!thread->start(&VyContentPackages::loaderThreadMain, this)) {
        KLog::error("Game", "cannot start the content loader thread");
        return false;
    }
    m_loaderThread.reset(thread.release());
    return true;
}

void VyContentPackages::loaderThreadMain(void *user, void *) {
    auto *packages = static_cast<VyContentPackages *>(user);
    packages->contentLoadThread(packages->m_loaderContentName);
}

void VyContentPackages::pushContent(const char *name) {
    name = ZStringTable::instance().intern(name);
    if (!checkContentExists(name)) return;
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_pushed = m_current;
    }
    startContentLoad(name);
}

void VyContentPackages::contentLoadThread(const char *name) {
    if (!name) return;
    name = ZStringTable::instance().intern(name);
    const ZContentInfo *info = findContent(name);
    const ZGeneratedContentInfo *generated = info ? nullptr : findGeneratedContent(name);
    if (!info && !generated) {
        char text[VyEngine::kMaxReportText + 1];
        snprintf(text, sizeof text, "ERROR: The requested content \"%s\" does not exist!", name);
        m_engine.reportError(text);
        return;
    }

    VyEngineContent *current;
    VyEngineContent *pushed;
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        current = m_current;
        pushed = m_pushed;
    }
    if (!current) return;

    if (current->contentName() == name) {
        current->signalContentLoaded();
        return;
    }
    if (pushed && pushed->contentName() == name) {
        current->signalContentLoaded();
        pushed->replayBackgroundMusic();
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_loaded.store(pushed);
        m_cameBack = pushed;
        m_pushed = nullptr;
        return;
    }

    buildContent(info ? info->folder : generated->folder, name, current);
}

void VyContentPackages::buildContent(const char *folder, const char *name, VyEngineContent *current) {
    const bool forSwitch = current == nullptr;
    if (!forSwitch) m_loading.store(true);
    std::unique_ptr<VyEngineContent> content = createContent(folder, name);
    if (content) content->load();
    if (content && forSwitch && m_afterSwitchBuild) m_afterSwitchBuild(*content);
    if (forSwitch) loadRequestedProfile(content.get());
    if (!forSwitch) current->signalContentLoaded();
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_loaded.store(content.get());
        if (content) m_owned.push_back(std::move(content));
    }
    if (!forSwitch) m_loading.store(false);
}

bool VyContentPackages::startContentBuild(const char *name, std::function<void(VyEngineContent &)> afterBuild,
                                          bool loadsProfile) {
    // Not from inside another build (a goto in the init blocks of a content being built).
    if (!name || !m_engine.onMainThread() || m_loading.load() || !m_current || m_switchBuild || isLoaderRunning() ||
        m_loaded.load())
        return false;
    name = ZStringTable::instance().intern(name);
    const ZContentInfo *info = findContent(name);
    const ZGeneratedContentInfo *generated = info ? nullptr : findGeneratedContent(name);
    if ((!info && !generated) || m_current->contentName() == name) return false;
    if (m_pushed && m_pushed->contentName() == name) return false;

    m_loaderContentName = name;
    m_afterSwitchBuild = std::move(afterBuild);
    if (!startBuildThread(&VyContentPackages::switchBuildThreadMain, loadsProfile)) {
        m_afterSwitchBuild = nullptr;
        return false;
    }
    m_current->signalContentLoaded();
    return true;
}

bool VyContentPackages::startBuildThread(KThread::Function threadMain, bool loadsProfile) {
    m_loaderThread.reset();
    noteOptionsAtLoadStart();
    m_switchRandom = KRandom::fork();
    m_switchBuild = true;
    m_switchProfile = SwitchProfile{};
    // No thread runs yet: the request is there before the build can look for it.
    if (loadsProfile && m_current) {
        m_switchProfile.path = m_current->profileSavePath(m_loaderContentName);
        m_switchProfile.requested = true;
        m_switchProfile.attached = true;
    }
    auto thread = std::make_unique<KThread>();
    if (!thread->start(threadMain, this)) {
        m_switchBuild = false;
        m_switchRandom.reset();
        return false;
    }
    m_loaderThread.reset(thread.release());
    return true;
}

void VyContentPackages::switchBuildThreadMain(void *user, void *) {
    auto *packages = static_cast<VyContentPackages *>(user);
    const char *name = packages->m_loaderContentName;
    const ZContentInfo *info = packages->findContent(name);
    const ZGeneratedContentInfo *generated = info ? nullptr : packages->findGeneratedContent(name);
    KThread::runBehindOtherThreads();
    KRandom::drawFrom(packages->m_switchRandom.get());
    packages->buildContent(info ? info->folder : generated->folder, name, nullptr);
    KRandom::drawFrom(nullptr);
}

void VyContentPackages::startFirstBuild() {
    if (!m_current || m_switchBuild || isLoaderRunning()) return;
    if (!startBuildThread(&VyContentPackages::firstBuildThreadMain)) m_current->load();
}

void VyContentPackages::firstBuildThreadMain(void *user, void *) {
    auto *packages = static_cast<VyContentPackages *>(user);
    // The splash's frames have time to spare, and the build many of them to be done in.
    KThread::runFarBehindOtherThreads();
    KRandom::drawFrom(packages->m_switchRandom.get());
    packages->m_current->load();
    KRandom::drawFrom(nullptr);
}

void VyContentPackages::finishContentBuild() {
    // The build's own scripts (on the loader thread) find no content waiting yet, as they would
    // during a build on the main thread.
    if (!m_engine.onMainThread() || !m_switchBuild) return;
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
    if (VyEngineContent *loaded = m_loaded.load())
        profileLoaded(loaded, m_switchProfile.path, m_switchProfile.read, std::move(afterBuild));
}

VyEngineContent *VyContentPackages::waitingContent() {
    finishContentBuild();
    return m_loaded.load();
}

VyEngineContent *VyContentPackages::contentReadyToSwap() {
    if (m_switchProfile.attached) {
        // The next tick hears how the save went.
        if (!isLoaderRunning()) finishContentBuild();
        return nullptr;
    }
    if (m_switchProfile.announced) {
        m_switchProfile.announced = false;
        return m_loaded.load();
    }
    return waitingContent();
}

// ---- a profile's save loaded into a freshly built package -------------------------------------

void VyContentPackages::loadProfile() {
    if (attachProfileLoad()) return;
    m_loaderThread.reset();  // waits for the loader to end
    VyEngineContent *current = m_current;
    VyEngineContent *loaded = waitingContent();
    if (!current || !loaded) return;
    const std::string path = current->profileSavePath(loaded->contentName());
    profileLoaded(loaded, path, path.empty() || loaded->loadGame(path.c_str()), nullptr);
}

bool VyContentPackages::attachProfileLoad() {
    if (!m_switchBuild || !m_engine.onMainThread() || !m_current) return false;
    std::string path = m_current->profileSavePath(m_loaderContentName);
    std::lock_guard<std::mutex> guard(m_handOverLock);
    if (m_switchProfile.closed) return false;
    m_switchProfile.path = std::move(path);
    m_switchProfile.requested = true;
    m_switchProfile.attached = true;
    return true;
}

void VyContentPackages::loadRequestedProfile(VyEngineContent *content) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_switchProfile.closed = true;
        if (!m_switchProfile.requested) return;
        path = m_switchProfile.path;
    }
    m_switchProfile.read = content && (path.empty() || content->loadGame(path.c_str()));
}

void VyContentPackages::profileLoaded(VyEngineContent *loaded, std::string path, bool read,
                                      std::function<void(VyEngineContent &)> afterBuild) {
    VyEngineContent *current = m_current;
    if (!current) return;
    if (read) {
        current->raiseActiveSignal("profile_loaded");
        return;
    }
    const char *name = loaded->contentName();
    {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_loaded.store(nullptr);
        deleteContent(loaded);
    }
    // A failed load put the previous save in the bad one's place: the package is built again and
    // that save loaded into it. The save is asked for with the build, not after its thread has
    // started: a build that ran ahead of a busy main thread would otherwise be done first and
    // come up without it.
    if (FILE *again = std::fopen(path.c_str(), "rb")) {
        std::fclose(again);
        KLog::info("Profiles", "loading '%s' again from the previous save", name ? name : "");
        if (!startContentBuild(name, std::move(afterBuild), true)) startContentLoad(name);
        return;
    }
    current->raiseActiveSignal("corrupted_profile");
}
