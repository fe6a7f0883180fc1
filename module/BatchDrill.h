#pragma once

#include "binding/Drill.h"
#include "query/Request.h"
#include "report/Matrix.h"

#include <QString>
#include <QStringList>

namespace report {
class Report;
}

namespace module {

// The values of --drill LEVEL=VALUE, in lstSel order. VALUE is the text a summary's CSV export
// prints in the level's column; a date level's is its period's first day, yyyy-mm-dd or
// dd.mm.yyyy. Throws db::Error (kErrBadRequest) naming it for an argument without "=", a level
// not in lstSel or given twice, a level left out above a given one, a date that does not parse,
// or a request that is not a summary; a matrix request may leave out the levels of either
// direction, for a row total or a column total. "Fereastra=comparatie" (or "=raport", the default)
// chooses whose lines a comparison summary's drill opens; window receives it.
binding::DrillPath drillArguments(const query::Request &request, const QStringList &arguments,
                                  binding::DrillWindow *window = nullptr);

// The path of the read summary's line whose values are the given ones, and its group (at the
// level of the last given value; untouched for an empty path, the report's total); throws
// db::Error (kErrBadRequest) naming the values when no line has them.
binding::DrillPath summaryLine(report::Report &summary, const binding::DrillPath &given,
                               std::uint32_t *group);

// For a matrix request, the matrix's row and column the values name: the down levels' values (all
// of them, a group's outer ones, or none for the column totals) and the across level's (none for
// the row totals, column -1); throws as summaryLine does when no row or column has them.
void matrixCell(report::Report &summary, const report::Matrix &matrix,
                const binding::DrillPath &given, std::size_t *row, int *column);

// A value or argument as a message quotes it: its beginning only, control characters written out,
// so that a value of any length or content leaves a readable line.
QString quoted(const QString &argument);

} // namespace module
