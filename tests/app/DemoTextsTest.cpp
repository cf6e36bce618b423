#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DemoGameFiles.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> languages() {
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(demo_files::kSourceDir / "texts"))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

// The demo's fonts are made from the glyph sets, so a text with a character outside them would
// draw that character as the replacement glyph. Every language has the texts of every other.
TEST(DemoTexts, EveryLanguageHasEveryTextAndOnlyCharactersTheFontsHold) {
    const std::set<uint32_t> glyphs = demo_files::glyphSetCharacters();
    ASSERT_FALSE(glyphs.empty());

    const auto english = demo_files::languageTexts("English");
    ASSERT_FALSE(english.empty());
    std::vector<std::string> englishKeys;
    for (const auto &[key, text] : english) englishKeys.push_back(key);

    const std::vector<std::string> names = languages();
    EXPECT_GE(names.size(), 2u) << "English and at least one more language";
    for (const std::string &language : names) {
        const auto texts = demo_files::languageTexts(language);
        std::vector<std::string> keys;
        std::set<std::string> distinct;
        for (const auto &[key, text] : texts) {
            keys.push_back(key);
            EXPECT_TRUE(distinct.insert(key).second) << language << ": " << key << " twice";
            EXPECT_FALSE(text.empty()) << language << ": " << key;
            for (uint32_t c : demo_files::codePoints(text))
                EXPECT_TRUE(glyphs.count(c)) << language << ": " << key << " uses U+" << std::hex << c
                                             << ", which is in no glyph set of Localization.cfg";
        }
        EXPECT_EQ(keys, englishKeys) << language;
    }
}

// A scene element's text key without a text draws nothing: every key the demo's scene files name
// ("t" records) has an English text (and so one in every language).
TEST(DemoTexts, EveryTextKeyOfTheSceneFilesHasAText) {
    std::set<std::string> keys;
    for (const auto &[key, text] : demo_files::languageTexts("English")) keys.insert(key);
    int named = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(demo_files::kSourceDir / "data")) {
        if (entry.path().extension() != ".scene") continue;
        std::istringstream lines(demo_files::readFile(entry.path()));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("t ", 0) != 0) continue;
            named++;
            EXPECT_TRUE(keys.count(line.substr(2))) << entry.path().filename() << ": " << line;
        }
    }
    EXPECT_GT(named, 0);
}
