// Scene kinds as a module attaches them: the registry (a kind by name, by prefix, by templates
// class), and a kind made here that draws between and over its elements and at one of them through
// the scene's hooks and an element's extension, takes its own tick step and offers its own hint
// candidate.
#include "ContentTestSupport.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneKindRegistry.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VyScriptModule.h"
#include "tests/support/GameFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<VyScene> plainMaker(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VyScene>(content, engine);
}

TEST(SceneKindRegistry, FindsByExactNameThenLongestPrefixAndClassesApart) {
    const VySceneKind board({.className = "Board", .maker = plainMaker, .miniGame = true, .flagName = "is_board"});
    const VySceneKind shortKind({.className = "Short"});
    const VySceneKind special({.className = "Special", .maker = plainMaker, .zoomZone = true, .flagName = "is_board"});
    const VySceneKind templateBoard({.className = "TemplateBoard", .maker = plainMaker, .flagName = "is_template"});
    const VySceneKind built({.className = "Built", .maker = plainMaker, .miniGame = true});
    VySceneKindRegistry kinds;
    kinds.addWord("board", board);
    kinds.addPrefix("bo", shortKind);
    kinds.addName("board_special", special);
    kinds.addClass(templateBoard);
    const std::pair<const char *, const char *> cases[] = {
        {"board", "Board"},  {"board_1", "Board"}, {"board_special", "Special"}, {"boat", "Short"},
        {"boardx", "Short"}, {"hall", nullptr},    {"TemplateBoard", nullptr},  // a templates class is not a scene name
    };
    for (const auto &[name, className] : cases) {
        const VySceneKind *kind = kinds.findByName(name);
        EXPECT_STREQ(kind ? kind->className() : nullptr, className) << name;
    }
    EXPECT_EQ(kinds.findClass("TemplateBoard"), &templateBoard);
    EXPECT_EQ(kinds.findClass("Board"), nullptr);
    EXPECT_EQ(kinds.findByName(nullptr), nullptr);
    // A later kind under a taken name replaces the one registered before it.
    kinds.addName("board_special", built);
    EXPECT_STREQ(kinds.findByName("board_special")->className(), "Built");
    // Every kind once, in the order first added; each flag once, in its kind's order.
    const std::vector<const VySceneKind *> order = {&board, &shortKind, &special, &templateBoard, &built};
    EXPECT_EQ(kinds.kinds(), order);
    ASSERT_EQ(kinds.flagNames().size(), 2u);
    EXPECT_STREQ(kinds.flagNames()[0], "is_board");
    EXPECT_STREQ(kinds.flagNames()[1], "is_template");
    // Only a kind that makes its gameplay sub-scenes something claims them.
    EXPECT_TRUE(board.classifiesSubScenes());
    EXPECT_FALSE(shortKind.classifiesSubScenes());
}

// A kind of scene made by the test: it counts its hooks, draws between and over its elements and
// offers its "piece" element as its hint.
class BoardScene : public VyScene {
public:
    using VyScene::VyScene;
    void drawKind(DrawStep step, ZSceneElement *element, VySceneDrawState &) override {
        if (step == DrawStep::BeforeElement) log += std::string("before:") + element->name() + " ";
        else log += "over ";
    }
    void tickStep() override { log += "tick(" + std::to_string(lifecycle().updateCounter()) + ") "; }
    bool collectHints(bool glitter) override {
        ZSceneElement *piece = findElement("piece");
        if (!piece || !host()) return false;
        host()->addHintCandidate(piece, nullptr);
        return true;
    }
    std::string log;
};

const VySceneKind &boardKind() {
    static const VySceneKind kind({.className = "BoardScene",
                                   .maker = [](VyScriptContent &c, VyEngine *e) -> std::unique_ptr<VyScene> {
                                       return std::make_unique<BoardScene>(c, e);
                                   },
                                   .miniGame = true});
    return kind;
}

class SceneKind : public ::testing::Test {
protected:
    void SetUp() override {
        engine = TestEngineBuilder().with<VyScriptModule>().with<VyContentModule>().make();
        engine->module<VyContentModule>()->sceneKinds().addWord("board", boardKind());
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
    content = loadTestContent(*engine);
    VyScene *hall = content->findScene(ZStringTable::instance().intern("hall"));
    auto *board = dynamic_cast<BoardScene *>(content->findScene(ZStringTable::instance().intern("hall_board_clock")));
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->identity().isMiniGame);
    EXPECT_EQ(&board->kind(), &boardKind());
    EXPECT_EQ(board->host(), static_cast<VySceneHost *>(content.get()));
    // A registered sub-scene is a member of its parent.
    EXPECT_NE(hall->parts().customProperties().find(ZStringTable::instance().intern("board_clock"), false), nullptr);

    // Drawing the whole scene runs the kind's step before each element, back to front, and its
    // step over them; drawing one group of it runs only the element steps.
    board->log.clear();
    board->drawWithCamera(1.0f, content->frame().drawState());
    EXPECT_EQ(board->log, "before:frame before:piece over ");
    board->log.clear();
    ZSceneGroup pieces;
    pieces.init(board, "pieces");
    pieces.append(board->findElement("piece"));
    board->draw(1.0f, &pieces, content->frame().drawState());
    EXPECT_EQ(board->log, "before:piece ");
    board->log.clear();
    // The kind's step follows the scene's own update.
    const int counter = board->lifecycle().updateCounter();
    board->update();
    EXPECT_EQ(board->log, "tick(" + std::to_string(counter + 1) + ") ");

    // The hint search asks the kind for its candidates.
    content->setScenesInPlay(board, board);
    content->hints().requestHint();
    VyScene *hud = content->stack().layer(VyContent::Layer::Hud);
    const ZValue *hinted = hud ? hud->variable("#hint_element") : nullptr;
    ASSERT_NE(hinted, nullptr);
    ASSERT_EQ(hinted->type, ZValueType::Element);
    EXPECT_STREQ(static_cast<ZSceneElement *>(hinted->object)->name(), "piece");
}

}  // namespace
