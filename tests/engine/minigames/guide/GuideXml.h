#pragma once
// Small strategy guide documents for the tests: chapters of pages given as step and screenshot
// counts.

#include <string>
#include <vector>

// A scene-file element record at (x, y) of size w x h.
inline std::string guideRecord(const std::string &name, int x, int y, int w, int h) {
    return "O " + name + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK 0 " + std::to_string(x) +
           "\nY 1\nK 0 " + std::to_string(y) + "\nR 1\nK 0 1\nS 1\nK 0 1\nZ 1\nK 0 5\n";
}

struct GuidePageSpec {
    int steps = 1;
    int images = 0;
};

// Chapter c (from 1) is titled "Chapter c", page p's steps read "c.p.s" and its screenshots
// "shot_c_p_i.png"; the table of contents has tocEntries entries "Entry i".
inline std::string guideXml(const std::vector<std::vector<GuidePageSpec>> &chapters, int tocEntries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xml>\n <guide>\n";
    for (size_t c = 0; c < chapters.size(); ++c) {
        const std::string chapter = std::to_string(c + 1);
        xml += "  <chapter>\n   <h2>Chapter " + chapter + "</h2>\n";
        for (size_t p = 0; p < chapters[c].size(); ++p) {
            const std::string page = chapter + "." + std::to_string(p + 1);
            xml += "   <page>\n    <ul>";
            for (int s = 1; s <= chapters[c][p].steps; ++s) xml += "<li>" + page + "." + std::to_string(s) + "</li>";
            xml += "</ul>\n";
            for (int i = 1; i <= chapters[c][p].images; ++i)
                xml += "    <img src=\"shot_" + chapter + "_" + std::to_string(p + 1) + "_" + std::to_string(i) +
                       ".png\"/>\n";
            xml += "   </page>\n";
        }
        xml += "  </chapter>\n";
    }
    xml += " </guide>\n <toc>\n  <h2>Contents</h2>\n  <ul>";
    for (int i = 1; i <= tocEntries; ++i) xml += "<li>Entry " + std::to_string(i) + "</li>";
    return xml + "</ul>\n </toc>\n</xml>\n";
}
