#pragma once

#include "binding/Drill.h"
#include "report/Matrix.h"

#include <cstddef>

namespace report {
class Report;
}

namespace binding {

// The level values behind a matrix figure, for a drill: the row's down-level values (a group
// total's levels only, none for the grand total) and the column's period or label (none for the
// row totals, column -1). A cell is thus the summary line of the same values, a row total the
// row's lines over every period, a column total the period's lines for every row.
DrillPath matrixDrillPath(report::Report &summary, const report::Matrix &matrix, std::size_t row,
                          int column);

} // namespace binding
