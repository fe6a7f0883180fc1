#include "report/Export.h"

#include "db/Error.h"
#include "report/Definition.h"
#include "report/Exporters.h"
#include "report/FlatTable.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/OutputFile.h"
#include "report/PdfFile.h"
#include "report/Render.h"
#include "report/Report.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace report {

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

// Writes a value of at most the given digits, led by zeros, into text at the given place.
void putDigits(char *text, int at, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        text[at + i] = char('0' + value % 10);
}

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

// Bytes of CSV gathered before they go to the file.
constexpr qsizetype kCsvBlock = 1 << 20;
// Lines a thread formats at a time when two share a long report.
constexpr std::size_t kCsvRun = 16384;

// True when both texts are equal; a label handed over again is the same string, compared at once.
bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Formats lines of the flat table as CSV into a buffer. The dialect formats each cell; texts, dates
// and figures (a rate, a VAT percent) repeat from line to line, so a column keeps the field it
// wrote last.
template <typename Dialect> class CsvLines
{
public:
    CsvLines(const FlatTable &table, const Dialect &dialect)
        : m_table(table), m_dialect(dialect), m_last(table.columns().size())
    {}

    // Writes the lines from `from` up to `to`, handing each megabyte or so to `full`.
    template <typename FullFn>
    void write(std::size_t from, std::size_t to, QByteArray &out, FullFn full)
    {
        m_table.walkLines(
            [&](int column, FlatCell type, double number, const QString &text) {
                if (column > 0)
                    out += Dialect::kSeparator;
                if (type == FlatCell::Null)
                    return;
                Last &c = m_last[std::size_t(column)];
                if (type == FlatCell::Text) {
                    if (c.type != type || !sameText(c.text, text)) {
                        c.text = text;
                        c.field = m_dialect.text(text);
                        c.type = type;
                    }
                } else if (const auto bits = std::bit_cast<std::uint64_t>(number);
                           c.type != type || c.bits != bits) {
                    c.field.clear();
                    if (type == FlatCell::Date)
                        m_dialect.date(c.field, qint64(number));
                    else
                        m_dialect.number(c.field, column, number);
                    c.bits = bits;
                    c.type = type;
                }
                out += c.field;
            },
            [&]() {
                out += "\r\n";
                if (out.size() > kCsvBlock)
                    full();
            },
            from, to);
    }

private:
    struct Last
    {
        FlatCell type = FlatCell::Null;
        QString text;
        std::uint64_t bits = 0; // of the figure or the day, so that -0 is not taken for 0
        QByteArray field;
    };
    const FlatTable &m_table;
    const Dialect &m_dialect;
    std::vector<Last> m_last;
};

// Writes the flat table's lines as CSV after what `out` holds, in blocks of about a megabyte. A
// long detailed report is formatted in runs of lines by two threads taking turns, the file
// receiving each run in its place: the lines are walked in sorted order, out of place in the
// store, and a second core halves the wait.
template <typename Dialect>
void writeCsvLines(const FlatTable &table, OutputFile &file, QByteArray &out,
                   const Dialect &dialect)
{
    const std::size_t lines = table.lineCount();
    auto flush = [&]() {
        file.write(out);
        out.clear();
    };
    CsvLines<Dialect> own(table, dialect);
    if (table.report().definition().summary || lines < 2 * kCsvRun) {
        own.write(0, lines, out, flush);
        flush();
        return;
    }
    const std::size_t runs = (lines + kCsvRun - 1) / kCsvRun;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::size_t, QByteArray> done; // the helper's runs, by number, not yet written
    std::exception_ptr failure;
    bool stop = false;
    std::thread helper([&]() {
        CsvLines<Dialect> helperLines(table, dialect);
        for (std::size_t run = 1; run < runs; run += 2) {
            QByteArray block;
            try {
                block.reserve(kCsvBlock * 2);
                helperLines.write(run * kCsvRun, std::min(lines, (run + 1) * kCsvRun), block,
                                  [] {});
            } catch (...) {
                const std::lock_guard lock(mutex);
                failure = std::current_exception();
                changed.notify_all();
                return;
            }
            std::unique_lock lock(mutex);
            // Two runs waiting are enough to keep the writer busy; more would only hold memory.
            changed.wait(lock, [&] { return stop || done.size() < 2; });
            if (stop)
                return;
            done.emplace(run, std::move(block));
            changed.notify_all();
        }
    });
    struct Join
    {
        std::thread &thread;
        std::mutex &mutex;
        std::condition_variable &changed;
        bool &stop;
        ~Join()
        {
            {
                const std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            thread.join();
        }
    } join{helper, mutex, changed, stop};
    for (std::size_t run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            own.write(run * kCsvRun, std::min(lines, (run + 1) * kCsvRun), out, flush);
            continue;
        }
        flush();
        QByteArray block;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return failure || done.count(run) > 0; });
            if (failure)
                std::rethrow_exception(failure);
            block = std::move(done[run]);
            done.erase(run);
        }
        changed.notify_all();
        file.write(block);
    }
    flush();
}

// The CSV for programs: RFC 4180, a dot before decimals and every figure in full precision.
struct ProgramCsv
{
    static constexpr char kSeparator = ',';
    void number(QByteArray &out, int, double value) const
    {
        char buffer[64];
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
    out += "\r\n";
    writeCsvLines(table, file, out, ProgramCsv{});
}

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

void exportPdf(Report &report, OutputFile &file)
{
    writePdf(report, file);
}

void appendHtml(QByteArray &out, const QString &text)
{
    out += text.toHtmlEscaped().toUtf8();
}

// A chart as a PNG image in the page, drawn at twice its size for a sharp print.
void appendChartImage(QByteArray &out, const Item &it)
{
    const QRectF r = it.rect;
    QImage image(QSize(int(r.width() * 2), int(r.height() * 2)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        paintChart(painter, QRectF(0, 0, r.width(), r.height()), *it.chart);
    }
    // A chart holds few colours: a palette image is a fraction of the size and looks the same.
    const QImage indexed =
        image.convertToFormat(QImage::Format_Indexed8, Qt::AutoColor | Qt::ThresholdDither);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    indexed.save(&buffer, "PNG", 0);
    out += "<img alt=\"";
    appendHtml(out, it.chart->title);
    out += "\" src=\"data:image/png;base64,";
    out += png.toBase64();
    out += "\">";
}

// A step of 1, 2 or 5 times a power of ten that divides the span into about the given parts.
double niceStep(double span, int parts)
{
    const double raw = span / std::max(1, parts);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw - 1e-12 * power)
            return m * power;
    return 10 * power;
}

// A line chart as a few hundred bytes of SVG drawn from its figures, so that a report with a
// chart for every group stays a small page; the style sheet gives its look.
void appendLineChartSvg(QByteArray &out, const Item &it)
{
    const ChartData &data = *it.chart;
    const double w = it.rect.width(), h = it.rect.height();
    double largest = 0;
    for (const double v : data.values)
        largest = std::max(largest, std::fabs(v));
    const double unit = largest >= 1e6 ? 1e6 : largest >= 1e4 ? 1e3 : 1;
    QString title = data.title;
    if (unit > 1)
        title += unit == 1e6 ? u" (milioane)"_s : u" (mii)"_s;
    double lo = 0, hi = 0;
    for (const double v : data.values) {
        lo = std::min(lo, v / unit);
        hi = std::max(hi, v / unit);
    }
    if (hi == lo)
        hi = lo + 1;
    const double step = niceStep(hi - lo, 2);
    lo = std::floor(lo / step + 1e-9) * step;
    hi = std::ceil(hi / step - 1e-9) * step;
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    const double left = 34, right = w - 8, top = 16, bottom = h - 12;
    auto yOf = [&](double v) { return bottom - (v - lo) / (hi - lo) * (bottom - top); };
    const std::size_t n = data.values.size();
    const bool dated = data.days.size() == n && n >= 2 && data.days.back() > data.days.front();
    auto xOf = [&](std::size_t i) {
        if (n < 2)
            return (left + right) / 2;
        const double f = dated ? double(data.days[i] - data.days.front()) /
                                     double(data.days.back() - data.days.front())
                               : double(i) / double(n - 1);
        return left + 6 + f * (right - left - 12);
    };
    auto number = [](double v) { return QByteArray::number(v, 'f', 1); };
    out += "<svg class=lc viewBox=\"0 0 " + number(w) + ' ' + number(h) + "\"><text class=t x=\"" +
           number(w / 2) + "\" y=\"10\">";
    appendHtml(out, title);
    out += "</text><path d=\"";
    for (double v = lo; v <= hi + step / 2; v += step)
        out += 'M' + number(left) + ' ' + number(yOf(v)) + 'H' + number(right);
    out += "\"/>";
    for (double v = lo; v <= hi + step / 2; v += step) {
        out += "<text class=y x=\"" + number(left - 3) + "\" y=\"" + number(yOf(v) + 2.5) + "\">";
        out += formatNumber(std::fabs(v) < step / 1e6 ? 0.0 : v, decimals).toUtf8();
        out += "</text>";
    }
    // Labels under the points, as many as fit side by side.
    const std::size_t every = std::max<std::size_t>(1, std::size_t(std::ceil(n * 36.0 / w)));
    for (std::size_t i = 0; i < n && i < std::size_t(data.categories.size()); i += every) {
        out += "<text class=x x=\"" + number(xOf(i)) + "\" y=\"" + number(h - 3) + "\">";
        appendHtml(out, data.categories[qsizetype(i)]);
        out += "</text>";
    }
    out += "<polyline points=\"";
    for (std::size_t i = 0; i < n; ++i)
        out += (i ? " " : "") + number(xOf(i)) + ',' + number(yOf(data.values[i] / unit));
    out += "\"/></svg>";
}

// The report as an HTML document: each page a table whose rows are the page's bands, styled by
// class, with a print style sheet that breaks sheets where the report breaks pages, repeats the
// column titles on every printed sheet and never splits a row.
void exportHtml(Report &report, OutputFile &file)
{
    Layout &layout = report.layout();
    const ReportDef &def = report.definition();
    const int pages = layout.pageCount();
    const QSizeF size = layout.pageSize();
    const std::vector<double> &x = layout.columnX();
    const int columns = std::max(1, int(x.size()) - 1);
    const double total = x.size() > 1 ? x.back() - x.front() : 1;

    QByteArray out;
    out += "<!DOCTYPE html>\n<html lang=\"ro\"><head><meta charset=\"utf-8\"><title>";
    appendHtml(out, report.title());
    QString css =
        QStringLiteral(
            "body{background:#ddd;margin:0;padding:12px;font:7pt 'DejaVu Sans',Arial,sans-serif}"
            ".p{background:#fff;width:%1pt;min-height:%2pt;margin:0 auto 12px;padding:%3pt;"
            "box-shadow:0 0 4px #888;box-sizing:border-box}"
            "h1{font-size:15pt;text-align:center;margin:0 0 4pt}"
            "header p{font-size:9pt;text-align:center;margin:0}header p.d{font-size:7pt;"
            "text-align:right}"
            "table{border-collapse:collapse;width:100%;table-layout:fixed}"
            "td,th{padding:1pt 2pt;line-height:1.15;overflow-wrap:anywhere;vertical-align:top}"
            "th{text-align:left;font-size:7.5pt;border-bottom:.8pt solid #000}"
            "div.a{font-weight:bold;font-size:8pt;border-bottom:.8pt solid #000;padding:0 2pt 2pt}"
            "div.a span{float:right;font-weight:normal;font-size:7.5pt}"
            ".r{text-align:right}.c{text-align:center}"
            "tr.h td{font-weight:bold;font-size:8pt}"
            "tr.f td{font-weight:bold;font-size:8pt}tr.f td.r{border-top:.5pt solid #000}"
            "tr.t td{font-weight:bold;font-size:8.5pt;border-top:2.4pt double #000}"
            "tr.g td{text-align:center;padding:4pt 0}tr.g img,tr.g svg{width:48%;margin:0 .5%}"
            "svg.lc{border:.4pt solid #a0a0a0;vertical-align:top}svg.lc text{font:6px 'DejaVu "
            "Sans',"
            "Arial,sans-serif;fill:#333}svg.lc "
            ".t{font-weight:bold;font-size:7px;text-anchor:middle}"
            "svg.lc .y{text-anchor:end}svg.lc .x{text-anchor:middle}svg.lc path{stroke:#ddd;"
            "stroke-width:.5}svg.lc polyline{fill:none;stroke:#b23c28;stroke-width:1.4;"
            "marker:url(#pt)}"
            "p.n{text-align:center;font-weight:bold;font-size:10pt}"
            "footer{border-top:.5pt solid #000;margin-top:8pt;padding-top:2pt;display:flex;"
            "justify-content:space-between}"
            "@page{size:A4 %4;margin:8mm}"
            "@media print{body{background:none;padding:0}.p{box-shadow:none;margin:0;padding:0;"
            "width:auto;min-height:0;break-after:page}.p:last-child{break-after:auto}"
            "thead{display:table-header-group}tr,img,svg{break-inside:avoid}}")
            .arg(size.width(), 0, 'f', 0)
            .arg(size.height(), 0, 'f', 0)
            .arg(x.empty() ? 28.0 : x.front(), 0, 'f', 0)
            .arg(def.landscape ? u"landscape"_s : u"portrait"_s);
    // Column widths and the alignment of plain rows by position, so that a line of figures
    // carries no style of its own.
    for (int i = 0; i < columns && x.size() > 1; ++i) {
        css += u"th:nth-child(%1){width:%2%}"_s.arg(i + 1).arg(
            (x[std::size_t(i) + 1] - x[std::size_t(i)]) / total * 100, 0, 'f', 2);
        if (i < int(def.columns.size()) && def.columns[std::size_t(i)].right)
            css += u"tr:not([class]) td:nth-child(%1){text-align:right}"_s.arg(i + 1);
    }
    for (int l = 1; l < 10; ++l)
        css += u"tr.h%1 td,tr.f%1 td:first-child{padding-left:%2pt}"_s.arg(l).arg(2 + 8 * l);
    if (def.summary && report.groupLevelCount() > 1)
        css += u"tr:not([class]) td:first-child{padding-left:%1pt}"_s.arg(
            2 + 8 * (report.groupLevelCount() - 1));
    out += "</title><style>";
    out += css.toUtf8();
    out += "</style></head><body><svg width=0 height=0 style=\"position:absolute\"><marker "
           "id=pt viewBox=\"0 0 4 4\" refX=2 refY=2 markerWidth=4 markerHeight=4><circle cx=2 "
           "cy=2 r=1.6 fill=\"#b23c28\"/></marker></svg>\n";

    auto columnOf = [&](double position, bool end) {
        if (x.size() < 2)
            return 0;
        if (!end) {
            int c = 0;
            while (c + 1 < columns && x[std::size_t(c) + 1] <= position + 3)
                ++c;
            return c;
        }
        int c = columns;
        while (c > 1 && x[std::size_t(c) - 1] >= position - 3)
            --c;
        return c;
    };
    // The cells of a row: each item in the columns it covers, empty cells between them.
    // A plain row keeps one cell per column, so that the style sheet aligns its figures.
    auto rightColumn = [&](int c) {
        return c < int(def.columns.size()) && def.columns[std::size_t(c)].right;
    };
    auto appendCells = [&](const std::vector<const Item *> &items, const char *cell,
                           bool plain = false) {
        int next = 0;
        for (const Item *it : items) {
            int from = std::max(next, columnOf(it->rect.left(), false));
            const int to = std::max(from + 1, columnOf(it->rect.right(), true));
            if (from >= columns)
                from = columns - 1;
            if (plain) {
                for (; next < from; ++next)
                    out += "<td>";
            } else if (from > next) {
                out += '<';
                out += cell;
                if (from - next > 1)
                    out += " colspan=" + QByteArray::number(from - next);
                out += '>';
            }
            out += '<';
            out += cell;
            if (to - from > 1)
                out += " colspan=" + QByteArray::number(to - from);
            if (it->right && !(plain && to - from == 1 && rightColumn(from)))
                out += " class=r";
            else if (it->center)
                out += " class=c";
            out += '>';
            appendHtml(out, it->text);
            next = to;
        }
    };

    // The column titles, one cell a column with a title's lines inside it, so that a title of
    // two lines (a window's dates under the figure's name) stays over its own figures.
    auto appendTitles = [&](const std::vector<const Item *> &titles) {
        std::vector<std::vector<const Item *>> byColumn;
        byColumn.resize(std::size_t(columns));
        for (const Item *it : titles)
            byColumn[std::size_t(std::min(columns - 1, columnOf(it->rect.left(), false)))]
                .push_back(it);
        for (std::vector<const Item *> &lines : byColumn) {
            std::stable_sort(lines.begin(), lines.end(), [](const Item *a, const Item *b) {
                return a->rect.top() < b->rect.top();
            });
            out += lines.empty() || !lines.front()->right ? "<th>" : "<th class=r>";
            for (std::size_t k = 0; k < lines.size(); ++k) {
                if (k)
                    out += "<br>";
                appendHtml(out, lines[k]->text);
            }
            out += "</th>";
        }
    };

    std::vector<Band> bands;
    std::vector<const Item *> row;
    for (int p = 0; p < pages; ++p) {
        const std::vector<Item> items = layout.pageItems(p, bands);
        out += "<section class=p>";
        bool tableOpen = false;
        auto openTable = [&]() {
            if (!tableOpen)
                out += "<table>";
            tableOpen = true;
        };
        std::size_t i = 0;
        while (i < items.size()) {
            const int index = items[i].bandIndex;
            row.clear();
            for (; i < items.size() && items[i].bandIndex == index; ++i)
                if (items[i].kind != Item::Kind::Line)
                    row.push_back(&items[i]);
            const Band &band = bands[std::size_t(index)];
            switch (band.type) {
            case Band::Type::ReportHeader:
                out += "<header>";
                for (const Item *it : row) {
                    if (it->size >= 12) {
                        out += "<h1>";
                        appendHtml(out, it->text);
                        out += "</h1>";
                    } else {
                        out += it->right ? "<p class=d>" : "<p>";
                        appendHtml(out, it->text);
                        out += "</p>";
                    }
                }
                out += "</header>";
                break;
            case Band::Type::PageHeader: {
                // The report's name over the page, then the column titles, which a browser
                // repeats on every sheet the page's table runs onto.
                std::vector<const Item *> titles;
                bool named = false;
                for (const Item *it : row) {
                    if (it->rect.top() < band.y + 14) {
                        out += named ? "<span>" : "<div class=a>";
                        appendHtml(out, it->text);
                        out += named ? "</span>" : "";
                        named = true;
                    } else {
                        titles.push_back(it);
                    }
                }
                if (named)
                    out += "</div>";
                if (!band.withoutColumns) {
                    openTable();
                    out += "<thead><tr>";
                    appendTitles(titles);
                    out += "</tr></thead>";
                }
                break;
            }
            case Band::Type::GroupChart:
            case Band::Type::Charts:
                openTable();
                out += "<tr class=g><td colspan=" + QByteArray::number(columns) + '>';
                for (const Item *it : row) {
                    if (it->kind != Item::Kind::Chart || !it->chart)
                        continue;
                    if (it->chart->type == u"line" && !it->chart->values.empty())
                        appendLineChartSvg(out, *it);
                    else
                        appendChartImage(out, *it);
                }
                out += '\n';
                break;
            case Band::Type::NoData:
                if (tableOpen)
                    out += "</table>";
                tableOpen = false;
                for (const Item *it : row) {
                    out += "<p class=n>";
                    appendHtml(out, it->text);
                    out += "</p>";
                }
                break;
            case Band::Type::PageFooter:
                if (tableOpen)
                    out += "</table>";
                tableOpen = false;
                out += "<footer>";
                for (const Item *it : row) {
                    out += "<span>";
                    appendHtml(out, it->text);
                    out += "</span>";
                }
                out += "</footer>";
                break;
            case Band::Type::GroupHeader:
                openTable();
                out += "<tr class=\"h h" + QByteArray::number(band.level) + "\">";
                appendCells(row, "td");
                out += '\n';
                break;
            case Band::Type::GroupFooter:
                if (row.empty())
                    break;
                openTable();
                out += "<tr class=\"f f" + QByteArray::number(band.level) + "\">";
                appendCells(row, "td");
                out += '\n';
                break;
            case Band::Type::ReportTotal:
                openTable();
                out += "<tr class=t>";
                appendCells(row, "td");
                out += '\n';
                break;
            case Band::Type::Detail:
                openTable();
                out += "<tr>";
                appendCells(row, "td", true);
                out += '\n';
                break;
            }
        }
        if (tableOpen)
            out += "</table>";
        out += "</section>\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    out += "</body></html>\n";
    file.write(out);
}

// Page positions mapped onto the characters of a text line: each report column gets its share of
// the line, but never less than a date or a short figure needs, and a position inside a column
// falls on that column's characters.
class TextColumns
{
public:
    TextColumns(Report &report, int width) : m_width(width)
    {
        const std::vector<ColumnDef> &columns = report.definition().columns;
        m_x = report.layout().columnX();
        const std::size_t n = columns.size();
        if (n == 0 || m_x.size() != n + 1 || m_x.back() <= m_x.front()) {
            m_x = {0, report.layout().pageSize().width()};
            m_bounds = {0, width};
            return;
        }
        const std::vector<int> figures = widestFigures(report);
        // A column's characters hold its text and one blank before the next column.
        std::vector<double> chars(n);
        std::vector<bool> fixed(n, false);
        double free = width;
        double share = m_x.back() - m_x.front();
        for (int pass = 0; pass < 3; ++pass) {
            for (std::size_t i = 0; i < n; ++i) {
                if (fixed[i])
                    continue;
                // A column is never narrower than the longest word of its title, so a window's
                // dates wrap whole rather than being cut.
                double least = columns[i].decimals == -2 ? 11 : 7;
                for (const QString &word :
                     report.expandText(columns[i].title)
                         .split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts))
                    least = std::max(least, double(word.size() + 1));
                least = std::max(least, double(figures[i] + 1));
                chars[i] = (m_x[i + 1] - m_x[i]) / share * free;
                if (chars[i] < least) {
                    chars[i] = least;
                    fixed[i] = true;
                    free -= least;
                    share -= m_x[i + 1] - m_x[i];
                }
            }
        }
        double at = 0;
        m_bounds.push_back(0);
        for (std::size_t i = 0; i < n; ++i) {
            at += chars[i];
            m_bounds.push_back(i + 1 == n ? width : int(std::lround(at)));
        }
    }

    int width() const { return m_width; }
    // The character a page position falls on.
    double at(double x) const
    {
        if (x <= m_x.front())
            return 0;
        if (x >= m_x.back())
            return m_width;
        std::size_t i = 0;
        while (i + 2 < m_x.size() && x >= m_x[i + 1])
            ++i;
        return m_bounds[i] + (x - m_x[i]) / (m_x[i + 1] - m_x[i]) * (m_bounds[i + 1] - m_bounds[i]);
    }

private:
    // The characters of the widest figure each column of a summary shows, over its lines and
    // totals, so that a figure never wraps; 0 for a column without totals and for detailed
    // reports, whose lines are too many to measure.
    static std::vector<int> widestFigures(Report &report)
    {
        const std::vector<ColumnDef> &columns = report.definition().columns;
        std::vector<int> widest(columns.size(), 0);
        if (!report.definition().summary)
            return widest;
        const auto measure = [&](const std::vector<double> &totals) {
            std::size_t t = 0;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (!columns[i].total)
                    continue;
                if (t < totals.size() && !std::isnan(totals[t]))
                    widest[i] = std::max(
                        widest[i],
                        int(formatNumber(totals[t], std::max(0, columns[i].decimals)).size()) +
                            (columns[i].isPercent() ? 2 : 0));
                ++t;
            }
        };
        measure(report.grandTotals());
        for (int l = 0; l < report.groupLevelCount(); ++l)
            for (const Group &g : report.groups(l))
                measure(g.totals);
        return widest;
    }

    int m_width;
    std::vector<double> m_x;
    std::vector<int> m_bounds;
};

// A text broken into lines of at most width characters, between words where it can be. The
// text is walked once, by position, so a long one costs its length and no more.
QStringList wrapText(const QString &text, int width)
{
    QStringList lines;
    const QStringView all = QStringView(text).trimmed();
    width = std::max(1, width);
    qsizetype at = 0;
    auto skipBlanks = [&]() {
        while (at < all.size() && all.at(at).isSpace())
            ++at;
    };
    while (all.size() - at > width) {
        // The last blank within the line's width ends it; a word longer than the line is cut.
        qsizetype cut = -1;
        for (qsizetype i = at + width; i > at; --i)
            if (all.at(i) == u' ') {
                cut = i;
                break;
            }
        if (cut < 0)
            cut = at + width;
        lines << all.mid(at, cut - at).trimmed().toString();
        at = cut;
        skipBlanks();
    }
    if (at < all.size() || lines.isEmpty())
        lines << all.mid(at).toString();
    return lines;
}

// Calls fn with each character of the text, a surrogate pair as one.
template <typename Fn> void forEachCodePoint(QStringView text, Fn fn)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            fn(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            fn(char32_t(c.unicode()));
        }
    }
}

// The columns a character takes on a terminal or a line printer: none for a combining mark or an
// invisible format character, two for the wide characters of East Asian scripts and the emoji,
// one otherwise.
int terminalColumns(char32_t c)
{
    if (c < 0x300)
        return 1;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        category == QChar::Other_Format)
        return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                      (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

int terminalWidth(QStringView text)
{
    int width = 0;
    forEachCodePoint(text, [&](char32_t c) { width += terminalColumns(c); });
    return width;
}

// The longest start of the text that takes at most the given columns.
QString terminalLeft(const QString &text, int columns)
{
    int width = 0;
    qsizetype end = 0;
    bool full = false;
    forEachCodePoint(text, [&](char32_t c) {
        if (full)
            return;
        const int w = terminalColumns(c);
        if (width + w > columns) {
            full = true;
            return;
        }
        width += w;
        end += c > 0xFFFF ? 2 : 1;
    });
    return text.left(end);
}

// A title's line narrowed to its column: its words before a unit in brackets are cut to their
// first four letters or more and a dot ("Cant. (cutii)"), the last first, then the unit to three
// ("Cant. (cut.)"); a line still too wide keeps its start and its end around an ellipsis.
QString fitTitleLine(const QString &line, int cells)
{
    if (terminalWidth(line) <= cells)
        return line;
    QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const auto shorten = [&](qsizetype k, qsizetype least) {
        const int excess = terminalWidth(words.join(u' ')) - cells;
        const bool bracket = words[k].startsWith(u'(') && words[k].endsWith(u')');
        const QString word = bracket ? words[k].mid(1, words[k].size() - 2) : words[k];
        const qsizetype letters = std::max(least, word.size() - 1 - excess);
        if (excess > 0 && letters + 1 < word.size() && word.at(letters - 1).isLetter())
            words[k] = bracket ? u'(' + word.left(letters) + u".)"_s : word.left(letters) + u'.';
    };
    qsizetype unit = 0;
    while (unit < words.size() && !words[unit].startsWith(u'('))
        ++unit;
    for (qsizetype k = unit - 1; k >= 0; --k)
        shorten(k, 4);
    for (qsizetype k = unit; k < words.size(); ++k)
        shorten(k, 3);
    const QString shorter = words.join(u' ');
    if (terminalWidth(shorter) <= cells)
        return shorter;
    const int room = std::max(0, cells - 1);
    const QString start = terminalLeft(shorter, (room + 1) / 2);
    qsizetype from = shorter.size();
    while (from > 0 && terminalWidth(QStringView(shorter).mid(from - 1)) <= room / 2)
        --from;
    if (from < shorter.size() && shorter.at(from).isLowSurrogate())
        ++from;
    return start + QChar(0x2026) + shorter.mid(from);
}

// A comparison's column title in two lines, the figure it counts over which of the figures it is:
// a window, by the word the page's header gives its dates with ("Perioada", "Comparata cu"), or
// the difference or the change in percent.
QStringList comparisonTitle(const QString &title,
                            const std::vector<std::pair<QString, QString>> &windows, int cells)
{
    const auto capital = [](QString text) {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    };
    QString figure = title.simplified(), which;
    if (const qsizetype br = title.indexOf(u'\n'); br >= 0) {
        const QString first = title.left(br).simplified(), second = title.mid(br + 1).simplified();
        const auto window = std::find_if(windows.begin(), windows.end(), [&](const auto &w) {
            return !second.isEmpty() && w.second.startsWith(second);
        });
        if (window != windows.end()) {
            figure = first;
            which = window->first;
        } else {
            figure = capital(second);
            which = first;
        }
    } else if (figure.startsWith(u"% "_s)) {
        which = u"%"_s;
        figure = capital(figure.mid(2));
    }
    QStringList lines{fitTitleLine(figure, cells)};
    if (!which.isEmpty())
        lines << fitTitleLine(which, cells);
    return lines;
}

// A line of a text page as a terminal shows it, a cell a column: a wide character takes its cell
// and the next, a combining mark goes with the character before it, and nothing runs past the end.
class TerminalLine
{
public:
    explicit TerminalLine(int width) : m_cells(std::size_t(width), U' ') {}

    void put(int column, QStringView text)
    {
        const int width = int(m_cells.size());
        int at = std::max(0, column);
        forEachCodePoint(text, [&](char32_t c) {
            const int w = terminalColumns(c);
            if (w == 0) {
                if (at > 0 && at <= width)
                    m_marks.push_back({at - 1, c});
                return;
            }
            if (at + w > width) {
                at = width + 1;
                return;
            }
            // Half of a wide character left behind becomes a blank.
            if (m_cells[std::size_t(at)] == 0 && at > 0)
                m_cells[std::size_t(at) - 1] = U' ';
            m_cells[std::size_t(at)] = c;
            if (w == 2)
                m_cells[std::size_t(at) + 1] = 0;
            at += w;
            if (at < width && m_cells[std::size_t(at)] == 0)
                m_cells[std::size_t(at)] = U' ';
        });
    }

    QString text() const
    {
        std::size_t end = m_cells.size();
        while (end > 0 && m_cells[end - 1] == U' ' &&
               std::none_of(m_marks.begin(), m_marks.end(),
                            [&](const auto &m) { return std::size_t(m.first) == end - 1; }))
            --end;
        QString out;
        out.reserve(qsizetype(end) + qsizetype(m_marks.size()) * 2);
        const auto append = [&out](char32_t c) {
            if (QChar::requiresSurrogates(c)) {
                out += QChar(QChar::highSurrogate(c));
                out += QChar(QChar::lowSurrogate(c));
            } else {
                out += QChar(char16_t(c));
            }
        };
        for (std::size_t i = 0; i < end; ++i) {
            if (m_cells[i] != 0)
                append(m_cells[i]);
            for (const auto &[cell, mark] : m_marks)
                if (std::size_t(cell) == i)
                    append(mark);
        }
        return out;
    }

private:
    std::vector<char32_t> m_cells; // 0 for the second cell of a wide character
    std::vector<std::pair<int, char32_t>> m_marks;
};

// Lines of text cut into pages of a fixed length for a line printer: each page after the first
// repeats the report's name and the column titles, then the groups it continues, each on one line
// whatever its name's length; each ends with the printing time and its number at its last line,
// and a form feed separates it from the next.
class TextPages
{
public:
    TextPages(OutputFile &file, int width, int pageLines, QString printed)
        : m_file(file), m_width(width), m_pageLines(std::max(pageLines, 12)),
          m_printed(std::move(printed))
    {
        if (!m_pages.open())
            m_file.fail(m_pages.errorString());
    }

    void setHeading(std::vector<QString> lines) { m_heading = std::move(lines); }
    bool hasHeading() const { return !m_heading.empty(); }
    void openGroup(int level, int column, const QString &text)
    {
        m_open.resize(std::size_t(std::max(0, level)));
        m_open.push_back({column, text});
    }
    void closeGroups(int level) { m_open.resize(std::min(m_open.size(), std::size_t(level))); }

    // Adds a block of lines kept on one page when a page can hold it; keepWithNext keeps room for
    // a line after it too, so that a group's heading never ends a page.
    void add(const std::vector<QString> &lines, bool keepWithNext = false)
    {
        const int need = int(lines.size()) + (keepWithNext ? 1 : 0);
        if (m_used > m_top && m_used + need > bodyEnd() && need <= bodyEnd() - m_top)
            endPage();
        for (const QString &line : lines) {
            if (m_used >= bodyEnd())
                endPage();
            append(line);
        }
    }

    // Writes the pages to the file, each footer naming the number of pages, known only now.
    void finish()
    {
        closePage();
        flush();
        const QString count = QString::number(m_page + 1);
        if (!m_pages.seek(0))
            m_file.fail(m_pages.errorString());
        QByteArray out;
        while (!m_pages.atEnd()) {
            const QByteArray line = m_pages.readLine();
            if (!line.startsWith(kFooterMark)) {
                out += line;
            } else {
                TerminalLine footer(m_width);
                footer.put(0, m_printed);
                const QString number =
                    u"Pagina %1 din %2"_s.arg(QString::fromLatin1(line.mid(1).trimmed()), count);
                footer.put(m_width - terminalWidth(number), number);
                out += footer.text().toUtf8();
                out += '\n';
            }
            if (out.size() > kCsvBlock) {
                m_file.write(out);
                out.clear();
            }
        }
        m_file.write(out);
    }

private:
    int bodyEnd() const { return m_pageLines - 2; }

    void append(const QString &line)
    {
        m_out += line.toUtf8();
        m_out += '\n';
        ++m_used;
    }

    void startPage()
    {
        m_used = 0;
        for (const QString &line : m_heading) {
            m_out += line.toUtf8();
            m_out += '\n';
            ++m_used;
        }
        for (const auto &[column, text] : m_open) {
            // A continued group names itself on one line, its name cut to make room.
            const QString more = u" (continuare)"_s;
            QString name = text;
            const int room = m_width - column - terminalWidth(more);
            if (terminalWidth(name) > room)
                name = terminalLeft(name, std::max(0, room - 1)) + QChar(0x2026);
            TerminalLine line(m_width);
            line.put(column, QString(name + more));
            m_out += line.text().toUtf8();
            m_out += '\n';
            ++m_used;
            if (m_used >= bodyEnd() - 1)
                break;
        }
        m_top = m_used;
    }

    void closePage()
    {
        for (; m_used < m_pageLines - 2; ++m_used)
            m_out += '\n';
        m_out += QString(m_width, u'-').toUtf8();
        m_out += '\n';
        // The footer is written once the pages are counted.
        m_out += kFooterMark + QByteArray::number(m_page + 1) + '\n';
    }

    void flush()
    {
        if (m_pages.write(m_out) != m_out.size())
            m_file.fail(m_pages.errorString());
        m_out.clear();
    }

    void endPage()
    {
        closePage();
        m_out += '\f';
        ++m_page;
        m_used = 0;
        m_top = 0;
        startPage();
        if (m_out.size() > kCsvBlock)
            flush();
    }

    // A line no page text starts with: control characters in names are shown as marks.
    static constexpr char kFooterMark = '\x01';
    OutputFile &m_file;
    QTemporaryFile m_pages; // the pages before their footers know the page count
    int m_width;
    int m_pageLines;
    QString m_printed;
    std::vector<QString> m_heading;
    std::vector<std::pair<int, QString>> m_open; // the open groups' headings, by level
    QByteArray m_out;
    int m_page = 0;
    int m_used = 0; // lines written on the page
    int m_top = 0;  // lines the page's heading took
};

// Plain text for a terminal or a line printer of 132 columns (80 for a plain summary without a
// date level), in pages of pageLines lines: each item falls on the characters its position maps
// to, and a text longer than its place wraps onto the lines below it rather than being cut.
void exportText(Report &report, OutputFile &file, int pageLines)
{
    Layout &layout = report.layout();
    const int pages = layout.pageCount();
    bool dated = false;
    for (int l = 0; l < report.groupLevelCount(); ++l)
        dated = dated || report.isDateLevel(l);
    // Two windows' figures side by side need the wide line whatever the levels.
    const bool compared = !report.definition().windowField.isEmpty();
    const TextColumns columns(report,
                              report.definition().summary && !dated && !compared ? 80 : 132);
    const int width = columns.width();
    struct Placed
    {
        int column;
        int cells;
        QStringList lines;
        bool right;
        bool center;
        bool comparisonTitle = false; // the column's whole title, made two lines once read
    };
    struct Row
    {
        std::vector<Placed> texts;
        QString rule;
        int ruleFrom = 0;
        int band = -1; // the band's place among the page's bands
    };
    const QDateTime printed = report.printDate();
    TextPages out(file, width, pageLines,
                  u"Tiparit la "_s + formatDate(printed.date()) + u' ' +
                      printed.time().toString(u"HH:mm"_s));
    // Pages after the first open with the report's name and its first header line, then the
    // column titles as the first page shows them.
    std::vector<QString> heading;
    {
        TerminalLine title(width);
        title.put(0, report.title());
        if (!report.definition().headerLines.isEmpty()) {
            const QString first =
                visibleText(report.expandText(report.definition().headerLines.first()));
            title.put(width - std::min(width, terminalWidth(first)), first);
        }
        heading.push_back(title.text());
    }
    // The windows the header gives dates for, by the word it names each with.
    std::vector<std::pair<QString, QString>> windows;
    for (const QString &line : report.definition().headerLines) {
        const QString text = visibleText(report.expandText(line));
        if (const qsizetype colon = text.indexOf(u": "_s); colon > 0)
            windows.emplace_back(text.left(colon), text.mid(colon + 2));
    }
    const std::vector<double> &columnX = layout.columnX();
    const std::vector<ColumnDef> &titles = report.definition().columns;
    std::vector<Band> bands;
    for (int p = 0; p < pages; ++p) {
        std::map<int, Row> rows;
        for (const Item &it : layout.pageItems(p, bands)) {
            const Band &band = bands[std::size_t(it.bandIndex)];
            int key = int(std::lround((it.rect.y() + it.rect.height() / 2) / 4));
            // Column titles share one row in which each column stacks its title's lines, the
            // figure's name and then the window a comparison's title names, with no gap between
            // them however many lines a neighbour's title takes.
            const bool columnTitle = band.type == Band::Type::PageHeader &&
                                     it.kind == Item::Kind::Text && it.rect.top() >= band.y + 14;
            if (columnTitle)
                key = int(std::lround((band.y + 18) / 4));
            const int from = std::clamp(int(columns.at(it.rect.left()) + 1e-6), 0, width - 1);
            const int to = std::clamp(int(columns.at(it.rect.right()) + 1e-6), from + 1, width);
            Row &row = rows[key];
            const bool sameColumn = columnTitle && !row.texts.empty() &&
                                    row.texts.back().column == from &&
                                    row.texts.back().cells == to - from;
            if (columnTitle && compared) {
                // A comparison's title is written whole from the column's own title, whose
                // lines the page splits by its own measure; a summary's label column shows
                // the level it lists, as the page does.
                if (sameColumn) {
                    if (!row.texts.back().lines.front().contains(u'\n'))
                        row.texts.back().lines.front() += u' ' + it.text;
                    continue;
                }
                const auto at =
                    std::upper_bound(columnX.begin(), columnX.end(), it.rect.center().x());
                const std::size_t i = std::size_t(
                    std::max<std::ptrdiff_t>(0, std::distance(columnX.begin(), at) - 1));
                const QString own =
                    i < titles.size() ? report.expandText(titles[i].title) : QString();
                row.band = it.bandIndex;
                row.texts.push_back({from,
                                     to - from,
                                     {own.contains(u'\n') ? own : it.text},
                                     it.right,
                                     it.center,
                                     true});
                continue;
            }
            if (sameColumn) {
                row.texts.back().lines += wrapText(it.text, to - from);
                continue;
            }
            row.band = it.bandIndex;
            if (it.kind == Item::Kind::Line) {
                row.rule = QString(to - from, it.lineWidth > 1 ? u'=' : u'-');
                row.ruleFrom = from;
                continue;
            }
            const QString text =
                it.kind == Item::Kind::Chart ? u"[Grafic: "_s + it.text + u']' : it.text;
            row.texts.push_back({from, to - from, wrapText(text, to - from), it.right, it.center});
        }
        for (auto &entry : rows)
            for (Placed &t : entry.second.texts)
                if (t.comparisonTitle)
                    t.lines = comparisonTitle(t.lines.front(), windows, t.cells);
        int closing = -1, closingLevel = 0;
        for (const auto &[key, row] : rows) {
            Q_UNUSED(key);
            if (closing >= 0 && row.band != closing) {
                out.closeGroups(closingLevel);
                closing = -1;
            }
            const Band &band = bands[std::size_t(row.band)];
            std::vector<QString> lines;
            if (row.texts.empty()) {
                lines.push_back(QString(row.ruleFrom, u' ') + row.rule);
            } else {
                qsizetype height = 0;
                for (const Placed &t : row.texts)
                    height = std::max(height, t.lines.size());
                for (qsizetype k = 0; k < height; ++k) {
                    TerminalLine line(width);
                    for (const Placed &t : row.texts) {
                        if (k >= t.lines.size())
                            continue;
                        const QString &part = t.lines[k];
                        const int used = terminalWidth(part);
                        int column = t.column;
                        if (t.right)
                            column += t.cells - used;
                        else if (t.center)
                            column += (t.cells - used) / 2;
                        line.put(column, part);
                    }
                    lines.push_back(line.text());
                }
            }
            switch (band.type) {
            case Band::Type::PageHeader:
                // The text's own pages repeat the titles; the report's pages after the first
                // would only repeat them again in the middle of a text page.
                if (p == 0) {
                    heading.insert(heading.end(), lines.begin(), lines.end());
                    out.setHeading(heading);
                    out.add(lines);
                }
                continue;
            case Band::Type::PageFooter:
                continue;
            case Band::Type::GroupHeader:
                if (band.continued)
                    continue;
                if (!row.texts.empty())
                    out.openGroup(band.level, row.texts.front().column,
                                  row.texts.front().lines.join(u' '));
                out.add(lines, true);
                continue;
            case Band::Type::GroupFooter:
            case Band::Type::ReportTotal:
                // A total closes its groups once all its rows are placed: a page that starts
                // inside it still names the group it ends.
                out.add(lines);
                closing = row.band;
                closingLevel = band.type == Band::Type::ReportTotal ? 0 : band.level;
                continue;
            default:
                break;
            }
            out.add(lines);
        }
        if (closing >= 0)
            out.closeGroups(closingLevel);
    }
    out.finish();
}

} // namespace

const std::vector<ExportFormatInfo> &exportFormats()
{
    // The spreadsheet's CSV comes before the programs' one: it is what most people open.
    static const std::vector<ExportFormatInfo> formats{
        {kFormatPdf, u"PDF"_s, u"pdf"_s, true,
         u"Raportul asa cum se tipareste, de citit, trimis si arhivat."_s},
        {kFormatXlsx, u"Excel (XLSX)"_s, u"xlsx"_s, true,
         u"Tabelul raportului pentru Excel sau LibreOffice, cu numere si date; codurile sunt "
         u"text simplu, bune de cautat cu formule."_s},
        // A code kept as text in both spreadsheets carries an invisible lead that a formula
        // comparing it with the bare code must drop, so the reader is told how.
        {kFormatCsvSpreadsheet, u"CSV pentru foi de calcul"_s, u"csv"_s, true,
         u"Pentru LibreOffice si Excel in romana, de deschis cu dublu clic, de citit, sortat si "
         u"filtrat: virgula zecimala, cifre ca in raport, date ca date, coduri ca text. Un cod "
         u"care ar deveni numar sau data (0046) si un nume care incepe cu =, +, - sau @ au in "
         u"fata un caracter invizibil (U+2060): o formula care cauta \"0046\" compara "
         u"SUBSTITUTE(A2;UNICHAR(8288);\"\"), nu celula. Pentru formule pe coduri alegeti "
         u"XLSX."_s},
        {kFormatCsv, u"CSV pentru programe"_s, u"csv"_s, true,
         u"Pentru scripturi si alte programe, nu pentru o foaie de calcul: RFC 4180, virgula "
         u"intre campuri, punct zecimal, precizie completa."_s},
        {kFormatHtml, u"HTML"_s, u"html"_s, true,
         u"Raportul pentru un browser, de citit pe ecran sau de tiparit din el."_s},
        {kFormatText, u"Text"_s, u"txt"_s, true,
         u"Raportul ca text simplu, pentru un terminal sau o imprimanta de 132 de coloane, in "
         u"pagini A4 de 64 de randuri."_s},
        {kFormatRtf, u"Word (RTF)"_s, u"rtf"_s, false, {}},
        {kFormatXml, u"XML"_s, u"xml"_s, true,
         u"Tabelul raportului pentru alte programe, dupa schema RaportTabel.xsd."_s},
        {kFormatReportFile, u"Raport cu date"_s, u"rvr"_s, true,
         u"Raportul cu randurile lui, de deschis din nou fara baza de date."_s},
        {kFormatReportFileCompressed, u"Raport cu date, comprimat"_s, u"rvz"_s, true,
         u"Acelasi raport cu date, intr-un fisier mai mic."_s},
    };
    return formats;
}

std::vector<ExportFormatInfo> offeredExportFormats()
{
    std::vector<ExportFormatInfo> offered;
    for (const ExportFormatInfo &f : exportFormats())
        if (f.available)
            offered.push_back(f);
    return offered;
}

void exportReport(Report &report, int formatCode, const QString &path)
{
    exportReport(report, formatCode, path, {});
}

void exportReport(Report &report, int formatCode, const QString &path,
                  const std::function<void()> &beforeCommit)
{
    const auto &formats = exportFormats();
    const auto it = std::find_if(formats.begin(), formats.end(),
                                 [&](const auto &f) { return f.code == formatCode; });
    if (it == formats.end())
        throw db::Error(db::kErrInvalidArgument,
                        u"Format de export necunoscut: %1"_s.arg(formatCode));
    if (!it->available)
        throw db::Error(kErrFormatNotAvailable, u"Formatul %1 nu este disponibil."_s.arg(it->name));
    if (!report.isReady())
        report.run();
    OutputFile file(path);
    switch (formatCode) {
    case kFormatCsv:
        exportCsv(report, file);
        break;
    case kFormatCsvSpreadsheet:
        exportSpreadsheetCsv(report, file);
        break;
    case kFormatXlsx:
        writeXlsx(report, file);
        break;
    case kFormatPdf:
        exportPdf(report, file);
        break;
    case kFormatHtml:
        exportHtml(report, file);
        break;
    case kFormatText:
        exportText(report, file, kTextPageLines);
        break;
    case kFormatXml:
        writeXml(report, file);
        break;
    case kFormatReportFile:
        writeReportFile(report, file, false);
        break;
    case kFormatReportFileCompressed:
        writeReportFile(report, file, true);
        break;
    default:
        throw db::Error(kErrFormatNotAvailable, u"Formatul %1 nu este disponibil."_s.arg(it->name));
    }
    if (beforeCommit)
        beforeCommit();
    file.commit();
}

QByteArray programCsvText(const QString &text)
{
    return ProgramCsv{}.text(text);
}

QByteArray spreadsheetCsvText(const QString &text)
{
    return spreadsheetText(text);
}

} // namespace report
