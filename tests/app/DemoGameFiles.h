#pragma once
// The demo game's checked-in text sources, read the way the tests need them: the glyph sets of
// data/texts/Localization.cfg and the texts of one language (texts/<language>/Localization.xml).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/locale/VyLocalization.h"
#include "framework/text/KTextFace.h"

namespace demo_files {

inline const std::filesystem::path kSourceDir = VY_DEMO_SOURCE_DIR;

inline std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The code points of a UTF-8 text, in order.
inline std::vector<uint32_t> codePoints(const std::string &utf8) {
    std::vector<uint32_t> result;
    int position = 0;
    while (uint32_t c = KTextFace::decodeChar(KTextFace::kEncodingUtf8, utf8.c_str(), position)) result.push_back(c);
    return result;
}

// The values of "characters1", "characters2", ... in file order.
inline std::vector<std::string> glyphSets() {
    std::vector<std::string> sets;
    std::ifstream in(kSourceDir / "data" / "texts" / "Localization.cfg", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::string key = "characters" + std::to_string(sets.size() + 1) + "=";
        if (line.rfind(key, 0) == 0) sets.push_back(line.substr(key.size()));
    }
    return sets;
}

inline std::set<uint32_t> glyphSetCharacters() {
    std::set<uint32_t> all;
    for (const std::string &set : glyphSets())
        for (uint32_t c : codePoints(set)) all.insert(c);
    return all;
}

// The (key, text) pairs of a language's table in file order, read by the engine's own reader;
// empty when the file is missing or does not parse.
inline std::vector<std::pair<std::string, std::string>> languageTexts(const std::string &language) {
    const std::string document = readFile(kSourceDir / "texts" / language / "Localization.xml");
    VyLocalization table;
    std::vector<std::pair<std::string, std::string>> texts;
    if (document.empty() || !table.loadDocument(document.data(), document.size(), language.c_str())) return texts;
    for (const VyLocalizationEntry *entry : table.entries())
        texts.emplace_back(entry->key, entry->text ? entry->text : "");
    return texts;
}

}  // namespace demo_files
