// The inventory list: which item each line makes, the plus items' states, the paths, and lists
// that are damaged.

#include "engine/gameplay/VyInventoryList.h"

#include "engine/core/base/VyConfiguration.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using Kind = VyInventoryItemKind;

// Close-up scenes exist for these names.
VyInventoryList::CloseUpCheck closeUps(std::set<std::string> names) {
    // The set is captured by copy because the returned check outlives the parameter; a capture by
    // reference would dangle once this function returns.
    return [names](const std::string &name) { return names.count(name) > 0; };
}

// Every row goes through addLine on its own with an empty list, so what is checked here is how one
// line is split, not how lines merge.
TEST(InventoryList, EachLineFormMakesItsItem) {
    // With made false the line must add no entry, and the remaining fields of the row are not
    // compared.
    struct Case {
        const char *line;
        bool made;
        Kind kind;
        const char *name;
        const char *variable;
        std::vector<int> states;
    };
    // A plus item loses the suffix in its name but keeps it in its variable: "lamp_s07" gives the
    // name "lamp", the variable "#^lamp_s07" and the state 7. Only the last four characters are
    // cut, so "old_lamp_s12" keeps its first underscore.
    const Case cases[] = {
        {";lamp", false, Kind::Plain, "", "", {}},
        {";key:group", false, Kind::Plain, "", "", {}},
        {"key:group", true, Kind::Group, "key", "#^key", {}},
        {"key:x", true, Kind::Aparatus, "key", "#^key", {}},
        {"key:group:x", true, Kind::Aparatus, "key", "#^key", {}},  // the rest must be ":group" exactly
        {"key:groups", true, Kind::Aparatus, "key", "#^key", {}},
        {"key:", true, Kind::Aparatus, "key", "#^key", {}},
        {"lamp", true, Kind::Plus, "lamp", "#^lamp", {}},
        {"lamp_s07", true, Kind::Plus, "lamp", "#^lamp_s07", {7}},
        {"lamp_s1", true, Kind::Plain, "lamp_s1", "#^lamp_s1", {}},        // three characters: no suffix
        {"lamp_s012", true, Kind::Plain, "lamp_s012", "#^lamp_s012", {}},  // five characters: no suffix
        {"lamp_x01", true, Kind::Plain, "lamp_x01", "#^lamp_x01", {}},
        {"lamp_s0a", true, Kind::Plain, "lamp_s0a", "#^lamp_s0a", {}},
        {"coin", true, Kind::Plain, "coin", "#^coin", {}},
        {"coin_s01", true, Kind::Plain, "coin_s01", "#^coin_s01", {}},  // no close-up of "coin"
        {"old_lamp_s12", true, Kind::Plus, "old_lamp", "#^old_lamp_s12", {12}},
    };
    const auto check = closeUps({"lamp", "old_lamp"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<VyInventoryListEntry> entries;
        VyInventoryList::addLine(c.line, check, entries);
        // An assertion rather than an expectation, since entries[0] below must not be read from an
        // empty list. A failure ends the whole test, so later rows are not tried.
        ASSERT_EQ(entries.size(), c.made ? 1u : 0u);
        if (!c.made) continue;
        EXPECT_EQ(entries[0].kind, c.kind);
        EXPECT_EQ(entries[0].name, c.name);
        EXPECT_EQ(entries[0].variable, c.variable);
        EXPECT_EQ(entries[0].states, c.states);
    }
}

TEST(InventoryList, LinesOfOnePlusItemGatherTheirStates) {
    std::vector<VyInventoryListEntry> entries;
    // Six lines make three entries. "coin" stands between the lamp lines to show that a later line
    // finds its item even when it is not the last entry, and the bare "lamp" joins without adding
    // a state.
    for (const char *line : {"lamp_s01", "coin", "lamp_s02", "lamp", "lamp_s05", "key:group"})
        VyInventoryList::addLine(line, closeUps({"lamp"}), entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, Kind::Plus);
    EXPECT_EQ(entries[0].name, "lamp");
    EXPECT_EQ(entries[0].variable, "#^lamp_s01");  // the first line's
    EXPECT_EQ(entries[0].states, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(entries[1].name, "coin");
    EXPECT_EQ(entries[2].kind, Kind::Group);
}

TEST(InventoryList, PathsAndLongNamesAreCut) {
    EXPECT_EQ(VyInventoryList::listPath("chapter1", "data/inventory/"), "data/chapter1/data/inventory/inventory.cfg");
    // Uncut, this path would have 5 + 300 + 1 + 4 + 13 = 323 characters.
    EXPECT_EQ(VyInventoryList::listPath(std::string(300, 'f'), "inv/").size(), VyInventoryList::kMaxPathLength);
    // The item's name serves as both folder and file name; the last argument picks the extension.
    EXPECT_EQ(VyInventoryList::closeUpPath("chapter1", "inv/", "lamp", true), "data/chapter1/inv/lamp/lamp.sceneb");
    EXPECT_EQ(VyInventoryList::closeUpPath("chapter1", "inv/", "lamp", false), "data/chapter1/inv/lamp/lamp.scene");

    std::vector<VyInventoryListEntry> entries;
    // Name and variable have separate limits: the 120 characters fit as a name, but with "#^" in
    // front the variable would need 122 and is cut. A null check is accepted and leaves the item
    // without a close-up.
    VyInventoryList::addLine(std::string(120, 'v').c_str(), nullptr, entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.size(), 120u);
    EXPECT_EQ(entries[0].variable.size(), VyInventoryList::kMaxVariableLength);

    LogCapture log;
    // Emptied so that entries[0] below is the item of the 400-character line.
    entries.clear();
    VyInventoryList::addLine(std::string(400, 'w').c_str(), nullptr, entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.size(), VyInventoryList::kMaxLineLength);
    EXPECT_NE(log.text().find("Inventory: list line"), std::string::npos) << log.text();
}

// These tests go through a real file and VyConfiguration, so they also cover how the text is split
// into values before the list sees them.
class InventoryListFile : public ::testing::Test {
protected:
    void SetUp() override {
        // kFolder is a relative path, so this call has to come before the folder is created.
        gameFolder();
        std::filesystem::create_directories(kFolder);
    }

    static std::vector<VyInventoryListEntry> readText(const std::string &text) {
        const std::string path = std::string(kFolder) + "/inventory.cfg";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // load() reads it. Binary mode keeps "\r\n" and odd bytes as given, and each call replaces
        // the previous file.
        std::ofstream(path, std::ios::binary) << text;
        VyConfiguration list(path.c_str());
        list.load();
        return VyInventoryList::read(list, closeUps({"lamp"}));
    }

    static constexpr const char *kFolder = "gameplay_inventory";
};

TEST_F(InventoryListFile, ReadsTheValuesOfTheFileInOrder) {
    // Seven lines give four entries: the comment and the blank line make nothing, and "lamp_s02"
    // joins the first entry.
    const auto entries = readText("; items of chapter one\nlamp_s01\nitem=coin\n\nkey:group\nlamp_s02\nbox:x\n");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "lamp");
    EXPECT_EQ(entries[0].states, (std::vector<int>{1, 2}));
    EXPECT_EQ(entries[1].name, "coin");  // only the value of a key=value line counts
    EXPECT_EQ(entries[2].kind, Kind::Group);
    EXPECT_EQ(entries[3].kind, Kind::Aparatus);
    EXPECT_EQ(entries[3].name, "box");

    // An empty file and a file that does not exist both give an empty list.
    EXPECT_TRUE(readText("").empty());
    VyConfiguration missing((std::string(kFolder) + "/none.cfg").c_str());
    missing.load();
    EXPECT_TRUE(VyInventoryList::read(missing, nullptr).empty());
}

// Every prefix and every byte changed to a few telling values: each list still reads into items
// with bounded names and "#^" variables.
TEST_F(InventoryListFile, DamagedListsReadWithoutHarm) {
    // The sample mixes a group, a split plus item, a "\r\n" ending, a comment and a too short
    // suffix, and has no final newline.
    const std::string good = "lamp_s01\nkey:group\nlamp_s02\ncoin\r\nbox:x\n;c\nz_s9";
    std::vector<std::string> damaged;
    // The bound is inclusive, so both the empty text and the undamaged one are read too.
    for (size_t n = 0; n <= good.size(); n++) damaged.push_back(good.substr(0, n));
    for (size_t i = 0; i < good.size(); i++)
        for (char c : {'\0', ':', '_', ';', '=', '\n', '\xff'}) {
            // A fresh copy each time keeps the damage to one byte: 47 bytes with 7 values each,
            // plus 48 prefixes, make 377 texts.
            std::string changed = good;
            changed[i] = c;
            damaged.push_back(changed);
        }
    for (const std::string &text : damaged) {
        for (const VyInventoryListEntry &entry : readText(text)) {
            EXPECT_LE(entry.name.size(), VyInventoryList::kMaxLineLength);
            EXPECT_LE(entry.variable.size(), VyInventoryList::kMaxVariableLength);
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test.
            EXPECT_EQ(entry.variable.rfind("#^", 0), 0u);
            if (entry.kind != Kind::Plus) {
                EXPECT_TRUE(entry.states.empty());
            }
        }
    }
}

}  // namespace
