#pragma once

#include "report/Matrix.h"

namespace report {
class Report;
}

namespace exports {

class OutputFile;

// The report as plain text in pages of the given lines.
void exportText(report::Report &report, OutputFile &file, int pageLines);

// The matrix as text pages of 132 characters and 60 lines, or as HTML with one table for each of
// those pages; both cut across as the printed matrix is.
void writeMatrixText(report::Report &summary, const report::Matrix &matrix,
                     report::MatrixFigure figure, OutputFile &file);

} // namespace exports
