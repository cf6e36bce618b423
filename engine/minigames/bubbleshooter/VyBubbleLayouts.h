#pragma once
// The bubble shooter's preset layouts, written as comment lines in the scene's own script file:
// ";###" then the index, the columns and the rows, each ended by '|', then triples of column,
// row and value (each ended by '|') up to the end of the line. A value is a template index; -1
// (the default of every place) is empty. For example ";###0|8|30|3|29|1|" is layout 0 of 8 x 30
// with template 1 at column 3 of row 29.
//
// The text is game data: a layout index outside the table, a size beyond kMaxEntries, an entry
// outside its layout or with a malformed number is skipped with a log line, and the line's other
// entries are kept. Plain data.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One layout: only the places its line sets are kept (a line of a few bytes may name a large
// layout), sorted by place.
struct VyBubbleLayout {
    int columns = 0;
    int rows = 0;
    int minRow = 0;  // the smallest and largest row holding an entry
    int maxRow = 0;

    // The entry at (column, row): -1 outside the layout or where nothing was set.
    int entry(int column, int row) const;
    // While reading: sets a place inside the layout (a later value replaces an earlier one), then
    // finish() once the line is read.
    void set(int column, int row, int8_t value);
    void finish();

private:
    struct Set {
        int place;  // row * columns + column
        int8_t value;
    };
    std::vector<Set> m_set;
};

class VyBubbleLayouts {
public:
    static constexpr int kCount = 100;
    static constexpr int kMaxEntries = 1 << 20;

    // Reads every layout of a script text (NUL-terminated); a later layout of an index replaces
    // an earlier one. source names the file in log lines.
    void parse(const char *text, const char *source);
    void clear();
    // The layout of an index, or null when the index lies outside 0..99 or holds none.
    const VyBubbleLayout *find(long long index) const;

private:
    std::array<std::unique_ptr<VyBubbleLayout>, kCount> m_layouts;
};
