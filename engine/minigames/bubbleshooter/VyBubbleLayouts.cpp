#include "engine/minigames/bubbleshooter/VyBubbleLayouts.h"

#include "framework/system/KLog.h"

#include <cstring>

namespace {

// An unsigned decimal number ended by '|' (at most nine digits); the text after it, or null.
const char *readNumber(const char *text, long &value) {
    value = 0;
    int digits = 0;
    while (*text >= '0' && *text <= '9') {
        if (++digits > 9) return nullptr;
        value = value * 10 + (*text++ - '0');
    }
    return digits > 0 && *text == '|' ? text + 1 : nullptr;
}

}  // namespace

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
        layout->minRow = layout->rows;
        layout->maxRow = 0;
        layout->entries.assign(static_cast<size_t>(columns * rows), -1);
        long x = 0, y = 0, value = 0;
        for (const char *q = p; (q = readNumber(q, x)) && (q = readNumber(q, y)) && (q = readNumber(q, value)); p = q) {
            if (x >= columns || y >= rows || value > 127) {
                KLog::warning("Bubble shooter", "%s: layout %ld entry %ld|%ld|%ld skipped", source, index, x, y, value);
                continue;
            }
            layout->entries[static_cast<size_t>(y * columns + x)] = static_cast<int8_t>(value);
            if (y < layout->minRow) layout->minRow = static_cast<int>(y);
            if (y > layout->maxRow) layout->maxRow = static_cast<int>(y);
        }
        m_layouts[static_cast<size_t>(index)] = std::move(layout);
        at = p;
    }
}
