#include "export/SpreadsheetCsv.h"

#include "export/Csv.h"
#include "export/FlatTable.h"
#include "export/OutputFile.h"
#include "report/Format.h"
#include "report/Report.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace report;

namespace exports {

namespace {

// True when a spreadsheet would read the text as a number, a date or a time: it starts with a
// digit (after a sign or a separator) and holds nothing but what those are written with.
bool readAsFigure(const QString &text)
{
    bool digit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digit = true;
            continue;
        }
        const bool allowed =
            c == u'.' || c == u',' || c == u'-' || c == u'+' ||
            (i > 0 && (c == u':' || c == u'/' || c == u' ' || c == u'%' || c == u'e' || c == u'E'));
        if (!allowed || (!digit && i > 1))
            return false;
    }
    return digit;
}

// A whole number written plainly ("4634", not "0046"), which a spreadsheet reads back unchanged.
bool plainWholeNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 15 || (text[0] == u'0' && text.size() > 1))
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Leads a text that a spreadsheet would otherwise take for a figure or a formula: the word joiner
// is invisible and no spreadsheet reads a number, a date or a formula after it, where the
// apostrophe and ="..." guards show as written in an import that evaluates nothing.
constexpr char kTextGuard[] = "\xE2\x81\xA0";

// A text cell as a spreadsheet must show it: a code that it would turn into a number or a date,
// and a text that it would run as a formula, stay texts behind the guard.
QByteArray spreadsheetText(const QString &databaseText)
{
    QByteArray field;
    if (databaseText.isEmpty())
        return field;
    const QString text = withoutBidiControls(databaseText);
    const char16_t first = text[0].unicode();
    const bool guarded = (readAsFigure(text) && !plainWholeNumber(text)) || first == u'=' ||
                         first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
                         first == u'\r';
    appendField(field, guarded ? kTextGuard + text.toUtf8() : text.toUtf8());
    return field;
}

// The CSV for a spreadsheet set to Romanian, opened by a double click: semicolons, a decimal
// comma, figures as the report prints them, dates as year-month-day (the one form both Excel and
// LibreOffice read as a date without asking), UTF-8 with its byte order mark and CRLF line ends.
// A figure with decimals is quoted, since LibreOffice's import splits fields on commas too.
struct SpreadsheetCsv
{
    static constexpr char kSeparator = ';';
    const std::vector<FlatColumn> &columns;
    void number(QByteArray &out, int column, double value) const
    {
        char buffer[kDecimalBufferSize];
        const int decimals = columns[std::size_t(column)].decimals;
        char *end = writeDecimal(buffer, value, decimals >= 0 ? decimals : 2, ',');
        const bool comma = std::find(buffer, end, ',') != end;
        if (comma)
            out += '"';
        out.append(buffer, end - buffer);
        if (comma)
            out += '"';
    }
    void date(QByteArray &out, qint64 day) const { appendDay(out, day); }
    QByteArray text(const QString &text) const { return spreadsheetText(text); }
};

} // namespace

void exportSpreadsheetCsv(Report &report, OutputFile &file)
{
    FlatTable table(report);
    QByteArray out;
    out.reserve(1 << 21);
    out += "\xEF\xBB\xBF";
    for (int i = 0; i < table.titles().size(); ++i) {
        if (i)
            out += ';';
        out += spreadsheetText(table.titles()[i]);
    }
    out += "\r\n";
    writeCsvLines(table, file, out, SpreadsheetCsv{table.columns()});
}

QByteArray spreadsheetCsvText(const QString &text)
{
    return spreadsheetText(text);
}

} // namespace exports
