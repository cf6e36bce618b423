/*
 * Checks the path, folder and copy helpers against real entries in a temporary folder. Tests make
 * entries with touch() or the standard library, call an OsFiles function on a path built by at(),
 * then compare the returned text or look at the file system. In path lookup the return value and
 * the output text are separate results, and both are checked. The relative path and documents
 * tests also change process-wide state: the current folder and environment variables.
 */
#include "platform/os/OsFiles.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// GoogleTest builds a new fixture object for each test, so each starts with its own folder.
class FilesTest : public testing::Test {
protected:
    std::string at(const std::string &name) const { return folder_ / name; }
    // The file's content is its own name. Tests pass nested names and rely on the missing parent
    // folders being made.
    void touch(const std::string &name) const { folder_.write(name, name); }
    TempFolder folder_;
};

TEST(OsFiles, SingleComponentNames) {
    struct Case {
        const char *name;
        bool single;
    };
    // Only exactly "." and ".." are refused, so "..x" passes, as do bytes outside ASCII. A
    // backslash counts as a separator too.
    const Case cases[] = {
        {"Game", true},  {"My Game 2", true}, {"..x", true},  {"\xC3\xA9t\xC3\xA9", true},
        {"", false},     {".", false},        {"..", false},  {"a/b", false},
        {"a\\b", false}, {"/", false},        {"x\n", false}, {nullptr, false},
    };
    // A null char pointer must not be streamed, hence the replacement text.
    for (const Case &c : cases) EXPECT_EQ(OsFiles::isSingleComponent(c.name), c.single) << (c.name ? c.name : "null");
}

TEST_F(FilesTest, ResolvesEachComponentIgnoringCase) {
    touch("Data/Scenes/Intro.SCENE");
    touch("Data/scenes2/x");
    char out[512];

    EXPECT_TRUE(OsFiles::resolvePathCase(at("Data/Scenes/Intro.SCENE").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), at("Data/Scenes/Intro.SCENE"));

    // True means the whole path exists; the text then has the spelling found on disk.
    EXPECT_TRUE(OsFiles::resolvePathCase(at("data/SCENES/intro.scene").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), at("Data/Scenes/Intro.SCENE"));

    // The found part is kept, the rest as given: where a new file goes.
    EXPECT_FALSE(OsFiles::resolvePathCase(at("DATA/scenes/New.scene").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), at("Data/Scenes/New.scene"));
    // Once "none" is not found there is nothing to search below it, so "Sub/x" is appended
    // unchanged.
    EXPECT_FALSE(OsFiles::resolvePathCase(at("data/none/Sub/x").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), at("Data/none/Sub/x"));

    EXPECT_TRUE(OsFiles::resolvePathCase(at("data/./scenes/../SCENES2/X").c_str(), out, sizeof out));
    // Only existence is checked, so the test does not settle whether the dot components stay in
    // the text.
    EXPECT_TRUE(std::filesystem::exists(out)) << out;

    // A result that does not fit fails and leaves an empty text.
    char tiny[8];
    // False is also the answer for a missing file; the empty text is what tells this case apart.
    EXPECT_FALSE(OsFiles::resolvePathCase(at("data/scenes/intro.scene").c_str(), tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
}

TEST_F(FilesTest, RelativePathsResolveFromTheCurrentFolder) {
    touch("Pack/File.Txt");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    char out[256];
    bool found = OsFiles::resolvePathCase("pack/file.txt", out, sizeof out);
    // Put back before the checks, so later tests do not start in a folder that is about to go.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(found);
    // The result stays relative, with no current folder put in front.
    EXPECT_STREQ(out, "Pack/File.Txt");
}

TEST_F(FilesTest, CreatesFoldersWithTheirParents) {
    EXPECT_TRUE(OsFiles::createFolders(at("a/b/c").c_str()));
    EXPECT_TRUE(OsFiles::isFolder(at("a/b/c").c_str()));
    EXPECT_TRUE(OsFiles::createFolders(at("a/b/c").c_str()));  // already there
    EXPECT_TRUE(OsFiles::createFolder(at("a/d").c_str()));
    // createFolder() makes just the last component, whereas createFolders() makes the parents as
    // well.
    EXPECT_FALSE(OsFiles::createFolder(at("x/y").c_str()));  // no parent
    touch("file");
    EXPECT_FALSE(OsFiles::createFolder(at("file").c_str()));  // a file is in the way
}

TEST_F(FilesTest, ListsAFolder) {
    touch("one");
    std::filesystem::create_directory(at("two"));
    int count = 0;
    bool folders[2] = {};
    // The callback captures nothing; its counters travel through the user pointer.
    struct State {
        int *count;
        bool *folders;
    } state{&count, folders};
    EXPECT_TRUE(OsFiles::listDirectory(
        folder_.path().c_str(),
        [](const char *name, bool isFolder, void *user) {
            State *s = static_cast<State *>(user);
            ++*s->count;
            if (std::string(name) == "one") s->folders[0] = isFolder;
            if (std::string(name) == "two") s->folders[1] = isFolder;
            return true;
        },
        &state));
    // folders[0] is false from the start, so the count is needed to show that "one" was visited.
    EXPECT_EQ(count, 4);  // ".", "..", "one", "two"
    EXPECT_FALSE(folders[0]);
    EXPECT_TRUE(folders[1]);
    EXPECT_FALSE(OsFiles::listDirectory(
        at("missing").c_str(), [](const char *, bool, void *) { return true; }, nullptr));
}

}  // namespace

namespace {

TEST_F(FilesTest, DocumentsFolderFollowsTheUserDirectories) {
    EnvOverride home("HOME", folder_.path().c_str());
    // A value set by whoever runs the tests would otherwise decide the result.
    EnvOverride config("XDG_CONFIG_HOME", nullptr);
    EnvOverride documents("XDG_DOCUMENTS_DIR", nullptr);
    char out[512];

    ASSERT_TRUE(OsFiles::documentsFolder(out, sizeof out));
    EXPECT_EQ(std::string(out), at("Documents"));

    // Makes the .config folder, which the stream below cannot do; the stream then replaces the
    // file's content.
    touch(".config/user-dirs.dirs");
    std::ofstream(at(".config/user-dirs.dirs"))
        << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    ASSERT_TRUE(OsFiles::documentsFolder(out, sizeof out));
    EXPECT_EQ(std::string(out), at("Dokumente"));
    // Nothing in the test makes this folder, so documentsFolder() must have created it.
    EXPECT_TRUE(OsFiles::isFolder(out));

    setenv("XDG_DOCUMENTS_DIR", at("direct").c_str(), 1);
    ASSERT_TRUE(OsFiles::documentsFolder(out, sizeof out));
    // The variable wins although the settings file still names Dokumente.
    EXPECT_EQ(std::string(out), at("direct"));
}

TEST_F(FilesTest, CopiesFiles) {
    std::string content(200000, 'q');
    // A zero byte in the middle would cut the copy short if the content were handled as a C
    // string.
    content[12345] = 0;
    std::ofstream(at("source.bin"), std::ios::binary) << content;
    ASSERT_TRUE(OsFiles::copyFile(at("source.bin").c_str(), at("copy.bin").c_str()));
    EXPECT_EQ(readFile(at("copy.bin")), content);
    EXPECT_FALSE(OsFiles::copyFile(at("missing").c_str(), at("copy2.bin").c_str()));
    // Missing parent folders of the target are not made; the copy fails.
    EXPECT_FALSE(OsFiles::copyFile(at("source.bin").c_str(), at("no/such/folder/x").c_str()));
}

}  // namespace
