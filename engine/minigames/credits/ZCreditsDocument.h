#pragma once
// The credits of a game: the rows of a spreadsheet (XML Spreadsheet 2003) read into entries, and
// their layout into titles and names in one or three columns.
//
// Each row of the first table gives one entry, in document order, from the text of its first
// cell; a row's "ss:Index" that skips rows first adds an empty entry for every skipped one. The
// layout marks titles (the first two entries, and a bold name between two empty rows) and lays
// long runs of names between titles out in three columns (centre, left, right).
//
// The document owns its entries and styles as values. Any thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One row of the credits.
struct CreditsEnty {
    static constexpr int32_t kColumnUnset = 2;  // not laid out: beside the row before

    int32_t row = 0;
    bool hasText = false;  // a row without cell has no text at all (not even an empty one)
    std::string text;
    bool title = false;
    int32_t column = kColumnUnset;  // -1 left, 0 centre, 1 right
    std::string style = "Default";
    bool bold = false;

    bool isEmpty() const { return !hasText || text.empty(); }
};

struct CreditsStyle {
    std::string id;
    bool bold = false;
};

class ZCreditsDocument {
public:
    // A spreadsheet holds at most this many rows: an "ss:Index" beyond it is ignored.
    static constexpr int32_t kMaxRow = 65536;
    // Default of "#e_split_num": runs of this many names or more take three columns.
    static constexpr int32_t kDefaultSplit = 10;

    // Reads the styles and rows of the document (source names it in log lines); a document that
    // does not parse is logged and leaves no entries. False in that case.
    bool read(const char *data, size_t size, const char *source);
    // Titles, bold flags and columns (see the header); split is "#e_split_num".
    void layout(int32_t split);

    std::vector<CreditsEnty> entries;
    std::vector<CreditsStyle> styles;

private:
    // Lays out entries first..last (inclusive) as one run of n names: a title run restarts the
    // column cycle at an empty entry, a final run takes the bold and title flags off it instead.
    void layoutRun(size_t first, size_t last, int32_t n, int32_t split, bool finalRun);
    bool isBoldStyle(const std::string &style, bool &bold) const;

    std::unordered_map<std::string, bool> m_boldOf;  // style id -> bold, read with the styles
};
