/*
 * Checks how names found in game data become file paths: set under the data path, cut to a fixed
 * length, or resolved against a base folder. Results go to a caller's buffer or to scratch storage
 * that belongs to the calling thread.
 */
#include "framework/system/KSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

TEST(KSystemPaths, DataFilePathsLieUnderTheDataPath) {
    KSystem::initialize();
    const std::string data = KSystem::getDataPath();
    ASSERT_FALSE(data.empty());
    EXPECT_NE(data.back(), '/');

    struct Case {
        const char *name;
        std::string expected;
    };
    // The one separator skipped may be '/', '\' or ':'; backslashes further on become '/'.
    const Case cases[] = {
        {"/data/game.cfg", data + "/data/game.cfg"},  // one leading separator is skipped
        {"data/game.cfg", data + "/data/game.cfg"},
        {":a", data + "/a"},
        {"\\data\\scenes\\a.scene", data + "/data/scenes/a.scene"},
        {"//x", data + "//x"},                 // only one separator is skipped
        {"E:/x/y.png", data + "/E:/x/y.png"},  // no drive letters here
        {"", data + "/"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KSystem::makeDataFilePath(c.name), c.expected) << c.name;
        char buffer[KSystem::kPathSize];
        // Compares addresses: the caller's own buffer is handed back. The next check compares the
        // text.
        EXPECT_EQ(KSystem::makeDataFilePath(c.name, buffer), static_cast<const char *>(buffer));
        EXPECT_EQ(buffer, c.expected);
    }
}

TEST(KSystemPaths, LongNamesAreCutAt259Characters) {
    std::string name(600, 'n');
    // The 8 extra bytes keep their '#' unless the call writes past kPathSize.
    char buffer[KSystem::kPathSize + 8];
    memset(buffer, '#', sizeof buffer);
    KSystem::makeDataFilePath(name.c_str(), buffer);
    EXPECT_EQ(strlen(buffer), 259u);
    EXPECT_EQ(buffer[KSystem::kPathSize], '#');

    EXPECT_EQ(strlen(KSystem::resolveRelativePath(name.c_str(), name.c_str())), 259u);
}

TEST(KSystemPaths, RelativePathsClimbTheBaseFolder) {
    struct Case {
        const char *relative;
        const char *base;
        const char *expected;
    };
    // In the last case the first "../" cuts "a/b" to "a"; the other two are used up without
    // effect, as "a" has no '/' left.
    const Case cases[] = {
        {"../../x.script", "data/scripts/sub", "data/x.script"},
        {"x.script", "data/scripts/sub", "data/scripts/sub/x.script"},
        {"../x", "data", "data/x"},             // a base without '/' is not cut
        {"a/../x", "data/s", "data/s/a/../x"},  // only leading "../" counts
        {"..\\x", "data\\scripts", "data/x"},   // separators from data
        {"../../../x", "a/b", "a/x"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(KSystem::resolveRelativePath(c.relative, c.base), c.expected) << c.relative << " on " << c.base;
}

TEST(KSystemPaths, ScratchPathIsPerThread) {
    const char *mine = KSystem::makeDataFilePath("mine");
    std::string theirs;
    // Copied into a string inside the thread, since its scratch storage ends with it. A shared
    // buffer would leave "theirs" in `mine`.
    std::thread([&] { theirs = KSystem::makeDataFilePath("theirs"); }).join();
    EXPECT_EQ(std::string(mine), std::string(KSystem::getDataPath()) + "/mine");
    EXPECT_EQ(theirs, std::string(KSystem::getDataPath()) + "/theirs");
}

}  // namespace
