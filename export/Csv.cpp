#include "export/Csv.h"

#include "export/ProgramCsv.h"
#include "export/SpreadsheetCsv.h"
#include "report/Format.h"
#include "report/Report.h"

#include <QDate>

#include <charconv>

using namespace Qt::StringLiterals;
using namespace report;

namespace exports {

namespace {

// True when a field must be quoted in either CSV dialect: a reader set to the other dialect's
// separator, or to all of them at once as a spreadsheet's import is, must not split it either.
bool needsQuotes(const QByteArray &utf8)
{
    for (const char c : utf8)
        if (c == ',' || c == ';' || c == '\t' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

} // namespace

void appendField(QByteArray &out, const QByteArray &utf8)
{
    if (!needsQuotes(utf8)) {
        out += utf8;
        return;
    }
    out += '"';
    for (char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void csvField(QByteArray &out, const QString &text)
{
    appendField(out, withoutBidiControls(text).toUtf8());
}

namespace {

// Writes a value of at most the given digits, led by zeros, into text at the given place.
void putDigits(char *text, int at, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        text[at + i] = char('0' + value % 10);
}

} // namespace

// A day written digit by digit as ISO 8601 (2026-01-03): a detailed report holds three dates a
// line, and Qt's general formatting is slow.
void appendDay(QByteArray &out, qint64 julianDay)
{
    const QDate date = QDate::fromJulianDay(julianDay);
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    if (y < 1 || y > 9999) {
        out += date.toString(Qt::ISODate).toLatin1();
        return;
    }
    char text[] = "0000-00-00";
    putDigits(text, 0, y, 4);
    putDigits(text, 5, m, 2);
    putDigits(text, 8, d, 2);
    out.append(text, 10);
}

namespace {

// How a CSV dialect writes a matrix's fields.
struct CsvDialect
{
    char separator;
    bool spreadsheet;
    QByteArray text(const QString &t) const
    {
        return spreadsheet ? spreadsheetCsvText(t) : programCsvText(t);
    }
    // Both dialects write a day as the flat CSV does, which a spreadsheet reads as a date.
    QByteArray date(qint64 day) const
    {
        QByteArray out;
        appendDay(out, day);
        return out;
    }
    QByteArray number(double value) const
    {
        char buffer[kDecimalBufferSize];
        if (spreadsheet)
            return QByteArray(buffer, writeDecimal(buffer, value, 2, ',') - buffer);
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        return QByteArray(buffer, r.ptr - buffer);
    }
};

// The down level's field as the flat table knows it, for its name column.
QString levelField(Report &summary, int level)
{
    return summary.isDateLevel(level) ? QString()
                                      : summary.area(level + 3).groupConditionField()->name();
}

void writeMatrixCsv(Report &summary, const Matrix &matrix, MatrixFigure figure,
                    const CsvDialect &dialect, OutputFile &file)
{
    const char sep = dialect.separator;
    // One block's room, taken once and kept from block to block; a quarter of a megabyte writes
    // as fast as more and leaves that much more for the matrix beside it.
    constexpr qsizetype kBlock = 1 << 18;
    QByteArray out;
    out.reserve(kBlock + (1 << 16));
    if (dialect.spreadsheet)
        out += "\xEF\xBB\xBF";
    const QStringList heads = matrixRowHeads(summary, matrix);
    std::vector<bool> splits;
    for (int d = 0; d < matrix.downLevelCount(); ++d)
        splits.push_back(
            !FlatTable::levelNameColumn(levelField(summary, matrix.summaryLevel(d))).isEmpty());
    bool first = true;
    auto field = [&](const QByteArray &bytes) {
        if (!first)
            out += sep;
        out += bytes;
        first = false;
    };
    const QString value = u"Valoarea"_s, quantity = u"Cantitatea"_s;
    auto figureHeads = [&](const QString &title) {
        if (figure == MatrixFigure::Both) {
            field(dialect.text(title + u' ' + quantity));
            field(dialect.text(title + u' ' + value));
        } else {
            field(dialect.text(title));
        }
    };
    for (const QString &h : heads)
        field(dialect.text(h));
    for (const MatrixKey &column : matrix.columns()) {
        if (column.isDate && figure != MatrixFigure::Both)
            field(dialect.date(column.day)); // headed by the day itself, as a date
        else
            figureHeads(column.isDate ? QString::fromLatin1(dialect.date(column.day))
                                      : column.text);
    }
    figureHeads(u"Total"_s);
    out += "\r\n";

    auto figures = [&](const MatrixFigures &f) {
        if (figure != MatrixFigure::Value)
            field(f.present ? dialect.number(f.quantity) : QByteArray());
        if (figure != MatrixFigure::Quantity)
            field(f.present ? dialect.number(f.value) : QByteArray());
    };
    auto cells = [&](const Matrix::Row &row) {
        for (int c = 0; c < int(matrix.columns().size()); ++c)
            figures(row.at(c));
        figures(row.total);
        out += "\r\n";
        if (out.size() > kBlock) {
            file.write(out);
            out.resize(0);
        }
    };
    for (const Matrix::Row &row : matrix.rows()) {
        if (row.kind != Matrix::RowKind::Line)
            continue;
        first = true;
        for (int d = 0; d < matrix.downLevelCount(); ++d) {
            const MatrixKey &key = row.labels[std::size_t(d)];
            if (key.isDate) {
                field(dialect.date(key.day));
                continue;
            }
            if (!splits[std::size_t(d)]) {
                field(dialect.text(key.text));
                continue;
            }
            const qsizetype at = key.text.indexOf(u"; "_s);
            field(dialect.text(at < 0 ? key.text : key.text.left(at)));
            field(dialect.text(at < 0 ? QString() : key.text.mid(at + 2)));
        }
        cells(row);
    }
    // The column totals close the table; their line is named in its first column.
    first = true;
    for (int i = 0; i < heads.size(); ++i)
        field(i == 0 ? dialect.text(u"Total"_s) : QByteArray());
    cells(matrix.grandTotal());
    file.write(out);
}

} // namespace

void writeMatrixCsv(Report &summary, const Matrix &matrix, MatrixFigure figure, bool spreadsheet,
                    OutputFile &file)
{
    if (spreadsheet)
        writeMatrixCsv(summary, matrix, figure, {';', true}, file);
    else
        writeMatrixCsv(summary, matrix, figure, {',', false}, file);
}

QStringList matrixRowHeads(Report &summary, const Matrix &matrix)
{
    QStringList heads;
    for (int d = 0; d < matrix.downLevelCount(); ++d) {
        const int l = matrix.summaryLevel(d);
        const QString field = levelField(summary, l);
        const QString named = summary.levelExportName(l + 1);
        heads << (!named.isEmpty() ? named : summary.isDateLevel(l) ? u"DataG"_s : field);
        const QString nameColumn = FlatTable::levelNameColumn(field);
        if (!nameColumn.isEmpty())
            heads << nameColumn;
    }
    return heads;
}

} // namespace exports
