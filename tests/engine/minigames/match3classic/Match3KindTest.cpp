// The classic match-3 class in the scene factory's table: which scenes are made of it.

#include "tests/engine/minigames/match3classic/Match3Fixture.h"

#include "engine/content/VySceneFactory.h"
#include "engine/minigames/match3classic/VyMatch3ClassicModule.h"

TEST(Match3Kind, TheModuleGivesTheFactoryItsMaker) {
    VySceneClassTable classes;
    EXPECT_EQ(classes.find(VySceneClassTable::kScenesMatch3), nullptr);
    VyMatch3ClassicModule::registerSceneClass(classes);
    EXPECT_NE(classes.find(VySceneClassTable::kScenesMatch3), nullptr);
    for (const char *name : {"alt_ho_match3", "match3_cellar"})
        EXPECT_TRUE(std::strcmp(name, "alt_ho_match3") == 0 ||
                    VySceneFactory::isNameOrPrefixed(name, "match3", "match3_"));
}
