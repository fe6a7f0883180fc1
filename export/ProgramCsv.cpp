/*
 * Writes the report as CSV: a FlatTable flattens it, the header row is written here, and
 * writeCsvLines writes the rows into the same buffer, formatting each cell through ProgramCsv.
 */
#include "export/ProgramCsv.h"

#include "export/Csv.h"
#include "export/FlatTable.h"
#include "export/OutputFile.h"
#include "report/Report.h"

#include <charconv>

using namespace Qt::StringLiterals;
using namespace report;

namespace exports {

namespace {

// The CSV for programs: RFC 4180, a dot before decimals and every figure in full precision.
struct ProgramCsv
{
    static constexpr char kSeparator = ',';
    // The column index goes unused, since every figure keeps full precision.
    void number(QByteArray &out, int, double value) const
    {
        char buffer[64];
        // Without a format, to_chars writes the shortest text that reads back as the same double,
        // with a dot whatever the locale; 64 bytes exceed its longest such text.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, r.ptr - buffer);
    }
    void date(QByteArray &out, qint64 day) const { appendDay(out, day); }
    QByteArray text(const QString &text) const
    {
        QByteArray field;
        csvField(field, text);
        return field;
    }
};

} // namespace

void exportCsv(Report &report, OutputFile &file)
{
    FlatTable table(report);
    QByteArray out;
    out.reserve(1 << 21);
    for (int i = 0; i < table.header().size(); ++i) {
        if (i)
            out += ',';
        csvField(out, table.header()[i]);
    }
    // RFC 4180 ends each record, the header too, with CRLF.
    out += "\r\n";
    writeCsvLines(table, file, out, ProgramCsv{});
}

QByteArray programCsvText(const QString &text)
{
    return ProgramCsv{}.text(text);
}

} // namespace exports
