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
#include "framework/system/KThread.h"

VyEngine::VyEngine(VyEngineHost *owner, VyEngineModuleList modules)
    : host(owner), m_modules(std::move(modules)), m_saveWriter(std::make_unique<VySaveWriter>()),
      m_input(std::make_unique<VyInputProducer>()) {
    resourceManager = std::make_unique<VyResourceManager>(this);
    for (const auto &m : m_modules) m->attach(*this);

    gameConfig = getConfiguration("data/game.cfg");
    linksConfig = getConfiguration("links.cfg");

    localizationCharset = configInt("localization.charset", 0);
    qpxAdsPosition = configInt("ios.qpx.ads.position", -1);
}

void VyEngine::init() {
    beginInit();
    finishInit();
}

void VyEngine::beginInit() {
    ZStringTable::instance().registerPredefinedIdentifiers();
    selectTextureFormat();
    for (const auto &m : m_modules) m->start(*this);
    createBatch();

    texturesConfig = getConfiguration("data/textures.cfg");
    hoverConfig = getConfiguration("data/hover.cfg");
    systemScenesConfig = getConfiguration("data/systemScenes.cfg");
    missingSoundsConfig = getConfiguration("data/missing_sounds.cfg");
    VyConfiguration *contentList = getConfiguration("data/content.cfg");

    ZStringTable &strings = ZStringTable::instance();
    if (contentList) {
        const auto &values = contentList->values();
        for (int i = 0; i < values.count(); i++) {
            const VyConfigurationValue *value = values[i];
            contents.push_back(ZContentInfo{value->key, strings.intern(value->value())});
        }
    }
    if (contents.empty()) {
        showNoContentError();
        return;
    }

    if (atlasesOn) loadAtlasMaps();

    const ZContentInfo *mainInfo = findContent(strings.find("main"));
    if (!mainInfo) {
        KLog::info("Loading error", "No content named \"main\" in data/content.cfg");
    } else if (std::unique_ptr<VyEngineContent> made = createContent(mainInfo->folder, mainInfo->name)) {
        m_startingContent = made.get();
        setCurrentContent(std::move(made));
        m_startingContent->beginLoad();
    }
}

void VyEngine::finishInit() {
    if (contents.empty()) return;  // beginInit told the player there is nothing to play
    if (VyEngineContent *content = m_startingContent) {
        m_startingContent = nullptr;
        content->finishLoad();
        const char *sceneName = s_restartSceneName[0] ? ZStringTable::instance().intern(s_restartSceneName) : nullptr;
        content->gotoScene(sceneName);
        content->setResumeMark(1);
    }

    if (host) host->resetFrameTiming();
}

// The first module that builds packages makes it; with none, no package can be built.
std::unique_ptr<VyEngineContent> VyEngine::createContent(const char *folder, const char *name) {
    for (const auto &m : m_modules)
        if (std::unique_ptr<VyEngineContent> content = m->createContent(*this, folder, name)) return content;
    KLog::info("Loading error", "no content packages can be built in this program");
    return nullptr;
}

void VyEngine::setCurrentContent(std::unique_ptr<VyEngineContent> content) {
    std::lock_guard<std::mutex> guard(m_handOverLock);
    currentContent = content.get();
    if (content) m_ownedContents.push_back(std::move(content));
}

void VyEngine::deleteContent(VyEngineContent *content) {
    for (auto it = m_ownedContents.begin(); it != m_ownedContents.end(); ++it) {
        if (it->get() != content) continue;
        m_ownedContents.erase(it);
        return;
    }
}

// The game cannot run without a content: the player is told, and the game ends at the end of
// this frame. The box leaves full screen and shows a hidden cursor while it is up.
void VyEngine::showNoContentError() {
    char text[KSystem::kPathSize + 64];
    snprintf(text, sizeof text, "No content to load in the game folder %s", KSystem::getDataPath());
    KLog::error("Loading error", "%s", text);
    KSystem::showWarning("Loading error.", text);
    quitRequested = true;
    s_restartSceneName[0] = 0;
}

void VyEngine::selectTextureFormat() {
    const bool atlasesOn = configInt("textures.atlas", 1) == 1;
    char format[32] = {};
    const char *text = gameConfig ? gameConfig->getText("textures.atlas_format", "dds") : "dds";
    for (size_t i = 0; i + 1 < sizeof format && text[i]; i++)
        format[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));

    int atlasFormat = 0;
    if (strcmp(format, "pvrt") == 0) atlasFormat = 1;
    else if (strcmp(format, "png") == 0) atlasFormat = 2;
    else if (strcmp(format, "pkm") == 0) atlasFormat = 3;
    else if (strcmp(format, "tga") == 0) atlasFormat = 4;
    this->atlasesOn = atlasesOn;
    this->atlasFormat = atlasFormat;
}

void VyEngine::loadAtlasMaps() {
    atlasConfig = getConfiguration("data/atlas/atlas.cfg");
    for (const auto &m : m_modules) m->loadAtlasMaps(*this);
}

void VyEngine::createBatch() {
    boundGraphic = nullptr;
    boundBlendMode = 0;
    m_input->clear();
    if (batch) return;
    batch.reset(KBatch::create());
    if (batch && !batch->allocate(kBatchQuads)) KLog::error("Game", "cannot allocate the engine batch");
}

VyEngine::~VyEngine() {
    m_loaderThread.reset();
    initialised = false;
    shuttingDown = true;

    contents.clear();
    {
        // A package waiting for the swap goes first, then a pushed one, then the current one.
        std::lock_guard<std::mutex> guard(m_handOverLock);
        for (VyEngineContent *content : {m_loadedContent.exchange(nullptr), pushedContent, currentContent})
            if (content) deleteContent(content);
        pushedContent = currentContent = nullptr;
        m_ownedContents.clear();
    }
    // What the packages saved is whole on the disk before the program goes on to end.
    m_saveWriter->wait();
    generatedContents.clear();

    for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) (*it)->stop(*this);
    resourceManager.reset();
    batch.reset();
    boundGraphic = nullptr;
    // What the resources referred to (the video manager) goes with the modules, after them.
    m_modules.clear();

    KSound::shutdown();
    if (host) host->freeSpareBuffers();
}

VyConfiguration *VyEngine::getConfiguration(const char *path) { return resourceManager->getConfiguration(path, true); }

int VyEngine::configInt(const char *key, int fallback) const {
    const VyConfigurationValue *value = gameConfig ? gameConfig->findValue(key) : nullptr;
    return value ? value->integer : fallback;
}

float VyEngine::configFloat(const char *key, float fallback) const {
    const VyConfigurationValue *value = gameConfig ? gameConfig->findValue(key) : nullptr;
    return value ? value->number : fallback;
}

bool VyEngine::hasConfigValue(const char *key) const { return gameConfig && gameConfig->findValue(key); }

const char *VyEngine::intern(const char *text) { return ZStringTable::instance().intern(text); }

void VyEngine::setRestartSceneName(const char *name) {
    if (!name) name = "";
    if (strlen(name) >= kRestartSceneNameSize) {
        KLog::error("Game", "restart scene name '%s' is too long, the start-up scene opens instead", name);
        s_restartSceneName[0] = 0;
        return;
    }
    strcpy(s_restartSceneName, name);
}
