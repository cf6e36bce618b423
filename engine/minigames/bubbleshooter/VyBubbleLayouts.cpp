/*
 * Turns marker lines found in a script's text into sparse bubble layouts and looks them up by
 * index. The parser checks a line's index and size, then hands each accepted triple to a new
 * layout, which simply appends it. Sorting and the merging of duplicates wait until the line has
 * been read, and the binary search behind lookups depends on that step, so a layout enters the
 * table only after it. Bad input costs a log line and one entry or one layout.
 */
#include "engine/minigames/bubbleshooter/VyBubbleLayouts.h"

#include "framework/system/KLog.h"

#include <algorithm>
#include <cstring>

namespace {

// An unsigned decimal number ended by '|' (at most nine digits); the text after it, or null.
const char *readNumber(const char *text, long &value) {
    value = 0;
    int digits = 0;
    while (*text >= '0' && *text <= '9') {
        // Nine digits give at most 999999999, which fits a 32-bit long. Leading zeros count as
        // digits too.
        if (++digits > 9) return nullptr;
        value = value * 10 + (*text++ - '0');
    }
    // An empty field fails as well. On null, value may hold the digits read so far, so callers
    // must test the pointer.
    return digits > 0 && *text == '|' ? text + 1 : nullptr;
}

bool endOfLine(char c) { return c == '\0' || c == '\n' || c == '\r'; }

}  // namespace

void VyBubbleLayout::set(int column, int row, int8_t value) {
    m_set.push_back({row * columns + column, value});
    if (row < minRow) minRow = row;
    if (row > maxRow) maxRow = row;
}

void VyBubbleLayout::finish() {
    // The last entry written at a place holds it: a stable sort keeps the order of equal places.
    std::stable_sort(m_set.begin(), m_set.end(), [](const Set &a, const Set &b) { return a.place < b.place; });
    // Compacts in place: places 4, 4, 7 end as two entries, the second 4 having overwritten the
    // first.
    size_t kept = 0;
    for (size_t i = 0; i < m_set.size(); i++) {
        if (kept > 0 && m_set[kept - 1].place == m_set[i].place) m_set[kept - 1] = m_set[i];
        else m_set[kept++] = m_set[i];
    }
    m_set.resize(kept);
    m_set.shrink_to_fit();
}

int VyBubbleLayout::entry(int column, int row) const {
    if (column < 0 || column >= columns || row < 0 || row >= rows) return -1;
    const int place = row * columns + column;
    const auto found =
        std::lower_bound(m_set.begin(), m_set.end(), place, [](const Set &set, int at) { return set.place < at; });
    return found != m_set.end() && found->place == place ? found->value : -1;
}

void VyBubbleLayouts::clear() {
    for (auto &layout : m_layouts) layout.reset();
}

const VyBubbleLayout *VyBubbleLayouts::find(long long index) const {
    return index >= 0 && index < kCount ? m_layouts[static_cast<size_t>(index)].get() : nullptr;
}

void VyBubbleLayouts::parse(const char *text, const char *source) {
    if (!text) return;
    for (const char *at = std::strstr(text, ";###"); at; at = std::strstr(at, ";###")) {
        at += 4;
        long index = 0, columns = 0, rows = 0;
        const char *p = readNumber(at, index);
        if (p) p = readNumber(p, columns);
        if (p) p = readNumber(p, rows);
        if (!p) {
            KLog::warning("Bubble shooter", "%s: a layout line without its index and size", source);
            continue;
        }
        if (index >= kCount || columns < 1 || rows < 1 || columns * rows > kMaxEntries) {
            KLog::warning("Bubble shooter", "%s: layout %ld of %ld x %ld skipped", source, index, columns, rows);
            continue;
        }
        auto layout = std::make_unique<VyBubbleLayout>();
        layout->columns = static_cast<int>(columns);
        layout->rows = static_cast<int>(rows);
        // One past the last row, so the first entry set lowers it.
        layout->minRow = layout->rows;
        layout->maxRow = 0;
        // Triples up to the end of the line; one with a field that is not a number is skipped
        // and the next triple read after it.
        long fields[3] = {0, 0, 0};
        int filled = 0;
        bool damaged = false;
        while (!endOfLine(*p)) {
            const char *next = readNumber(p, fields[filled]);
            if (!next) {
                damaged = true;
                next = p;
                // Steps just past the next '|' to stay in step with the fields: in "3|x|1|" the x
                // marks the triple damaged, the 1 still fills its third field, and the next triple
                // starts cleanly.
                while (!endOfLine(*next) && *next++ != '|') {}
            }
            p = next;
            if (++filled < 3) continue;
            filled = 0;
            const long x = fields[0], y = fields[1], value = fields[2];
            // The reader takes no minus sign, so upper limits are enough; 127 is the largest
            // int8_t.
            if (damaged || x >= columns || y >= rows || value > 127) {
                if (damaged)
                    KLog::warning("Bubble shooter", "%s: layout %ld: an entry that is not three numbers skipped",
                                  source, index);
                else
                    KLog::warning("Bubble shooter", "%s: layout %ld entry %ld|%ld|%ld skipped", source, index, x, y,
                                  value);
                damaged = false;
                continue;
            }
            layout->set(static_cast<int>(x), static_cast<int>(y), static_cast<int8_t>(value));
        }
        if (filled > 0)
            KLog::warning("Bubble shooter", "%s: layout %ld: the last entry is cut short, skipped", source, index);
        layout->finish();
        // Frees an earlier layout of this index; a pointer find() gave for it is no longer valid.
        m_layouts[static_cast<size_t>(index)] = std::move(layout);
        at = p;
    }
}
