#pragma once
// A content for scene tests: the script view of scenes from the content module, with a list of
// scenes that findScene searches by full name.

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneRecordReader.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/scenefiles/ZSceneLoader.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VyScriptRuntime.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestScenes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TestContent : public StandaloneContent {
public:
    VyScene *findScene(const char *name) override {
        for (auto &scene : scenes)
            if (scene->identity().fullName == name) return scene.get();
        return nullptr;
    }
    VyScene *rootScene() override { return nullptr; }
    const VyConfiguration *gameConfiguration() override { return configuration; }
    int sceneCount() override { return static_cast<int>(scenes.size()); }
    VyScene *sceneAt(int index) override { return scenes[static_cast<size_t>(index)].get(); }

    // A scene of that kind, folder and name (not loaded), drawing with engine when given.
    template <class Kind = VyScene>
    Kind &addScene(const std::string &folder, const std::string &name, VyEngine *engine = nullptr) {
        ZStringTable &strings = ZStringTable::instance();
        auto made = std::make_unique<Kind>(*this, engine);
        Kind &scene = *made;
        {
            VyScene::Identity named = scene.identity();
            named.folder = strings.intern(folder.c_str());
            named.localName = named.fullName = strings.intern(name.c_str());
            scene.setIdentity(named);
        }
        scenes.push_back(std::move(made));
        return scene;
    }

    // Made at the first use, without a batch to flush.
    VyMaskedDrawer *maskedDrawer() override {
        if (!masks) masks = std::make_unique<VyMaskedDrawer>();
        return masks.get();
    }
    // Counted: what the scenes tell the over-click.
    void clearMissedClicks() override { missedClicksCleared++; }
    void endOverclickPenalty() override { penaltiesEnded++; }

    std::vector<std::unique_ptr<VyScene>> scenes;
    const VyConfiguration *configuration = nullptr;
    std::unique_ptr<VyMaskedDrawer> masks;
    int missedClicksCleared = 0;
    int penaltiesEnded = 0;
};

// A picture that counts the uses taken of it.
class CountingRenderable : public VyRenderable {
public:
    VyTexture *texture() override { return nullptr; }
    KGraphic *graphic() override { return nullptr; }
    void frameRect(int, float[4], bool) override {}
    bool loopPosition(int, int *) override { return false; }
    void acquire() override { uses++; }
    void release() override { uses--; }
    void draw(VyDrawnElement *, float, const float[8], const float[8]) override {}
    void collectResourceNames(ZArray<const char *, 0> &) override {}
    int uses = 0;
};

// A scene that reads a record stream held in memory, as a compiled file would give it.
class StreamScene : public VyScene {
public:
    using VyScene::VyScene;

    void loadStream(const std::vector<uint8_t> &bytes) {
        ZSceneLoader loader;
        loader.data = new char[bytes.size() + 1];
        std::copy(bytes.begin(), bytes.end(), loader.data);
        loader.data[bytes.size()] = 0;
        loader.size = static_cast<int>(bytes.size());
        VySceneRecordReader(*this).read(loader, ZStringTable::instance().intern("data/scenes/stream"));
        parts().buildUpdateOrder();
    }
};

// Runs script lines once, as the scene's only init block.
inline void runScriptLines(VyScene &scene, const std::string &lines) {
    VySceneScript &script = scene.script();
    script.topBlock.commands.clear();
    script.compileText(("init {\n" + lines + "\n}\n").c_str(), script.topBlock, "test", false);
    script.link();
    script.runInit();
}

// Runs script lines once in the scene's script context, as a block of their own.
inline void runScriptBlock(VyScene &scene, const std::string &lines) {
    VySceneScript &script = scene.script();
    VyScriptBlock *block = script.blockPool.allocate();
    script.compileText(lines.c_str(), *block, "test", false);
    block->linkCommands(script);
    block->run(script);
}

// Starts a built scene with the script text: compiled, the scene's init, the link, the init pass.
inline void startSceneScript(VyScene &scene, const std::string &text) {
    scene.script().compileText(text.c_str(), scene.script().topBlock, "test", false);
    scene.init();
    scene.script().link();
    scene.script().runInit();
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
    }

    // A scene read from the text of one scene file in a folder of this test.
    VyScene &loadText(const std::string &text, const std::string &name = "room") {
        const std::string folder = folderOf();
        writeGameFile(folder + "/" + name + ".scene", text);
        VyScene &scene = content.addScene(folder, name);
        scene.build();
        return scene;
    }

    std::string folderOf() const {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("data/scenes/") + info->test_suite_name() + "_" + info->name();
    }

    TestContent content;
};
