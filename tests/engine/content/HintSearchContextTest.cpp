// The hint search on its own, over a scene stack and through a context made by the test: each test
// scene's hint pass offers what the case gives it (a candidate, a zoom zone, a portal to another
// location), and the search's choice is read back from the HUD scene's "#hint_..." variables.

#include "engine/content/components/VyHintSearch.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "tests/engine/content/SceneStackSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class FakeHintContext : public VyHintSearch::Context {
public:
    VyInventoryItem *findInventoryItem(VyScene *, const char *) override { return nullptr; }
    ZValue *itemMember(VyInventoryItem *, const char *) override { return nullptr; }
    void runHintPass(VyScene &scene, bool glitter) override {
        passes.push_back(scene.identity().fullName);
        const auto it = offers.find(&scene);
        if (it != offers.end()) it->second();
    }

    // What each scene's handlers register in its hint pass.
    std::map<VyScene *, std::function<void()>> offers;
    std::vector<std::string> passes;
};

class HintSearchContextTest : public ::testing::Test {
protected:
    HintSearchContextTest() {
        changeLayout(scenes.content, [](VyScreenLayout &layout) {
            layout.centreX = 512.0f;
            layout.centreY = 384.0f;
        });
    }
    VyScene &scene(const char *name, VyScene *parent = nullptr) {
        m_scenes.push_back(std::make_unique<VyScene>(scenes.content));
        VyScene &made = *m_scenes.back();
        {
            VyScene::Identity named = made.identity();
            named.fullName = ZStringTable::instance().intern(name);
            named.parentScene = parent;
            named.isTopLevel = parent == nullptr;
            named.isZoomZone = parent != nullptr;
            made.setIdentity(named);
        }
        return made;
    }
    ZSceneElement *hintElement() {
        const ZValue *cell = hud()->variable("#hint_element");
        return cell->type == ZValueType::Element ? static_cast<ZSceneElement *>(cell->object) : nullptr;
    }
    float hintShown() { return hud()->variable("#hint_shown")->numberOr0(); }
    VyScene *hud() const { return scenes.stack.layer(VySceneStack::Layer::Hud); }
    // The HUD layer and the scene the player acts in.
    void place(VyScene &hud, VyScene &active) {
        scenes.stack.setLayer(VySceneStack::Layer::Hud, &hud);
        scenes.setInPlay(&active);
    }

    TestSceneStack scenes;
    std::vector<std::unique_ptr<VyScene>> m_scenes;
    FakeHintContext context;
    VyHintSearch search{scenes.stack, context};
};

TEST_F(HintSearchContextTest, TheChoiceFollowsZoomZonesAndPortalsFromTheActiveScene) {
    enum class Found { Nothing, Clock, DeskWay, CellarWay };
    struct Case {
        const char *name;
        bool clockOffered;   // the room's own handler offers the clock
        bool drawerOffered;  // the desk's handler offers its drawer
        bool cellarOffered;  // the cellar's handler offers its barrel
        Found expected;
        float shown;
        const char *farScene;  // "#hint_scene" for a far hint
    };
    const Case cases[] = {
        {"something in the room itself", true, true, true, Found::Clock, 1.0f, nullptr},
        {"something in a zoom zone: the way into it", false, true, true, Found::DeskWay, 1.0f, nullptr},
        {"something only elsewhere: the portal, far", false, false, true, Found::CellarWay, 2.0f, "cellar"},
        {"zones that lead to each other and nothing to do", false, false, false, Found::Nothing, 0.0f, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_scenes.clear();
        context = FakeHintContext{};
        VyScene &hud = scene("hud");
        VyScene &room = scene("room");
        VyScene &desk = scene("room/zz_desk", &room);
        VyScene &shelf = scene("room/zz_shelf", &room);
        VyScene &cellar = scene("cellar");
        ZSceneElement &clock = addTestElement(room, "clock", 10, 20, 8, 8);
        ZSceneElement &deskWay = addTestElement(room, "zz_desk", 100, 200, 40, 30);
        ZSceneElement &cellarWay = addTestElement(room, "portal_cellar", 300, 50, 20, 60);
        ZSceneElement &shelfWay = addTestElement(desk, "zz_shelf", 0, 0, 5, 5);
        ZSceneElement &deskBack = addTestElement(shelf, "zz_desk", 0, 0, 5, 5);
        ZSceneElement &drawer = addTestElement(desk, "drawer", 30, 30, 5, 5);
        ZSceneElement &barrel = addTestElement(cellar, "barrel", 60, 60, 5, 5);
        place(hud, room);
        context.offers[&room] = [&] {
            if (c.clockOffered) search.addCandidate(&clock, nullptr);
            search.addPortal(&deskWay, &desk, true);
            search.addPortal(&cellarWay, &cellar, false);
        };
        context.offers[&desk] = [&] {
            search.addPortal(&shelfWay, &shelf, true);
            if (c.drawerOffered) search.addCandidate(&drawer, nullptr);
        };
        context.offers[&shelf] = [&] { search.addPortal(&deskBack, &desk, true); };
        context.offers[&cellar] = [&] {
            if (c.cellarOffered) search.addCandidate(&barrel, nullptr);
        };

        search.requestHint();

        ZSceneElement *expected = c.expected == Found::Clock       ? &clock
                                  : c.expected == Found::DeskWay   ? &deskWay
                                  : c.expected == Found::CellarWay ? &cellarWay
                                                                   : nullptr;
        EXPECT_EQ(hintElement(), expected);
        EXPECT_FLOAT_EQ(hintShown(), c.shown);
        if (expected) {
            // Without a camera the hint stands where the element is.
            EXPECT_FLOAT_EQ(hud.variable("#hint_x")->numberOr0(), expected->cells().cx().numberOr0());
            EXPECT_FLOAT_EQ(hud.variable("#hint_y")->numberOr0(), expected->cells().cy().numberOr0());
        }
        const ZValue *farScene = hud.variable("#hint_scene");
        if (c.farScene) {
            ASSERT_EQ(farScene->type, ZValueType::Scene);
            EXPECT_STREQ(static_cast<VyScene *>(farScene->object)->identity().fullName, c.farScene);
        }
        // Each scene is searched at most once, however many ways lead to it.
        for (const char *name : {"room", "room/zz_desk", "room/zz_shelf", "cellar"})
            EXPECT_LE(std::count(context.passes.begin(), context.passes.end(), name), 1) << name;
        EXPECT_TRUE(search.state().explored.empty()) << "the portal records are freed";
    }
}

// While a portal with an element is explored, the handlers see that element as the way in; the
// start location's own pass has none. A glitter pass registers no portal to another location.
TEST_F(HintSearchContextTest, TheExploredPortalIsSeenOnlyWhileItsSceneIsSearched) {
    VyScene &hud = scene("hud");
    VyScene &room = scene("room");
    VyScene &desk = scene("room/zz_desk", &room);
    VyScene &cellar = scene("cellar");
    ZSceneElement &deskWay = addTestElement(room, "zz_desk", 100, 200, 40, 30);
    ZSceneElement &cellarWay = addTestElement(room, "portal_cellar", 300, 50, 20, 60);
    place(hud, room);
    std::vector<ZSceneElement *> seen;
    auto look = [&] {
        ZSceneElement *way = nullptr;
        seen.push_back(search.exploredPortal(&way) ? way : nullptr);
    };
    context.offers[&room] = [&] {
        look();
        search.addPortal(&deskWay, &desk, true);
        search.addPortal(&cellarWay, &cellar, false);
    };
    context.offers[&desk] = look;
    context.offers[&cellar] = look;

    search.requestHint();
    EXPECT_EQ(seen, (std::vector<ZSceneElement *>{nullptr, &deskWay, &cellarWay}));
    EXPECT_FALSE(search.exploredPortal(nullptr));

    seen.clear();
    context.passes.clear();
    search.requestGlitterHint();
    EXPECT_EQ(context.passes, (std::vector<std::string>{"room", "room/zz_desk"})) << "no portal in a glitter pass";
}

}  // namespace
