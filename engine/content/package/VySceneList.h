#pragma once
// A content's scene list: every scene of the content made from "data/<folder>/scenes.cfg", the
// root scene "game" first, each one created by the scene factory, named after its parent, given
// the kind flags its folder and name say, and added to the content's scene stack. A generated
// content makes only the scenes of the common folder and the trees of the scenes it names.
//
// Made by the content for one load (VyContent::load) and gone after it; the content is observed,
// the scenes it makes are its stack's. Threads: the thread that builds the content.

#include <string>
#include <utility>
#include <vector>

class VyContent;
class VyScene;
class VySceneFactory;
struct ZGeneratedContentInfo;

class VySceneList {
public:
    explicit VySceneList(VyContent &content) : m_content(content) {}
    VySceneList(const VySceneList &) = delete;
    VySceneList &operator=(const VySceneList &) = delete;

    // Makes every scene of the list (nothing is built yet: the content builds them afterwards).
    void createScenes();
    // Creates, names, flags and registers one scene; null when the factory makes none.
    VyScene *createScene(const char *sceneFolder, VyScene *parent, const char *sceneName, int forceSystem);

private:
    // The scenes of a generated content from the package's scene list (folder, name per line):
    // the trees under the common folder, then the tree of every named scene.
    void createGeneratedScenes(const ZGeneratedContentInfo &info,
                               const std::vector<std::pair<std::string, std::string>> &lines);

    VyContent &m_content;
    VySceneFactory *m_factory = nullptr;  // while createScenes runs
};
