#pragma once

#include "report/Matrix.h"

namespace report {
class Report;
}

namespace exports {

class OutputFile;

// The report as a page for a browser.
void exportHtml(report::Report &report, OutputFile &file);

// The matrix as text pages of 132 characters and 60 lines, or as HTML with one table for each of
// those pages; both cut across as the printed matrix is.
void writeMatrixHtml(report::Report &summary, const report::Matrix &matrix,
                     report::MatrixFigure figure, OutputFile &file);

} // namespace exports
