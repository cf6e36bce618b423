// The demo game keeps the player's progress across a restart: played once, the lantern is lit
// (what a click on it does), and the game ends; played again, the lantern is still lit.

#include <gtest/gtest.h>

#include "DemoTitle.h"

#include <filesystem>
#include <memory>
#include <string>

#include "app/VyProgramModules.h"
#include "engine/content/VyContent.h"
#include "engine/content/VyScene.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/app/VySplashScreen.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyVariableSet.h"
#include "framework/system/KSystem.h"
#include "tests/support/GameFolder.h"

namespace fs = std::filesystem;

namespace {

// What the second run found: the profile slot and its lantern.
int s_slot = -1;
float s_lanternLit = -1.0f;
bool s_lit = false;

// Once the workshop shows and its clock is awake: lights the lantern (first run) or reads the
// profile (second run), then ends the game.
class ProgressPlayer final : public VyEngineModule {
public:
    explicit ProgressPlayer(bool light) : m_light(light) {}
    const char *moduleName() const override { return "progress player"; }
    void frame(VyEngine &engine) override {
        auto *content = dynamic_cast<VyContent *>(engine.currentContent);
        VyScene *main = content ? content->mainScene : nullptr;
        if (main && !passDemoTitle(*content) && content->transitionState() == VyContent::kTransitionIdle &&
            main->variable("#clock_awake")->numberOr0() == 1.0f) {
            if (m_light) {
                content->rootScript()->function("light_lantern")->call(true, 0);
                s_lit = true;
            } else {
                s_slot = content->currentSlot();
                if (s_slot >= 1 && s_slot <= VyContent::kProfileSlots)
                    s_lanternLit = content->variableSets[s_slot]->variable("#&lantern_lit")->value->numberOr0();
            }
            engine.quitRequested = true;
        }
        if (++m_frames > 1000) engine.quitRequested = true;
    }

private:
    bool m_light;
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
    for (const char *leaf : {"profiles.sav", "profiles.bak", "profiles.temp"}) fs::remove(state / leaf, ignored);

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
    EXPECT_EQ(s_slot, 1) << "the profile made at the first start is selected again";
    EXPECT_FLOAT_EQ(s_lanternLit, 1.0f) << "the lantern lit in the first run is still lit";
}
