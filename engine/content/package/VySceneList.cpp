// The content's scene list (data/<folder>/scenes.cfg) and scene creation with names, parents,
// flags and kinds. A generated content loads only some scenes of the package it derives from: the
// scenes of the common folder, and the named scenes, each with its whole tree of sub-scenes; its
// scene list is first read into a tree of folders (SceneFound), then the wanted trees are created.

#include "engine/content/package/VySceneList.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/package/VySceneFactory.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyEngine.h"
#include "framework/system/KLog.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The longest scene path, full scene name or folder prefix made here.
constexpr int kMaxNameBuffer = 259;

// The folder of a parent scene is a prefix of the child's folder, followed there by '/'.
bool isParentFolder(const char *parent, const char *child) {
    const size_t n = std::strlen(parent);
    return std::strncmp(parent, child, n) == 0 && child[n] == '/';
}

// The part of a scene folder that decides its kind: what follows its second '/', or the whole
// folder when it has fewer.
const char *kindPart(const char *folder) {
    const char *first = std::strchr(folder, '/');
    const char *second = first ? std::strchr(first + 1, '/') : nullptr;
    return second ? second + 1 : folder;
}

// One line of the scene list: a scene, where it lies in the folder tree and whether it was made.
struct SceneFound {
    const char *name;    // interned
    const char *folder;  // interned
    SceneFound *parent;
    bool created = false;
    std::vector<SceneFound *> children;

    SceneFound(const char *sceneName, const char *sceneFolder, SceneFound *parentNode)
        : name(sceneName), folder(sceneFolder), parent(parentNode) {
        if (parent) parent->children.push_back(this);
    }

    SceneFound *root() {
        SceneFound *node = this;
        while (node->parent) node = node->parent;
        return node;
    }

    // The node's scene (unless made already) and its children's under it; nothing below a node
    // the factory makes no scene for.
    void createScenes(VySceneList &list, VyScene *parentScene) {
        if (created) return;
        created = true;
        VyScene *scene = list.createScene(folder, parentScene, name, 0);
        if (!scene) return;
        for (SceneFound *child : children) child->createScenes(list, scene);
    }
};

}  // namespace

void VySceneList::createScenes() {
    VyEngine *engine = m_content.engine();
    const VySceneKindRegistry *kinds = nullptr;
    if (engine)
        if (VyContentModule *module = engine->module<VyContentModule>()) kinds = &module->sceneKinds();
    m_content.setSceneKinds(kinds);
    VySceneFactory factory(m_content, kinds);
    m_factory = &factory;

    createScene("data", nullptr, "game", 1);

    char path[kMaxNameBuffer + 1];
    std::snprintf(path, sizeof path, "data/%s/scenes.cfg", m_content.folder());
    VyConfiguration *list = nullptr;
    std::unique_ptr<VyConfiguration> ownList;
    if (engine && engine->resourceManager()) {
        list = engine->resourceManager()->getConfiguration(path);
        if (list) engine->resourceManager()->acquire(list);
    } else {
        ownList = std::make_unique<VyConfiguration>(path);
        ownList->load();
        list = ownList.get();
    }

    // A generated content makes only some of the package's scenes, once the whole list is read.
    const ZGeneratedContentInfo *generated =
        engine && m_content.contentName() ? engine->packages().findGeneratedContent(m_content.contentName()) : nullptr;
    std::vector<std::pair<std::string, std::string>> generatedLines;
    VyScene *previous = nullptr;
    if (list) {
        for (const VyConfigurationValue *line : list->values()) {
            std::string text = line->value();
            const size_t slash = text.rfind('/');
            if (slash == std::string::npos) continue;
            const std::string sceneFolder = text.substr(0, slash);
            const std::string sceneName = text.substr(slash + 1);
            if (generated) {
                generatedLines.emplace_back(sceneFolder, sceneName);
                continue;
            }
            VyScene *parent = previous;
            while (parent && !isParentFolder(parent->identity().folder, sceneFolder.c_str()))
                parent = parent->identity().parentScene;
            previous = createScene(sceneFolder.c_str(), parent, sceneName.c_str(), 0);
        }
        if (engine && engine->resourceManager()) engine->resourceManager()->release(list);
    }
    if (generated) createGeneratedScenes(*generated, generatedLines);
    m_factory = nullptr;
}

VyScene *VySceneList::createScene(const char *sceneFolder, VyScene *parent, const char *sceneName, int forceSystem) {
    VyEngine *engine = m_content.engine();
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
    if (parent) std::snprintf(fullName, sizeof fullName, "%s_%s", parent->identity().fullName, sceneName);
    else std::snprintf(fullName, sizeof fullName, "%s", sceneName);
    named.fullName = strings.intern(fullName);
    named.folder = strings.intern(sceneFolder);

    // Kind flags from the folder, under the prefixes game.cfg may change.
    const VyConfiguration *config = m_content.gameConfiguration();
    auto prefix = [config](const char *key, const char *fallback) {
        return config ? config->getText(key, fallback) : fallback;
    };
    const char *kind = kindPart(named.folder);
    const bool customSystem = m_content.stack().configInt("scenes.custom_system_scenes", 0) == 1;
    if (startsWith(kind, prefix("scenes.paths.common", "common/"))) {
        named.isSystem = true;
        if (customSystem && engine && engine->config().systemScenesConfig) {
            bool listed = false;
            for (const VyConfigurationValue *entry : engine->config().systemScenesConfig->values())
                if (std::strcmp(entry->value(), named.folder) == 0) listed = true;
            named.isSystem = listed;
        }
    }
    if (startsWith(kind, prefix("scenes.paths.gameplay", "data/scenes/"))) named.isGameplay = true;
    if (startsWith(kind, prefix("scenes.paths.cutscenes", "data/cutscenes/")))
        named.isCutscene = named.isGameplay = true;
    if (startsWith(kind, prefix("scenes.paths.inventory", "data/inventory/"))) named.isZoomZone = named.isPlus = true;
    if (customSystem && !named.isSystem) scene->lifecycle().setLoadsOnFirstOpen(true);
    if (forceSystem) named.isSystem = true;

    // A gameplay sub-scene is classified by its name alone, whatever class data/templates.cfg
    // gives it: one named for a kind is flagged as that kind and is a member of its parent under
    // its local name, and plays as that kind when that kind also made it.
    const VySceneKindRegistry *registry = m_content.sceneKinds();
    const VySceneKind *kindOfSubScene = registry ? registry->findByName(sceneName) : nullptr;
    if (named.isGameplay && parent && kindOfSubScene && kindOfSubScene->classifiesSubScenes()) {
        if (kindOfSubScene->zoomZone()) named.isZoomZone = true;
        if (kindOfSubScene->miniGame()) named.isMiniGame = true;
        if (kindOfSubScene == kindOfName) scene->setKind(*kindOfSubScene);
        if (ZNamedValue *member = parent->parts().customProperties().find(named.localName, true))
            member->value.setObject(scene, ZValueType::Scene);
    }
    if (!parent && !named.isZoomZone) named.isTopLevel = true;
    scene->setIdentity(named);

    // The flags, the registered kinds' among them, each 1 or 0.
    const char *kindFlag = scene->kind().flagName();
    auto setFlag = [&](const char *name, bool on) {
        if (ZNamedValue *property = scene->parts().customProperties().find(strings.intern(name), true))
            property->value.setNumber(on ? 1.0f : 0.0f);
    };
    setFlag("is_system", scene->identity().isSystem);
    setFlag("is_gameplay", scene->identity().isGameplay);
    setFlag("is_zoom_zone", scene->identity().isZoomZone);
    setFlag("is_mini_game", scene->identity().isMiniGame);
    bool kindFlagSet = !kindFlag;
    if (const VySceneKindRegistry *kinds = m_content.sceneKinds()) {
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

    return m_content.stack().add(std::move(made));
}

void VySceneList::createGeneratedScenes(const ZGeneratedContentInfo &info,
                                        const std::vector<std::pair<std::string, std::string>> &lines) {
    VyEngine *engine = m_content.engine();
    ZStringTable &strings = ZStringTable::instance();
    std::vector<std::unique_ptr<SceneFound>> nodes;
    SceneFound *previous = nullptr;
    for (const auto &[folder, name] : lines) {
        SceneFound *parent = previous;
        while (parent && !isParentFolder(parent->folder, folder.c_str())) parent = parent->parent;
        nodes.push_back(
            std::make_unique<SceneFound>(strings.intern(name.c_str()), strings.intern(folder.c_str()), parent));
        previous = nodes.back().get();
    }

    // The scenes of the common folder, every one with its tree.
    const ZContentInfo *common = engine ? engine->packages().findContent(strings.intern("common")) : nullptr;
    if (common && common->folder) {
        char prefix[kMaxNameBuffer + 1];
        std::snprintf(prefix, sizeof prefix, "data/%s", common->folder);
        const size_t length = std::strlen(prefix);
        for (const auto &node : nodes)
            if (std::strncmp(node->folder, prefix, length) == 0) node->root()->createScenes(*this, nullptr);
    }

    // The named scenes, each through the top of its tree.
    for (const char *wanted : info.sceneNames) {
        for (const auto &node : nodes) {
            if (!wanted || std::strcmp(node->name, wanted) != 0) continue;
            node->root()->createScenes(*this, nullptr);
            break;
        }
    }
}
