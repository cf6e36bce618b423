#pragma once
// Small credits spreadsheets for the tests: rows of one cell (or none), with styles.

#include <string>
#include <utility>
#include <vector>

struct CreditsRow {
    CreditsRow(std::string rowText, std::string rowStyle = "", bool hasCell = true, long long rowIndex = 0)
        : text(std::move(rowText)), style(std::move(rowStyle)), cell(hasCell), index(rowIndex) {}

    std::string text;
    std::string style;    // "": no ss:StyleID
    bool cell = true;     // false: a row without a cell
    long long index = 0;  // ss:Index, 0: none
};

// Every row a name.
inline std::vector<CreditsRow> creditsNames(int count, const std::string &prefix = "Name ") {
    std::vector<CreditsRow> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({prefix + std::to_string(i)});
    return rows;
}

inline void appendRows(std::vector<CreditsRow> &rows, const std::vector<CreditsRow> &more) {
    rows.insert(rows.end(), more.begin(), more.end());
}

// A workbook with the styles "Default" and "s21" (bold) and the rows given.
inline std::string creditsSheet(const std::vector<CreditsRow> &rows) {
    std::string xml = "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
                      " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n <Styles>\n"
                      "  <Style ss:ID=\"Default\" ss:Name=\"Normal\"><Font ss:Size=\"11\"/></Style>\n"
                      "  <Style ss:ID=\"s21\"><Font ss:Bold=\"1\"/></Style>\n </Styles>\n"
                      " <Worksheet ss:Name=\"Credits\">\n  <Table>\n";
    for (const CreditsRow &row : rows) {
        xml += "   <Row";
        if (row.index) xml += " ss:Index=\"" + std::to_string(row.index) + "\"";
        xml += ">";
        if (row.cell) {
            xml += "<Cell";
            if (!row.style.empty()) xml += " ss:StyleID=\"" + row.style + "\"";
            xml += "><Data ss:Type=\"String\">" + row.text + "</Data></Cell>";
        }
        xml += "</Row>\n";
    }
    return xml + "  </Table>\n </Worksheet>\n</Workbook>\n";
}
