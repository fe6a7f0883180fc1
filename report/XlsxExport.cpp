// The report as a spreadsheet table: typed cells with number formats, a bold frozen header row
// with a filter, fitted columns, and a sheet that says what the request was.

#include "report/Exporters.h"
#include "report/FlatTable.h"
#include "report/Format.h"
#include "report/OutputFile.h"
#include "report/Report.h"

#include <xlsxwriter.h>

#include <QDate>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// Columns wider than this are cut on screen; the cell keeps its whole text.
constexpr double kMaxWidth = 60;
// Widths are measured on the first lines only, which is enough for a table of like rows.
constexpr std::size_t kMeasuredLines = 1000;
// Day 0 of a spreadsheet's dates.
const qint64 kSerialEpoch = QDate(1899, 12, 30).toJulianDay();

// A cell holds at most 32,767 characters; a longer text is cut where it says so, never dropped.
constexpr qsizetype kCellCharacters = 32767;

QByteArray cellText(const QString &text)
{
    if (text.size() <= kCellCharacters / 2)
        return text.toUtf8();
    const QList<uint> characters = text.toUcs4();
    if (characters.size() <= kCellCharacters)
        return text.toUtf8();
    const QString mark = u" [... taiat: %1 caractere]"_s.arg(characters.size());
    return (QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()),
                              kCellCharacters - mark.size()) +
            mark)
        .toUtf8();
}

// libxlsxwriter names its files in English lines of its own on standard error; the module's
// message says what failed, so they are kept off it.
class QuietStandardError
{
public:
    QuietStandardError()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStandardError()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    QuietStandardError(const QuietStandardError &) = delete;
    QuietStandardError &operator=(const QuietStandardError &) = delete;

private:
    int m_saved = -1;
};

enum class Kind { Text, WholeNumber, Number, Date };

struct Column
{
    Kind kind = Kind::Text;
    int decimals = 2;
    bool percent = false;
    lxw_format *format = nullptr;
    double width = 0;
    // The last text written, since group labels and codes repeat from line to line.
    QString lastText;
    QByteArray lastUtf8;
    double lastNumber = 0;
};

bool isQuantity(const QString &name)
{
    return name == u"Cantitatea"_s || name == u"BucBax"_s || name == u"Cutii"_s;
}

QByteArray numberFormat(const QString &name, int decimals)
{
    // Quantities and boxes show up to three decimals; money, rates and percentages the page's.
    if (isQuantity(name))
        return "#,##0.0##";
    if (decimals <= 0)
        return "#,##0";
    return "#,##0." + QByteArray(decimals, '0');
}

class Workbook
{
public:
    explicit Workbook(OutputFile &file) : m_file(file)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_path = QFile::encodeName(file.writePath());
        const QuietStandardError quiet;
        m_book = workbook_new_opt(m_path.constData(), &options);
        if (!m_book)
            file.fail(u"registrul XLSX nu poate fi creat"_s);
    }
    ~Workbook()
    {
        if (m_book) {
            const QuietStandardError quiet;
            workbook_close(m_book);
        }
    }
    lxw_workbook *get() const { return m_book; }
    void close()
    {
        errno = 0;
        lxw_error error;
        int reason;
        {
            const QuietStandardError quiet;
            error = workbook_close(m_book);
            reason = errno;
        }
        m_book = nullptr;
        if (error != LXW_NO_ERROR)
            m_file.fail(reason != 0 ? QString::fromLocal8Bit(std::strerror(reason))
                                    : QString::fromUtf8(lxw_strerror(error)));
    }

private:
    OutputFile &m_file;
    QByteArray m_path;
    lxw_workbook *m_book = nullptr;
};

void writeParameters(lxw_workbook *book, lxw_format *bold, const Report &report)
{
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Parametri");
    Report::Parameters lines = report.requestParameters();
    lines.insert(lines.begin(), {u"Raport"_s, report.title(), {}});
    lines.push_back({u"Generat la"_s, report.printDate().toString(u"dd.MM.yyyy HH:mm"_s), {}});
    const char *titles[] = {"Parametru", "Valoare", "Cod"};
    qsizetype widths[] = {9, 7, 3};
    for (lxw_col_t c = 0; c < 3; ++c)
        worksheet_write_string(sheet, 0, c, titles[c], bold);
    lxw_row_t row = 1;
    for (const Report::Parameter &line : lines) {
        const QString *cells[] = {&line.label, &line.value, &line.code};
        for (lxw_col_t c = 0; c < 3; ++c) {
            if (cells[c]->isEmpty())
                continue;
            worksheet_write_string(sheet, row, c, cellText(*cells[c]).constData(), nullptr);
            widths[c] = std::max(widths[c], cells[c]->size());
        }
        ++row;
    }
    for (lxw_col_t c = 0; c < 3; ++c)
        worksheet_set_column(sheet, c, c, std::min(kMaxWidth * 2, double(widths[c]) + 2), nullptr);
}

} // namespace

void writeXlsx(Report &report, OutputFile &file)
{
    Workbook workbook(file);
    lxw_workbook *book = workbook.get();
    FlatTable table(report);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);

    // One format per number pattern: the library looks up again, on every cell, a format equal to
    // one it already holds, so columns with the same pattern share one.
    std::map<QByteArray, lxw_format *> formats;
    std::vector<Column> columns(table.columns().size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const FlatColumn &info = table.columns()[c];
        Column &column = columns[c];
        QByteArray pattern;
        if (info.decimals == -2) {
            column.kind = Kind::Date;
            pattern = "dd.mm.yyyy";
        } else if (info.percent) {
            // A spreadsheet holds a change as a fraction shown as percent.
            column.kind = Kind::Number;
            column.percent = true;
            column.decimals = 1;
            pattern = "0.0%";
        } else if (info.decimals >= 0) {
            column.kind = Kind::Number;
            column.decimals = isQuantity(info.name) ? 3 : info.decimals;
            pattern = numberFormat(info.name, info.decimals);
        } else if (!info.level && table.wholeNumbersOnly(int(c))) {
            // Document numbers sort and filter as numbers when every one of them is a number.
            column.kind = Kind::WholeNumber;
            pattern = "0";
        }
        if (!pattern.isEmpty()) {
            lxw_format *&format = formats[pattern];
            if (!format) {
                format = workbook_add_format(book);
                format_set_num_format(format, pattern.constData());
            }
            column.format = format;
        }
        column.width = double(info.title().size()) + 3; // room for the filter's button
    }

    const QByteArray kind = report.definition().summary ? "Sumar" : "Detaliat";
    std::vector<std::pair<lxw_worksheet *, lxw_row_t>> sheets;
    lxw_worksheet *sheet = nullptr;
    lxw_row_t row = 0;
    std::size_t line = 0;
    // A sheet holds 1,048,576 rows; longer reports continue on the next sheet.
    auto newSheet = [&]() {
        if (sheet)
            sheets.push_back({sheet, row - 1});
        const QByteArray name =
            sheets.empty() ? kind : kind + ' ' + QByteArray::number(qsizetype(sheets.size()) + 1);
        sheet = workbook_add_worksheet(book, name.constData());
        for (int i = 0; i < table.titles().size(); ++i)
            worksheet_write_string(sheet, 0, lxw_col_t(i), table.titles()[i].toUtf8().constData(),
                                   bold);
        worksheet_freeze_panes(sheet, 1, 0);
        row = 1;
    };
    newSheet();

    table.walk(
        [&](int c, FlatCell type, double number, const QString &text) {
            Column &column = columns[std::size_t(c)];
            const lxw_col_t col = lxw_col_t(c);
            const bool measure = line < kMeasuredLines;
            switch (type) {
            case FlatCell::Null:
                return;
            case FlatCell::Date:
                worksheet_write_number(sheet, row, col, number - double(kSerialEpoch),
                                       column.format);
                if (measure)
                    column.width = std::max(column.width, 12.0);
                return;
            case FlatCell::Number:
                worksheet_write_number(sheet, row, col, column.percent ? number / 100.0 : number,
                                       column.format);
                if (measure)
                    column.width = std::max(
                        column.width, double(formatNumber(number, column.decimals).size()) + 2);
                return;
            case FlatCell::Text:
                if (text.isEmpty())
                    return;
                if (text != column.lastText) {
                    column.lastText = text;
                    if (column.kind == Kind::WholeNumber)
                        column.lastNumber = double(text.toLongLong());
                    else
                        column.lastUtf8 = cellText(text);
                }
                if (column.kind == Kind::WholeNumber)
                    worksheet_write_number(sheet, row, col, column.lastNumber, column.format);
                else
                    worksheet_write_string(sheet, row, col, column.lastUtf8.constData(), nullptr);
                if (measure)
                    column.width = std::max(column.width, double(text.size()) + 2);
                return;
            }
        },
        [&]() {
            ++line;
            if (++row == LXW_ROW_MAX)
                newSheet();
        });
    sheets.push_back({sheet, row - 1});

    const lxw_col_t lastColumn = lxw_col_t(std::max<qsizetype>(table.header().size(), 1) - 1);
    for (const auto &[s, lastRow] : sheets) {
        worksheet_autofilter(s, 0, 0, std::max<lxw_row_t>(lastRow, 1), lastColumn);
        for (std::size_t c = 0; c < columns.size(); ++c)
            worksheet_set_column(s, lxw_col_t(c), lxw_col_t(c),
                                 std::min(kMaxWidth, columns[c].width), nullptr);
    }
    writeParameters(book, bold, report);
    workbook.close();
}

} // namespace report
