// A generated content loads only some scenes of the package it derives from: the scenes of the
// common folder, and the named scenes, each with its whole tree of sub-scenes. The scene list is
// first read into a tree of folders (SceneFound), then the wanted trees are created.

#include "engine/content/package/VyContent.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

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
    void createScenes(VyContent &content, VyScene *parentScene) {
        if (created) return;
        created = true;
        VyScene *scene = content.createScene(folder, parentScene, name, 0);
        if (!scene) return;
        for (SceneFound *child : children) child->createScenes(content, scene);
    }
};

bool isParentFolder(const char *parent, const char *child) {
    const size_t n = std::strlen(parent);
    return std::strncmp(parent, child, n) == 0 && child[n] == '/';
}

}  // namespace

void VyContent::createGeneratedScenes(const ZGeneratedContentInfo &info,
                                      const std::vector<std::pair<std::string, std::string>> &lines) {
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
    const ZContentInfo *common = m_engine ? m_engine->packages().findContent(strings.intern("common")) : nullptr;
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
