#include "engine/core/engine/VyEngine.h"

#include <cctype>
#include <cstring>

#include "engine/core/app/VyGame.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyEngineHooks.h"
#include "framework/graphics/KBatch.h"
#include "framework/sound/KSound.h"
#include "framework/system/KSystem.h"
#include "framework/system/KThread.h"
#include "framework/window/KWindow.h"

namespace {

// data/game.cfg keys of the hidden-object colours, in the order of VyEngine::hoColors.
constexpr const char *kHoColorKeys[12] = {
    "ho.color.normal_r",  "ho.color.normal_g",  "ho.color.normal_b",  "ho.color.complex_r",
    "ho.color.complex_g", "ho.color.complex_b", "ho.color.hidden_r",  "ho.color.hidden_g",
    "ho.color.hidden_b",  "ho.color.subzone_r", "ho.color.subzone_g", "ho.color.subzone_b",
};

// Fonts the HUD uses from the start.
constexpr const char *kHudFontKeys[4] = {
    "hud.inventory.font",
    "hud.tooltip.font",
    "hud.ho.inventory_font",
    "hud.ho_riddle.inventory_font",
};

}  // namespace

VyEngineHooks &VyEngineHooks::get() {
    static VyEngineHooks hooks;
    return hooks;
}

VyEngine::VyEngine(VyGame *owner) : game(owner) {
    s_instance.store(this, std::memory_order_release);
    VyEngineHooks &hooks = VyEngineHooks::get();

    if (hooks.createResourceManager) hooks.createResourceManager(*this);

    gameConfig = getConfiguration("data/game.cfg");
    linksConfig = getConfiguration("links.cfg");

    localizationCharset = configInt("localization.charset", 0);
    for (int i = 0; i < 12; i++) hoColors[i] = static_cast<float>(configInt(kHoColorKeys[i], 255)) / 255.0f;
    qpxAdsPosition = configInt("ios.qpx.ads.position", -1);
}

void VyEngine::init() {
    VyEngineHooks &hooks = VyEngineHooks::get();

    if (hooks.createVideoManager) hooks.createVideoManager(*this);
    ZStringTable::instance().registerPredefinedIdentifiers();
    if (!s_builtinTablesRegistered) {
        s_builtinTablesRegistered = true;
        if (hooks.registerBuiltinTables) hooks.registerBuiltinTables();
    }
    if (hooks.loadGlyphSets) hooks.loadGlyphSets(*this);
    selectTextureFormat();
    if (hooks.runFontGenerator) hooks.runFontGenerator(*this);
    if (hooks.setFontInUse) {
        for (const char *key : kHudFontKeys) hooks.setFontInUse(*this, configInt(key, 0), true);
    }
    if (hooks.loadLocalization) hooks.loadLocalization(*this);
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
            auto *info = new ZContentInfo;
            info->name = value->key;
            info->folder = strings.intern(value->value());
            contents.append(info);
        }
    }
    if (contents.count() == 0) {
        showNoContentError();
        return;
    }

    if (game && game->atlasesOn) loadAtlasMaps();

    const ZContentInfo *mainInfo = contents.find(strings.find("main"));
    if (!mainInfo) {
        KSystem::log("Loading error: No content named \"main\" in data/content.cfg");
    } else if (!hooks.createContent) {
        KSystem::log("Loading error: no content packages can be built in this program");
    } else if (VyEngineContent *content = hooks.createContent(*this, mainInfo->folder, mainInfo->name)) {
        currentContent = content;
        content->load();
        const char *sceneName = s_restartSceneName[0] ? strings.intern(s_restartSceneName) : nullptr;
        content->gotoScene(sceneName);
        content->setResumeMark(1);
    }

    if (game) {
        if (game->window) game->window->resetFrameTiming();
        game->timeAccumulator = 0;
    }
}

// The game cannot run without a content: the player is told, and the game ends at the end of
// this frame. The box leaves full screen and shows a hidden cursor while it is up.
void VyEngine::showNoContentError() {
    KSystem::log("Loading error: No content to load");
    KSystem::showWarning("Loading error.", "No content to load");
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
    if (game) {
        game->atlasesOn = atlasesOn;
        game->atlasFormat = atlasFormat;
    }
}

void VyEngine::loadAtlasMaps() {
    atlasConfig = getConfiguration("data/atlas/atlas.cfg");
    VyEngineHooks &hooks = VyEngineHooks::get();
    if (hooks.loadAtlasMaps) hooks.loadAtlasMaps(*this);
}

void VyEngine::createBatch() {
    boundGraphic = nullptr;
    boundBlendMode = 0;
    input.clear();
    if (batch) return;
    batch = KBatch::create();
    if (batch && !batch->allocate(kBatchQuads)) KSystem::log("Game: cannot allocate the engine batch, ERROR");
}

VyEngine::~VyEngine() {
    if (loaderThread) {
        KThread::waitAndDelete(loaderThread);
        loaderThread = nullptr;
    }
    initialised = false;
    shuttingDown = true;

    contents.deleteElements();
    VyEngineContent *waiting = loadedContent.exchange(nullptr);
    if (waiting && waiting != currentContent && waiting != pushedContent) delete waiting;
    if (pushedContent && pushedContent != currentContent) delete pushedContent;
    pushedContent = nullptr;
    delete currentContent;
    currentContent = nullptr;
    generatedContents.deleteElements();

    VyEngineHooks &hooks = VyEngineHooks::get();
    if (hooks.deleteFontsAndTexts) hooks.deleteFontsAndTexts(*this);
    if (hooks.deleteResourceManager) hooks.deleteResourceManager(*this);
    resourceManager = nullptr;
    delete batch;
    batch = nullptr;
    boundGraphic = nullptr;
    if (hooks.deleteAtlases) hooks.deleteAtlases(*this);
    if (hooks.deleteVideoManager) hooks.deleteVideoManager(*this);
    videoManager = nullptr;

    KSound::shutdown();
    if (game) game->freeBuffers();
    m_ownConfigurations.clear();

    VyEngine *self = this;
    s_instance.compare_exchange_strong(self, nullptr);
}

VyConfiguration *VyEngine::getConfiguration(const char *path) {
    VyEngineHooks &hooks = VyEngineHooks::get();
    if (hooks.getConfiguration) return hooks.getConfiguration(*this, path);
    auto configuration = std::make_unique<VyConfiguration>(path);
    configuration->load();
    m_ownConfigurations.push_back(std::move(configuration));
    return m_ownConfigurations.back().get();
}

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
        KSystem::log("Game: restart scene name '%s' is too long, the start-up scene opens instead, ERROR", name);
        s_restartSceneName[0] = 0;
        return;
    }
    strcpy(s_restartSceneName, name);
}
