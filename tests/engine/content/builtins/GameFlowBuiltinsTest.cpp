// The game-flow and content built-ins in a running engine: quit and restart, content switches
// and generated contents, screenshots taken after the frame is drawn, the extras copied under
// safe names, and the scene queries.

#include "engine/content/builtins/VySceneBuiltins.h"
#include "tests/engine/content/builtins/ContentScriptTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The documents folder of the test (extras go there), restored afterwards.
class DocumentsFolder {
public:
    // Any folder left by an earlier run is deleted first, so extras() sees only files the current
    // test produced. The variable is set for the whole process, so this object must exist before
    // the script call that saves something.
    DocumentsFolder() : m_path(gameFolder() / "documents") {
        // The old value is copied into a string because the pointer from getenv may stop being
        // valid once setenv changes the variable.
        if (const char *old = std::getenv("XDG_DOCUMENTS_DIR")) m_old = old, m_hadOld = true;
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        setenv("XDG_DOCUMENTS_DIR", m_path.c_str(), 1);
    }
    // A variable that was not set before is removed rather than set to an empty string, since
    // programs can tell the two apart.
    ~DocumentsFolder() {
        if (m_hadOld) setenv("XDG_DOCUMENTS_DIR", m_old.c_str(), 1);
        else unsetenv("XDG_DOCUMENTS_DIR");
    }
    // The files of the extras folder of a game without a description ("GameCE"), by name.
    std::vector<std::string> extras(const std::string &sub = "") const {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code overload a missing folder yields an empty range instead of an
        // exception, so "nothing saved yet" comes back as an empty list. The walk does not
        // descend: files in "soundtrack" show up only when that name is passed as sub.
        for (const auto &entry : fs::directory_iterator(m_path / "GameCE" / sub, error))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order; sorting lets tests compare against a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }
    const fs::path &path() const { return m_path; }

private:
    fs::path m_path;
    std::string m_old;
    bool m_hadOld = false;
};

class GameFlowBuiltins : public ContentScriptTest {
protected:
    // Writes two contents and starts the engine: the pack with the scenes "room" (which gets the
    // given script) and "hall", and "other" with the single scene "yard", there to be pushed. The
    // functions in the script are then run with call() on the "room" scene.
    VyContent &startRoom(const std::string &script) {
        writeScene("room", "O lamp\n", script);
        writeScene("hall", "", "");
        writeGameFile("data/other/scenes.cfg", "data/other/data/scenes/yard/yard\n");
        writeGameFile("data/other/data/scenes/yard/yard.scene", "");
        return start("data/pack/data/scenes/room/room\ndata/pack/data/scenes/hall/hall\n", "startup=room\n",
                     "other=other\n");
    }
};

TEST_F(GameFlowBuiltins, QuitCallsOffARestartOfTheSameTick) {
    VyContent &c = startRoom("fun restart_hall {\n restart hall\n}\n"
                             "fun restart_plain {\n restart\n}\n"
                             "fun quit_now {\n quit\n}\n");
    VyScene *room = scene(c, "room");
    call(room, "restart_hall");
    // A restart raises both flags, so quitRequested alone does not tell a restart from an end;
    // restartRequested does.
    EXPECT_TRUE(engine->runState().quitRequested && engine->runState().restartRequested);
    EXPECT_STREQ(VyEngine::restartSceneName(), "hall");
    // No tick runs between the two calls, so the restart to "hall" is still pending when quit
    // arrives and has to clear both the flag and the scene name.
    call(room, "quit_now");
    EXPECT_TRUE(engine->runState().quitRequested);
    EXPECT_FALSE(engine->runState().restartRequested) << "the game ends instead of restarting";
    EXPECT_STREQ(VyEngine::restartSceneName(), "");
    call(room, "restart_plain");
    EXPECT_TRUE(engine->runState().restartRequested);
    EXPECT_STREQ(VyEngine::restartSceneName(), "") << "the start-up scene opens";
    // Both requests are withdrawn so that the engine is not left with a pending quit when the test
    // ends.
    engine->runState().quitRequested = engine->runState().restartRequested = false;
}

// A stand-in for the desktop's opener, first on PATH while it lives: it appends each link it is
// given to a record, one per line.
class RecordingOpener {
public:
    RecordingOpener() : m_folder(gameFolder() / "opener"), m_record(m_folder / "opened") {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before it is made executable and run.
        std::ofstream(m_folder / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_record.string() << "'\n";
        fs::permissions(m_folder / "xdg-open", fs::perms::owner_all);
        const char *path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        // The old PATH stays behind the new folder, so the shell script's own commands and other
        // programs are still found.
        setenv("PATH", (m_folder.string() + ":" + m_oldPath).c_str(), 1);
    }
    ~RecordingOpener() { setenv("PATH", m_oldPath.c_str(), 1); }

    // The links opened, once there are that many (the openers run in the background).
    std::vector<std::string> waitFor(size_t count) const {
        std::vector<std::string> lines;
        // Polls up to 1000 times with 10 ms pauses, roughly ten seconds. If too few links arrive,
        // the shorter list is returned and the caller's comparison fails instead of the test
        // hanging.
        for (int i = 0; i < 1000; i++) {
            // Each round reads the record from its start, so lines from the previous round must go
            // or they would be counted twice.
            lines.clear();
            std::ifstream in(m_record);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Background openers may finish in any order, so the result is sorted and callers must
        // list what they expect in sorted order.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

private:
    // m_folder must stay declared before m_record: members are initialised in declaration order
    // and m_record is built from m_folder.
    fs::path m_folder, m_record;
    std::string m_oldPath;
};

// open_link hands the web and mail links of links.cfg and the documents of the game folder to the
// desktop's opener (a document by its full path) and nothing else.
TEST_F(GameFlowBuiltins, LinksOfWebAndMailAreOpened) {
    writeGameFile("links.cfg", "site=https://example.com/game\nmail=mailto:help@example.com\n"
                               "local=file:///etc/passwd\nmanual=Manual.txt\n");
    writeGameFile("Manual.txt", "how to play");
    VyContent &c = startRoom("fun site {\n open_link ~site\n}\n"
                             "fun mail {\n open_link ~mail\n}\n"
                             "fun local {\n open_link ~local\n}\n"
                             "fun manual {\n open_link ~manual\n}\n");
    RecordingOpener opener;
    LogCapture log;
    // "local" goes first, so a wrongly opened file link has the most time to reach the record
    // before the three expected ones are counted.
    for (const char *function : {"local", "site", "mail", "manual"}) call(scene(c, "room"), function);
    // Sorted order puts the path first, as "/" comes before "h" and "m".
    EXPECT_EQ(opener.waitFor(3), (std::vector<std::string>{fs::canonical(gameFolder() / "Manual.txt").string(),
                                                           "https://example.com/game", "mailto:help@example.com"}));
    EXPECT_NE(
        log.text().find("\"local\" is no http, https or mailto link and no document of the game folder, not opened"),
        std::string::npos);
    removeGameFile("links.cfg");
    removeGameFile("Manual.txt");
}

TEST_F(GameFlowBuiltins, ContentSwitchesAndGeneratedContents) {
    VyContent &c = startRoom("on content_loaded {\n add #loaded 1\n}\n"
                             "fun to_self {\n change_content ~main\n}\n"
                             "fun to_nowhere {\n change_content ~nowhere\n}\n"
                             "fun gen_numbers {\n set #numbers[0] 4\n generate_content ~gen ~main #numbers\n}\n"
                             "fun gen_scenes {\n set #names[0] ~room\n set #names[1] 2\n set #names[2] ~hall\n"
                             " generate_content ~gen ~main #names\n}\n"
                             "fun gen_orphan {\n generate_content ~gen2 ~lost #names\n}\n"
                             "fun push {\n push_content ~other\n}\n"
                             "fun push_empty {\n push_content ~\n}\n"
                             "fun pop {\n pop_content\n}\n"
                             "fun scenes {\n get_scene #hall ~hall\n get_scene #none ~cellar\n"
                             " get_scene_state #state\n}\n");
    VyScene *room = scene(c, "room");

    call(room, "to_self");
    EXPECT_TRUE(reported("Warning: You are changing to content you already are in."));
    // The warning does not stop the switch: the content_loaded handler still runs, but only in
    // this tick, raising #loaded to 1.
    tick(c);
    EXPECT_EQ(number(room, "#loaded"), 1.0f) << "content_loaded fires in the next signal pass";
    call(room, "to_nowhere");
    EXPECT_TRUE(reported("The requested content \"nowhere\" does not exist!"));

    // #numbers holds just the number 4 and no scene name, so no record is made.
    call(room, "gen_numbers");
    EXPECT_TRUE(reported("Minimum one scene must exist!"));
    EXPECT_TRUE(engine->packages().list().generated.empty());
    // #names holds ~room, 2 and ~hall; the number is skipped, which leaves two scene names, in
    // their array order.
    call(room, "gen_scenes");
    ASSERT_EQ(engine->packages().list().generated.size(), 1u);
    const ZGeneratedContentInfo &generated = *engine->packages().list().generated[0];
    EXPECT_STREQ(generated.name, "gen");
    EXPECT_STREQ(generated.originalName, "main");
    EXPECT_STREQ(generated.folder, "pack");
    ASSERT_EQ(generated.sceneNames.count(), 2);
    EXPECT_STREQ(generated.sceneNames[0], "room");
    EXPECT_STREQ(generated.sceneNames[1], "hall");
    // "gen" already exists now, so the same bad call is an attempt to redefine it.
    call(room, "gen_numbers");
    EXPECT_EQ(engine->packages().list().generated[0]->sceneNames.count(), 2)
        << "a failed redefinition keeps the record whole";
    // Reuses the #names filled by gen_scenes, so the list is valid and the unknown original "lost"
    // is the reason for the refusal.
    call(room, "gen_orphan");
    EXPECT_TRUE(reported("The requested original content \"lost\" does not exist!"));

    call(room, "pop");
    EXPECT_TRUE(reported("Pushed content is not exist!"));
    call(room, "push_empty");
    EXPECT_TRUE(reported("Content name is empty"));
    call(room, "push");
    // pushed() is the content that was left, not the one named in the call; while it is held, a
    // second push is refused.
    EXPECT_EQ(engine->packages().pushed(), &c);
    call(room, "push");
    EXPECT_TRUE(reported("Pushed content exist!"));
    engine->packages().waitForLoader();  // the other content finishes loading
    ASSERT_NE(engine->packages().loadedContent(), nullptr);
    EXPECT_STREQ(engine->packages().loadedContent()->contentName(), "other");

    call(room, "scenes");
    const ZValue *hall = room->variable("#hall");
    EXPECT_TRUE(hall->type == ZValueType::Scene && hall->object == scene(c, "hall"));
    // A scene that does not exist gives the number -1 instead of a scene value.
    EXPECT_EQ(number(room, "#none"), -1.0f);
    EXPECT_EQ(number(room, "#state"), static_cast<float>(VySceneTransition::kIdle));
}

TEST_F(GameFlowBuiltins, ScreenshotIsWrittenOnceTheFrameIsDrawn) {
    // Checked before anything else is set up, so a machine without a device skips the test with
    // the environment untouched.
    KWindowD3D9 *window = testWindow(64, 48);
    if (!window) GTEST_SKIP() << "no OpenGL device";
    DocumentsFolder documents;
    VyContent &c = startRoom("fun shot {\n screenshoot\n screenshoot 1\n}\n");
    engine->layout().visibleWidth = 64.0f;
    engine->layout().visibleHeight = 48.0f;
    auto *module = engine->module<VyElementBuiltinsModule>();
    ASSERT_NE(module, nullptr);

    call(scene(c, "room"), "shot");
    // The calls only queue target paths. The plain form is named "screenshoot_...", the form with
    // 1 after content and scene, "main_room_...", so the two files cannot overwrite each other.
    ASSERT_EQ(module->pendingScreenshots().size(), 2u);
    EXPECT_TRUE(documents.extras().empty()) << "nothing is read inside the tick";
    const std::string named = module->pendingScreenshots()[1];
    EXPECT_NE(named.find("/GameCE/main_room_"), std::string::npos) << named;
    EXPECT_NE(module->pendingScreenshots()[0].find("/GameCE/screenshoot_"), std::string::npos);

    // Called by hand here, as the test draws no frame through the engine; this is the step that
    // writes the queued files.
    module->frameDrawn(*engine);
    EXPECT_TRUE(module->pendingScreenshots().empty());
    const std::vector<std::string> files = documents.extras();
    ASSERT_EQ(files.size(), 2u);
    for (const std::string &file : files) {
        std::ifstream in(documents.path() / "GameCE" / file, std::ios::binary);
        // A PNG file starts with a non-text byte followed by the letters "PNG", hence the
        // comparison from index 1. The zeroed buffer makes an empty file fail it.
        char signature[4] = {};
        in.read(signature, 4);
        EXPECT_EQ(std::string(signature + 1, 3), "PNG") << file;
    }
    // A write that fails is reported, not passed over.
    LogCapture log;
    // The parent folders do not exist, so the file cannot be created.
    EXPECT_FALSE(writeScreenshot(engine->layout(), (documents.path() / "missing" / "deeper" / "x.png").c_str()));
    EXPECT_NE(log.text().find("Screenshot: cannot write"), std::string::npos);
}

TEST_F(GameFlowBuiltins, ExtrasAreCopiedUnderOneFileName) {
    DocumentsFolder documents;
    // "save_wallpapers ~tower 2 2" resolves to this file: the first 2 becomes "02" and the second
    // selects 1024x768.
    writeGameFile("CE/wallpapers/tower_wallpaper02_1024x768.jpg", "jpeg");
    writeGameFile("CE/soundtrack/theme.ogg", "ogg");
    writeGameFile("CE/soundtrack/waltz.ogg", "ogg");
    VyContent &c = startRoom("fun on_wallpaper_saved %path {\n set #wallpaper %path\n}\n"
                             "fun on_soundtrack_saved %path {\n set #tracks %path\n}\n"
                             "fun save {\n save_wallpapers ~tower 2 2\n}\n"
                             "fun save_far {\n save_wallpapers ~../../tower 2 2\n}\n"
                             "fun save_index7 {\n save_wallpapers ~tower 2 7\n}\n"
                             "fun save_missing {\n save_wallpapers ~tower 3 2\n}\n"
                             "fun tracks {\n save_soundtrack\n}\n");
    VyScene *room = scene(c, "room");
    // The refused calls come before the good one because they are checked by an empty folder and
    // an unset #wallpaper, which holds only until something is saved. They cover a name with path
    // parts, a size index of 7 and a wallpaper 3 that has no file.
    for (const char *refused : {"save_far", "save_index7", "save_missing"}) {
        call(room, refused);
        EXPECT_TRUE(documents.extras().empty()) << refused;
        EXPECT_FALSE(room->variable("#wallpaper")->isText()) << refused;
    }
    call(room, "save");
    EXPECT_EQ(documents.extras(), std::vector<std::string>{"tower_wallpaper02_1024x768.jpg"});
    ASSERT_TRUE(room->variable("#wallpaper")->isText());
    // The on_wallpaper_saved handler stored the path it was given, which shows that it points at
    // the copy in the documents folder.
    EXPECT_NE(std::string(room->variable("#wallpaper")->text).find("GameCE/tower_wallpaper02"), std::string::npos);
    call(room, "tracks");
    EXPECT_EQ(documents.extras("soundtrack"), (std::vector<std::string>{"theme.ogg", "waltz.ogg"}));
    ASSERT_TRUE(room->variable("#tracks")->isText());
}

}  // namespace
