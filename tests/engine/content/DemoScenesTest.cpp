/*
 * Runs the demo's real scene files through the scene loader, so an edit to that data can fail
 * these tests. The first test compiles the files line by line. The other two copy chosen files
 * into the test's game folder with writeGameFile, add a scene over that folder, call build and
 * then init, and look up the resulting elements by name. The files must be written before the
 * scene is built, and the log capture must exist by then too.
 */
#include "SceneTestSupport.h"

#include "engine/content/element/VyTextInput.h"
#include "engine/content/scenefiles/ZSceneLoader.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

namespace {

using DemoScenes = SceneTest;

const std::filesystem::path kWorkshop = std::filesystem::path(VY_DEMO_DATA_DIR) / "adventure/data/scenes/workshop";

TEST_F(DemoScenes, EveryLineOfTheDemoSceneFilesIsARecordOrAComment) {
    int files = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(VY_DEMO_DATA_DIR)) {
        // Other files in the tree are passed over and don't count toward the minimum below.
        if (entry.path().extension() != ".scene") continue;
        files++;
        std::istringstream lines(readTextFile(entry.path()));
        std::string line;
        while (std::getline(lines, line)) {
            // Only a '#' in the first column marks a comment here; an indented one, or a line of
            // spaces, goes to the compiler and must yield bytes.
            if (line.empty() || line[0] == '#') continue;
            // getline strips the line end, so it is put back to give the compiler a complete line.
            line += '\n';
            EXPECT_FALSE(ZSceneLoader::compile(line.data(), line.size()).empty()) << entry.path() << ": " << line;
        }
    }
    // Without a minimum the test would pass when the walk finds no scene files at all.
    EXPECT_GE(files, 10) << "the scene files of both contents were read";
}

// Pass 0 writes the text files and pass 1 their compiled bytes, each to its own folder, so neither
// scene can pick up the other's form.
TEST_F(DemoScenes, TheWorkshopLoadsInBothForms) {
    std::string digests[2];
    for (int compiled = 0; compiled < 2; compiled++) {
        const std::string folder = compiled ? "data/scenes/workshop_compiled" : "data/scenes/workshop";
        for (const char *name : {"workshop", "workshop_props"}) {
            const std::string text = readTextFile(kWorkshop / (std::string(name) + ".scene"));
            if (!compiled) {
                writeGameFile(folder + "/" + name + ".scene", text);
                continue;
            }
            const std::vector<uint8_t> bytes = ZSceneLoader::compile(text.data(), text.size());
            writeGameFile(folder + "/" + name + ".sceneb", std::string(bytes.begin(), bytes.end()));
        }
        // Made anew in each pass, so a message from the text form can't fail the compiled one.
        LogCapture log;
        VyScene &scene = content.addScene(folder, "workshop");
        scene.build();
        scene.init();
        EXPECT_EQ(log.text().find("Scene:"), std::string::npos) << log.text();
        ASSERT_EQ(scene.elements().count(), 18);
        EXPECT_EQ(scene.findElement("pendulum")->links().parent(), scene.findElement("zz_clock"));
        EXPECT_EQ(scene.findElement("gear_02")->links().parent(), scene.findElement("workbench"));
        // Stops the test here, since the next line dereferences the group.
        ASSERT_NE(scene.findGroup("clockwork"), nullptr);
        EXPECT_EQ(scene.findGroup("clockwork")->elements().count(), 2);
        EXPECT_EQ(scene.parts().tracks().count(), 3);
        EXPECT_NE(scene.findElement("lantern")->attachments().idleMotion, nullptr);
        EXPECT_STREQ(scene.findElement("note")->textLook().textKey.text, "WORKSHOP_NOTE");
        EXPECT_EQ(scene.findElement("lantern_flame")->cells().emission().numberOr0(), 1.0f)
            << "it emits from the start";
        EXPECT_STREQ(scene.findElement("songbird")->links().imageName(), "songbird.spine");
        // Names and x positions in update order, so a changed order fails the comparison as well
        // as a moved element. The stream prints six significant digits; smaller differences don't
        // show.
        std::ostringstream digest;
        for (ZSceneElement *e : scene.parts().updateOrder())
            digest << e->name() << ' ' << e->cells().x().numberOr0() << ' ';
        digests[compiled] = digest.str();
    }
    EXPECT_EQ(digests[0], digests[1]);
}

// The title menu: the game's name, the plate that takes the player's name, and the buttons.
TEST_F(DemoScenes, TheTitleMenuTakesThePlayersName) {
    const std::filesystem::path title = std::filesystem::path(VY_DEMO_DATA_DIR) / "main/common/title/title.scene";
    writeGameFile("data/title/title.scene", readTextFile(title));
    LogCapture log;
    VyScene &scene = content.addScene("data/title", "title");
    scene.build();
    scene.init();
    EXPECT_EQ(log.text().find("Scene:"), std::string::npos) << log.text();
    ASSERT_NE(scene.findElement("KUIEdit_profile_name"), nullptr);
    EXPECT_NE(scene.findElement("KUIEdit_profile_name")->textInput(), nullptr) << "the name plate takes typing";
    // Each button's element name with the text key it must carry; the key is compared, not the
    // displayed words.
    const std::pair<const char *, const char *> buttons[] = {{"continue_button", "menu_continue"},
                                                             {"new_game_button", "menu_new_game"},
                                                             {"options_button", "menu_options"},
                                                             {"quit_button", "menu_quit"}};
    for (const auto &[name, key] : buttons) {
        ASSERT_NE(scene.findElement(name), nullptr) << name;
        EXPECT_STREQ(scene.findElement(name)->textLook().textKey.text, key);
    }
}

}  // namespace
