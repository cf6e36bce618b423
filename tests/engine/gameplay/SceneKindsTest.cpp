// The built-in scene kinds as the program registers them: the content module's generic kinds and
// mini-game stand-ins, and the hidden-object kinds of the gameplay module, each with its class and
// its flags; the hidden-object classes are made by their makers.
#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/package/VySceneKindRegistry.h"
#include "engine/gameplay/VyGameplayModule.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/gameplay/VySceneIho.h"
#include "engine/script/VyScriptRuntime.h"

#include <gtest/gtest.h>

namespace {

TEST(BuiltInSceneKinds, ClassAndFlagsOfEveryKind) {
    VyContentModule content;
    VySceneKindRegistry &kinds = content.sceneKinds();
    VyGameplayModule::registerSceneKinds(kinds);
    constexpr int ho = kVySceneHiddenObject, zz = kVySceneZoomZone, mg = kVySceneMiniGame;
    const struct {
        const char *name;
        const char *className;  // null: no kind, a plain scene
        int flags;
    } cases[] = {
        {"ho", "VySceneHo", ho},
        {"ho_attic", "VySceneHo", ho},
        {"mho", "VySceneHo", ho | zz},
        {"mho_drawer", "VySceneHo", ho | zz},
        {"iho", "VySceneIho", kVySceneInteractiveHiddenObject},
        {"iho_cellar", "VySceneIho", kVySceneInteractiveHiddenObject},
        {"kho", "VyScene", kVySceneKho},
        {"kho_box", "VyScene", kVySceneKho},
        {"zz_desk", "VyScene", zz},
        {"mg_lock", "VyScene", mg},
        {"mg_untangle", "VySceneUntangle", mg},
        {"zz_untangle", "VySceneUntangle", zz},
        {"match3_1", "VyScenesMatch3", mg},
        {"alt_ho_match3", "VyScenesMatch3", mg},
        {"zuma", "VySceneZuma", mg},
        {"bubbleshooter", "VySceneBubbleShooter", mg},
        {"hox", nullptr, 0},
        {"hall", nullptr, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const VySceneKindEntry *kind = kinds.findByName(k.name);
        if (!k.className) {
            EXPECT_EQ(kind, nullptr);
            continue;
        }
        ASSERT_NE(kind, nullptr);
        EXPECT_STREQ(kind->className, k.className);
        EXPECT_EQ(kind->flags, k.flags);
    }
    for (const char *className : {"VySceneStrategyGuide", "ZSceneCredits", "NSMatch3::ZMatch3"}) {
        const VySceneKindEntry *kind = kinds.findClass(className);
        ASSERT_NE(kind, nullptr) << className;
        EXPECT_EQ(kind->maker, nullptr) << className << " is not built yet";
    }

    // The hidden-object makers make their classes.
    VyScriptRuntime runtime;
    VyContent scripts(nullptr, runtime, "pack", "pack");
    std::unique_ptr<VyScene> hoScene = kinds.findByName("mho_drawer")->maker(scripts, nullptr);
    EXPECT_NE(dynamic_cast<VySceneHo *>(hoScene.get()), nullptr);
    std::unique_ptr<VyScene> ihoScene = kinds.findByName("iho_cellar")->maker(scripts, nullptr);
    ASSERT_NE(dynamic_cast<VySceneIho *>(ihoScene.get()), nullptr);
    EXPECT_TRUE(ihoScene->hasKind(kVySceneInteractiveHiddenObject));
}

}  // namespace
