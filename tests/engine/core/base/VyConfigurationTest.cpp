/*
 * Checks reading and writing of key=value files by writing small files to disk and loading them
 * back. VyResourceFile supplies the raw bytes; VyConfiguration splits them into records that keep
 * their order, their exact text and a float and integer reading. The tests follow a record from
 * parsing through lookup and saving to a second load, and then the reload that depends on the
 * file's stored time. The folder is not emptied between tests, so each test writes under its own
 * file names.
 */
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZStringTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Files live in a folder of the game folder (the tests' working directory), read through the
// archive chain's folder archive.
class ConfigurationFiles : public ::testing::Test {
protected:
    static constexpr const char *kFolder = "corebase_cfg";

    // Creating a folder that already exists is no error, so this can run before each test.
    void SetUp() override { std::filesystem::create_directories(kFolder); }

    static std::string write(const char *name, const std::string &contents) {
        std::string path = std::string(kFolder) + "/" + name;
        // Binary mode keeps "\r\n" and zero bytes as given. The temporary stream closes at the end
        // of the statement, so the file is complete before a test opens it.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ConfigurationFiles, ReadsWholeFilesThroughTheArchiveChain) {
    // The length is passed because the literal holds a zero byte; without it the string would end
    // after "ab".
    std::string path = write("whole.bin", std::string("ab\0cd", 5));
    VyResourceFile file;
    ASSERT_TRUE(file.readFile(path.c_str()));
    EXPECT_EQ(file.size, 5);
    EXPECT_EQ(file.position, 0);
    EXPECT_EQ(std::string(file.data, 5), std::string("ab\0cd", 5));
    // One zero byte follows the contents and is not counted in size, so text can be read as a C
    // string.
    EXPECT_EQ(file.data[5], 0);

    EXPECT_TRUE(file.readFile((std::string(kFolder) + "\\whole.bin").c_str()));  // '\' from data

    // A failed read also drops what the object held from the read before, so old data cannot be
    // mistaken for the missing file's.
    EXPECT_FALSE(file.readFile("corebase_cfg/missing.bin"));
    EXPECT_EQ(file.data, nullptr);
    EXPECT_EQ(file.size, 0);
}

TEST_F(ConfigurationFiles, ParsesKeysValuesCommentsAndNumbers) {
    std::string path = write("game.cfg",
                             "; a comment\r\n"
                             "\r\n"
                             "music=0.750\r\n"
                             "level=-7\r\n"
                             " ;not a comment=1\r\n"
                             "a value without a key\r\n"
                             "empty=\r\n"
                             "=no key\r\n"
                             "spaced = 5\r\n"
                             "exact=0123456789012345678901234567890\r\n"
                             "long=01234567890123456789012345678901\r\n"
                             "music=2\r\n"
                             "last=9");  // no final line end
    VyConfiguration config(path.c_str());
    config.load();
    // Thirteen lines give eleven records: only the comment and the blank line are left out. The
    // repeated "music" counts again, and the last line counts without a line end.
    EXPECT_EQ(config.values().count(), 11);

    const VyConfigurationValue *music = config.findValue("music");
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(music->value(), "0.750");  // the first of two records
    EXPECT_FLOAT_EQ(music->number, 0.75f);
    EXPECT_EQ(config.findValue("level")->integer, -7);
    // A ';' starts a comment only as the first character of a line. After a blank it is part of
    // the key.
    EXPECT_NE(config.findValue(" ;not a comment"), nullptr);
    EXPECT_EQ(config.findValue("last")->integer, 9);

    // A line without '=' becomes a value with an empty key, and so does "=no key". The lookup
    // returns the earlier of the two; the other is reached by its index, 5.
    const VyConfigurationValue *keyless = config.findValue("");
    ASSERT_NE(keyless, nullptr);
    EXPECT_STREQ(keyless->value(), "a value without a key");
    EXPECT_STREQ(config.values()[5]->value(), "no key");

    const VyConfigurationValue *empty = config.findValue("empty");
    EXPECT_STREQ(empty->value(), "");
    EXPECT_EQ(empty->number, 0.0f);
    EXPECT_EQ(empty->integer, 0);

    // Blanks around '=' are kept, so the readings stop at once.
    EXPECT_EQ(config.findValue("spaced"), nullptr);
    const VyConfigurationValue *spaced = config.findValue("spaced ");
    ASSERT_NE(spaced, nullptr);
    EXPECT_STREQ(spaced->value(), " 5");
    EXPECT_EQ(spaced->integer, 0);

    // 31 characters stay inline; 32 go to the string store with zero readings.
    const VyConfigurationValue *exact = config.findValue("exact");
    // longText is null while the value fits into text, so readers go through value(), which
    // returns whichever of the two holds it.
    EXPECT_EQ(exact->longText, nullptr);
    EXPECT_EQ(std::string(exact->text).size(), 31u);
    const VyConfigurationValue *longValue = config.findValue("long");
    ASSERT_NE(longValue->longText, nullptr);
    EXPECT_STREQ(longValue->text, "");
    EXPECT_EQ(std::string(longValue->value()).size(), 32u);
    EXPECT_EQ(longValue->integer, 0);
    EXPECT_EQ(longValue->number, 0.0f);

    EXPECT_EQ(config.findValue("never-interned-key-xyz"), nullptr);
    // Looking up an unknown key must not add it to the string table, or each failed lookup would
    // leave an entry behind.
    EXPECT_EQ(ZStringTable::instance().find("never-interned-key-xyz"), nullptr);
    EXPECT_EQ(config.findValue(nullptr), nullptr);
    EXPECT_STREQ(config.getText("music", "x"), "0.750");
    EXPECT_STREQ(config.getText("absent-key", "fallback"), "fallback");

    config.unload();
    EXPECT_EQ(config.values().count(), 0);
    EXPECT_EQ(config.findValue("music"), nullptr);
}

TEST_F(ConfigurationFiles, MissingFileLeavesItEmpty) {
    VyConfiguration config("corebase_cfg/none.cfg");
    config.load();
    EXPECT_EQ(config.values().count(), 0);
    // A missing file is no error for the caller: the configuration is just empty and getText()
    // returns the given default.
    EXPECT_STREQ(config.getText("music", "d"), "d");
}

TEST_F(ConfigurationFiles, SaveWritesRecordsBackInOrder) {
    std::string path = write("options.cfg", "; dropped on save\nfullscreen=1\nplain line\n\nvolume=0.750\n"
                                            "text=" +
                                                std::string(40, 't') + "\n");
    VyConfiguration config(path.c_str());
    config.load();
    // A new record starts with an empty value and is appended, so it is saved after the records
    // read from the file.
    VyConfigurationValue *added = config.addValue("data/textures/a.png");
    EXPECT_STREQ(added->value(), "");
    EXPECT_EQ(added->number, 0.0f);
    added->setToFile();
    EXPECT_STREQ(added->value(), "file");
    // Stored directly in longText to get a value longer than save() writes out.
    config.addValue("huge")->longText = ZStringTable::instance().appendText(std::string(300, 'h').c_str());
    ASSERT_TRUE(config.save());

    // The comment and the blank line are gone, and the keyless record is written without '='. The
    // value of 300 characters is cut to 254, while the one of 40 is kept whole.
    std::string expected = "fullscreen=1\nplain line\nvolume=0.750\ntext=" + std::string(40, 't') +
                           "\ndata/textures/a.png=file\nhuge=" + std::string(254, 'h') + "\n";
    EXPECT_EQ(read(path), expected);

    // And it reads back the same.
    VyConfiguration again(path.c_str());
    again.load();
    ASSERT_EQ(again.values().count(), config.values().count());
    for (int i = 0; i < again.values().count(); i++) {
        EXPECT_EQ(again.values()[i]->key, config.values()[i]->key);
        // Record 5 is "huge", which was cut when saved, so its value differs from the one in
        // memory and only its key is compared.
        if (i < 5) {
            EXPECT_STREQ(again.values()[i]->value(), config.values()[i]->value());
        }
    }

    // save() does not create missing folders; it reports the failure through its result.
    VyConfiguration nowhere("corebase_cfg/no/such/folder/x.cfg");
    EXPECT_FALSE(nowhere.save());
}

TEST_F(ConfigurationFiles, AConfigurationIsAResourceThatReloadsWhenItsFileChanges) {
    std::string path = write("resource.cfg", "a=1\n");
    VyConfiguration config(path.c_str());
    EXPECT_EQ(config.kind(), kVyResourceConfiguration);
    EXPECT_STREQ(static_cast<VyResource &>(config).path(), path.c_str());

    // Nothing has been loaded yet, so the first call reads the file and stores its time.
    EXPECT_EQ(config.loadIfChanged(nullptr), VyResource::kLoadWhenChanged);
    EXPECT_STREQ(config.getText("a", ""), "1");
    // Writing the file changes its time, so the old time is put back afterwards. This shows that
    // the time decides about a reload, not the contents.
    const auto time = std::filesystem::last_write_time(path);
    write("resource.cfg", "a=2\n");
    std::filesystem::last_write_time(path, time);  // same time as stored: nothing is read
    config.loadIfChanged(nullptr);
    EXPECT_STREQ(config.getText("a", ""), "1");
    // With the stored time cleared the next call reads the file although its time is still the
    // same.
    config.clearStoredTime();
    config.loadIfChanged(nullptr);
    EXPECT_STREQ(config.getText("a", ""), "2");
}

}  // namespace
