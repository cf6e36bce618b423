// The demo's guide (data/strategy_guide/guide.xml) against the game it describes: its drawer line
// names what the drawer's list asks for, with the count of each, and nothing else the game holds;
// each puzzle's page gives the number its count runs to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "DemoGameFiles.h"

namespace fs = std::filesystem;

namespace {

const fs::path kScenes = demo_files::kSourceDir / "data" / "adventure" / "data" / "scenes";

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The guide's pages: the text of their list items, keyed by the picture each page shows.
std::map<std::string, std::string> guidePages() {
    const std::string guide = demo_files::readFile(demo_files::kSourceDir / "data" / "strategy_guide" / "guide.xml");
    std::map<std::string, std::string> pages;
    const std::regex page(R"(<page>([\s\S]*?)</page>)"), item(R"(<li>([\s\S]*?)</li>)"),
        picture(R"(<img src="([^"]+)\.png")");
    for (std::sregex_iterator p(guide.begin(), guide.end(), page), end; p != end; ++p) {
        const std::string body = (*p)[1];
        std::smatch shown;
        if (!std::regex_search(body, shown, picture)) continue;
        std::string text;
        for (std::sregex_iterator i(body.begin(), body.end(), item); i != end; ++i) text += (*i)[1].str() + "\n";
        pages[shown[1]] = text;
    }
    return pages;
}

// The list item of a page that mentions a word, or the empty text.
std::string lineWith(const std::string &page, const std::string &word) {
    size_t start = 0;
    for (size_t end; (end = page.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = page.substr(start, end - start);
        if (lower(line).find(word) != std::string::npos) return line;
    }
    return {};
}

// The hidden objects of a scene file ("O ho_<name>" or "O ho_<name>|<n>" records) and how many
// elements each has.
std::map<std::string, int> hiddenObjects(const fs::path &scene) {
    std::map<std::string, int> objects;
    const std::string text = demo_files::readFile(scene);
    const std::regex record(R"(^O (ho_[a-z_]+)(\|\d+)?[:\s])", std::regex::multiline);
    for (std::sregex_iterator r(text.begin(), text.end(), record), end; r != end; ++r) objects[(*r)[1]]++;
    return objects;
}

std::string englishText(const std::string &key) {
    for (const auto &[k, text] : demo_files::languageTexts("English"))
        if (k == key) return text;
    return {};
}

const char *const kNumberWords[] = {"zero", "one", "two", "three", "four", "five",
                                    "six",  "seven", "eight", "nine", "ten"};

}  // namespace

// The drawer's line lists each of the drawer's objects by its English name, in the plural with
// its number when there are several; and no other inventory item of the adventure (the brass key
// starts in the bar, not in the drawer; an item the drawer gives has the name of one of its finds).
TEST(DemoGuide, TheDrawersLineNamesWhatTheDrawerAsksFor) {
    const std::map<std::string, std::string> pages = guidePages();
    ASSERT_EQ(pages.count("drawer"), 1u);
    const std::string line = lower(lineWith(pages.at("drawer"), "drawer"));
    ASSERT_FALSE(line.empty()) << pages.at("drawer");

    const std::map<std::string, int> objects = hiddenObjects(kScenes / "ho_drawer" / "ho_drawer.scene");
    ASSERT_GE(objects.size(), 4u);
    std::vector<std::string> finds;
    for (const auto &[object, count] : objects) {
        SCOPED_TRACE(object);
        const std::string name = lower(englishText(object));
        finds.push_back(name);
        ASSERT_FALSE(name.empty());
        ASSERT_LE(count, 10);
        const std::string expected = count > 1 ? std::string(kNumberWords[count]) + " " + name + "s" : name;
        EXPECT_NE(line.find(expected), std::string::npos) << "\"" << expected << "\" in \"" << line << "\"";
    }
    for (const auto &[key, text] : demo_files::languageTexts("English")) {
        if (key.rfind("item_", 0) != 0 || std::find(finds.begin(), finds.end(), lower(text)) != finds.end()) continue;
        // The item's last word ("key" of "Brass key") names it in a sentence.
        const std::string name = lower(text.substr(text.find_last_of(' ') + 1));
        EXPECT_EQ(line.find(name), std::string::npos) << key << " is in the bar, not in the drawer: " << line;
    }
}

// Each puzzle's count runs to the number that sets it free (its script shows "n/<number>"); the
// puzzle's page says that number in words.
TEST(DemoGuide, EachPuzzlePageGivesTheNumberItsCountRunsTo) {
    const std::map<std::string, std::string> pages = guidePages();
    const struct {
        const char *page, *scene;
    } puzzles[] = {{"lock", "mg_lock"}, {"gems", "match3_gems"}, {"marbles", "zuma"}};
    for (const auto &puzzle : puzzles) {
        SCOPED_TRACE(puzzle.page);
        ASSERT_EQ(pages.count(puzzle.page), 1u);
        const std::string script =
            demo_files::readFile(kScenes / puzzle.scene / (std::string(puzzle.scene) + ".script"));
        std::smatch goal;
        ASSERT_TRUE(std::regex_search(script, goal, std::regex(R"(set_text #count_text #count_label #shown ~/(\d+))")));
        const int number = std::stoi(goal[1]);
        ASSERT_LE(number, 10);
        EXPECT_NE(lower(pages.at(puzzle.page)).find(std::string(kNumberWords[number]) + " "), std::string::npos)
            << pages.at(puzzle.page) << " should say " << kNumberWords[number];
    }
}
