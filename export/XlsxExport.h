#pragma once

#include "report/Matrix.h"

#include <QStringList>

namespace report {
class Report;
}

namespace exports {

using report::Matrix;
using report::MatrixFigure;
using report::Report;

class OutputFile;

// A spreadsheet's sheet holds 1,048,576 rows, its titles among them; a longer report goes on on
// further sheets. sheetRows is that limit, smaller only in tests of the sheets that follow.
inline constexpr unsigned kSheetRows = 1048576;
void writeXlsx(Report &report, OutputFile &file, unsigned sheetRows = kSheetRows);

// The matrix as a book: a sheet as the page shows it, typed figures, the row labels and the period
// titles frozen, the totals bold; then the "Parametri" sheet.
void writeMatrixXlsx(Report &summary, const Matrix &matrix, MatrixFigure figure,
                     const QStringList &rowHeads, const QStringList &columnTitles,
                     OutputFile &file);

} // namespace exports
