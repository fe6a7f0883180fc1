/*
 * Turns a laid-out report into one self-contained HTML document: each laid-out page becomes a
 * section whose table rows follow the page's bands, with the layout's column boundaries mapped to
 * table columns and the look carried by a style sheet generated from the page size and column
 * widths. Charts are inlined, a line chart as a small SVG drawn from its values and any other
 * chart as base64 PNG data. Output builds up in a byte buffer that is flushed to the OutputFile
 * after any page that leaves it over a mebibyte, then once at the end. writeMatrixHtml writes a
 * matrix summary from the pages planned by planTextMatrix, writing each page as soon as it is
 * built.
 */
#include "export/HtmlExport.h"

#include "export/OutputFile.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/MatrixPage.h"
#include "report/Render.h"
#include "report/Report.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace report;

namespace exports {

namespace {

void appendHtml(QByteArray &out, const QString &text)
{
    // Qt's escaping also turns double quotes into &quot;, so the same helper serves inside the
    // double-quoted alt attribute.
    out += text.toHtmlEscaped().toUtf8();
}

// A chart as a PNG image in the page, drawn at twice its size for a sharp print.
void appendChartImage(QByteArray &out, const Item &it)
{
    const QRectF r = it.rect;
    // The image is twice the item's width and height, and the painter is scaled by 2, so the chart
    // is drawn in the item's own units; the white fill is needed because a new RGB32 image has
    // undefined contents.
    QImage image(QSize(int(r.width() * 2), int(r.height() * 2)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own scope so painting has ended before the image is converted.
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
    // For PNG, Qt reads quality 0 as the strongest compression; it does not lose detail.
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
    // parts is at least 1. For span 7 and 2 parts, raw is 3.5 and power 1; 1 and 2 are too small,
    // so 5 is returned. The tiny tolerance lets a raw value that equals a step, but for rounding,
    // pick that step.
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
    // Values are scaled to thousands from 10,000 up and to millions from 1,000,000 up, so a
    // largest value of 25,000 is drawn as 25 and the title gains " (mii)".
    const double unit = largest >= 1e6 ? 1e6 : largest >= 1e4 ? 1e3 : 1;
    QString title = data.title;
    if (unit > 1)
        title += unit == 1e6 ? u" (milioane)"_s : u" (mii)"_s;
    // lo and hi start at 0, so the axis always includes zero.
    double lo = 0, hi = 0;
    for (const double v : data.values) {
        lo = std::min(lo, v / unit);
        hi = std::max(hi, v / unit);
    }
    // Flat data, such as all zeros, gets a span of 1, so yOf never divides by zero.
    if (hi == lo)
        hi = lo + 1;
    // For values from 0 to 7, the step is 5 and the axis runs 0 to 10 with grid lines at 0, 5 and
    // 10; the small epsilons keep a bound already on a step from moving out by a whole step.
    const double step = niceStep(hi - lo, 2);
    lo = std::floor(lo / step + 1e-9) * step;
    hi = std::ceil(hi / step - 1e-9) * step;
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    // Margins are in viewBox units: 34 on the left leaves room for the axis figures, 16 on top for
    // the title and 12 below for the labels.
    const double left = 34, right = w - 8, top = 16, bottom = h - 12;
    auto yOf = [&](double v) { return bottom - (v - lo) / (hi - lo) * (bottom - top); };
    const std::size_t n = data.values.size();
    // Points are spaced by their day numbers only when there is one per value, at least two, and
    // the last is later than the first; otherwise they are spaced evenly by index, and a single
    // point sits in the middle.
    const bool dated = data.days.size() == n && n >= 2 && data.days.back() > data.days.front();
    auto xOf = [&](std::size_t i) {
        if (n < 2)
            return (left + right) / 2;
        const double f = dated ? double(data.days[i] - data.days.front()) /
                                     double(data.days.back() - data.days.front())
                               : double(i) / double(n - 1);
        // Points are inset 6 units from each side so the markers are not cut at the plot's edges.
        return left + 6 + f * (right - left - 12);
    };
    auto number = [](double v) { return QByteArray::number(v, 'f', 1); };
    out += "<svg class=lc viewBox=\"0 0 " + number(w) + ' ' + number(h) + "\"><text class=t x=\"" +
           number(w / 2) + "\" y=\"10\">";
    appendHtml(out, title);
    out += "</text><path d=\"";
    // The half-step slack on the bound keeps the top grid line despite floating-point error from
    // repeated addition.
    for (double v = lo; v <= hi + step / 2; v += step)
        out += 'M' + number(left) + ' ' + number(yOf(v)) + 'H' + number(right);
    out += "\"/>";
    for (double v = lo; v <= hi + step / 2; v += step) {
        out += "<text class=y x=\"" + number(left - 3) + "\" y=\"" + number(yOf(v) + 2.5) + "\">";
        // A value within a millionth of a step of zero is printed as 0, since adding the step
        // repeatedly can leave a tiny residue there.
        out += formatNumber(std::fabs(v) < step / 1e6 ? 0.0 : v, decimals).toUtf8();
        out += "</text>";
    }
    // Labels under the points, as many as fit side by side.
    const std::size_t every = std::max<std::size_t>(1, std::size_t(std::ceil(n * 36.0 / w)));
    // Labels stop at whichever is shorter, the values or the categories.
    for (std::size_t i = 0; i < n && i < std::size_t(data.categories.size()); i += every) {
        out += "<text class=x x=\"" + number(xOf(i)) + "\" y=\"" + number(h - 3) + "\">";
        appendHtml(out, data.categories[qsizetype(i)]);
        out += "</text>";
    }
    // The point markers come from the style sheet's marker:url(#pt), whose marker is defined once
    // at the top of the body.
    out += "<polyline points=\"";
    for (std::size_t i = 0; i < n; ++i)
        out += (i ? " " : "") + number(xOf(i)) + ',' + number(yOf(data.values[i] / unit));
    out += "\"/></svg>";
}

} // namespace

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
    // x holds column boundaries, so n + 1 boundaries give n columns; the floor of one column and
    // the width of 1 keep the width arithmetic defined when the layout has no columns.
    const int columns = std::max(1, int(x.size()) - 1);
    const double total = x.size() > 1 ? x.back() - x.front() : 1;

    QByteArray out;
    out += "<!DOCTYPE html>\n<html lang=\"ro\"><head><meta charset=\"utf-8\"><title>";
    appendHtml(out, report.title());
    // The page takes the layout's width and height in points, the first boundary as its padding
    // (28 when there are no boundaries) and the report's orientation for printing.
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
        // With boundaries 28, 128 and 328 the total is 300, so the first column gets 33.33% and
        // the second 66.67%.
        css += u"th:nth-child(%1){width:%2%}"_s.arg(i + 1).arg(
            (x[std::size_t(i) + 1] - x[std::size_t(i)]) / total * 100, 0, 'f', 2);
        // Alignment follows the definition's column of the same index; only rows without a class
        // get it, since styled bands align cell by cell.
        if (i < int(def.columns.size()) && def.columns[std::size_t(i)].right)
            css += u"tr:not([class]) td:nth-child(%1){text-align:right}"_s.arg(i + 1);
    }
    // Group level l is indented 2 + 8l points, e.g. 18pt at level 2, for levels 1 to 9.
    for (int l = 1; l < 10; ++l)
        css += u"tr.h%1 td,tr.f%1 td:first-child{padding-left:%2pt}"_s.arg(l).arg(2 + 8 * l);
    // In a summary with several levels, the classless rows are indented as the deepest level, e.g.
    // 18pt with three levels.
    if (def.summary && report.groupLevelCount() > 1)
        css += u"tr:not([class]) td:first-child{padding-left:%1pt}"_s.arg(
            2 + 8 * (report.groupLevelCount() - 1));
    out += "</title><style>";
    out += css.toUtf8();
    // The hidden SVG defines the point marker once, for every line chart's polyline to refer to.
    out += "</style></head><body><svg width=0 height=0 style=\"position:absolute\"><marker "
           "id=pt viewBox=\"0 0 4 4\" refX=2 refY=2 markerWidth=4 markerHeight=4><circle cx=2 "
           "cy=2 r=1.6 fill=\"#b23c28\"/></marker></svg>\n";

    // Both ends allow 3 points of slack. With boundaries 0, 100, 200, 300, an item from 98 to 199
    // starts in column 1 and ends before column 2, so it covers column 1 alone. For an end, the
    // result is the exclusive column after the item.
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
        // next is the first column not yet written; an item never starts before it and always
        // covers at least one column, and one that starts past the last column is moved into it.
        int next = 0;
        for (const Item *it : items) {
            int from = std::max(next, columnOf(it->rect.left(), false));
            const int to = std::max(from + 1, columnOf(it->rect.right(), true));
            if (from >= columns)
                from = columns - 1;
            // A plain row gets one empty cell per skipped column so the nth-child rules still line
            // up; other rows cover the gap with one spanning cell.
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
            // A single plain cell in a right-aligned column needs no class, since the column rule
            // already aligns it.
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
        // Title lines are grouped by starting column and ordered top to bottom, stably, so lines
        // at the same height keep their layout order; a column with no title still gets an empty
        // header cell, which keeps one cell per column.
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

    // pageItems fills bands, which is reused from page to page.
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
            // Consecutive items with the same band index form one row; line items are dropped
            // because the style sheet draws the rules.
            for (; i < items.size() && items[i].bandIndex == index; ++i)
                if (items[i].kind != Item::Kind::Line)
                    row.push_back(&items[i]);
            const Band &band = bands[std::size_t(index)];
            switch (band.type) {
            case Band::Type::ReportHeader:
                out += "<header>";
                for (const Item *it : row) {
                    // Text of 12 points or more is taken as the report's title; the rest are lines
                    // under it, right-aligned ones in the small dated style.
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
                    // Items within 14 points of the band's top form the name line: the first opens
                    // the block and later ones are spans that the style sheet floats right. Lower
                    // items are the column titles.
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
                // A page header without columns writes only its name line, with no table head.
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
                // All of a band's charts share one cell spanning every column; the style sheet
                // sets each to 48% width so two sit side by side.
                out += "<tr class=g><td colspan=" + QByteArray::number(columns) + '>';
                for (const Item *it : row) {
                    if (it->kind != Item::Kind::Chart || !it->chart)
                        continue;
                    // Only a line chart with values is drawn as SVG; every other chart, including
                    // an empty line chart, is drawn as a PNG.
                    if (it->chart->type == u"line" && !it->chart->values.empty())
                        appendLineChartSvg(out, *it);
                    else
                        appendChartImage(out, *it);
                }
                out += '\n';
                break;
            case Band::Type::NoData:
                // The no-data message and the footer sit outside the table, so an open table is
                // closed first and a later band opens a new one.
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
                // A group footer with no text items adds no row.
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
                // Detail rows are written plain, one cell per column, so that they carry no style
                // of their own.
                appendCells(row, "td", true);
                out += '\n';
                break;
            }
        }
        if (tableOpen)
            out += "</table>";
        out += "</section>\n";
        // Buffered output is written once it passes 1 << 20 = 1,048,576 bytes, checked only
        // between pages, so memory holds about one page beyond that.
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    out += "</body></html>\n";
    // This final write also carries whatever the last pages left in the buffer.
    file.write(out);
}

namespace {

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

void writeMatrixHtml(Report &summary, const Matrix &matrix, MatrixFigure figure, OutputFile &file)
{
    const TextMatrix t = planTextMatrix(summary, matrix, figure);
    // With both figures, each column title spans two cells and the subtitle row names the two
    // figures under it.
    const int figures = figure == MatrixFigure::Both ? 2 : 1;
    QString out = u"<!DOCTYPE html>\n<html lang=\"ro\"><head><meta charset=\"utf-8\"><title>"_s +
                  htmlEscaped(t.title) +
                  u"</title><style>body{font-family:sans-serif;font-size:10pt}"
                  "table{border-collapse:collapse;margin-bottom:2em}"
                  "td,th{padding:1px 6px}td.n,th.n{text-align:right}tr.t td{font-weight:bold}"
                  "section{break-after:page}</style></head><body>\n"_s;
    for (std::size_t p = 0; p < t.pages.size(); ++p) {
        // One page is formatted, written and dropped before the next.
        const TextPage page = textPage(t, matrix, p);
        out += u"<section><h1>"_s + htmlEscaped(t.title) + u"</h1>\n"_s;
        for (const QString &line : t.headerLines)
            out += u"<p>"_s + htmlEscaped(line) + u"</p>\n"_s;
        // Pages are numbered from 1 against the planned page count.
        out += u"<p>Pagina %1 din %2 &middot; "_s.arg(p + 1).arg(t.pages.size()) +
               htmlEscaped(page.columns) + u"</p>\n<table><thead><tr><th></th>"_s;
        for (const QString &title : page.titles)
            out +=
                u"<th class=\"n\" colspan=\"%1\">"_s.arg(figures) + htmlEscaped(title) + u"</th>"_s;
        out += u"</tr>"_s;
        if (!page.subtitles.isEmpty()) {
            out += u"<tr><th></th>"_s;
            for (const QString &title : page.subtitles)
                out += u"<th class=\"n\">"_s + htmlEscaped(title) + u"</th>"_s;
            out += u"</tr>"_s;
        }
        out += u"</thead><tbody>\n"_s;
        for (const TextPage::Line &line : page.lines) {
            out += line.strong ? u"<tr class=\"t\">"_s : u"<tr>"_s;
            // Each line's label is indented by its indent in em.
            out += u"<td style=\"padding-left:%1em\">"_s.arg(line.indent) +
                   htmlEscaped(line.label) + u"</td>"_s;
            for (const QString &f : line.figures)
                out += u"<td class=\"n\">"_s + f + u"</td>"_s;
            out += u"</tr>\n"_s;
        }
        out += u"</tbody></table></section>\n"_s;
        // The page's text is written and the buffer cleared, so at most one page is held at a
        // time.
        file.write(out.toUtf8());
        out.clear();
    }
    out += u"</body></html>\n"_s;
    file.write(out.toUtf8());
}

} // namespace exports
