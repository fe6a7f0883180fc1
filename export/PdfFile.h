#pragma once

#include "report/Matrix.h"

namespace report {
class Report;
}

namespace exports {

using report::Matrix;
using report::MatrixFigure;
using report::Report;

class OutputFile;

// Writes every page of the report as a PDF of A4 pages in the report's orientation: the page's
// texts and lines are written directly as PDF text and paths in DejaVu Sans, embedded as a subset;
// charts, and texts that need a font's shaping, are drawn by Qt's PDF engine and placed as forms.
// Pages are laid out on the calling thread and encoded and compressed on a second one.
void writePdf(Report &report, OutputFile &file);

// The matrix as a PDF, A4 in whichever orientation needs fewer pages, never a smaller type.
void writeMatrixPdf(Report &summary, const Matrix &matrix, MatrixFigure figure, OutputFile &file);

} // namespace exports
