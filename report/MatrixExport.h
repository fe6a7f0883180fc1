#pragma once

#include "report/Matrix.h"

#include <QString>

namespace report {

class Report;

// The flat exports' titles of the matrix's down levels, in order: a level labelled "code; name"
// gives two, as the flat CSV heads it.
QStringList matrixRowHeads(Report &summary, const Matrix &matrix);

// Writes a run summary laid out as a matrix in one of the formats that carry it (the two CSV
// dialects, PDF, XLSX, text, HTML and XML); throws db::Error 0x800478EC for the others and as
// exportReport does when the file cannot be written.
void exportMatrix(Report &summary, const Matrix &matrix, MatrixFigure figure, int formatCode,
                  const QString &path);

} // namespace report
