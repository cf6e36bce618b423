// Scene kinds as a module attaches them: the registry (a kind by name, by prefix, by templates
// class), and a kind made here that draws between and over its elements and at one of them through
// the scene's hooks and an element's extension, takes its own tick step and offers its own hint
// candidate.
#include "ContentTestSupport.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/package/VySceneKindRegistry.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VyScriptModule.h"
#include "tests/support/GameFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<VyScene> plainMaker(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VyScene>(content, engine);
}

TEST(SceneKindRegistry, FindsByExactNameThenLongestPrefixAndClassesApart) {
    VySceneKindRegistry kinds;
    kinds.addWord("board", {"Board", plainMaker, kVySceneMiniGame});
    kinds.addPrefix("bo", {"Short", nullptr, 0});
    kinds.addName("board_special", {"Special", plainMaker, kVySceneZoomZone});
    kinds.addClass({"TemplateBoard", plainMaker, kVySceneMiniGame});
    const std::pair<const char *, const char *> cases[] = {
        {"board", "Board"},  {"board_1", "Board"}, {"board_special", "Special"}, {"boat", "Short"},
        {"boardx", "Short"}, {"hall", nullptr},    {"TemplateBoard", nullptr},  // a templates class is not a scene name
    };
    for (const auto &[name, className] : cases) {
        const VySceneKindEntry *kind = kinds.findByName(name);
        EXPECT_STREQ(kind ? kind->className : nullptr, className) << name;
    }
    ASSERT_NE(kinds.findClass("TemplateBoard"), nullptr);
    EXPECT_EQ(kinds.findClass("TemplateBoard")->maker, plainMaker);
    EXPECT_EQ(kinds.findClass("Board"), nullptr);
    EXPECT_EQ(kinds.findByName(nullptr), nullptr);
    // A module that builds a kind replaces the stand-in registered before it.
    kinds.addName("board_special", {"Built", plainMaker, kVySceneMiniGame});
    EXPECT_STREQ(kinds.findByName("board_special")->className, "Built");
}

// A kind of scene made by the test: it counts its hooks, draws between and over its elements and
// offers its "piece" element as its hint.
class BoardScene : public VyScene {
public:
    using VyScene::VyScene;
    void drawKind(DrawStep step, ZSceneElement *element, VySceneDrawState &) override {
        if (step == DrawStep::BeforeElement) log += std::string("before:") + element->name + " ";
        else log += "over ";
    }
    void tickStep() override { log += "tick(" + std::to_string(updateCounter) + ") "; }
    bool collectHints(bool glitter) override {
        ZSceneElement *piece = findElement("piece");
        if (!piece || !host()) return false;
        host()->scriptContent().addHintCandidate(piece, nullptr);
        return true;
    }
    std::string log;
};

class SceneKind : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        writeGameFile("data/game.cfg", "");
        writeGameFile("data/content.cfg", "none=none\n");
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyScriptModule>());
        modules.push_back(std::make_unique<VyContentModule>());
        engine = std::make_unique<VyEngine>(nullptr, std::move(modules));
        engine->module<VyContentModule>()->sceneKinds().addWord(
            "board", {"BoardScene",
                      [](VyScriptContent &c, VyEngine *e) -> std::unique_ptr<VyScene> {
                          return std::make_unique<BoardScene>(c, e);
                      },
                      kVySceneMiniGame});
        engine->init();
    }
    void TearDown() override {
        content.reset();
        engine.reset();
    }

    std::unique_ptr<VyEngine> engine;
    std::unique_ptr<RecordingContent> content;
};

TEST_F(SceneKind, ARegisteredKindIsMadeFlaggedAndHookedIn) {
    ScreenLayoutGuard layout(engine->layout(), 512.0f, 384.0f, 0.0f, 0.0f);
    writeGameFile("data/pack/data/scenes/hall/board_clock/board_clock.scene", "O piece\nO frame\n");
    writeGameFile("data/pack/scenes.cfg", "data/pack/common/hud/hud\n"
                                          "data/pack/data/scenes/hall/hall\n"
                                          "data/pack/data/scenes/hall/board_clock/board_clock\n");
    content =
        std::make_unique<RecordingContent>(engine.get(), *engine->module<VyScriptModule>()->runtime(), "pack", "pack");
    ASSERT_TRUE(content->load());
    VyScene *hall = content->findScene(ZStringTable::instance().intern("hall"));
    auto *board = dynamic_cast<BoardScene *>(content->findScene(ZStringTable::instance().intern("hall_board_clock")));
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->isMiniGame);
    EXPECT_EQ(board->host(), static_cast<VySceneHost *>(content.get()));
    // A registered sub-scene is a member of its parent.
    EXPECT_NE(hall->customProperties.find(ZStringTable::instance().intern("board_clock"), false), nullptr);

    // Drawing the whole scene runs the kind's step before each element, back to front, and its
    // step over them; drawing one group of it runs only the element steps.
    board->log.clear();
    content->drawState().drawScene(*board, 1.0f);
    EXPECT_EQ(board->log, "before:frame before:piece over ");
    board->log.clear();
    ZSceneGroup pieces;
    pieces.init(board, "pieces");
    pieces.elements.append(board->findElement("piece"));
    board->draw(1.0f, &pieces, content->drawState());
    EXPECT_EQ(board->log, "before:piece ");
    board->log.clear();
    // The kind's step follows the scene's own update.
    const int counter = board->updateCounter;
    board->update();
    EXPECT_EQ(board->log, "tick(" + std::to_string(counter + 1) + ") ");

    // The hint search asks the kind for its candidates.
    content->setScenesInPlay(board, board);
    content->hints().requestHint();
    VyScene *hud = content->layer(VyContent::Layer::Hud);
    const ZValue *hinted = hud ? hud->variable("#hint_element") : nullptr;
    ASSERT_NE(hinted, nullptr);
    ASSERT_EQ(hinted->type, ZValueType::Element);
    EXPECT_STREQ(static_cast<ZSceneElement *>(hinted->object)->name, "piece");
}

}  // namespace
