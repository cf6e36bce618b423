// The text of the pointer's tooltip: the first thing under the pointer that has an active tooltip
// key names itself, and when nothing did, a portal is named by the localised text of its element's
// name. Also what disables or forces the pointer's shape, and the shape while the over-click
// penalty runs.
//
// These tests make and delete engines of their own, so they sort before the golden tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/script/VyScriptModule.h"
#include "tests/support/GameFolder.h"
#include "engine/core/base/ZIdentifiers.h"

namespace {

class PointerTooltip : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
        writeGameFile("data/pack/scenes.cfg", "");
        writeGameFile("data/texts/Localization.loc",
                      "<LOCALIZATION>"
                      "<TEXT><TEXT_KEY>portal_loft</TEXT_KEY><TEXT_VALUE>Up to the loft</TEXT_VALUE></TEXT>"
                      "<TEXT><TEXT_KEY>portal_cellar</TEXT_KEY><TEXT_VALUE>Down to the cellar</TEXT_VALUE></TEXT>"
                      "<TEXT><TEXT_KEY>tip_door</TEXT_KEY><TEXT_VALUE>An old door</TEXT_VALUE></TEXT>"
                      "</LOCALIZATION>");
        engine = TestEngineBuilder().with<VyLocale>().with<VyScriptModule>().with<VyContentModule>().start();
        content = loadTestContent(*engine);
        removeGameFile("data/texts/Localization.loc");
    }
    void TearDown() override {
        m_elements.clear();
        content.reset();
        engine.reset();
    }

    // An element of the root scene; a portal leads to a scene (any will do here).
    ZSceneElement &element(const char *name, bool portal) {
        m_elements.push_back(std::make_unique<ZSceneElement>());
        ZSceneElement &e = *m_elements.back();
        e.init(content->rootScene(), name);
        if (portal) e.links().leadThroughPortal(content->rootScene(), false);
        return e;
    }

    std::unique_ptr<VyEngine> engine;
    std::unique_ptr<RecordingContent> content;
    std::vector<std::unique_ptr<ZSceneElement>> m_elements;
};

TEST_F(PointerTooltip, TooltipKeysFirstThenPortalsByTheirNames) {
    ZSceneElement &loft = element("portal_loft", true);
    ZSceneElement &cellar = element("portal_cellar", true);
    ZSceneElement &door = element("door", false);
    door.links().setTooltip(ZStringTable::instance().intern("tip_door"));
    ZSceneElement &unnamed = element("portal_attic", true);  // no text for its name
    ZSceneElement &plain = element("portal_look", false);    // named like one, leads nowhere

    struct Case {
        const char *what;
        ZSceneElement *goTo;
        ZSceneElement *look;
        float doorTooltip;  // "tooltip_active" of the door
        const char *text;   // "": no tooltip
    } cases[] = {
        {"a way to go", &loft, nullptr, 0.0f, "Up to the loft"},
        {"a portal only looked at", nullptr, &cellar, 0.0f, "Down to the cellar"},
        {"the way to go before the one looked at", &loft, &cellar, 0.0f, "Up to the loft"},
        {"a tooltip key of its own comes first", &loft, &door, 1.0f, "An old door"},
        {"an inactive key leaves it to the portal", &loft, &door, 0.0f, "Up to the loft"},
        {"a portal without a text for its name", &unnamed, nullptr, 0.0f, ""},
        {"an element that leads nowhere", &plain, nullptr, 0.0f, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        content->sceneTick().clearTargets();
        content->sceneTick().markTarget(&VyPointerTargets::goTo, c.goTo, false);
        content->sceneTick().markTarget(&VyPointerTargets::look, c.look, false);
        door.getMember(ZId::tooltip_active)->setNumber(c.doorTooltip);
        content->pointer().clearTooltip();
        content->pointer().draw();
        EXPECT_EQ(content->pointer().tooltip().showing, *c.text != 0);
        EXPECT_EQ(content->pointer().tooltip().text, c.text);
    }
}

// What the root and the active scene make of the shape chosen: "##pointers_disabled" 1 leaves only
// the directions of portals, "#e_forced_pointer" other than -1 replaces the shape.
TEST_F(PointerTooltip, DisabledAndForcedPointers) {
    VyScene *root = content->rootScene();
    content->setScenesInPlay(root, root);
    ZSceneElement &lamp = element("lamp", false);
    ZValue *disabled = root->variable("##pointers_disabled");
    ZValue *forced = root->variable("#e_forced_pointer");
    struct Case {
        const char *what;
        int lampPointer;
        float disabled;  // 0: not a number
        float forced;    // 0: not a number
        int shown;
    } cases[] = {
        {"a look target without a pointer of its own", -1, 0, 0, 1},
        {"pointers disabled", -1, 1, 0, 0},
        {"a portal's direction still shows", 6, 1, 0, 6},
        {"pointers disabled by another number", -1, 2, 0, 1},
        {"a forced pointer", -1, 0, 11, 11},
        {"a forced pointer of -1 forces nothing", 9, 0, -1, 9},
        {"disabled before forced", -1, 1, 11, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        content->sceneTick().clearTargets();
        content->sceneTick().markTarget(&VyPointerTargets::look, &lamp, false);
        lamp.interaction().setPointerIndex(int8_t(c.lampPointer));
        if (c.disabled != 0.0f) disabled->setNumber(c.disabled);
        else disabled->clear();
        if (c.forced != 0.0f) forced->setNumber(c.forced);
        else forced->clear();
        content->pointer().draw();
        EXPECT_EQ(content->pointer().shape(), c.shown);
    }
    disabled->clear();
    forced->clear();
    content->setScenesInPlay(nullptr, nullptr);
}

// While the over-click penalty runs the pointer shows the penalty shape over anything, unless
// the game is paused.
TEST_F(PointerTooltip, PenaltyShapeWhileThePenaltyRuns) {
    VyScene *root = content->rootScene();
    content->setScenesInPlay(content->activeScene(), root);
    ZSceneElement &door = element("door", false);
    door.interaction().setPointerIndex(9);
    struct Case {
        const char *what;
        int countdown;
        bool paused;
        int shown;
    } cases[] = {
        {"the penalty runs", 10, false, 14},
        {"the game is paused", 10, true, 9},
        {"the penalty is over", 0, false, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        content->sceneTick().clearTargets();
        content->sceneTick().markTarget(&VyPointerTargets::look, &door, false);
        content->overclick().setPenaltyTicks(c.countdown);
        root->variable("##paused")->setNumber(c.paused ? 1.0f : 0.0f);
        content->pointer().draw();
        EXPECT_EQ(content->pointer().shape(), c.shown);
        EXPECT_FLOAT_EQ(content->pointer().alpha(), 1.0f);
    }
    content->overclick().setPenaltyTicks(0);
    content->setScenesInPlay(content->activeScene(), nullptr);
}

}  // namespace
