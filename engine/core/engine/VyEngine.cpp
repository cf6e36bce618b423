/*
 * Brings the engine up in stages, reads its configuration, and takes it all down again in a fixed
 * order. Start-up runs as startModules, beginInit and finishInit: beginInit reads the
 * configuration and content list and sets the first package building, and finishInit waits for
 * that build and opens a scene. The stages are separate so that a caller can run frames between
 * the last two; m_startingContent carries the package from one to the other. The destructor ends
 * the loader first, then deletes packages, resources and modules.
 */
#include "engine/core/engine/VyEngine.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/save/VySaveWriter.h"
#include "framework/graphics/KBatch.h"
#include "framework/sound/KSound.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

// Modules are attached once the resource manager exists but before data/game.cfg is read, so
// attach cannot rely on configuration values.
VyEngine::VyEngine(VyEngineHost *owner, VyEngineModuleList modules)
    : m_host(owner), m_modules(std::move(modules)), m_packages(std::make_unique<VyContentPackages>(*this)),
      m_saveWriter(std::make_unique<VySaveWriter>()), m_input(std::make_unique<VyInputProducer>()) {
    m_resourceManager = std::make_unique<VyResourceManager>(this);
    for (const auto &m : m_modules) m->attach(*this);

    m_config.gameConfig = getConfiguration("data/game.cfg");
    m_config.linksConfig = getConfiguration("links.cfg");

    m_config.localizationCharset = configInt("localization.charset", 0);
    m_config.qpxAdsPosition = configInt("ios.qpx.ads.position", -1);
}

void VyEngine::init() {
    startModules();
    beginInit();
    finishInit();
}

void VyEngine::startModules() {
    // The flag lets a caller run this stage early; the call at the top of beginInit then does
    // nothing.
    if (m_modulesStarted) return;
    m_modulesStarted = true;
    ZStringTable::instance().registerPredefinedIdentifiers();
    // The texture format is settled before any module starts, so start can already read it.
    selectTextureFormat();
    for (const auto &m : m_modules) m->start(*this);
}

void VyEngine::beginInit() {
    startModules();
    createBatch();

    m_config.texturesConfig = getConfiguration("data/textures.cfg");
    m_config.hoverConfig = getConfiguration("data/hover.cfg");
    m_config.systemScenesConfig = getConfiguration("data/systemScenes.cfg");
    m_config.missingSoundsConfig = getConfiguration("data/missing_sounds.cfg");
    VyConfiguration *contentList = getConfiguration("data/content.cfg");

    ZStringTable &strings = ZStringTable::instance();
    std::vector<ZContentInfo> &named = m_packages->list().named;
    if (contentList) {
        const auto &values = contentList->values();
        for (int i = 0; i < values.count(); i++) {
            const VyConfigurationValue *value = values[i];
            // The key is stored as it stands and only the value is interned here, so the key must
            // already be an interned string, as ZContentInfo requires.
            named.push_back(ZContentInfo{value->key, strings.intern(value->value())});
        }
    }
    // A missing content.cfg and an empty one both end here. finishInit tests the same list and
    // returns early too.
    if (named.empty()) {
        showNoContentError();
        return;
    }

    if (m_config.atlasesOn) loadAtlasMaps();

    const ZContentInfo *mainInfo = m_packages->findContent(strings.find("main"));
    if (!mainInfo) {
        KLog::info("Loading error", "No content named \"main\" in data/content.cfg");
    } else if (std::unique_ptr<VyEngineContent> made = m_packages->createContent(mainInfo->folder, mainInfo->name)) {
        // The pointer only observes: ownership moves to m_packages on the next line. The package
        // has to be current before startFirstBuild, which builds the current one.
        m_startingContent = made.get();
        m_packages->setCurrentContent(std::move(made));
        m_packages->startFirstBuild();
    }
}

void VyEngine::finishInit() {
    if (m_packages->list().named.empty()) return;  // beginInit told the player there is nothing to play
    if (VyEngineContent *content = m_startingContent) {
        // Cleared at once, so a second call would not open the scene again.
        m_startingContent = nullptr;
        // The build must have ended before the options are adopted, since it keeps its option
        // values apart while it runs.
        m_packages->finishContentBuild();
        // What a build on the loader thread left to the main thread.
        content->adoptOptions();
        applyInputSettings();
        // With no restart name the scene passed is null, which leaves the start-up scene to open.
        const char *sceneName = s_restartSceneName[0] ? ZStringTable::instance().intern(s_restartSceneName) : nullptr;
        content->gotoScene(sceneName);
        content->setResumeMark(1);
    }

    if (m_host) m_host->resetFrameTiming();
}

// The game cannot run without a content: the player is told, and the game ends at the end of
// this frame. The box leaves full screen and shows a hidden cursor while it is up.
void VyEngine::showNoContentError() {
    // The fixed words take 38 characters, so the 64 extra bytes hold them and the terminating zero
    // beside the path.
    char text[KSystem::kPathSize + 64];
    snprintf(text, sizeof text, "No content to load in the game folder %s", KSystem::getDataPath());
    KLog::error("Loading error", "%s", text);
    KSystem::showWarning("Loading error.", text);
    m_runState.quitRequested = true;
    s_restartSceneName[0] = 0;
}

void VyEngine::selectTextureFormat() {
    const bool atlasesOn = configInt("textures.atlas", 1) == 1;
    char format[32] = {};
    const char *text = m_config.gameConfig ? m_config.gameConfig->getText("textures.atlas_format", "dds") : "dds";
    // Copies at most 31 characters; the zeroed array keeps the text terminated. The cast matters
    // because tolower is undefined for negative char values.
    for (size_t i = 0; i + 1 < sizeof format && text[i]; i++)
        format[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));

    // "dds" and any unknown name stay 0; "PNG", for example, is lowered to "png" and gives 2.
    int atlasFormat = 0;
    if (strcmp(format, "pvrt") == 0) atlasFormat = 1;
    else if (strcmp(format, "png") == 0) atlasFormat = 2;
    else if (strcmp(format, "pkm") == 0) atlasFormat = 3;
    else if (strcmp(format, "tga") == 0) atlasFormat = 4;
    m_config.atlasesOn = atlasesOn;
    m_config.atlasFormat = atlasFormat;
}

void VyEngine::loadAtlasMaps() {
    m_config.atlasConfig = getConfiguration("data/atlas/atlas.cfg");
    for (const auto &m : m_modules) m->loadAtlasMaps(*this);
}

void VyEngine::createBatch() {
    // Bound state and input are reset on every call, even when the batch already exists and is
    // kept.
    m_bound = Bound{};
    m_input->clear();
    if (m_batch) return;
    m_batch.reset(KBatch::create());
    if (m_batch && !m_batch->allocate(kBatchQuads)) KLog::error("Game", "cannot allocate the engine batch");
}

VyEngine::~VyEngine() {
    // The loader thread works on the packages, so it has to end before anything is torn down.
    m_packages->waitForLoader();
    m_runState.initialised = false;
    m_runState.shuttingDown = true;

    m_packages->deleteAll();
    // What the packages saved is whole on the disk before the program goes on to end.
    m_saveWriter->wait();
    // deleteAll forgets only the list read from content.cfg; the generated entries are dropped
    // here.
    m_packages->list().generated.clear();

    // Modules stop in the reverse of their start order, while the resource manager and batch still
    // exist.
    for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) (*it)->stop(*this);
    m_resourceManager.reset();
    m_batch.reset();
    m_bound = Bound{};
    // What the resources referred to (the video manager) goes with the modules, after them.
    m_modules.clear();

    KSound::shutdown();
    if (m_host) m_host->freeSpareBuffers();
}

VyConfiguration *VyEngine::getConfiguration(const char *path) {
    return m_resourceManager->getConfiguration(path, true);
}

int VyEngine::configInt(const char *key, int fallback) const {
    // The fallback covers both a missing game.cfg and a missing key; a key that is present wins
    // even when its value is 0.
    const VyConfigurationValue *value = m_config.gameConfig ? m_config.gameConfig->findValue(key) : nullptr;
    return value ? value->integer : fallback;
}

float VyEngine::configFloat(const char *key, float fallback) const {
    const VyConfigurationValue *value = m_config.gameConfig ? m_config.gameConfig->findValue(key) : nullptr;
    return value ? value->number : fallback;
}

bool VyEngine::hasConfigValue(const char *key) const {
    return m_config.gameConfig && m_config.gameConfig->findValue(key);
}

const char *VyEngine::intern(const char *text) { return ZStringTable::instance().intern(text); }

void VyEngine::setRestartSceneName(const char *name) {
    if (!name) name = "";
    // The size includes the terminating zero, so the longest name accepted is one character
    // shorter and the strcpy below fits.
    if (strlen(name) >= kRestartSceneNameSize) {
        KLog::error("Game", "restart scene name '%s' is too long, the start-up scene opens instead", name);
        s_restartSceneName[0] = 0;
        return;
    }
    strcpy(s_restartSceneName, name);
}
