// The credits spreadsheet: rows, skipped rows, styles, titles and the three-column layout of long
// runs, and damaged documents.

#include "engine/minigames/credits/ZCreditsDocument.h"

#include "tests/engine/minigames/credits/CreditsSheet.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Puts rows through the two steps in the order they need: read() fills the entries, then layout()
// gives them their columns. EXPECT_TRUE is used because the fatal ASSERT macros only compile in
// functions returning void, so after a failed read the caller still gets a document and has to
// check its size before indexing.
ZCreditsDocument readSheet(const std::vector<CreditsRow> &rows, int split = ZCreditsDocument::kDefaultSplit) {
    const std::string xml = creditsSheet(rows);
    ZCreditsDocument document;
    EXPECT_TRUE(document.read(xml.data(), xml.size(), "test/credits.xml"));
    document.layout(split);
    return document;
}

// Takes one value per entry, empty rows included, so an index here is also an index into
// document.entries.
std::vector<int> columnsOf(const ZCreditsDocument &document) {
    std::vector<int> columns;
    for (const CreditsEnty &entry : document.entries) columns.push_back(entry.column);
    return columns;
}

// Two title rows, an empty row, a bold heading, an empty row, then names.
std::vector<CreditsRow> headedRun(int names) {
    // Five entries come before the names, so the first name is always at index 5; the tests below
    // rely on that offset. The rows given as "" still have a cell, but with empty text.
    std::vector<CreditsRow> rows = {{"The Game"}, {"Studio"}, {""}, {"Art", "s21"}, {""}};
    appendRows(rows, creditsNames(names));
    return rows;
}

TEST(CreditsDocument, ReadsRowsCellsAndStyles) {
    // The bold "Name" has a row without a cell above it and a cell with empty text below it, so
    // its title check covers both kinds of empty row at once.
    const ZCreditsDocument document =
        readSheet({{"Title"}, {"Studio", "s21"}, {"", "", false}, {"Name", "s21"}, {"", ""}, {"Last"}});
    ASSERT_EQ(document.styles.size(), 2u);
    EXPECT_EQ(document.styles[0].id, "Default");
    EXPECT_FALSE(document.styles[0].bold);
    EXPECT_EQ(document.styles[1].id, "s21");
    EXPECT_TRUE(document.styles[1].bold);

    ASSERT_EQ(document.entries.size(), 6u);
    // Row numbers count from 1 while entries are indexed from 0.
    for (size_t i = 0; i < document.entries.size(); ++i) EXPECT_EQ(document.entries[i].row, int(i) + 1);
    EXPECT_EQ(document.entries[0].text, "Title");
    EXPECT_EQ(document.entries[1].style, "s21");
    EXPECT_FALSE(document.entries[2].hasText) << "a row without a cell has no text";
    EXPECT_EQ(document.entries[2].style, "Default");
    EXPECT_TRUE(document.entries[4].hasText) << "a cell without content has an empty text";
    EXPECT_EQ(document.entries[4].text, "");
    EXPECT_TRUE(document.entries[3].bold);
    EXPECT_TRUE(document.entries[3].title) << "a bold name between two empty rows is a title";
    EXPECT_FALSE(document.entries[5].bold) << "the last entry takes no style weight";
}

TEST(CreditsDocument, TwoRowsAreTwoTitles) {
    const ZCreditsDocument document = readSheet({{"The Game"}, {"Studio"}});
    ASSERT_EQ(document.entries.size(), 2u);
    // Neither row has a bold style, so here it is their place at the top of the sheet that makes
    // them titles.
    for (const CreditsEnty &entry : document.entries) {
        EXPECT_TRUE(entry.title);
        EXPECT_EQ(entry.column, 0);
    }
}

TEST(CreditsDocument, DataTextAndCdata) {
    // Written by hand because creditsSheet() puts at most one cell with one Data in a row and
    // leaves out ss:StyleID when the style is empty. There is no Styles block either, so "Default"
    // has to come out without being declared.
    const std::string xml =
        "<Workbook><Worksheet><Table><Row><Cell><Data><![CDATA[A & B]]></Data></Cell></Row>"
        "<Row><Cell ss:StyleID=\"\"><Data>plain</Data><Data>second</Data></Cell><Cell><Data>x</Data></Cell></Row>"
        "</Table></Worksheet></Workbook>";
    ZCreditsDocument document;
    ASSERT_TRUE(document.read(xml.data(), xml.size(), "cdata"));
    ASSERT_EQ(document.entries.size(), 2u);
    EXPECT_EQ(document.entries[0].text, "A & B");
    EXPECT_EQ(document.entries[1].text, "plain") << "only the first cell and its first data count";
    EXPECT_EQ(document.entries[1].style, "Default") << "an empty style id is the default";
}

TEST(CreditsDocument, SkippedRowsBecomeEmptyEntries) {
    std::vector<CreditsRow> rows = {{"Title"}, {"Studio"}};
    // Two rows are in the sheet when this one claims to be row 5, so rows 3 and 4 are filled in
    // and its text lands at index 4. "Next" has no index of its own and carries on as row 6.
    rows.push_back({"After the gap", "", true, 5});
    rows.push_back({"Next"});
    const ZCreditsDocument document = readSheet(rows);
    ASSERT_EQ(document.entries.size(), 6u);
    const int expectedRows[] = {1, 2, 3, 4, 5, 6};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(document.entries[i].row, expectedRows[i]);
    EXPECT_FALSE(document.entries[2].hasText);
    EXPECT_FALSE(document.entries[3].hasText);
    EXPECT_EQ(document.entries[3].style, "Default");
    EXPECT_EQ(document.entries[4].text, "After the gap");
}

TEST(CreditsDocument, RowIndexesThatCannotBeRightAreBounded) {
    struct Case {
        long long index;
        size_t entries;
        bool logged;
    };
    // The index goes on the third row, so values up to 3 ask for no gap. An accepted index of
    // kMaxRow fills the sheet up to exactly that many entries; one more is refused, logged, and
    // leaves the three real rows. Zero cannot be tried here, since creditsSheet() takes it as no
    // index.
    const Case cases[] = {
        {-3, 3, false},                                                 // not above the row: ignored
        {2, 3, false},                                                  // not above the row: ignored
        {ZCreditsDocument::kMaxRow, ZCreditsDocument::kMaxRow, false},  // the last row a sheet has
        {ZCreditsDocument::kMaxRow + 1, 3, true},
        {4000000000LL, 3, true},
    };
    for (const Case &c : cases) {
        // Made anew for each case and before the read, so a message from one case cannot satisfy
        // the check of another.
        LogCapture log;
        const ZCreditsDocument document = readSheet({{"Title"}, {"Studio"}, {"Name", "", true, c.index}});
        EXPECT_EQ(document.entries.size(), c.entries) << c.index;
        EXPECT_EQ(log.text().find("Credits: ") != std::string::npos, c.logged) << c.index << log.text();
    }
}

TEST(CreditsDocument, ManyRowsPastTheLastAreLoggedOnceWithACount) {
    std::vector<CreditsRow> rows = {{"Title"}, {"Studio"}};
    // Each refused index still leaves its row in place, giving 2 + 500 = 502 entries. The first
    // refusal is logged in full as row 3 and the other 499 are summed up in a second line.
    for (int i = 0; i < 500; i++) rows.push_back({"Name", "", true, 4000000000LL});
    LogCapture log;
    const ZCreditsDocument document = readSheet(rows);
    EXPECT_EQ(document.entries.size(), 502u);
    const std::string text = log.text();
    size_t lines = 0;
    for (size_t at = text.find("Credits: "); at != std::string::npos; at = text.find("Credits: ", at + 1)) lines++;
    EXPECT_EQ(lines, 2u) << text;
    EXPECT_NE(text.find("row 3 says it is row 4000000000"), std::string::npos) << text;
    EXPECT_NE(text.find("499 more rows said they were past the last row"), std::string::npos) << text;
}

TEST(CreditsDocument, RowIndexBeforeAnyEntryIsIgnored) {
    // Accepting the 7 would put six empty entries in front of the title; instead numbering starts
    // at 1.
    const ZCreditsDocument document = readSheet({{"Title", "", true, 7}, {"Studio"}});
    ASSERT_EQ(document.entries.size(), 2u);
    EXPECT_EQ(document.entries[0].row, 1);
}

TEST(CreditsDocument, LongRunsTakeThreeColumns) {
    // The heading run ends at the next title; the names of a run of split or more cycle
    // centre, left, right.
    struct Case {
        int names;
        int split;
        bool threeColumns;
    };
    // The pairs sit around the threshold: 10 names with split 10 already take three columns, while
    // 9 with split 10 and 12 with split 13 stay centred.
    for (const Case c : {Case{10, 10, true}, Case{9, 10, false}, Case{4, 3, true}, Case{12, 13, false}}) {
        std::vector<CreditsRow> rows = headedRun(c.names);
        appendRows(rows, {{""}, {"Music", "s21"}, {""}, {"Composer"}, {"End"}});
        const ZCreditsDocument document = readSheet(rows, c.split);
        for (int i = 0; i < c.names; ++i) {
            const CreditsEnty &name = document.entries[size_t(5 + i)];
            const int expected = c.threeColumns ? (const int[]){0, -1, 1}[i % 3] : 0;
            EXPECT_EQ(name.column, expected) << c.names << " names, split " << c.split << ", name " << i;
        }
        // The names end at index 4 + names and an empty row follows, so with 10 names the heading
        // is at 16.
        const size_t music = size_t(5 + c.names + 1);
        EXPECT_TRUE(document.entries[music].title);
        EXPECT_EQ(document.entries[music].column, 0);
    }
}

// A run counts its names only, so an empty row inside it moves where the run begins: the names
// before that stay beside the line before them.
TEST(CreditsDocument, EmptyRowRestartsTheCycleInATitleRun) {
    // Names fill entries 5 to 8, the empty row is 9, and seven more names fill 10 to 16. The run
    // counts 11 names, which reaches back from the closing empty row at 17 only to entry 6, so
    // entry 5 is left unset. The cycle starts at 6 and begins again from the centre at 10.
    std::vector<CreditsRow> rows = headedRun(4);
    appendRows(rows, {{""}});
    appendRows(rows, creditsNames(7, "More "));
    appendRows(rows, {{""}, {"Music", "s21"}, {""}, {"End"}});
    const ZCreditsDocument document = readSheet(rows);
    const std::vector<int> columns = columnsOf(document);
    const std::vector<int> names(columns.begin() + 5, columns.begin() + 17);
    EXPECT_EQ(names, (std::vector<int>{CreditsEnty::kColumnUnset, 0, -1, 1, 0, 0, -1, 1, 0, -1, 1, 0}));
}

TEST(CreditsDocument, FinalRunKeepsTheCycleOverEmptyRows) {
    // The ten names end on the centre column, the empty row gets 0 without using up a step, and
    // "Thanks" therefore goes left. A restart as in the title run would have put it in the centre.
    std::vector<CreditsRow> rows = headedRun(10);
    appendRows(rows, {{""}, {"Thanks"}});
    const ZCreditsDocument document = readSheet(rows);
    const CreditsEnty &last = document.entries.back();
    EXPECT_EQ(last.text, "Thanks");
    const std::vector<int> columns = columnsOf(document);
    EXPECT_EQ(std::vector<int>(columns.begin() + 5, columns.end()),
              (std::vector<int>{0, -1, 1, 0, -1, 1, 0, -1, 1, 0, 0, -1}));
}

TEST(CreditsDocument, NamesBeforeTheFirstHeadingKeepTheirPlace) {
    // "Early" follows the two opening titles but comes before the first bold heading, so it
    // belongs to no run and layout() leaves its column unset.
    const ZCreditsDocument document = readSheet({{"Title"}, {"Studio"}, {"Early"}, {""}, {"Art", "s21"}, {""}, {"A"}});
    EXPECT_EQ(document.entries[2].column, CreditsEnty::kColumnUnset);
}

TEST(CreditsDocument, DamagedDocumentsAreLoggedAndEmpty) {
    const std::string xml = creditsSheet(headedRun(12));
    {
        LogCapture log;
        ZCreditsDocument document;
        // Half the text leaves elements unclosed, so the parse must fail, and no entries from the
        // readable half may remain.
        const std::string cut = xml.substr(0, xml.size() / 2);
        EXPECT_FALSE(document.read(cut.data(), cut.size(), "data/cut/credits.xml"));
        EXPECT_TRUE(document.entries.empty());
        EXPECT_NE(log.text().find("Credits: cannot read data/cut/credits.xml"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find(", ERROR"), std::string::npos);
    }
    // Every prefix and every flipped byte reads or fails cleanly.
    LogCapture quiet;
    // The result of read() is ignored, as the point is only to get through. layout() runs even
    // after a failed read, so it has to cope with a document without entries.
    for (size_t length = 0; length <= xml.size(); length += 7) {
        ZCreditsDocument document;
        document.read(xml.data(), length, "prefix");
        document.layout(3);
    }
    for (size_t i = 0; i < xml.size(); i += 3) {
        std::string flipped = xml;
        // XOR with a non-zero value always changes the byte. Some changes only alter a name and
        // still parse, so neither outcome is demanded.
        flipped[i] = char(flipped[i] ^ 0x5A);
        ZCreditsDocument document;
        document.read(flipped.data(), flipped.size(), "flipped");
        document.layout(1);
    }
    ZCreditsDocument none;
    // A null buffer with a non-zero size, and a null name as well, must give false without either
    // being dereferenced.
    EXPECT_FALSE(none.read(nullptr, 10, nullptr));
}

}  // namespace
