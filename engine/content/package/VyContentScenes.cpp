// The content's scene list (data/<folder>/scenes.cfg), scene creation with names, parents,
// flags and kinds, and the per-scene load.

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneReplay.h"
#include "engine/content/package/VySceneFactory.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VySceneScript.h"
#include "framework/system/KLog.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The folder of a parent scene is a prefix of the child's folder, followed there by '/'.
bool isParentFolder(const char *parent, const char *child) {
    // A folder is not its own parent: the '/' must follow the prefix. Without that test
    // "data/demo/hall" would claim "data/demo/hall2" as a child. Reading child[n] stays inside the
    // string, since an equal strncmp proves that child has at least n characters.
    const size_t n = std::strlen(parent);
    return std::strncmp(parent, child, n) == 0 && child[n] == '/';
}

// The part of a scene folder that decides its kind: what follows its second '/', or the whole
// folder when it has fewer.
const char *kindPart(const char *folder) {
    // With "data/demo/common/hud" the second '/' stands after "demo", which gives "common/hud";
    // the root's folder "data" has no '/' and comes back whole.
    const char *first = std::strchr(folder, '/');
    const char *second = first ? std::strchr(first + 1, '/') : nullptr;
    return second ? second + 1 : folder;
}

}  // namespace

// ---- scene list ----------------------------------------------------------------------------------

void VyContent::loadScenes() {
    const VySceneKindRegistry *kinds = nullptr;
    if (m_engine)
        if (VyContentModule *module = m_engine->module<VyContentModule>()) kinds = &module->sceneKinds();
    setSceneKinds(kinds);
    // The factory lives on this stack frame and m_factory lends it to createScene, which returns
    // null without it. Every creation, the generated ones included, therefore has to happen before
    // the pointer is cleared at the end.
    VySceneFactory factory(*this, kinds);
    m_factory = &factory;

    // Made before the list is read and not stored in previous, so listed scenes do not become its
    // children. The last argument makes it a system scene whatever its folder says.
    createScene("data", nullptr, "game", 1);

    char path[kMaxNameBuffer + 1];
    std::snprintf(path, sizeof path, "data/%s/scenes.cfg", m_folder);
    VyConfiguration *list = nullptr;
    std::unique_ptr<VyConfiguration> ownList;
    if (m_engine && m_engine->resourceManager()) {
        list = m_engine->resourceManager()->getConfiguration(path);
        // Held from here until the release after the loop, because the loop reads the list's
        // values in place. Without a resource manager ownList keeps the list alive instead, and
        // nothing is released.
        if (list) m_engine->resourceManager()->acquire(list);
    } else {
        ownList = std::make_unique<VyConfiguration>(path);
        ownList->load();
        list = ownList.get();
    }

    // A generated content makes only some of the package's scenes, once the whole list is read.
    const ZGeneratedContentInfo *generated =
        m_engine && m_name ? m_engine->packages().findGeneratedContent(m_name) : nullptr;
    std::vector<std::pair<std::string, std::string>> generatedLines;
    VyScene *previous = nullptr;
    if (list) {
        for (const VyConfigurationValue *line : list->values()) {
            std::string text = line->value();
            // The last '/' splits the line: "data/demo/hall/hall" is scene "hall" in folder
            // "data/demo/hall". A line without a '/' is skipped.
            const size_t slash = text.rfind('/');
            if (slash == std::string::npos) continue;
            const std::string sceneFolder = text.substr(0, slash);
            const std::string sceneName = text.substr(slash + 1);
            if (generated) {
                generatedLines.emplace_back(sceneFolder, sceneName);
                continue;
            }
            // Climbs from the scene made last until a folder encloses this one, so a parent must
            // be listed before its sub-scenes, and one tree's lines must stay together. After
            // "data/demo/hall" and "data/demo/hall/zz_desk", the folder "data/demo/hall/mg_lock"
            // fails on zz_desk, climbs once and lands under hall.
            VyScene *parent = previous;
            while (parent && !isParentFolder(parent->identity().folder, sceneFolder.c_str()))
                parent = parent->identity().parentScene;
            previous = createScene(sceneFolder.c_str(), parent, sceneName.c_str(), 0);
        }
        if (m_engine && m_engine->resourceManager()) m_engine->resourceManager()->release(list);
    }
    // Works on copied strings, so the released list is no longer needed, but m_factory still is.
    if (generated) createGeneratedScenes(*generated, generatedLines);
    m_factory = nullptr;
}

// Works only while loadScenes runs. The stack takes ownership at the end, and the caller gets a
// plain pointer, or null when the factory makes no scene.
VyScene *VyContent::createScene(const char *sceneFolder, VyScene *parent, const char *sceneName, int forceSystem) {
    if (!m_factory || !sceneName || !sceneFolder) return nullptr;
    const VySceneKind *kindOfName = m_factory->kindOf(sceneName);
    std::unique_ptr<VyScene> made =
        kindOfName ? m_factory->make(*kindOfName, sceneName) : m_factory->createScene(sceneName);
    if (!made) return nullptr;
    VyScene *scene = made.get();
    ZStringTable &strings = ZStringTable::instance();

    // Its names and the kind flags its folder and name give it.
    VyScene::Identity named = scene->identity();
    named.localName = strings.intern(sceneName);
    named.parentScene = parent;
    char fullName[kMaxNameBuffer + 1];
    // Full names chain through the parents: "zz_desk" under "hall" becomes "hall_zz_desk", and a
    // "drawer" inside it "hall_zz_desk_drawer". The parent must have its identity already.
    if (parent) std::snprintf(fullName, sizeof fullName, "%s_%s", parent->identity().fullName, sceneName);
    else std::snprintf(fullName, sizeof fullName, "%s", sceneName);
    named.fullName = strings.intern(fullName);
    named.folder = strings.intern(sceneFolder);

    // Kind flags from the folder, under the prefixes game.cfg may change.
    const VyConfiguration *config = gameConfiguration();
    auto prefix = [config](const char *key, const char *fallback) {
        return config ? config->getText(key, fallback) : fallback;
    };
    const char *kind = kindPart(named.folder);
    // At 1, a scene under the common prefix stays a system scene only if its exact folder is in
    // the engine's list, when there is one. Scenes left without the flag by their folder are set
    // to load on first open.
    const bool customSystem = m_stack.configInt("scenes.custom_system_scenes", 0) == 1;
    if (startsWith(kind, prefix("scenes.paths.common", "common/"))) {
        named.isSystem = true;
        if (customSystem && m_engine && m_engine->config().systemScenesConfig) {
            bool listed = false;
            for (const VyConfigurationValue *entry : m_engine->config().systemScenesConfig->values())
                if (std::strcmp(entry->value(), named.folder) == 0) listed = true;
            named.isSystem = listed;
        }
    }
    if (startsWith(kind, prefix("scenes.paths.gameplay", "data/scenes/"))) named.isGameplay = true;
    // A cutscene counts as gameplay too, so the sub-scene kinds below can apply to it.
    if (startsWith(kind, prefix("scenes.paths.cutscenes", "data/cutscenes/")))
        named.isCutscene = named.isGameplay = true;
    if (startsWith(kind, prefix("scenes.paths.inventory", "data/inventory/")))
        named.isZoomZone = named.isPlus = true;
    if (customSystem && !named.isSystem) scene->lifecycle().setLoadsOnFirstOpen(true);
    if (forceSystem) named.isSystem = true;

    // A gameplay sub-scene named for a kind plays as that kind and is a member of its parent under
    // its local name.
    if (named.isGameplay && parent && kindOfName && kindOfName->classifiesSubScenes()) {
        if (kindOfName->zoomZone()) named.isZoomZone = true;
        if (kindOfName->miniGame()) named.isMiniGame = true;
        scene->setKind(*kindOfName);
        if (ZNamedValue *member = parent->customProperties().find(named.localName, true))
            member->value.setObject(scene, ZValueType::Scene);
    }
    // Comes after the folder rules because an inventory scene is a zoom zone even without a
    // parent, and so is not top level.
    if (!parent && !named.isZoomZone) named.isTopLevel = true;
    // Written back in one piece; the flags below read the scene's own identity, so they must
    // follow this call.
    scene->setIdentity(named);

    // The flags, the registered kinds' among them, each 1 or 0.
    const char *kindFlag = scene->kind().flagName();
    auto setFlag = [&](const char *name, bool on) {
        if (ZNamedValue *property = scene->customProperties().find(strings.intern(name), true))
            property->value.setNumber(on ? 1.0f : 0.0f);
    };
    setFlag("is_system", scene->identity().isSystem);
    setFlag("is_gameplay", scene->identity().isGameplay);
    setFlag("is_zoom_zone", scene->identity().isZoomZone);
    setFlag("is_mini_game", scene->identity().isMiniGame);
    bool kindFlagSet = !kindFlag;
    if (const VySceneKindRegistry *kinds = sceneKinds()) {
        // Writes 0 for the registered kinds the scene is not, so their flags exist on it as well.
        // With registered flags A and B and a scene of kind B, A becomes 0 and B becomes 1; an
        // unregistered C leaves both at 0 and is set after the loop.
        for (const char *name : kinds->flagNames()) {
            const bool on = kindFlag && std::strcmp(kindFlag, name) == 0;
            setFlag(name, on);
            kindFlagSet = kindFlagSet || on;
        }
    }
    // A class's own kind that no module registered still shows.
    if (!kindFlagSet) setFlag(kindFlag, true);
    setFlag("is_plus", scene->identity().isPlus);
    setFlag("is_cutscene", scene->identity().isCutscene);

    return m_stack.add(std::move(made));
}

void VyContent::mendReplayed(const VySceneReplay &replay) {
    VyContentSystem::RootFunctions &functions = m_system.rootFunctions();
    // Goes through the addresses of the fields so that each stored function is replaced in place.
    // A replay destroys script contexts, so functions kept from before it have to be exchanged
    // here and in the hint search.
    for (VyScriptFunction **function :
         {&functions.invalidUse, &functions.genericDummyUse, &functions.genericRightClick})
        *function = replay.mend(*function);
    m_hints.mendReplayed(replay);
}

// Two passes: no scene is initialised before all of them have scripts and are built. The first
// pass adds 48 points of loading percentage in all, shared evenly: with 4 scenes each adds 4 after
// its scripts and 8 after its build.
void VyContent::loadAllScenes() {
    const auto &scenes = m_stack.scenes();
    const float n = scenes.empty() ? 1.0f : static_cast<float>(scenes.size());
    for (const auto &scene : scenes) {
        scene->script().loadSceneScripts();
        addLoadingPercentage(16.0f / n);
        scene->build();
        addLoadingPercentage(32.0f / n);
    }
    for (const auto &scene : scenes) scene->init();
}
