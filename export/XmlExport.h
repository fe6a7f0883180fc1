#pragma once

#include "report/Matrix.h"

#include <QString>
#include <QStringList>

namespace report {
class Report;
}

namespace exports {

using report::Matrix;
using report::MatrixFigure;
using report::Report;

class OutputFile;

void writeXml(Report &report, OutputFile &file);

// The matrix's cells as XML records under the flat table's schema: the row's level values, the
// column's period (or label) and the figure, one record for each cell that has documents.
void writeMatrixXml(Report &summary, const Matrix &matrix, MatrixFigure figure,
                    const QStringList &rowHeads, const QString &acrossName, OutputFile &file);

} // namespace exports
