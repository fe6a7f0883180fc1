#pragma once

// The exporters behind exportReport, each writing one format into an export file.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "report/Matrix.h"

namespace report {

class Report;
class OutputFile;

// A spreadsheet's sheet holds 1,048,576 rows, its titles among them; a longer report goes on on
// further sheets. sheetRows is that limit, smaller only in tests of the sheets that follow.
inline constexpr unsigned kSheetRows = 1048576;
void writeXlsx(Report &report, OutputFile &file, unsigned sheetRows = kSheetRows);
void writeXml(Report &report, OutputFile &file);
void writeReportFile(Report &report, OutputFile &file, bool compressed);

// The matrix as a book: a sheet as the page shows it, typed figures, the row labels and the period
// titles frozen, the totals bold; then the "Parametri" sheet.
void writeMatrixXlsx(Report &summary, const Matrix &matrix, MatrixFigure figure,
                     const QStringList &rowHeads, const QStringList &columnTitles,
                     OutputFile &file);

// The matrix's cells as XML records under the flat table's schema: the row's level values, the
// column's period (or label) and the figure, one record for each cell that has documents.
void writeMatrixXml(Report &summary, const Matrix &matrix, MatrixFigure figure,
                    const QStringList &rowHeads, const QString &acrossName, OutputFile &file);

// A text as each CSV dialect writes it: quoted where a reader would split it, and for a spreadsheet
// kept as text where it would read it as a figure or a formula.
QByteArray programCsvText(const QString &text);
QByteArray spreadsheetCsvText(const QString &text);

} // namespace report
