// The classic match-3 kind in the scene-kind registry: which scenes are made of it.

#include "tests/engine/minigames/match3classic/Match3Fixture.h"

#include "engine/content/scene/VySceneKindRegistry.h"
#include "engine/minigames/match3classic/VyMatch3ClassicModule.h"

TEST(Match3Kind, TheModuleRegistersItsMakerForItsScenes) {
    VySceneKindRegistry kinds;
    EXPECT_EQ(kinds.findByName("match3_cellar"), nullptr);
    VyMatch3ClassicModule::registerSceneKinds(kinds);
    for (const char *name : {"alt_ho_match3", "match3_cellar"}) {
        const VySceneKind *kind = kinds.findByName(name);
        ASSERT_NE(kind, nullptr) << name;
        EXPECT_TRUE(kind->hasMaker()) << name;
        EXPECT_TRUE(kind->miniGame()) << name;
    }
    EXPECT_EQ(kinds.findByName("match3"), nullptr);
}
