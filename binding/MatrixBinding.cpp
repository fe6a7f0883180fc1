/*
 * Converts a figure of a summary matrix into the same drill path a summary line gives. The row's
 * labels give the down-level values and the chosen column gives the across-level value. All of
 * them are ordered by level index before building the path.
 */
#include "binding/MatrixBinding.h"

#include "report/Report.h"

#include <QDate>

#include <algorithm>
#include <utility>

namespace binding {

namespace {

// A date key's day is a Julian day, read back as the period start. Any other key's text is the
// value.
DrillValue drillValue(report::Report &summary, int level, const report::MatrixKey &key)
{
    DrillValue v;
    v.level = summary.levelExportName(level + 1);
    if (key.isDate)
        v.periodStart = QDate::fromJulianDay(key.day);
    else
        v.value = key.text;
    return v;
}

} // namespace

DrillPath matrixDrillPath(report::Report &summary, const report::Matrix &matrix, std::size_t row,
                          int column)
{
    // Outermost level first, as a summary line's path runs, wherever the across level stands.
    std::vector<std::pair<int, DrillValue>> values;
    const report::Matrix::Row &r = matrix.rows().at(row);
    // Row label d belongs to the summary level that matrix.summaryLevel(d) reports.
    for (std::size_t d = 0; d < r.labels.size(); ++d) {
        const int level = matrix.summaryLevel(int(d));
        values.push_back({level, drillValue(summary, level, r.labels[d])});
    }
    // Column -1 is the row total and adds no across value, so the drill spans every column.
    if (column >= 0)
        values.push_back(
            {matrix.acrossLevel(),
             drillValue(summary, matrix.acrossLevel(), matrix.columns().at(std::size_t(column)))});
    // For example, row labels at levels 0 and 2 with the across level at 1 are sorted to 0, 1, 2,
    // the outermost-first order that drillRequest expects.
    std::sort(values.begin(), values.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    DrillPath path;
    for (auto &value : values)
        path.push_back(std::move(value.second));
    return path;
}

} // namespace binding
