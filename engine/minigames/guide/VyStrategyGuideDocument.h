#pragma once
// The strategy guide's text: chapters of pages, each page a list of steps and the file names of
// its screenshots, with a table of contents. Read from one XML document:
//
//   xml / guide / chapter (h2: title) / page / ul / li (a step), page / img src (a screenshot)
//   xml / toc (h2: title) / ul / li (one entry per chapter)
//
// Chapters are the first "chapter" element and every element after it, pages likewise; a page
// without steps is dropped, and so is a chapter without pages. Two limits can cut the guide
// short: its first N steps, its first N screenshots.
//
// The document owns its chapters as values. Any thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StrategyGuidePage {
    std::vector<std::string> screenshots;  // file names under data/strategy_guide/screens/
    std::vector<std::string> lines;        // the steps
};

struct StrategyGuideChapter {
    std::string title;
    std::vector<StrategyGuidePage> pages;
};

class VyStrategyGuideDocument {
public:
    // Reads the document; stepLimit and imageLimit below 1 mean no limit. Steps and screenshots
    // are counted over the whole guide; a page's screenshots are read only once it took a step.
    // A document that does not parse or has no "xml" root is logged and leaves an empty guide
    // (false). source names the document in log lines.
    bool read(const char *data, size_t size, const char *source, int32_t stepLimit, int32_t imageLimit);
    // Cuts the guide after its stepLimit-th step (the rest of that page, the later pages of its
    // chapter, the later chapters; the table of contents shows the chapters left) and the page of
    // the imageLimit-th screenshot after that screenshot. A limit below 1 cuts nothing.
    void applyLimits(int32_t stepLimit, int32_t imageLimit);
    void clear();

    std::vector<StrategyGuideChapter> chapters;
    StrategyGuideChapter toc;  // one page: the entries
    int32_t tocCount = 0;      // table-of-contents lines shown
};
