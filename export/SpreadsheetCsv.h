#pragma once

#include <QByteArray>
#include <QString>

namespace report {
class Report;
}

namespace exports {

class OutputFile;

// The report as CSV for a spreadsheet set to Romanian, opened by a double click.
void exportSpreadsheetCsv(report::Report &report, OutputFile &file);

// A text as the spreadsheet's CSV writes it: quoted where a reader would split it, and kept as text
// where a spreadsheet would read it as a figure or a formula.
QByteArray spreadsheetCsvText(const QString &text);

} // namespace exports
