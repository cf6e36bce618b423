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
        // A gameplay sub-scene is a mini-game by an "mg_" name only: these names pick the class.
        EXPECT_FALSE(kind->miniGame()) << name;
        EXPECT_FALSE(kind->classifiesSubScenes()) << name;
    }
    EXPECT_EQ(kinds.findByName("match3"), nullptr);
}
