// The popup stack on its own, over a scene stack made by the test: what it refuses while the main
// scene is left, plus popups closing each other, the main camera following only the bottom popup
// opened from an element, the zoom zone a loaded game reopens, and the close of every popup.

#include "engine/content/components/VyPopupStack.h"
#include "tests/engine/content/SceneStackSupport.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/element/ZSceneElement.h"
#include "tests/support/TestScenes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A scene that writes its life-cycle calls into a log shared by the test's scenes.
class LoggingScene : public VyScene {
public:
    // The scene's cells have to be bound before the open and close times can be written through
    // them. The camera is made here because the camera test sets and reads the zoom of its main
    // scene.
    LoggingScene(VyScriptContent &content, std::string name, std::string &log)
        : VyScene(content), m_name(std::move(name)), m_log(log) {
        bindCells();
        // Kept very short: the tests expect a single update() to bring an opening popup to rest.
        cells().openTime->setNumber(0.01f);
        cells().closeTime->setNumber(0.01f);
        view().makeCamera(*this);
    }
    void open() override { m_log += m_name + ".open "; }
    void opened() override { m_log += m_name + ".opened "; }
    void close() override { m_log += m_name + ".close "; }
    void closed() override { m_log += m_name + ".closed "; }

    // The scene's "#layer".
    ZValue &layer() { return *cells().layer; }

private:
    std::string m_name;
    // Refers to the fixture's log, which is declared before the scenes and so outlives them.
    std::string &m_log;
};

class PopupStackTest : public ::testing::Test {
protected:
    // Each scene is held by its own pointer, so a returned reference stays valid when later calls
    // make the vector grow.
    LoggingScene &scene(const char *name) {
        scenes.push_back(std::make_unique<LoggingScene>(content, name, log));
        return *scenes.back();
    }

    TestSceneStack stack;
    // Bound to a member of stack, so it must be declared after it. The scenes come later still and
    // are destroyed first, while the content they were built on is alive.
    StandaloneContent &content = stack.content;
    std::string log;
    std::vector<std::unique_ptr<LoggingScene>> scenes;
    VyPopupStack &popups = stack.stack.popups();
};

TEST_F(PopupStackTest, NothingOpensWhileTheMainSceneIsLeftAndEachOpenOrCloseIsBusy) {
    LoggingScene &shelf = scene("shelf");
    // The state is set by hand; no transition runs. The refused open must leave no popup, no busy
    // count and no life-cycle call behind.
    stack.stack.transition().setState(VySceneTransition::kFadingOut);
    popups.open(&shelf, nullptr, false);
    EXPECT_TRUE(popups.lower().empty());
    EXPECT_EQ(stack.stack.busyCount(), 0);
    EXPECT_EQ(log, "");

    stack.stack.transition().setState(VySceneTransition::kIdle);
    popups.open(&shelf, nullptr, true);
    ASSERT_EQ(popups.lower().size(), 1u);
    EXPECT_TRUE(shelf.lifecycle().openedTransparent());
    EXPECT_EQ(popups.movingCount(), 1);
    popups.update();
    EXPECT_EQ(popups.movingCount(), 0);
    EXPECT_EQ(popups.top()->scene, &shelf);
    popups.close(nullptr, -1);
    // One for the open and one for the close: the update that finished the opening did not give
    // the first one back.
    EXPECT_EQ(stack.stack.busyCount(), 2);
    // No "shelf.closed" yet, because no update has run since the close began.
    EXPECT_EQ(log, "shelf.open shelf.opened shelf.close ");
}

TEST_F(PopupStackTest, APlusPopupClosesTheOpenOnesAndOpeningItAgainClosesIt) {
    LoggingScene &lamp = scene("lamp");
    LoggingScene &key = scene("key");
    LoggingScene &shelf = scene("shelf");
    // Only the lamp and the key become plus popups; the shelf keeps its identity, which is why it
    // survives the key's opening.
    for (VyScene *plus : {static_cast<VyScene *>(&lamp), static_cast<VyScene *>(&key)}) {
        VyScene::Identity named = plus->identity();
        named.isPlus = true;
        plus->setIdentity(named);
    }
    // Layer 2 sends the key to the upper stack, so the lamp's closing below also shows that plus
    // popups close each other across the two stacks.
    key.layer().setNumber(2.0f);
    popups.open(&shelf, nullptr, false);
    popups.open(&lamp, nullptr, false);
    popups.update();
    log.clear();

    popups.open(&key, nullptr, false);  // the lamp closes; the shelf, not a plus popup, stays
    EXPECT_EQ(log, "lamp.close key.open ");
    ASSERT_EQ(popups.upper().size(), 1u);
    popups.update();
    popups.update();
    ASSERT_EQ(popups.lower().size(), 1u);
    EXPECT_EQ(popups.lower().back()->scene, &shelf);

    log.clear();
    popups.open(&key, nullptr, false);  // open already: it closes and does not open again
    EXPECT_EQ(log, "key.close ");
    // Without an update the key is still listed, in its closing state.
    EXPECT_EQ(popups.upper().back()->state, ZMiniSceneInfo::kClosing);
}

TEST_F(PopupStackTest, TheMainCameraFollowsOnlyTheBottomLowerPopupOpenedFromAnElement) {
    struct Case {
        const char *name;
        bool bottomFromElement;
        bool secondFromElement;
        bool secondUpper;
        float mainZoom;
    };
    // A followed popup takes the main camera from 1.0 to its own scale, 1.5; in the other cases
    // the zoom must stay at 1.0.
    const Case cases[] = {
        {"bottom from an element", true, false, false, 1.5f},
        {"bottom without an element", false, false, false, 1.0f},
        {"an element's popup above the bottom one", false, true, false, 1.0f},
        {"an element's popup in the upper stack", false, true, true, 1.0f},
    };
    LoggingScene &room = scene("room");
    stack.setInPlay(&room);
    ZSceneElement door;
    for (const Case &c : cases) {
        LoggingScene &bottom = scene("bottom");
        LoggingScene &second = scene("second");
        // The popups' own camera scale (game.cfg's "scenes.zoom_zones.camera_scale" otherwise).
        bottom.variable("#e_zz_camera_scale")->setNumber(1.5f);
        // Both popups get the same scale, so following the wrong one would show as 1.5 too.
        second.variable("#e_zz_camera_scale")->setNumber(1.5f);
        if (c.secondUpper) second.layer().setNumber(2.0f);
        // The room is shared by the cases, and the first one leaves its zoom at 1.5.
        room.view().camera()->setZoom(1.0f);
        popups.open(&bottom, c.bottomFromElement ? &door : nullptr, false);
        popups.open(&second, c.secondFromElement ? &door : nullptr, false);
        popups.update();
        EXPECT_FLOAT_EQ(room.view().camera()->zoom(), c.mainZoom) << c.name;
        // Empties both stacks, so that the next case's first popup is again the bottom one.
        popups.closeAllAtOnce();
        popups.update();
        ASSERT_EQ(popups.top(), nullptr) << c.name;
    }
}

TEST_F(PopupStackTest, ALoadedZoomZoneOpensOnlyOverItsOwnLocation) {
    LoggingScene &room = scene("room");
    LoggingScene &hall = scene("hall");
    struct Case {
        const char *name;
        bool zoomZone;
        VyScene *parent;
        bool opens;
    };
    // Opening needs both the zoom zone flag and the room as parent; the second and third cases
    // each miss one of them.
    const Case cases[] = {
        {"a zoom zone of the main scene", true, &room, true},
        {"a popup that is no zoom zone", false, &room, false},
        {"a zoom zone of another location", true, &hall, false},
    };
    ZSceneElement drawer;
    for (const Case &c : cases) {
        LoggingScene &zone = scene("zone");
        {
            VyScene::Identity named = zone.identity();
            named.isZoomZone = c.zoomZone;
            named.parentScene = c.parent;
            zone.setIdentity(named);
        }
        popups.setPendingZoom(&zone, &drawer);
        popups.openPendingZoom(&room);
        // The pending zoom is used up whether or not it opened.
        EXPECT_EQ(popups.pendingZoomScene(), nullptr) << c.name;
        ASSERT_EQ(popups.lower().size(), c.opens ? 1u : 0u) << c.name;
        if (c.opens) {
            EXPECT_EQ(popups.lower().back()->element, &drawer) << c.name;
        }
        // The popup opened by the first case would otherwise be counted in the second, which
        // expects none.
        popups.clear();
    }
}

TEST_F(PopupStackTest, ClosingEveryPopupAtOnceClosesTheUpperStackFirst) {
    LoggingScene &shelf = scene("shelf");
    LoggingScene &note = scene("note");
    note.layer().setNumber(2.0f);
    popups.open(&shelf, nullptr, false);
    popups.open(&note, nullptr, false);
    popups.update();
    log.clear();
    popups.closeAllAtOnce();
    // Each popup gets close and closed within the one call, with no update between, and the note
    // on layer 2 finishes before the shelf starts.
    EXPECT_EQ(log, "note.close note.closed shelf.close shelf.closed ");
    popups.update();
    EXPECT_EQ(popups.top(), nullptr);
}

}  // namespace
