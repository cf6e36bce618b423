/*
 * Exercises the system services against real files, environment variables and child processes:
 * logging, directory listing, opening files whatever their case, user folders, links and message
 * boxes. The in-memory log is shared by all tests of the process and only grows, so a test notes
 * its size first and then reads what was added after that point. Folders and environment overrides
 * are local objects, which confines them to a test or to a block in it.
 */
#include "framework/system/KSystem.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace {

// `start` must be an earlier memoryLogSize(); the result is a copy, so later log lines do not
// change it.
std::string logSince(int start) { return std::string(KSystem::memoryLog() + start, KSystem::memoryLogSize() - start); }

TEST(KSystemLog, LinesAreTimeStampedAndKeptInMemory) {
    KSystem::initialize();
    int before = KSystem::memoryLogSize();
    KSystem::log("Test: value %d", 42);
    std::string line = logSince(before);
    // "hh:mm:ss: Test: value 42\n"
    ASSERT_EQ(line.size(), strlen("00:00:00: Test: value 42\n"));
    // The time itself varies, so only its shape is checked: colons at 2, 5 and 8.
    EXPECT_EQ(line[2], ':');
    EXPECT_EQ(line[5], ':');
    EXPECT_EQ(line.substr(8), ": Test: value 42\n");
}

TEST(KSystemLog, StartUpReportsTheSystemAndTheDataPath) {
    KSystem::initialize();
    // Reads from the very beginning, because an earlier test may already have initialized the
    // system and its start-up lines stand first.
    std::string log(KSystem::memoryLog(), KSystem::memoryLogSize());
    EXPECT_NE(log.find(std::string("System: running on ") + KSystem::getOsDescription() + "\n"), std::string::npos);
    EXPECT_NE(log.find(std::string("System: data path is ") + KSystem::getDataPath() + "\n"), std::string::npos);
    EXPECT_EQ(KSystem::getOsId(), 0);
}

// The last line is kept in part so that the log fills exactly. Each line here takes 2058 bytes (10
// of time stamp, 2047 of text, a line break), so from an empty log three lines make 6174 and the
// fourth is cut at 8192. After that a further line changes neither size nor content.
TEST(KSystemLogDeathTest, MemoryLogStopsAt8192Bytes) {
    // In a child process, so that the full log does not reach the other tests.
    EXPECT_EXIT(
        {
            std::string longText(3000, 'x');
            while (KSystem::memoryLogSize() < KSystem::kMemoryLogSize) KSystem::log("Fill: %s", longText.c_str());
            std::string full(KSystem::memoryLog(), KSystem::memoryLogSize());
            KSystem::log("Fill: one more");
            bool unchanged = KSystem::memoryLogSize() == KSystem::kMemoryLogSize &&
                             std::string(KSystem::memoryLog(), KSystem::kMemoryLogSize) == full;
            exit(unchanged ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(KSystemLog, LongMessagesAreCutAt2047Characters) {
    int before = KSystem::memoryLogSize();
    // The line needs 2058 bytes; with less room it would be cut by the log's end and not by the
    // message limit.
    if (before > KSystem::kMemoryLogSize - 2100) GTEST_SKIP() << "memory log too full";
    std::string longText(5000, 'y');
    KSystem::log("%s", longText.c_str());
    EXPECT_EQ(logSince(before).size(), 10u + 2047u + 1u);
}

// What `collect` gathers, and when it gives up; a negative stopAfter means it goes through to the
// end.
struct Listing {
    std::map<std::string, bool> entries;
    int stopAfter = -1;
};

bool collect(const char *name, bool isFolder, void *user) {
    Listing *listing = static_cast<Listing *>(user);
    listing->entries[name] = isFolder;
    // Returning false ends the listing. With stopAfter 1 the first entry makes the size 1, which
    // is not below 1, so no second call comes.
    return listing->stopAfter < 0 || static_cast<int>(listing->entries.size()) < listing->stopAfter;
}

TEST(KSystemListDirectory, ReportsEveryEntryWithItsKind) {
    TempFolder folder;
    folder.write("a.txt", "a");
    folder.write("Sub/b.txt", "b");
    // A link to a folder is reported as a folder, so the kind is that of its target.
    symlink((folder / "Sub").c_str(), (folder / "link").c_str());

    Listing listing;
    KSystem::listDirectory(folder.path().c_str(), collect, &listing);
    const std::map<std::string, bool> expected = {
        {".", true}, {"..", true}, {"a.txt", false}, {"Sub", true}, {"link", true}};
    EXPECT_EQ(listing.entries, expected);

    Listing sub;
    KSystem::listDirectory((folder / "SUB").c_str(), collect, &sub);  // folder names from data ignore case
    EXPECT_EQ(sub.entries.count("b.txt"), 1u);

    Listing first;
    first.stopAfter = 1;
    KSystem::listDirectory(folder.path().c_str(), collect, &first);
    EXPECT_EQ(first.entries.size(), 1u);

    // A missing folder, a null path and a null callback must each return quietly without reporting
    // an entry.
    Listing none;
    KSystem::listDirectory((folder / "missing").c_str(), collect, &none);
    KSystem::listDirectory(nullptr, collect, &none);
    KSystem::listDirectory(folder.path().c_str(), nullptr, &none);
    EXPECT_TRUE(none.entries.empty());
}

TEST(KSystemFiles, LooseFilesAreFoundWhateverTheirCase) {
    TempFolder folder;
    // The names on disk differ in case from those asked for below, which matters where the file
    // system tells cases apart.
    folder.write("Data/Intro.PNG", "picture");
    folder.write("save.sav", "old");

    FILE *in = KSystem::openFileUtf8((folder / "data/intro.png").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char text[16] = {};
    EXPECT_EQ(fread(text, 1, sizeof text - 1, in), 7u);
    EXPECT_STREQ(text, "picture");
    fclose(in);

    // Writing under another case must replace the existing file, not put a second one beside it.
    FILE *out = KSystem::openFileUtf8((folder / "SAVE.sav").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fputs("new", out);
    fclose(out);
    EXPECT_EQ(readFile(folder / "save.sav"), "new");
    EXPECT_FALSE(std::filesystem::exists(folder / "SAVE.sav"));

    // For a new file the folder is still matched whatever its case, while the file name is taken
    // as given.
    FILE *created = KSystem::openFileUtf8((folder / "DATA/new.txt").c_str(), "wb");
    ASSERT_NE(created, nullptr);
    fclose(created);
    EXPECT_TRUE(std::filesystem::exists(folder / "Data/new.txt"));

    EXPECT_EQ(KSystem::openFileUtf8((folder / "nothing.txt").c_str(), "rb"), nullptr);
}

TEST(KSystemFiles, UserDataFolderFollowsTheXdgRules) {
    TempFolder folder;
    {
        EnvOverride xdg("XDG_DATA_HOME", (folder / "xdg/data").c_str());
        // The folder does not exist yet; the call creates it, parents included.
        EXPECT_EQ(std::string(KSystem::getUserDataFolder()), folder / "xdg/data");
        EXPECT_TRUE(std::filesystem::is_directory(folder / "xdg/data"));
    }
    {
        // The XDG rules accept only absolute paths, so this value is passed over and HOME decides.
        EnvOverride xdg("XDG_DATA_HOME", "relative/ignored");
        EnvOverride home("HOME", folder.path().c_str());
        EXPECT_EQ(std::string(KSystem::getUserDataFolder()), folder / ".local/share");
        EXPECT_TRUE(std::filesystem::is_directory(folder / ".local/share"));
    }
    {
        // With neither variable to go by, the data path serves, here with a '/' at its end.
        EnvOverride xdg("XDG_DATA_HOME", nullptr);
        EnvOverride home("HOME", nullptr);
        EXPECT_EQ(std::string(KSystem::getUserDataFolder()), std::string(KSystem::getDataPath()) + "/");
    }
}

// A stand-in for the desktop's opener that records its arguments, one per line in brackets.
class RecordingOpener {
public:
    // The folder goes first in PATH, so this xdg-open is found ahead of an installed one.
    RecordingOpener() : path_("PATH", (folder_.path() + ":" + (getenv("PATH") ? getenv("PATH") : "")).c_str()) {
        // The script writes the number of arguments and then each one, first into a ".part" file
        // that it renames at the end. So once the record exists it is complete, and waitForRecord
        // cannot read half of it.
        folder_.write("xdg-open", "#!/bin/sh\n"
                                  "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                                      record() +
                                      ".part'\n"
                                      "mv '" +
                                      record() + ".part' '" + record() + "'\n");
        chmod((folder_ / "xdg-open").c_str(), 0755);
    }
    std::string record() const { return folder_ / "record"; }
    // The opener runs in the background, so false means only that no record has appeared yet.
    bool called() const { return std::filesystem::exists(record()); }
    std::string folder() const { return folder_.path(); }

    // Waits (bounded) for the opener started in the background to finish its record.
    std::string waitForRecord() const {
        // Gives up after about 10 seconds.
        for (int i = 0; i < 1000 && !called(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readFile(record());
    }

private:
    // Must stay ahead of path_, whose initializer uses it; it is also destroyed after path_, so
    // PATH no longer names the folder when it goes.
    TempFolder folder_;
    EnvOverride path_;
};

TEST(KSystemOpenUrl, OnlyWebAndMailLinksAreHandedOn) {
    RecordingOpener opener;
    int before = KSystem::memoryLogSize();
    // The last one shows that the whole scheme counts, not just a start with "http".
    for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "", "httpx://a"})
        KSystem::openUrl(url);
    KSystem::openUrl(nullptr);
    EXPECT_FALSE(opener.called());
    EXPECT_NE(logSince(before).find("System: not opening 'file:///etc/passwd'"), std::string::npos);

    // Full of characters a shell would act on. The link must arrive unchanged as a single
    // argument, hence the "1" in the record, and no file "pwned" may appear.
    const std::string url = "https://example.com/?q=$(touch pwned)&x=`id`;rm -rf ~ | 'a' \"b\"";
    KSystem::openUrl(url.c_str());
    EXPECT_EQ(opener.waitForRecord(), "1\n[" + url + "]\n");
    EXPECT_FALSE(std::filesystem::exists(opener.folder() + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// A link naming a document of the game folder opens it by its full path; a program in the folder
// or a name that leads out of it is refused, and the log says why.
TEST(KSystemOpenUrl, DocumentsOfTheGameFolderAreHandedOnAsFullPaths) {
    RecordingOpener opener;
    TempFolder game;
    game.write("Extras/Art Book.pdf", "%PDF");
    game.write("setup.sh", "#!/bin/sh\n");
    chmod((game / "setup.sh").c_str(), 0755);
    // The links below are relative to this folder.
    CurrentFolder current(game.path());
    const int before = KSystem::memoryLogSize();
    struct Case {
        const char *link;
        const char *why;  // in the refusal's log line
    };
    const Case refused[] = {{"setup.sh", "a program is never started from a link"},
                            {"../etc/passwd", "\"..\" leads out of the game folder"},
                            {"Extras", "not a regular file"},
                            {"missing.pdf", "no web or mail address, and no file of the game folder"}};
    for (const Case &c : refused) {
        // The query and the call itself have to agree on each refusal.
        EXPECT_FALSE(KSystem::isOpenableUrl(c.link)) << c.link;
        KSystem::openUrl(c.link);
        EXPECT_NE(logSince(before).find(std::string("System: not opening '") + c.link + "': " + c.why),
                  std::string::npos)
            << c.link;
    }
    EXPECT_FALSE(opener.called());
    // Backslashes and a different case still find "Extras/Art Book.pdf", and the opener gets the
    // name as it is on disk. The expected path is made canonical because the temporary folder may
    // be reached through a link.
    EXPECT_TRUE(KSystem::isOpenableUrl("extras\\art book.PDF"));
    KSystem::openUrl("extras\\art book.PDF");
    EXPECT_EQ(opener.waitForRecord(),
              "1\n[" + std::filesystem::canonical(game.path()).string() + "/Extras/Art Book.pdf]\n");
}

TEST(KSystemDialogs, WithoutADisplayTheTextGoesToTheLog) {
    EnvOverride driver("SDL_VIDEODRIVER", "offscreen");
    int before = KSystem::memoryLogSize();
    KSystem::showWarning("Caption", "Something is off");
    // showAlert takes only caption and button, so its message has to be put into this shared
    // buffer first.
    snprintf(KSystem::alertMessage(), KSystem::kAlertMessageSize, "Error opening file: %s", "x.png");
    EXPECT_EQ(KSystem::showAlert("Game", "Quit"), 0);
    std::string log = logSince(before);
    EXPECT_NE(log.find("System: Caption: Something is off, WARNING"), std::string::npos);
    EXPECT_NE(log.find("System: Game: Error opening file: x.png"), std::string::npos);
}

}  // namespace

namespace {

TEST(KSystemFiles, DocumentsFolderFallsBackToTheDataPath) {
    TempFolder folder;
    {
        EnvOverride documents("XDG_DOCUMENTS_DIR", (folder / "docs").c_str());
        EXPECT_EQ(std::string(KSystem::getDocumentsFolder()), folder / "docs");
        // Nothing in the test makes "docs" itself, so it must exist by the end of this call.
        EXPECT_TRUE(KSystem::createFolder((folder / "docs/GameCE").c_str()));
        folder.write("wall.jpg", "jpeg");
        EXPECT_TRUE(KSystem::copyFile((folder / "wall.jpg").c_str(), (folder / "docs/GameCE/wall.jpg").c_str()));
        EXPECT_EQ(readFile(folder / "docs/GameCE/wall.jpg"), "jpeg");
    }
    // These three stay in force to the end of the test. With no variable left to point at a
    // folder, the result is the data path itself, without the '/' that getUserDataFolder adds.
    EnvOverride documents("XDG_DOCUMENTS_DIR", nullptr);
    EnvOverride config("XDG_CONFIG_HOME", nullptr);
    EnvOverride home("HOME", nullptr);
    EXPECT_STREQ(KSystem::getDocumentsFolder(), KSystem::getDataPath());
}

}  // namespace
