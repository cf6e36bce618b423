// Reading the strategy guide's document and cutting it to its limits.

#include "engine/minigames/guide/VyStrategyGuideDocument.h"

#include "framework/system/KLog.h"

#include <pugixml.hpp>

#include <algorithm>

namespace {

// The first child element of that name and every element after it.
template <class Visit>
void forEachFrom(const pugi::xml_node parent, const char *first, Visit visit) {
    // Only the starting element is looked up by name; next_sibling() then visits elements of other
    // names too. A null parent gives a null child, so a document without "guide" visits nothing.
    for (pugi::xml_node node = parent.child(first); node; node = node.next_sibling())
        if (node.type() == pugi::node_element) visit(node);
}

// A limit below 1 is none.
bool mayTake(int32_t taken, int32_t limit) { return limit < 1 || taken < limit; }

}  // namespace

void VyStrategyGuideDocument::clear() {
    chapters.clear();
    toc = StrategyGuideChapter();
    tocCount = 0;
}

bool VyStrategyGuideDocument::read(const char *data, size_t size, const char *source, int32_t stepLimit,
                                   int32_t imageLimit) {
    clear();
    if (!source) source = "";
    pugi::xml_document document;
    // Null data is passed as zero bytes, which pugixml refuses as a document without an element,
    // so it takes the same error path as broken XML.
    const pugi::xml_parse_result result = document.load_buffer(data, data ? size : 0);
    const pugi::xml_node root = result ? document.child("xml") : pugi::xml_node();
    if (!result) {
        KLog::error("Strategy guide", "cannot read %s: %s at byte %ld", source, result.description(),
                    static_cast<long>(result.offset));
        return false;
    }
    if (!root) {
        KLog::error("Strategy guide", "%s has no \"xml\" root", source);
        return false;
    }

    // Both counts run over the whole guide, so the nested lambdas share them by reference instead
    // of starting again on each page.
    int32_t steps = 0;
    int32_t images = 0;
    forEachFrom(root.child("guide"), "chapter", [&](const pugi::xml_node chapterNode) {
        StrategyGuideChapter chapter;
        chapter.title = chapterNode.child("h2").text().get();
        forEachFrom(chapterNode, "page", [&](const pugi::xml_node pageNode) {
            StrategyGuidePage page;
            for (const pugi::xml_node step : pageNode.child("ul").children("li")) {
                // With stepLimit 3 and pages of two steps each, the first page takes two, the
                // second one, and the third none.
                if (!mayTake(steps, stepLimit)) break;
                page.lines.emplace_back(step.text().get());
                ++steps;
            }
            // Leaves this page's lambda only; the walk goes on with the next page. Returning
            // before the images keeps a dropped page from using up imageLimit.
            if (page.lines.empty()) return;
            for (const pugi::xml_node image : pageNode.children("img")) {
                if (!mayTake(images, imageLimit)) break;
                page.screenshots.emplace_back(image.attribute("src").value());
                ++images;
            }
            chapter.pages.push_back(std::move(page));
        });
        if (!chapter.pages.empty()) chapters.push_back(std::move(chapter));
    });

    if (const pugi::xml_node tocNode = root.child("toc")) {
        toc.title = tocNode.child("h2").text().get();
        StrategyGuidePage &entries = toc.pages.emplace_back();
        for (const pugi::xml_node entry : tocNode.child("ul").children("li")) {
            // Entries beyond the chapters kept are left out: five entries over three chapters give
            // a tocCount of 3. That is why the chapters must be read first.
            if (entries.lines.size() >= chapters.size()) break;
            entries.lines.emplace_back(entry.text().get());
        }
        tocCount = static_cast<int32_t>(entries.lines.size());
    }
    return true;
}

void VyStrategyGuideDocument::applyLimits(int32_t stepLimit, int32_t imageLimit) {
    if (stepLimit > 0) {
        int32_t steps = 0;
        for (size_t c = 0; c < chapters.size(); ++c) {
            std::vector<StrategyGuidePage> &pages = chapters[c].pages;
            for (size_t p = 0; p < pages.size(); ++p) {
                std::vector<std::string> &lines = pages[p].lines;
                // A page that reaches the limit exactly also ends the guide. With stepLimit 5 and
                // pages of 3 and 2 steps, 3 + 2 is not below 5, so the second page is resized to 5
                // - 3 = 2 lines and what follows goes. Since steps stays below stepLimit, the last
                // page keeps at least one line and resize() never adds empty ones.
                if (steps + int32_t(lines.size()) < stepLimit) {
                    steps += int32_t(lines.size());
                    continue;
                }
                // The limit falls on this page: the guide ends with its stepLimit-th step.
                lines.resize(size_t(stepLimit - steps));
                pages.resize(p + 1);
                chapters.resize(c + 1);
                // Only the count shrinks; the entries themselves stay in toc.
                tocCount = std::min(tocCount, int32_t(chapters.size()));
                // Leaves the page loop only. The chapter loop ends as well, because chapters now
                // stops at c + 1.
                break;
            }
        }
    }
    if (imageLimit > 0) {
        int32_t images = 0;
        for (StrategyGuideChapter &chapter : chapters)
            for (StrategyGuidePage &page : chapter.pages) {
                if (images + int32_t(page.screenshots.size()) < imageLimit) {
                    images += int32_t(page.screenshots.size());
                    continue;
                }
                // This page brings the count to imageLimit or past it, so the new size is at most
                // the old one and no empty file names are added.
                page.screenshots.resize(size_t(imageLimit - images));
                return;
            }
    }
}
