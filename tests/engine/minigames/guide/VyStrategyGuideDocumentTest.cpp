// The strategy guide's document: chapters, pages, steps and screenshots, the table of contents,
// the two limits when reading and afterwards, and damaged documents.

#include "engine/minigames/guide/VyStrategyGuideDocument.h"

#include "tests/engine/minigames/guide/GuideXml.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Builds small guides as XML text, reads them into a document and compares the result by shape,
// meaning the step and screenshot count of each page. Limits act at two points: read() takes them
// while parsing, and applyLimits() trims a document already read, with different results for
// screenshots. In both, zero sets no limit. A failed read is reported here without stopping the
// test, since a fatal assertion cannot be used in a function that returns a value, so the document
// comes back either way.
VyStrategyGuideDocument readGuide(const std::string &xml, int steps = 0, int images = 0) {
    VyStrategyGuideDocument document;
    EXPECT_TRUE(document.read(xml.data(), xml.size(), "data/strategy_guide/guide.xml", steps, images));
    return document;
}

// The page sizes of every chapter: steps and screenshots.
std::vector<std::vector<std::pair<size_t, size_t>>> shapeOf(const VyStrategyGuideDocument &document) {
    // One row per chapter, so a chapter left without pages would show up as an empty row instead
    // of vanishing from the comparison.
    std::vector<std::vector<std::pair<size_t, size_t>>> shape;
    for (const StrategyGuideChapter &chapter : document.chapters) {
        auto &pages = shape.emplace_back();
        for (const StrategyGuidePage &page : chapter.pages)
            pages.emplace_back(page.lines.size(), page.screenshots.size());
    }
    return shape;
}

using Shape = std::vector<std::vector<std::pair<size_t, size_t>>>;

TEST(StrategyGuideDocument, ReadsChaptersPagesStepsAndScreenshots) {
    // The braces nest as chapters, then pages, then {steps, screenshots}; the last argument is the
    // number of contents entries. Step texts are numbered chapter.page.step.
    const VyStrategyGuideDocument document = readGuide(guideXml({{{2, 1}, {1, 2}}, {{3, 0}}}, 2));
    // Fatal, because the lines below index into the chapters.
    ASSERT_EQ(document.chapters.size(), 2u);
    EXPECT_EQ(document.chapters[0].title, "Chapter 1");
    EXPECT_EQ(document.chapters[0].pages[0].lines, (std::vector<std::string>{"1.1.1", "1.1.2"}));
    EXPECT_EQ(document.chapters[0].pages[1].screenshots,
              (std::vector<std::string>{"shot_1_2_1.png", "shot_1_2_2.png"}));
    EXPECT_EQ(shapeOf(document), (Shape{{{2, 1}, {1, 2}}, {{3, 0}}}));
    EXPECT_EQ(document.toc.title, "Contents");
    ASSERT_EQ(document.toc.pages.size(), 1u);
    EXPECT_EQ(document.toc.pages[0].lines, (std::vector<std::string>{"Entry 1", "Entry 2"}));
    EXPECT_EQ(document.tocCount, 2);
}

TEST(StrategyGuideDocument, EmptyChaptersAndPagesAreDropped) {
    // The middle chapter's page has no step: the chapter goes, and only two entries are read.
    const VyStrategyGuideDocument document = readGuide(guideXml({{{1, 1}}, {{0, 2}}, {{2, 0}, {0, 1}}}, 3));
    EXPECT_EQ(shapeOf(document), (Shape{{{1, 1}}, {{2, 0}}}));
    EXPECT_EQ(document.chapters[1].title, "Chapter 3");
    // Entries are taken by position, not matched to chapters: "Entry 2" now stands beside "Chapter
    // 3".
    EXPECT_EQ(document.toc.pages[0].lines, (std::vector<std::string>{"Entry 1", "Entry 2"}));
    EXPECT_EQ(document.tocCount, 2);
}

TEST(StrategyGuideDocument, ChaptersAreTheFirstChapterAndEveryElementAfterIt) {
    // The intro precedes the first chapter and is skipped, while the part counts as a chapter
    // despite its name. The comment and loose text between them add nothing, and neither does the
    // note inside the first chapter.
    const std::string xml =
        "<xml><guide><intro/><chapter><h2>A</h2><page><ul><li>one</li></ul></page><note/></chapter>"
        "<!-- a comment -->text<part><page><ul><li><![CDATA[two & three]]></li></ul><img/></page></part></guide></xml>";
    const VyStrategyGuideDocument document = readGuide(xml);
    ASSERT_EQ(document.chapters.size(), 2u);
    EXPECT_EQ(document.chapters[1].title, "");
    EXPECT_EQ(document.chapters[1].pages[0].lines[0], "two & three");
    // An image that names no file still takes a place in the list, as an empty string.
    EXPECT_EQ(document.chapters[1].pages[0].screenshots, (std::vector<std::string>{""}));
    EXPECT_EQ(document.tocCount, 0) << "no toc element: an empty table of contents";
    EXPECT_TRUE(document.toc.pages.empty());
}

TEST(StrategyGuideDocument, LimitsWhenReading) {
    struct Case {
        int steps, images;
        Shape shape;
    };
    // Both limits count through the whole guide, not per page: with 4 screenshots, chapter 1 uses
    // 2 + 1 + 1 and chapter 2 gets none. Negative limits act like zero.
    const std::vector<std::vector<GuidePageSpec>> chapters = {{{2, 2}, {2, 1}, {2, 1}}, {{2, 3}}};
    const Case cases[] = {
        {0, 0, {{{2, 2}, {2, 1}, {2, 1}}, {{2, 3}}}},
        // The third step: chapter 1 keeps page 1 and one step of page 2; no page is read after.
        {3, 0, {{{2, 2}, {1, 1}}}},
        {3, 2, {{{2, 2}, {1, 0}}}},
        {0, 4, {{{2, 2}, {2, 1}, {2, 1}}, {{2, 0}}}},
        {-5, -1, {{{2, 2}, {2, 1}, {2, 1}}, {{2, 3}}}},
    };
    for (const Case &c : cases) {
        const VyStrategyGuideDocument document = readGuide(guideXml(chapters, 2), c.steps, c.images);
        EXPECT_EQ(shapeOf(document), c.shape) << c.steps << " " << c.images;
        EXPECT_EQ(document.tocCount, int(c.shape.size()));
    }
}

TEST(StrategyGuideDocument, LimitsAfterReading) {
    struct Case {
        int steps, images;
        Shape shape;
        int tocCount;
    };
    const std::vector<std::vector<GuidePageSpec>> chapters = {{{2, 2}, {2, 1}, {2, 1}}, {{2, 3}}, {{1, 1}}};
    // With 7 steps, chapter 1 takes 6 and chapter 2 keeps one; chapter 3 goes, and the contents
    // count drops to 2. With 5 screenshots, chapter 1 holds 4, so chapter 2 is cut to one, yet
    // chapter 3 keeps its own.
    const Case cases[] = {
        {3, 0, {{{2, 2}, {1, 1}}}, 1},
        {4, 0, {{{2, 2}, {2, 1}}}, 1},
        {7, 0, {{{2, 2}, {2, 1}, {2, 1}}, {{1, 3}}}, 2},
        {100, 0, {{{2, 2}, {2, 1}, {2, 1}}, {{2, 3}}, {{1, 1}}}, 3},
        // The screenshot limit trims the page it falls on; later pages keep theirs.
        {0, 3, {{{2, 2}, {2, 1}, {2, 1}}, {{2, 3}}, {{1, 1}}}, 3},
        {0, 2, {{{2, 2}, {2, 1}, {2, 1}}, {{2, 3}}, {{1, 1}}}, 3},
        {0, 1, {{{2, 1}, {2, 1}, {2, 1}}, {{2, 3}}, {{1, 1}}}, 3},
        {0, 5, {{{2, 2}, {2, 1}, {2, 1}}, {{2, 1}}, {{1, 1}}}, 3},
    };
    for (const Case &c : cases) {
        // Read afresh for each case, since applyLimits() changes the document in place.
        VyStrategyGuideDocument document = readGuide(guideXml(chapters, 3));
        document.applyLimits(c.steps, c.images);
        EXPECT_EQ(shapeOf(document), c.shape) << c.steps << " " << c.images;
        EXPECT_EQ(document.tocCount, c.tocCount) << c.steps << " " << c.images;
    }
}

TEST(StrategyGuideDocument, DamagedDocumentsAreLoggedAndEmpty) {
    const std::string xml = guideXml({{{2, 2}, {1, 0}}, {{3, 1}}}, 2);
    struct Case {
        std::string text;
        const char *logged;
    };
    // The first text breaks off halfway and cannot be parsed; the second is well formed but has
    // the wrong root.
    const Case cases[] = {
        {xml.substr(0, xml.size() / 2), "Strategy guide: cannot read data/strategy_guide/guide.xml"},
        {"<guide><chapter/></guide>", "has no \"xml\" root"},
    };
    for (const Case &c : cases) {
        LogCapture log;
        VyStrategyGuideDocument document;
        EXPECT_FALSE(document.read(c.text.data(), c.text.size(), "data/strategy_guide/guide.xml", 0, 0));
        EXPECT_TRUE(document.chapters.empty());
        EXPECT_EQ(document.tocCount, 0);
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        EXPECT_NE(log.text().find(", ERROR"), std::string::npos);
    }
    LogCapture quiet;
    // Prefixes start at length zero. The result of read() is ignored, so applyLimits() also runs
    // on documents whose read failed.
    for (size_t length = 0; length <= xml.size(); length += 5) {
        VyStrategyGuideDocument document;
        document.read(xml.data(), length, "prefix", 2, 1);
        document.applyLimits(1, 1);
    }
    for (size_t i = 0; i < xml.size(); i += 3) {
        std::string flipped = xml;
        // The XOR mask is not zero, so the chosen byte always changes.
        flipped[i] = char(flipped[i] ^ 0x21);
        VyStrategyGuideDocument document;
        document.read(flipped.data(), flipped.size(), "flipped", 0, 0);
        document.applyLimits(3, 2);
        // Holds whether or not the read succeeded: the contents never count more entries than
        // there are chapters.
        EXPECT_LE(document.tocCount, int(document.chapters.size()));
    }
}

}  // namespace
