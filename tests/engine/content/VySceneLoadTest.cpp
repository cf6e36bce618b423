/*
 * Checks how scene records, in text or compiled form, become a scene's elements, pictures, tracks,
 * groups and update order. Short inputs go through loadText, which hands back a scene to inspect;
 * tests that need several files or a particular scene name write them with writeGameFile, register
 * the scene with content.addScene and call build. Building creates the elements, while init
 * follows it and brings in the camera, the variable defaults and the crop links, so the order of
 * these calls matters. A LogCapture has to be alive before the load whose messages a test reads.
 * The later tests cover includes, path checks, update order, broken streams and zoom zone frames.
 */
#include "SceneRecords.h"
#include "SceneTestSupport.h"

#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/scenefiles/VyScenePaths.h"
#include "engine/content/scenefiles/ZSceneLoader.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZIdentifiers.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using SceneLoad = SceneTest;

float number(const ZValue &value) { return value.numberOr0(); }

// Feeds one element nearly every kind of record and then reads the settings back. A record applies
// to the element of the latest O record, so P at the end gives the third element its parent, not
// the lamp.
TEST_F(SceneLoad, RecordsBecomeElementsWithTheirSettings) {
    VyScene &scene = loadText("O lamp_07:lamp.png\n"
                              "I lamp.png\n"
                              "w 0.25\nh 0.5\nf 12\ns 3\nd 0.255\nm 2\n"
                              "W 512.5\nH 300.4\nU 0.25\nV 0.75\n"
                              "p 0.5 1 0 0.1\n"
                              "T 12 1 2 3 4 5 258 7\n"
                              "X 1\nK 0 40\n"
                              "Y 3\nK 0 10\nK 10 20\nK 20 30\nK 30 40\nK 40 50\n"
                              "r 2\nK 0 255\nK 10 0\n"
                              "q 2\nQ 2\nu 1\nv 10\nu 3\nv 4\nu 99\nv 99\n"
                              "F 1101\n"
                              "t HELLO_KEY\n"
                              "G 2 1 255 0 51 1 0 1.5 1 3 1\n"
                              "O lamp_7\n"
                              "O _07\n"
                              "P lamp_07\n");
    ASSERT_EQ(scene.elements().count(), 3);
    ZSceneElement &lamp = *scene.elements()[0];
    EXPECT_STREQ(lamp.name(), "lamp_07");
    EXPECT_STREQ(lamp.links().imageName(), "lamp.png");
    // The index comes from the last two digits of the name: "lamp_07" gives 7. The name ends at
    // the colon, so the picture after it plays no part.
    EXPECT_FLOAT_EQ(number(lamp.cells().index()), 7);
    EXPECT_FLOAT_EQ(number(scene.elements()[1]->cells().index()), 0) << "lamp_7 has no two-digit suffix";
    EXPECT_FLOAT_EQ(number(scene.elements()[2]->cells().index()), 0) << "_07 is only three characters";

    auto *image = dynamic_cast<VySceneImage *>(lamp.renderable());
    ASSERT_NE(image, nullptr);
    // The picture name in the file is relative, and the loader puts the scene's folder in front of
    // it.
    EXPECT_EQ(std::string(image->name), folderOf() + "/lamp.png");
    // The file gives the size of one cell as a fraction of the picture, and the loader stores how
    // many cells fit: 1 / 0.25 = 4 columns and 1 / 0.5 = 2 rows.
    EXPECT_EQ(image->columns, 4);
    EXPECT_EQ(image->rows, 2);
    EXPECT_FLOAT_EQ(image->fps, 12);
    EXPECT_EQ(image->firstFrame, 3);
    // The delay is stored in hundredths and rounded, not cut off: 0.255 becomes 25.5 and then 26,
    // where truncation would give 25.
    EXPECT_EQ(image->delay, 26);
    EXPECT_EQ(image->blendMode, 2);

    EXPECT_FLOAT_EQ(lamp.transform().baseWidth(), 512.5f);
    EXPECT_FLOAT_EQ(number(lamp.quad().pivotY), 0.75f);
    EXPECT_FLOAT_EQ(lamp.transform().parallaxAmount(), 0.5f);
    EXPECT_EQ(lamp.transform().parallaxOnX(), 1);
    EXPECT_EQ(lamp.transform().parallaxOnY(), 0);
    EXPECT_FLOAT_EQ(lamp.transform().parallaxSmoothing(), 0.1f);
    EXPECT_EQ(lamp.wave().columns, 10);
    EXPECT_EQ(lamp.wave().rows, 3);
    EXPECT_EQ(lamp.wave().mode, 2);

    // A one-key header sets the member and makes no track; a three-key one keeps three keys and
    // starts at the first; colour keys are scaled to 0..1.
    EXPECT_FLOAT_EQ(number(lamp.cells().x()), 40);
    EXPECT_FLOAT_EQ(number(lamp.cells().y()), 10);
    // Three headers were read but two tracks exist, Y first and then r, because the X header
    // announced a single key.
    ASSERT_EQ(scene.parts().tracks().count(), 2);
    // A track points straight at the element's own value, so the comparison is by address and not
    // by content.
    EXPECT_EQ(scene.parts().tracks()[0]->target, &lamp.cells().y());
    EXPECT_EQ(scene.parts().tracks()[0]->count, 3);
    EXPECT_FLOAT_EQ(scene.parts().tracks()[0]->values[2], 30);
    EXPECT_FLOAT_EQ(scene.parts().tracks()[1]->values[0], 1.0f);
    EXPECT_FLOAT_EQ(number(lamp.red()), 1.0f);
    // The length is 40, the time of the fifth Y key, although the track kept just three keys and
    // its last one is at 20. Surplus keys are left out of the track but still count towards the
    // animation's length.
    EXPECT_EQ(lamp.animator().animation().frameCount, 40);

    ASSERT_EQ(lamp.hitArea().hotspotCount(), 2);
    // The header Q 2 leaves room for two points, so the third pair, 99 and 99, is dropped instead
    // of running past the array.
    ASSERT_EQ(lamp.hitArea().hotspots()[0].count, 2);
    EXPECT_FLOAT_EQ(lamp.hitArea().hotspots()[0].points[0].y, -10) << "y is stored negated";
    EXPECT_FLOAT_EQ(lamp.hitArea().hotspots()[0].points[1].x, 3);
    EXPECT_EQ(lamp.hitArea().hotspots()[1].points, nullptr) << "the second polygon was never started";

    EXPECT_TRUE(lamp.transform().inherits(ZSceneElementTransform::kInheritX));
    EXPECT_FALSE(lamp.transform().inherits(ZSceneElementTransform::kInheritZ)) << "the z flag is always cleared";
    EXPECT_TRUE(lamp.transform().inherits(3));
    EXPECT_TRUE(lamp.transform().inherits(ZSceneElementTransform::kInheritAngle))
        << "flags past the string keep their value";

    EXPECT_STREQ(lamp.textLook().textKey.text, "HELLO_KEY");
    EXPECT_EQ(lamp.textLook().fontIndex, 2);
    EXPECT_TRUE(lamp.textLook().textStyle.centred);
    // Text colours are scaled like colour keys: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(number(lamp.textLook().textColorB), 0.2f);
    EXPECT_TRUE(lamp.textLook().textStyle.rotateWithElement);
    EXPECT_FLOAT_EQ(lamp.textLook().textStyle.spacing, 1.5f);
    EXPECT_EQ(lamp.textLook().textStyle.outlineRadius, 3);
    EXPECT_TRUE(lamp.textLook().textStyle.rightAligned);

    // Every element is a scene variable "$name" that saves leave out.
    VyScriptVariable *variable = scene.script().variables.find(ZStringTable::instance().find("$lamp_07"));
    ASSERT_NE(variable, nullptr);
    EXPECT_FALSE(variable->serialize);
    EXPECT_EQ(variable->value->object, &lamp);

    EXPECT_EQ(scene.elements()[2]->links().parent(), &lamp);
}

// Records that come before the first O have no element to act on and are skipped, as is a c record
// with no group open. Counts above the limit are lowered to it. None of this is reported, which
// the empty log at the end confirms.
TEST_F(SceneLoad, LimitsAndRecordsWithoutAnElement) {
    LogCapture log;
    VyScene &scene = loadText("X 3\nK 0 5\nD 1 1 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nG 1 1 1 1 1 1 1 1 1 1 1\nI a.png\n"
                              "c nothing\n"
                              "O first\n"
                              "q 150\nQ 300\n"
                              "O second.anim\nI ignored.png\nw 0.5\n");
    ASSERT_EQ(scene.elements().count(), 2);
    ZSceneElement &first = *scene.elements()[0];
    // Both the 150 polygons and the 300 points asked for are cut down to 100.
    EXPECT_EQ(first.hitArea().hotspotCount(), 100);
    EXPECT_EQ(first.hitArea().hotspots()[0].count, 100);
    EXPECT_EQ(first.attachments().idleMotion, nullptr);
    EXPECT_EQ(first.renderable(), nullptr);
    EXPECT_EQ(scene.parts().tracks().count(), 0);
    EXPECT_NE(dynamic_cast<VyAnimatedImage *>(scene.elements()[1]->renderable()), nullptr);
    EXPECT_EQ(log.text(), "");
}

// The key count in a header is a claim by the file, so the loader must not reserve memory for it
// unchecked. Here two thousand million keys are announced and three follow; the room taken has to
// stay near what the file can hold, and the next record must still be read as a new element.
TEST_F(SceneLoad, AKeyCountTakesNoMoreRoomThanTheFileHolds) {
    VyScene &scene = loadText("O a\nX 2000000000\nK 0 1\nK 10 2\nK 20 3\nO b\n");
    ASSERT_EQ(scene.parts().tracks().count(), 1);
    EXPECT_EQ(scene.parts().tracks()[0]->count, 3);
    EXPECT_LE(scene.parts().tracks()[0]->capacity, 5);
    EXPECT_EQ(scene.elements().count(), 2);
}

// The values are read by position. Most amounts differ from one another, so two swapped fields
// would show: 2 is the second value, 10 the third, 5 the seventh, 8 the twelfth and 11 the
// sixteenth. The single 0, in fourteenth place, tells swayRandomY from swayRandomX.
TEST_F(SceneLoad, IdleMotionTakesItsSeventeenValues) {
    VyScene &scene = loadText("O leaf\nD 1 2 10 1 3 4 5 1 1 6 7 8 1 0 9 11 1\n");
    ZSceneElement &leaf = *scene.elements()[0];
    ASSERT_NE(leaf.attachments().idleMotion, nullptr);
    const VyElementIdleMotion::Settings &s = leaf.attachments().idleMotion->settings;
    EXPECT_EQ(s.enabled, 1);
    EXPECT_FLOAT_EQ(s.swingPeriod, 2);
    EXPECT_FLOAT_EQ(s.swingAmplitude, 10);
    EXPECT_FLOAT_EQ(s.pulseAmplitudeY, 5);
    EXPECT_EQ(s.easedCurve, 1);
    EXPECT_FLOAT_EQ(s.swayDistanceY, 8);
    EXPECT_EQ(s.swayRandomX, 1);
    EXPECT_EQ(s.swayRandomY, 0);
    EXPECT_FLOAT_EQ(s.opacityAmplitude, 11);
    EXPECT_EQ(s.opacityRandom, 1);
}

TEST_F(SceneLoad, GroupsCollectTheirMembers) {
    VyScene &scene = loadText("O lamp\nO crop_box\nO desk\nC crop_box:3:4\nc lamp\nc desk\nc missing\nC plain group\n");
    ASSERT_EQ(scene.parts().groups().count(), 2);
    ZSceneGroup *box = scene.findGroup("crop_box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->declared(0), 3);
    EXPECT_EQ(box->declared(1), 4);
    // Three c records name members but two are collected, since "missing" matches no element.
    EXPECT_EQ(box->elements().count(), 2);
    // The group's name stops at the space, so "plain group" is stored as "plain".
    EXPECT_STREQ(scene.parts().groups()[1]->name(), "plain");
    scene.init();
    // A group that shares its name with an element crops its members to that element. The link is
    // looked up here after init, when both the group and the elements exist.
    EXPECT_EQ(scene.findElement("lamp")->cropElement(), scene.findElement("crop_box"));
}

// A digest of what loading made, to compare two loads.
std::string digest(VyScene &scene) {
    std::ostringstream out;
    for (ZSceneElement *e : scene.elements()) {
        // A missing picture or parent is printed as "-", so an absent value differs from a present
        // one and no null pointer reaches the stream. Settings that are not printed here are not
        // compared, which matters when a new kind of record should be covered by the comparison of
        // the two forms.
        out << e->name() << '|' << e->links().imageName() << '|' << number(e->cells().x()) << ','
            << number(e->cells().y()) << '|' << (e->renderable() && e->renderable()->name ? e->renderable()->name : "-")
            << '|' << e->hitArea().hotspotCount() << '|' << (e->links().parent() ? e->links().parent()->name() : "-")
            << '\n';
    }
    for (ZSceneElementProperty *t : scene.parts().tracks()) {
        for (int k = 0; k < t->count; k++) out << t->times[k] << ':' << t->values[k] << ' ';
        out << '\n';
    }
    for (ZSceneGroup *g : scene.parts().groups()) out << g->name() << ':' << g->elements().count() << '\n';
    return out.str();
}

// Loads the same records twice, once as text and once through ZSceneLoader::compile, and expects
// equal digests. The compiled bytes are written under another scene name in the same folder, so
// relative pictures resolve to the same paths.
TEST_F(SceneLoad, TextAndCompiledFormsLoadTheSame) {
    const std::string text = "O door:door|2.png\nI door.png\nX 3\nK 0 1\nK 50 2\nK 100 3\nq 1\nQ 3\nu 0\nv 0\nu 5\n"
                             "v 5\nu 9\nv 0\nO knob\nP door\nY 1\nK 0.5\nC handles:0:0\nc knob\n";
    VyScene &fromText = loadText(text, "textform");
    const std::vector<uint8_t> compiled = ZSceneLoader::compile(text.data(), text.size());
    // The string is built from a range and not from a C string, because the compiled form is
    // binary and may hold zero bytes that would end it early.
    writeGameFile(folderOf() + "/compiledform.sceneb", std::string(compiled.begin(), compiled.end()));
    VyScene &fromCompiled = content.addScene(folderOf(), "compiledform");
    fromCompiled.build();
    // The picture paths name the same folder; only the scene names differ.
    EXPECT_EQ(digest(fromText), digest(fromCompiled));
    EXPECT_EQ(fromText.elements().count(), 2);
}

// Three bytes are cut from the end, so the first record is still whole while the second is not.
// The file is refused as a whole: no element comes from the intact record, and none from the
// template of the same name, which stands in for a missing file but not for a damaged one.
TEST_F(SceneLoad, DamagedCompiledFilesAreRefused) {
    std::string bytes = SceneRecords().record('O').s("one").record('O').s("two").str();
    bytes.resize(bytes.size() - 3);
    writeGameFile(folderOf() + "/room.sceneb", bytes);
    writeGameFile("data/templates/room.scene", "O from_template\n");
    LogCapture log;
    VyScene &scene = content.addScene(folderOf(), "room");
    scene.build();
    EXPECT_EQ(scene.elements().count(), 0);
    EXPECT_NE(log.text().find("room.sceneb is damaged or cut short at byte 16, ERROR"), std::string::npos)
        << log.text();
    // The template lies in a folder shared by all scenes and would otherwise serve any later scene
    // called "room" that has no file. The checks above are EXPECTs, which carry on after a
    // failure, so this line is still reached.
    removeGameFile("data/templates/room.scene");
}

TEST_F(SceneLoad, MissingFilesFallBackToTemplates) {
    writeGameFile("data/templates/SceneLoad_template.scene", "O from_template\n");
    VyScene &scene = content.addScene(folderOf(), "SceneLoad_template");
    scene.build();
    ASSERT_EQ(scene.elements().count(), 1);
    EXPECT_STREQ(scene.elements()[0]->name(), "from_template");

    // With neither a file nor a template the scene is simply empty, and init must still work and
    // set its defaults.
    VyScene &empty = content.addScene(folderOf(), "nowhere");
    empty.build();
    empty.init();
    EXPECT_EQ(empty.elements().count(), 0);
    EXPECT_FLOAT_EQ(empty.cells().openTime->number, 0.5f);
}

// An include is looked up from the folder of the file that names it: "deeper" is found in sub
// because extra.scene lies there. It may be written with or without the ".scene" ending.
TEST_F(SceneLoad, IncludesAddToTheSameSceneAndKeepTheCurrentElement) {
    writeGameFile(folderOf() + "/sub/extra.scene", "O extra\nL deeper\n");
    writeGameFile(folderOf() + "/sub/deeper.scene", "O deeper\n");
    VyScene &scene = loadText("O main\nL sub/extra.scene\nX 1\nK 0 77\n");
    ASSERT_EQ(scene.elements().count(), 3);
    EXPECT_STREQ(scene.elements()[1]->name(), "extra");
    EXPECT_STREQ(scene.elements()[2]->name(), "deeper");
    EXPECT_FLOAT_EQ(number(scene.elements()[0]->cells().x()), 77) << "the includer's element stays current";
}

// A scene kind that reads its files its own way sees every include too.
class CountingScene : public VyScene {
public:
    using VyScene::VyScene;
    void load(const char *folder, const char *sceneName) override {
        // The name is noted before the base class loads, because that call runs into the L records
        // and comes back here for them. Noting it afterwards would list "inner" before "outer".
        names.push_back(sceneName);
        VyScene::load(folder, sceneName);
    }
    std::vector<std::string> names;
};

TEST_F(SceneLoad, IncludesGoThroughTheSceneKindsLoad) {
    writeGameFile(folderOf() + "/outer.scene", "O a\nL inner\n");
    writeGameFile(folderOf() + "/inner.scene", "O b\n");
    CountingScene scene(content);
    {
        // This scene is constructed directly instead of through content.addScene, so its folder
        // and name have to be set before build can find the file. The identity is copied, changed
        // and set back whole, which keeps its other fields.
        VyScene::Identity named = scene.identity();
        named.folder = ZStringTable::instance().intern(folderOf().c_str());
        named.localName = ZStringTable::instance().intern("outer");
        scene.setIdentity(named);
    }
    scene.build();
    EXPECT_EQ(scene.names, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(scene.elements().count(), 2);
}

// The check covers files that are still being loaded: a includes b, and b then asks for both a and
// itself. Both requests are refused with a message, while the elements already read stay, one from
// a and one from b.
TEST_F(SceneLoad, IncludeCyclesAndDepthAreRefusedWithALogLine) {
    writeGameFile(folderOf() + "/a.scene", "O a\nL b\n");
    writeGameFile(folderOf() + "/b.scene", "O b\nL a\nL b\n");
    {
        LogCapture log;
        VyScene &scene = content.addScene(folderOf(), "a");
        scene.build();
        EXPECT_EQ(scene.elements().count(), 2);
        EXPECT_NE(log.text().find("Scene: " + folderOf() + "/a.scene includes itself, not loaded again, ERROR"),
                  std::string::npos)
            << log.text();
        EXPECT_NE(log.text().find("/b.scene includes itself"), std::string::npos);
    }
    // A chain deeper than the limit stops at the limit.
    for (int i = 0; i < 30; i++)
        writeGameFile(folderOf() + "/chain" + std::to_string(i) + ".scene",
                      "O e" + std::to_string(i) + "\nL chain" + std::to_string(i + 1) + "\n");
    LogCapture log;
    VyScene &chain = content.addScene(folderOf(), "chain0");
    chain.build();
    // The first file is not an include itself, so a limit of 16 lets chain0 to chain16 load, which
    // makes 17 elements. chain17 is the one refused.
    EXPECT_EQ(chain.elements().count(), kMaxSceneIncludeDepth + 1);
    EXPECT_NE(log.text().find("is included more than 16 levels deep, not loaded, ERROR"), std::string::npos)
        << log.text();
}

// A refused path costs the picture or the include, not the element, so all three elements exist.
// The dots are resolved before the decision: "data/scenes/../x/./ok.png" stays inside and is
// stored as "data/x/ok.png".
TEST_F(SceneLoad, PathsThatLeaveTheGameFolderAreRefused) {
    LogCapture log;
    VyScene &scene = loadText("O a\nI ../../../../../etc/passwd\nL ../../../../outside/x.scene\nO b\nI "
                              "/etc/hosts\nO c\nI data/scenes/../x/./ok.png\n");
    ASSERT_EQ(scene.elements().count(), 3);
    EXPECT_EQ(scene.elements()[0]->renderable(), nullptr);
    EXPECT_EQ(scene.elements()[1]->renderable(), nullptr);
    ASSERT_NE(scene.elements()[2]->renderable(), nullptr);
    EXPECT_STREQ(scene.elements()[2]->renderable()->name, "data/x/ok.png");
    const std::string text = log.text();
    EXPECT_NE(text.find("Scene: file \"../../../../../etc/passwd\" is outside the game folder, not used, ERROR"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Scene: \"../../../../outside/x.scene\" in \"" + folderOf() +
                        "\" is outside the game folder, not loaded, ERROR"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"/etc/hosts\" is outside the game folder"), std::string::npos) << text;

    LogCapture folderLog;
    VyScene &outside = content.addScene("../elsewhere", "room");
    outside.build();
    EXPECT_EQ(outside.elements().count(), 0);
    EXPECT_NE(folderLog.text().find("is outside the game folder, not loaded, ERROR"), std::string::npos);
}

// Parts are taken from left to right and ".." removes the one before it; the path is refused as
// soon as there is none left to remove. For "a/b/../c/../../.." the parts go a, a/b, a, a/c, a,
// nothing, and the last ".." climbs out. Absolute paths and drive letters are refused too, while
// names such as "..." or "..x" are ordinary.
TEST(ScenePaths, NormaliseDropsEmptyAndDotPartsAndRefusesToClimbOut) {
    struct Case {
        const char *path;
        bool inside;
        const char *normalised;
    };
    const Case cases[] = {
        {"", true, ""},
        {".", true, ""},
        {"a/b/c", true, "a/b/c"},
        {"a\\b\\c.png", true, "a/b/c.png"},
        {"a/./b//c/", true, "a/b/c"},
        {"a/../b", true, "b"},
        {"a/b/..", true, "a"},
        {"a\\b/../../c", true, "c"},
        {"ab/cd/../../ef/./gh", true, "ef/gh"},
        {".../x", true, ".../x"},
        {"a/..x/.b/..", true, "a/..x"},
        {"..", false, ""},
        {"../a", false, ""},
        {"a/../../b", false, ""},
        {"a/b/../c/../../..", false, ""},
        {"/etc/hosts", false, ""},
        {"\\etc", false, ""},
        {"c:/x", false, ""},
        {"c:", false, ""},
    };
    for (const Case &c : cases) {
        // The output starts with old text to show that it is replaced in both outcomes: a refused
        // path leaves it empty, not unchanged.
        std::string out = "left over";
        EXPECT_EQ(VyScenePaths::normalise(c.path, out), c.inside) << c.path;
        EXPECT_EQ(out, c.normalised) << c.path;
    }
    std::string out;
    EXPECT_TRUE(VyScenePaths::resolveFile("data/scenes/hall", "lamp.png", out));
    EXPECT_EQ(out, "data/scenes/hall/lamp.png");
    // A name that already begins with the data folder is taken from the game folder and not
    // appended to the scene's folder, and a backslash separates parts like a slash does.
    EXPECT_TRUE(VyScenePaths::resolveFile("data/scenes/hall", "data\\pictures/../lamp.png", out));
    EXPECT_EQ(out, "data/lamp.png");
    EXPECT_FALSE(VyScenePaths::resolveFile("data", "../../x.png", out));
}

// The ".shader" ending after the colon is what makes a shader element; the same form with a
// picture leaves shaderFile null.
TEST_F(SceneLoad, ShaderElementsNameTheirMaterialAfterTheElement) {
    VyScene &scene = loadText("O glow:lamp.shader\nI lamp.png\nO plain:lamp.png\n");
    ASSERT_EQ(scene.elements().count(), 2);
    EXPECT_STREQ(scene.findElement("glow")->attachments().shaderFile, "data/shaders/glow.shader")
        << "named after the element, not its picture";
    EXPECT_EQ(scene.findElement("plain")->attachments().shaderFile, nullptr);
}

TEST_F(SceneLoad, UpdateOrderPutsParentsFirstAndCyclesLast) {
    // Passes over the list: the elements without a parent, then in each pass those whose parent
    // is placed by then, until none is left; cycles and their descendants last.
    struct Case {
        const char *text;
        const char *order;
    } cases[] = {
        {"O child\nP parent\nO loop1\nP loop2\nO parent\nO loop2\nP loop1\nO self\nP self\nO grandchild\nP child\n",
         "parent self child grandchild loop1 loop2 "},
        // A child listed before its parent waits for the pass after the parent's.
        {"O a\nP b\nO b\nP r\nO r\n", "r b a "},
        {"O d\nP c\nO c\nP b\nO b\nP a\nO a\n", "a b c d "},
        {"O r\nO x\nP y\nO y\nP r\nO z\nP y\n", "r y z x "},
        // A child listed after its parent joins the parent's pass.
        {"O r\nO a\nP r\nO b\nP a\nO c\nP b\nO s\n", "r s a b c "},
        // The child of a cycle member is never placed before the end.
        {"O c\nP a\nO a\nP b\nO b\nP a\nO r\n", "r c a b "},
        // An unknown parent name leaves the element without a parent; the first of a name is the
        // parent.
        {"O a\nP missing\nO b\nP a\nO a\nP b\n", "a b a "},
    };
    int n = 0;
    // In the first case, parent and self are placed first, as an element naming itself counts as
    // having no parent. The next pass places child and, since it is listed later, grandchild as
    // well. The two loops wait for each other and are added at the end in list order.
    for (const Case &c : cases) {
        VyScene &scene = loadText(c.text, "room" + std::to_string(n++));
        std::string order;
        for (ZSceneElement *e : scene.parts().updateOrder()) order += std::string(e->name()) + " ";
        EXPECT_EQ(order, c.order) << c.text;
        EXPECT_EQ(scene.parts().updateOrder().count(), scene.elements().count()) << c.text;
    }
    VyScene &scene = loadText(cases[0].text, "selfParent");
    EXPECT_EQ(scene.findElement("self")->links().parent(), nullptr);
}

// A large scene against a plain model of the rule: the elements without a parent, then one pass
// after another over the list, each placing in list order the elements whose parent is placed by
// then. Names repeat (the first of a
// name is the parent), parents come before and after their children, some are unknown or the
// element itself, so the name lookup meets many elements per name and many neighbours.
TEST_F(SceneLoad, UpdateOrderOfALargeSceneFollowsThePassRule) {
    constexpr int kCount = 3000;
    std::vector<std::string> names(kCount);
    std::vector<std::string> parents(kCount);
    // A fixed seed gives the same scene in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        // The multiplication wraps around, which is well defined for unsigned numbers. The low
        // bits of such a generator repeat after short periods, so they are shifted out before the
        // remainder is taken. The range must not be 0.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    std::string text;
    for (int i = 0; i < kCount; i++) {
        // Every ninth element repeats the name of an earlier one. The first such index is 8, so
        // the range is never 0 and the chosen name is already filled in. It also means that no
        // element is called "e8", and a parent of that name is unknown.
        names[size_t(i)] = i % 9 == 8 ? names[next(uint32_t(i))] : "e" + std::to_string(i);
        switch (next(6)) {
            case 0: break;  // no parent
            case 1: parents[size_t(i)] = "unknown" + std::to_string(i); break;
            // Naming itself does not always mean having no parent: if the name is a repeated one,
            // its first bearer is another element, and that one becomes the parent.
            case 2: parents[size_t(i)] = names[size_t(i)]; break;
            default: parents[size_t(i)] = "e" + std::to_string(next(kCount)); break;
        }
        text += "O " + names[size_t(i)] + "\n";
        if (!parents[size_t(i)].empty()) text += "P " + parents[size_t(i)] + "\n";
    }

    // The model: the first element of each name, then the passes.
    std::vector<int> parentAt(kCount, -1);
    for (int i = 0; i < kCount; i++) {
        // The first element with the wanted name settles the search even when it is the element
        // itself; then the entry stays -1 and no later bearer of the name is tried.
        for (int j = 0; j < kCount && !parents[size_t(i)].empty(); j++) {
            if (names[size_t(j)] != parents[size_t(i)]) continue;
            if (j != i) parentAt[size_t(i)] = j;
            break;
        }
    }
    std::vector<bool> placed(kCount, false);
    std::vector<int> expected;
    auto place = [&](int i) {
        placed[size_t(i)] = true;
        expected.push_back(i);
    };
    for (int i = 0; i < kCount; i++)
        if (parentAt[size_t(i)] < 0) place(i);
    // The passes end when one of them adds nothing. By now each unplaced element has a parent
    // index of 0 or more, so the lookup in placed never gets -1. Marking an element at once lets a
    // child further down the list join the same pass.
    for (size_t before = 0; before != expected.size();) {
        before = expected.size();
        for (int i = 0; i < kCount; i++)
            if (!placed[size_t(i)] && placed[size_t(parentAt[size_t(i)])]) place(i);
    }
    // What is left belongs to a cycle or descends from one, and keeps its list order.
    for (int i = 0; i < kCount; i++)
        if (!placed[size_t(i)]) expected.push_back(i);

    VyScene &scene = loadText(text, "large");
    ASSERT_EQ(scene.elements().count(), kCount);
    ASSERT_EQ(scene.parts().updateOrder().count(), kCount);
    for (int k = 0; k < kCount; k++) {
        // Elements are compared by address because names repeat. ASSERT stops at the first wrong
        // position, since one shift would make nearly all later ones fail too.
        ASSERT_EQ(scene.parts().updateOrder()[k], scene.elements()[expected[size_t(k)]]) << "position " << k;
        const int parent = parentAt[size_t(expected[size_t(k)])];
        EXPECT_EQ(scene.parts().updateOrder()[k]->links().parent(), parent >= 0 ? scene.elements()[parent] : nullptr)
            << "position " << k;
    }
}

// "scale", "x" and "y" of a scene are snapshots of its camera: every read takes them again, and
// writing one leaves the camera as it was.
TEST_F(SceneLoad, CameraMembersAreSnapshots) {
    VyScene &scene = loadText("O a\n");
    EXPECT_EQ(scene.getMember(ZId::scale), nullptr) << "no camera before init";
    scene.init();
    scene.view().camera()->setZoom(1.5f);
    scene.view().camera()->moveTo(300.0f, 200.0f);
    ZValue *scale = scene.getMember(ZId::scale);
    ASSERT_NE(scale, nullptr);
    EXPECT_FLOAT_EQ(scale->numberOr0(), 1.5f);
    EXPECT_FLOAT_EQ(scene.getMember(ZId::x)->numberOr0(), 300.0f);
    EXPECT_FLOAT_EQ(scene.getMember(ZId::y)->numberOr0(), 200.0f);
    // This changes the snapshot's value, and the camera's zoom must still be 1.5 afterwards.
    scale->setNumber(2.0f);
    EXPECT_FLOAT_EQ(scene.view().camera()->zoom(), 1.5f);
    scene.view().camera()->setZoom(0.75f);
    EXPECT_FLOAT_EQ(scene.getMember(ZId::scale)->numberOr0(), 0.75f);
}

// Sets two variables before init to show that they are treated differently: "#open_time" goes back
// from 3 to its default of 0.5, while "#zoom_scale" keeps the 2 it was given.
TEST_F(SceneLoad, InitSetsTheVariableDefaults) {
    VyScene &scene = loadText("O a\n");
    *scene.variable("#open_time") = ZValue();
    scene.variable("#open_time")->setNumber(3.0f);
    scene.variable("#zoom_scale")->setNumber(2.0f);
    EXPECT_FALSE(scene.isInventoryAllowed()) << "not bound before init";
    scene.init();
    EXPECT_FLOAT_EQ(scene.cells().openTime->number, 0.5f);
    EXPECT_FLOAT_EQ(scene.cells().zoomScale->number, 2.0f);
    EXPECT_FLOAT_EQ(scene.cells().backgroundFade->number, 1.0f);
    EXPECT_EQ(scene.lifecycle().updateCounter(), 1);
    EXPECT_TRUE(scene.isInventoryAllowed());
    // Text in the variable does not forbid the inventory; a number other than 0 does.
    scene.cells().noInventory->setText("text");
    EXPECT_TRUE(scene.isInventoryAllowed());
    scene.cells().noInventory->setNumber(1.0f);
    EXPECT_FALSE(scene.isInventoryAllowed());
    EXPECT_EQ(scene.getMember(ZId::main_group)->object, &scene.parts().rootGroup());
    EXPECT_EQ(scene.cells().punishmentFunction, scene.script().function("ho_punishment"));

    // The game's configuration gives "#background_fade" its default.
    writeGameFile(folderOf() + "/game.cfg", "scenes.background_fade=0.25\n");
    VyConfiguration configuration((folderOf() + "/game.cfg").c_str());
    configuration.load();
    content.configuration = &configuration;
    VyScene &faded = loadText("O a\n", "faded");
    faded.init();
    EXPECT_FLOAT_EQ(faded.cells().backgroundFade->number, 0.25f);
    // The configuration is a local object and is gone when the test body ends, while content
    // belongs to the fixture and lives longer. The pointer is cleared so that it does not dangle.
    content.configuration = nullptr;
}

TEST_F(SceneLoad, DamagedStreamsNeverCrashTheLoader) {
    // Every prefix and every byte flipped of a compiled scene: refused by validation or loaded,
    // never read past the end (the sanitizer builds check the reads).
    // One record of every kind that reads values.
    const std::string text = "O lamp_01:lamp.png\nI lamp.png\nm 1\nf 2\ns 3\nd 0.5\nw 0.5\nh 0.5\nW 10\nH 10\nU 0\n"
                             "V 1\np 1 1 1 1\nT 2 1 1 2 1 1 1 1\nP lamp_01\nq 1\nQ 3\nu 1\nv 2\nF 101\nX 2\nK 0 1\n"
                             "K 9 2\nr 1\nK 5\nt KEY\nG 1 1 1 1 1 1 1 1 1 1 1\nC g:1:2\nc lamp_01\nL none\n"
                             "D 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
    const std::vector<uint8_t> good = ZSceneLoader::compile(text.data(), text.size());
    int loaded = 0;
    // Loads a stream if validate accepts it and counts it. Running init as well makes sure that
    // whatever was loaded can also be used.
    auto tryLoad = [&](const std::vector<uint8_t> &bytes) {
        if (!ZSceneLoader::validate(bytes.data(), bytes.size())) return;
        StreamScene scene(content);
        scene.loadStream(bytes);
        scene.init();
        loaded++;
    };
    // The first prefix is empty, so validate also has to cope with a size of 0, for which data()
    // may be null.
    for (size_t n = 0; n < good.size(); n++) tryLoad(std::vector<uint8_t>(good.begin(), good.begin() + n));
    for (size_t i = 0; i < good.size(); i++) {
        std::vector<uint8_t> flipped = good;
        // The exclusive or changes four bits, so the byte is different whatever it held. One byte
        // is altered at a time, in a fresh copy.
        flipped[i] ^= 0xA5;
        tryLoad(flipped);
    }
    // Some altered streams have to get through validation; otherwise the loader itself would never
    // have run on them and the test would prove nothing about it.
    EXPECT_GT(loaded, 0);
}

// The frame is found by the rounded size of BACKGROUND: 512.5 by 300.4 leads to "zz_513_300". Its
// elements are added after the zoom zone's own, which makes one plus two, and the position of
// BACKGROUND_ROOT moves what the zone already had.
TEST_F(SceneLoad, ZoomZonesTakeTheFrameOfTheirBackgroundSize) {
    writeGameFile("data/scenes/frames/zz_513_300.scene", "O frame_border\nO BACKGROUND_ROOT\nX 1\nK 0 10\nY 1\nK 0 "
                                                         "20\nZ 1\nK 0 3\n");
    writeGameFile("data/scenes/frames/zz_513_300.script", "show frame_border\n");
    content.addScene("data/scenes/frames", "zz_513_300");
    writeGameFile(folderOf() + "/zoom.scene", "O BACKGROUND\nW 512.5\nH 300.4\nX 1\nK 0 100\nX 2\nK 0 1\nK 10 2\n");
    VyScene &zoom = content.addScene(folderOf(), "zoom");
    {
        VyScene::Identity named = zoom.identity();
        // The flag has to be set before build, as that is when the frame is added.
        named.isZoomZone = true;
        zoom.setIdentity(named);
    }
    zoom.build();
    ASSERT_EQ(zoom.elements().count(), 3);
    EXPECT_STREQ(zoom.elements()[1]->name(), "frame_border");
    EXPECT_FLOAT_EQ(number(zoom.elements()[0]->cells().x()), 1 + 10) << "moved by BACKGROUND_ROOT";
    EXPECT_FLOAT_EQ(number(zoom.elements()[0]->cells().z()), 3);
    // The shift reaches the keys of a track as well as the current value: the second key goes from
    // 2 to 2 + 10 = 12. Without that, the element would jump back once its track played.
    EXPECT_FLOAT_EQ(zoom.parts().tracks()[0]->values[1], 12);
    EXPECT_NE(zoom.script().topBlock.commands.count(), 0) << "the frame's script is compiled into the zoom zone";

    writeGameFile(folderOf() + "/backdrop.scene", "O BACKGROUND\nW 512.5\nH 300.4\nO BACKDROP\n");
    VyScene &withBackdrop = content.addScene(folderOf(), "backdrop");
    {
        VyScene::Identity named = withBackdrop.identity();
        named.isZoomZone = true;
        withBackdrop.setIdentity(named);
    }
    withBackdrop.build();
    // A scene with its own BACKDROP gets no frame, although its background has the same size, so
    // its two elements remain the only ones.
    EXPECT_EQ(withBackdrop.elements().count(), 2);
}

}  // namespace
