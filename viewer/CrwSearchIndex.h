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
        // The stored column of a field that shows its texts as they are, or -1.
        int textColumn = -1;
        bool dates = false; // a field of dates
    };
    std::vector<Column> columns;
    // Whether each text of the rows' dictionary holds the text sought, by its number; a field of
    // texts is read through it, without a string for each of its million cells.
    std::vector<char> textHolds;
};

} // namespace report
