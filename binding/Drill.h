#pragma once

#include "query/Request.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace db {
struct Command;
}
namespace report {
class Report;
}

namespace binding {

// One level value of a summary line: the level as lstSel names it and the value the line shows
// (trimmed, empty for a null); for the date level, the first day of the line's period.
struct DrillValue
{
    QString level;
    QString value;
    QDate periodStart;
    // A date narrowed by a period of its own (a chart's bar), whether or not the summary groups
    // by date: that period's condition code; -1 for the summary's grouping period.
    int period = -1;
};

// The summary line a drill starts from, outermost level first; empty for the report's total.
using DrillPath = std::vector<DrillValue>;

// Whose lines a drill from a comparison summary opens: the report window's, or the window it is
// compared with (a figure of that window was drilled).
enum class DrillWindow { Report, Comparison };

// The window of the summary's column at a page position: the comparison window's figures open its
// lines, every other column, and any column of a plain summary, the report window's.
DrillWindow drillWindowAt(report::Report &summary, double pageX);

// The level values of a read summary's group (level 0 outermost) and of the groups above it.
DrillPath drillPath(report::Report &summary, int level, std::uint32_t group);

// The figure of a read summary's line (level -1: the report's total) as the drilled report's
// header repeats it: "468.717,17" in the summary's currency, two decimals, Romanian separators.
QString drillFigure(report::Report &summary, int level, std::uint32_t group,
                    DrillWindow window = DrillWindow::Report);

// The detailed request behind a summary line: the summary's request narrowed through the filter
// fields, plus the level values that no filter field can express, checked on each row instead.
struct DrillRequest
{
    query::Request request;
    std::vector<std::pair<QString, QString>> rowFilters; // result column, trimmed value
    QString trail;                                       // "Sumar › agent 101 › Mai 2026"
};

// The request of all lines of one document: the base's interval, currency, document choice and
// chkLohn, no other filter, grouped by document so that a "Document Client" drill narrows it.
query::Request documentLinesRequest(const query::Request &base);

// Throws db::Error for a level that is not in the summary's lstSel, given twice, or a value its
// filter field cannot take. For the comparison window the interval is that window's (for a date
// level, the days that stand beside the line's period), and a summary without a comparison is
// refused.
DrillRequest drillRequest(const query::Request &summary, const QString &groupingPeriod,
                          const DrillPath &path, DrillWindow window = DrillWindow::Report);

// The detailed report behind a summary line, built like any detailed request (its statement text
// is the one the window makes for the narrowed request), its rows checked against rowFilters; its
// header names the line and, when given, the figure it came from.
std::unique_ptr<report::Report>
buildDrilledReport(const query::Request &summary, const QString &groupingPeriod,
                   const DrillPath &path, db::Command &ComandaRaport, const QString &figure = {},
                   DrillWindow window = DrillWindow::Report);

} // namespace binding
