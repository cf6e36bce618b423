// The built-in scene kinds as the program registers them: the content module's generic kinds and
// the hidden-object kinds of the gameplay module, each with its class, what a sub-scene of it
// becomes, what the scripts see of it and its answers to the content; the hidden-object classes
// are made by their makers and play as their kinds.
#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneKindRegistry.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/gameplay/VyGameplayModule.h"
#include "engine/gameplay/VyHiddenObjectKind.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/gameplay/VySceneIho.h"
#include "engine/script/VyScriptRuntime.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Turns a null name into "-" so that two optional C strings compare as std::string values: null
// matches only null (or a literal "-"), and a std::string is never built from a null pointer,
// which would be undefined.
std::string orNone(const char *text) { return text ? text : "-"; }

TEST(BuiltInSceneKinds, ClassSubSceneAndScriptsOfEveryKind) {
    VyContentModule content;
    VySceneKindRegistry &kinds = content.sceneKinds();
    VyGameplayModule::registerSceneKinds(kinds);
    // Each row is looked up by scene name. A kind matches its bare name or the name followed by an
    // underscore: "ho" and "ho_attic" give the same class, while "hox" and "hall" find nothing
    // even though they start with the same letters.
    const struct {
        const char *name;
        const char *className;  // null: no kind, a plain scene
        bool zoomZone, miniGame;
        const char *flag;
        const char *script;      // its common script in a scene that is not a zoom zone
        const char *zoneScript;  // and in one that is
    } cases[] = {
        {"ho", "VySceneHo", false, false, "is_ho", "common_ho", "common_mho"},
        {"ho_attic", "VySceneHo", false, false, "is_ho", "common_ho", "common_mho"},
        {"mho", "VySceneHo", true, false, "is_ho", "common_ho", "common_mho"},
        {"mho_drawer", "VySceneHo", true, false, "is_ho", "common_ho", "common_mho"},
        {"iho", "VySceneIho", false, false, "is_iho", "common_iho", "common_iho"},
        {"iho_cellar", "VySceneIho", false, false, "is_iho", "common_iho", "common_iho"},
        {"kho", "VyScene", false, false, "is_kho", "common_kho", "common_kho"},
        {"kho_box", "VyScene", false, false, "is_kho", "common_kho", "common_kho"},
        {"zz_desk", "VyScene", true, false, nullptr, nullptr, nullptr},
        {"mg_lock", "VyScene", false, true, nullptr, nullptr, nullptr},
        // the mini-games' own modules register theirs
        {"mg_untangle", "VyScene", false, true, nullptr, nullptr, nullptr},
        {"zz_untangle", "VyScene", true, false, nullptr, nullptr, nullptr},
        {"match3_1", nullptr, false, false, nullptr, nullptr, nullptr},
        {"zuma", nullptr, false, false, nullptr, nullptr, nullptr},
        {"hox", nullptr, false, false, nullptr, nullptr, nullptr},
        {"hall", nullptr, false, false, nullptr, nullptr, nullptr},
    };
    // Declared before the content and the scenes that are built on it, so it is destroyed after
    // them.
    VyScriptRuntime runtime;
    VyContent scripts(nullptr, runtime, "pack", "pack");
    // Two scenes that differ only in the zoom zone mark, to show which answers depend on the scene
    // that is passed in.
    VyScene plain(scripts, nullptr), zone(scripts, nullptr);
    {
        // The identity is copied, changed and set again as a whole, so its other fields keep the
        // values the scene was made with.
        VyScene::Identity named = zone.identity();
        named.isZoomZone = true;
        zone.setIdentity(named);
    }
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const VySceneKind *kind = kinds.findByName(k.name);
        // Rows without a class end here, because every later check reads through the kind pointer.
        if (!k.className) {
            EXPECT_EQ(kind, nullptr);
            continue;
        }
        // A missing kind stops the whole test, not just this row, since the lines below would
        // dereference null.
        ASSERT_NE(kind, nullptr);
        EXPECT_STREQ(kind->className(), k.className);
        EXPECT_EQ(kind->zoomZone(), k.zoomZone);
        EXPECT_EQ(kind->miniGame(), k.miniGame);
        EXPECT_TRUE(kind->classifiesSubScenes());
        EXPECT_EQ(orNone(kind->flagName()), orNone(k.flag));
        // The script follows the scene, not the kind's own zoom zone answer: "mho" is a zoom zone
        // kind, yet with the plain scene it gives "common_ho", and "ho" with the zone gives
        // "common_mho".
        EXPECT_EQ(orNone(kind->commonScript(plain)), orNone(k.script));
        EXPECT_EQ(orNone(kind->commonScript(zone)), orNone(k.zoneScript));
    }
    // This looks up by class name instead of scene name; a null result means that neither the
    // content module nor registerSceneKinds brought the class in.
    for (const char *className : {"VySceneStrategyGuide", "ZSceneCredits", "NSMatch3::ZMatch3"})
        EXPECT_EQ(kinds.findClass(className), nullptr) << className << ": its module registers it";
    // The flags come without repeats: "ho" and "mho" both answer "is_ho", so the four
    // hidden-object kinds give three names. The order is checked too, and the size is asserted
    // first because the list is then indexed.
    const std::vector<const char *> flags = kinds.flagNames();
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_STREQ(flags[0], "is_ho");
    EXPECT_STREQ(flags[1], "is_iho");
    EXPECT_STREQ(flags[2], "is_kho");

    // The hidden-object makers make their classes, which play as their kinds.
    std::unique_ptr<VyScene> hoScene = kinds.findByName("mho_drawer")->make(scripts, nullptr);
    // make returns a base class pointer, so the cast checks the class of the object that was
    // really made, not what the kind says about itself.
    ASSERT_NE(dynamic_cast<VySceneHo *>(hoScene.get()), nullptr);
    EXPECT_TRUE(VyHiddenObjectKind::isHiddenObject(hoScene.get()));
    std::unique_ptr<VyScene> ihoScene = kinds.findByName("iho_cellar")->make(scripts, nullptr);
    ASSERT_NE(dynamic_cast<VySceneIho *>(ihoScene.get()), nullptr);
    EXPECT_TRUE(VyHiddenObjectKind::isInteractive(ihoScene.get()));
    // The two questions exclude each other here: an interactive scene does not count as a plain
    // hidden-object scene.
    EXPECT_FALSE(VyHiddenObjectKind::isHiddenObject(ihoScene.get()));
}

// What the content asks of a scene of each hidden-object kind.
TEST(BuiltInSceneKinds, AnswersOfTheHiddenObjectKinds) {
    using K = VyHiddenObjectKind;
    // endsHints is the answer for a plain scene and endsHintsAsZone the one for a zoom zone. Ho
    // and Mho end the hint search only in the plain scene; Iho and Kho in neither.
    const struct {
        K::Variant variant;
        bool missedClicks, endsHints, endsHintsAsZone, plusScenes, marksSubScenes, adoptsZones;
        const char *zoomKey;
        const char *word;
        VySceneKind::ElementWord::Way way;
        const char *block;
    } cases[] = {
        {K::Ho, true, true, false, false, false, true, "scenes.transition_ho.camera_zoom", "ho",
         VySceneKind::ElementWord::FromLocationLinked, "task_ho"},
        {K::Mho, true, true, false, false, false, true, "scenes.transition_ho.camera_zoom", "mho",
         VySceneKind::ElementWord::ZoomZone, "task_mho"},
        {K::Iho, false, false, false, false, true, false, nullptr, "iho", VySceneKind::ElementWord::FromLocation,
         "task_iho"},
        {K::Kho, false, false, false, true, false, false, nullptr, "kho", VySceneKind::ElementWord::FromLocation,
         "task_kho"},
    };
    VyScriptRuntime runtime;
    VyContent scripts(nullptr, runtime, "pack", "pack");
    VyScene plain(scripts, nullptr), zone(scripts, nullptr);
    {
        VyScene::Identity named = zone.identity();
        named.isZoomZone = true;
        zone.setIdentity(named);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        // The kind is fetched by its variant, so this test needs no registry and no registration
        // beforehand.
        const K &kind = K::of(c.variant);
        EXPECT_EQ(kind.countsMissedClicks(), c.missedClicks);
        EXPECT_EQ(kind.endsHintSearch(plain), c.endsHints);
        EXPECT_EQ(kind.endsHintSearch(zone), c.endsHintsAsZone);
        EXPECT_EQ(kind.hintsPlusScenes(), c.plusScenes);
        EXPECT_EQ(kind.marksSubSceneItemTargets(), c.marksSubScenes);
        EXPECT_EQ(kind.adoptsZoomZones(), c.adoptsZones);
        EXPECT_EQ(orNone(kind.transitionZoomKey()), orNone(c.zoomKey));
        EXPECT_STREQ(kind.elementWord().word, c.word);
        EXPECT_EQ(kind.elementWord().way, c.way);
        EXPECT_STREQ(kind.elementWord().block, c.block);
    }
}

// A taken hidden object shows its stand-in, off the pointer by the scene's "#<name>_delta"; other
// kinds show the element itself where the pointer is.
TEST(BuiltInSceneKinds, ACarriedHiddenObjectShowsItsStandIn) {
    // Only the address of the tag matters, as the extension's identity. It is static because a
    // local struct's member functions may not use the address of an automatic variable of the
    // enclosing function.
    static constexpr char kTag = 0;
    struct StandIn : VyElementExtension {
        StandIn() : VyElementExtension(&kTag) {}
        ZSceneElement *carriedPicture() const override { return picture; }
        ZSceneElement *picture = nullptr;
    };
    VyScriptRuntime runtime;
    VyContent scripts(nullptr, runtime, "pack", "pack");
    VyScene scene(scripts, nullptr);
    ZSceneElement coin, picture;
    // The name given here is the one that goes into the variable "#coin_delta" below.
    coin.init(&scene, "coin");
    StandIn standIn;
    standIn.picture = &picture;
    coin.setExtension(&standIn);
    using K = VyHiddenObjectKind;

    VySceneKind::Carried carried = K::of(K::Ho).carried(scene, coin);
    EXPECT_EQ(carried.shown, &picture);
    EXPECT_FALSE(carried.moved);
    // With the variable at 8 the next call reports moved and an offset of 8; Mho is used for it,
    // which shows that both variants replace the picture.
    scene.variable("#coin_delta")->setNumber(8.0f);
    carried = K::of(K::Mho).carried(scene, coin);
    EXPECT_EQ(carried.shown, &picture);
    EXPECT_TRUE(carried.moved);
    EXPECT_FLOAT_EQ(carried.offset, 8.0f);
    // The extension and the delta of 8 are both still in place, so these kinds are shown to ignore
    // them rather than to lack them.
    for (K::Variant other : {K::Iho, K::Kho}) {
        carried = K::of(other).carried(scene, coin);
        EXPECT_EQ(carried.shown, &coin);
        EXPECT_FALSE(carried.moved);
    }
    // standIn is declared after coin and so destroyed first; detaching it keeps the element from
    // holding a pointer to a dead object.
    coin.setExtension(nullptr);
}

// The list's colours come from game.cfg when the engine starts (255 when absent); an engine
// without the gameplay module gives white.
TEST(BuiltInSceneKinds, HiddenObjectColoursFromTheGameConfiguration) {
    // Only two of the colour parts are configured, so the others show the default.
    std::unique_ptr<VyEngine> engine =
        TestEngineBuilder().with<VyGameplayModule>().gameCfg("ho.color.normal_r=0\nho.color.hidden_b=51\n").start();
    const float *colours = VyGameplayModule::hoColorsOf(engine.get());
    // Configured values are divided by 255: normal_r=0 gives 0 at index 0, the absent part at
    // index 1 falls back to 255 and gives 1, and hidden_b=51 gives 51 / 255 = 0.2 at index 8.
    EXPECT_FLOAT_EQ(colours[0], 0.0f);
    EXPECT_FLOAT_EQ(colours[1], 1.0f);
    EXPECT_FLOAT_EQ(colours[8], 0.2f);
    // A null engine is accepted and answers with white, so callers get a readable array in that
    // case too.
    EXPECT_FLOAT_EQ(VyGameplayModule::hoColorsOf(nullptr)[0], 1.0f);
    engine.reset();
}

}  // namespace
