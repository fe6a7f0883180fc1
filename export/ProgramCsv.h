#pragma once

#include <QByteArray>
#include <QString>

namespace report {
class Report;
}

namespace exports {

class OutputFile;

// The report as CSV for programs: RFC 4180, a dot before decimals, every figure in full precision.
void exportCsv(report::Report &report, OutputFile &file);

// A text as the programs' CSV writes it: quoted where a reader would split it.
QByteArray programCsvText(const QString &text);

} // namespace exports
