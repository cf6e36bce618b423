// The demo game keeps the player's progress across a restart: played once, a new game is
// started, the lantern is lit (what a click on it does) and the player climbs to the loft, which
// saves the game; the game ends. Played again, Continue brings the player back to the loft, with
// the lantern still lit.

#include <gtest/gtest.h>

#include "DemoTitle.h"

#include <filesystem>
#include <memory>
#include <string>

#include "app/VyProgramModules.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/app/VySplashScreen.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VySceneScript.h"
#include "framework/system/KSystem.h"
#include "tests/support/GameFolder.h"

namespace fs = std::filesystem;

namespace {

// What the runs saw: the first lit the lantern; the second found the profile slot, the location
// it came back to and the lantern.
bool s_lit = false;
int s_slot = -1;
std::string s_location;
float s_lanternLit = -1.0f;

// First run: a new game; once the workshop shows and its clock is awake, the lantern is lit and
// the player goes up to the loft; the game ends there. Second run: Continue; the game ends at the
// first location shown, with what it found noted.
class ProgressPlayer final : public VyEngineModule {
public:
    explicit ProgressPlayer(bool first) : m_first(first) {}
    const char *moduleName() const override { return "progress player"; }
    void frame(VyEngine &engine) override {
        if (++m_frames > 2000) engine.runState().quitRequested = true;
        auto *content = dynamic_cast<VyContent *>(engine.packages().current());
        VyScene *main = content ? content->mainScene() : nullptr;
        if (!main || passDemoTitle(*content, !m_first) || content->transitionState() != VySceneTransition::kIdle)
            return;
        const std::string location = main->identity().fullName;
        if (!m_first) {
            s_slot = content->saves().currentSlot();
            s_location = location;
            if (VyScene *workshop = content->findScene("workshop"))
                s_lanternLit = workshop->variable("#lantern_lit")->numberOr0();
            engine.runState().quitRequested = true;
        } else if (location == "workshop" && main->variable("#clock_awake")->numberOr0() == 1.0f && !s_lit) {
            main->script().function("light_lantern")->call(true, 0);
            s_lit = true;
            content->stack().transition().gotoScene(content->findScene("loft"), nullptr);
        } else if (location == "loft") {
            engine.runState().quitRequested = true;
        }
    }

private:
    bool m_first;
    int m_frames = 0;
};

VyEngineModuleList lightingModules() {
    VyEngineModuleList modules = vyProgramModules();
    modules.push_back(std::make_unique<ProgressPlayer>(true));
    return modules;
}

VyEngineModuleList checkingModules() {
    VyEngineModuleList modules = vyProgramModules();
    modules.push_back(std::make_unique<ProgressPlayer>(false));
    return modules;
}

}  // namespace

TEST(DemoGame, KeepsItsProgressAcrossARestart) {
    const fs::path demo = VY_DEMO_GAME_DIR;
    const fs::path folder = gameFolder();
    fs::copy_file(demo / "game.xml", folder / "game.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(demo / "data.pak", folder / "data.pak", fs::copy_options::overwrite_existing);
    const fs::path state = folder / "userdata" / "Velmor" / "ClockmakersLantern";
    std::error_code ignored;
    fs::remove_all(state, ignored);

    VySplashScreen::setSkipInput([] { return true; });
    const int first = gameMain(&lightingModules);
    const int second = gameMain(&checkingModules);
    VySplashScreen::setSkipInput(nullptr);

    const std::string log(KSystem::memoryLog(), size_t(KSystem::memoryLogSize()));
    if (log.find("game window successfully created") == std::string::npos) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    ASSERT_TRUE(s_lit) << "the first run reached the workshop";
    EXPECT_TRUE(fs::exists(state / "profiles.sav"));
    EXPECT_TRUE(fs::exists(state / "profile_Player_adventure.sav")) << "arriving in the loft saved the game";
    EXPECT_EQ(s_slot, 1) << "the profile made at the first start is selected again";
    EXPECT_EQ(s_location, "loft") << "Continue goes back where the player was";
    EXPECT_FLOAT_EQ(s_lanternLit, 1.0f) << "the lantern lit in the first run is still lit";
}
