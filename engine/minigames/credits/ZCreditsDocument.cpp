// Reading the credits spreadsheet and laying its entries out in columns.

#include "engine/minigames/credits/ZCreditsDocument.h"

#include "framework/system/KLog.h"

#include <pugixml.hpp>

#include <algorithm>

namespace {

// The column cycle of a three-column run: centre starts a row, left and right follow on it.
constexpr int32_t kCycle[3] = {0, -1, 1};

}  // namespace

bool ZCreditsDocument::read(const char *data, size_t size, const char *source) {
    entries.clear();
    styles.clear();
    m_boldOf.clear();
    if (!source) source = "";
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(data, data ? size : 0);
    if (!result) {
        KLog::error("Credits", "cannot read %s: %s at byte %ld", source, result.description(),
                    static_cast<long>(result.offset));
        return false;
    }
    const pugi::xml_node workbook = document.child("Workbook");
    for (const pugi::xml_node style : workbook.child("Styles").children("Style")) {
        styles.push_back({style.attribute("ss:ID").value(), style.child("Font").attribute("ss:Bold").as_int() == 1});
        m_boldOf.emplace(styles.back().id, styles.back().bold);  // the first style of an id holds
    }

    int32_t row = 0;
    int32_t pastTheLast = 0;  // rows whose index lies past the last row: the first is logged, then a count
    for (const pugi::xml_node node : workbook.child("Worksheet").child("Table").children("Row")) {
        ++row;
        const long long index = node.attribute("ss:Index").as_llong();
        if (index > kMaxRow) {
            if (pastTheLast++ == 0)
                KLog::warning("Credits", "%s: row %d says it is row %lld, past the last row %d; taken as row %d",
                              source, row, index, kMaxRow, row);
        } else if (index != 0 && index > row && !entries.empty()) {
            // The skipped rows become empty entries.
            while (entries.back().row + 1 < index) {
                CreditsEnty skipped;
                skipped.row = entries.back().row + 1;
                entries.push_back(std::move(skipped));
            }
            row = static_cast<int32_t>(index);
        }
        CreditsEnty entry;
        entry.row = row;
        if (const pugi::xml_node cell = node.child("Cell")) {
            entry.hasText = true;
            entry.text = cell.child("Data").text().get();
            const char *style = cell.attribute("ss:StyleID").value();
            if (style[0]) entry.style = style;
        }
        entries.push_back(std::move(entry));
    }
    if (pastTheLast > 1)
        KLog::warning("Credits", "%s: %d more rows said they were past the last row; each taken where it stands",
                      source, pastTheLast - 1);
    return true;
}

bool ZCreditsDocument::isBoldStyle(const std::string &style, bool &bold) const {
    const auto known = m_boldOf.find(style);
    if (known == m_boldOf.end()) return false;
    bold = known->second;
    return true;
}

void ZCreditsDocument::layout(int32_t split) {
    const size_t count = entries.size();
    for (size_t i = 0; i < std::min<size_t>(2, count); ++i) {
        entries[i].title = true;
        entries[i].column = 0;
    }

    // Bold names: their style's weight; one between two empty rows is a title.
    for (size_t i = 2; i + 2 <= count; ++i) {
        CreditsEnty &entry = entries[i];
        isBoldStyle(entry.style, entry.bold);
        if (entry.isEmpty()) entry.bold = false;
        if (!entry.bold) continue;
        entry.column = 0;
        if (entries[i - 1].isEmpty() && entries[i + 1].isEmpty()) entry.title = true;
    }

    // Columns: every run of names closed by the next title, the last one by the last entry.
    int32_t n = 0;
    bool groupOpen = false;
    for (size_t i = 2; i < count; ++i) {
        CreditsEnty &entry = entries[i];
        const size_t runStart = i >= size_t(n) + 1 ? i - size_t(n) - 1 : 0;
        if (i + 1 == count) {
            layoutRun(runStart, i, n, split, true);
        } else if (entry.title) {
            if (groupOpen) layoutRun(runStart, i, n, split, false);
            groupOpen = true;
            n = 0;
        } else if (!entry.bold) {
            // Only names count towards a run's length.
            if (entry.isEmpty()) entry.column = 0;
            else ++n;
        }
    }
}

void ZCreditsDocument::layoutRun(size_t first, size_t last, int32_t n, int32_t split, bool finalRun) {
    if (n < split) {
        for (size_t i = first; i <= last; ++i) entries[i].column = 0;
        return;
    }
    int position = 0;
    for (size_t i = first; i <= last; ++i) {
        CreditsEnty &entry = entries[i];
        if (entry.bold) {
            entry.column = 0;
        } else if (!entry.isEmpty()) {
            entry.column = kCycle[position];
            position = (position + 1) % 3;
        } else {
            entry.column = 0;
            if (finalRun) entry.bold = entry.title = false;
            else position = 0;
        }
    }
}
