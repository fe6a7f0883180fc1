#pragma once

#include "viewer/Crw.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace report {

// What the search knows ahead for one text: pages it must read whatever their rows (the report's
// ends, page numbers and groups whose headers, totals or charts hold the text), and how to test
// the rows of any other page without laying its items out.
struct Crw::SearchIndex
{
    QString text;
    const Layout *layout = nullptr;
    int pages = 0;
    bool everyPage = false;
    std::vector<char> flagged;
    std::vector<std::uint32_t> starts; // body start of each page, and the row count at the end
    struct Column
    {
        int source;
        int decimals;
        bool figures; // shows digits and number signs alone (amounts, quantities, dates)
        bool numbers; // shows its values as plain numbers with the column's decimals
        // Whether the text stands in a figure shown otherwise (a date), by figure: a column of
        // dates holds a few hundred days over a million lines.
        std::unordered_map<double, bool> shownHolds;
    };
    std::vector<Column> columns;
};

} // namespace report
