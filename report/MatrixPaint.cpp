/*
 * Lays out a matrix on A4 paper in points and paints it. layoutMatrixSheet measures every label,
 * figure and column title once on a 72-dot PDF device, picks portrait or landscape by whichever
 * needs fewer pages, and keeps the widths and page cuts in a MatrixSheet. paintMatrixPage draws
 * one page of that sheet on a painter scaled to points, printMatrix drives it over a range of
 * pages on a paged device, and matrixPageCells gives the rectangles the cells are painted in.
 */
#include "report/MatrixPaint.h"

#include "db/Error.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/Report.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace report {

namespace {

constexpr double kMargin = 28;  // points, about 1 cm
constexpr double kPad = 6;      // between columns
constexpr int kTypeSize = 8;    // points; the matrix is never printed smaller
constexpr int kHeaderLines = 3; // title, columns, column titles
constexpr double kIndent = 12;  // a row label's indent for each level of its group

QString number(double v)
{
    return formatNumber(v, 2);
}

// The matrix's type at its size in points on whatever device the painter draws on, since the
// painter's own scale already turns points into the device's dots.
QFont matrixFont(const QPaintDevice *device, bool bold)
{
    QFont font(u"DejaVu Sans"_s);
    // On a 300-dot device the size becomes 8 × 72 / 300 = 1.92 points, which the painter's scale
    // of 300 / 72 brings back to 8; with no device it stays 8.
    font.setPointSizeF(kTypeSize * 72.0 / (device ? device->logicalDpiY() : 72));
    font.setBold(bold);
    return font;
}

// The top of the first row on a page: after the header lines, and the sub-titles with both
// figures.
double firstRowY(const MatrixSheet &sheet)
{
    // The three lines are the title, the columns line and the column titles; the report's header
    // lines and, with both figures, a line of sub-titles come on top. paintMatrixPage steps down
    // the same lines.
    return kMargin + (kHeaderLines + int(sheet.headerLines.size()) + (sheet.figures() - 1)) *
                         sheet.lineHeight;
}

} // namespace

QSizeF MatrixSheet::pageSize() const
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    return landscape ? a4.transposed() : a4;
}

MatrixSheet layoutMatrixSheet(Report &summary, const Matrix &matrix, MatrixFigure figure)
{
    // Measured as the PDF file measures at 72 dots an inch, so every device lays out the same.
    QBuffer sink;
    QPdfWriter probe(&sink);
    probe.setResolution(72);
    // Bold metrics measure every width, so the strong total rows fit as well.
    const QFontMetricsF metrics(matrixFont(&probe, true), &probe);

    MatrixSheet g;
    g.figure = figure;
    g.period = matrixPeriod(summary, matrix);
    g.title = summary.definition().title.isEmpty() ? u"Raport vanzari"_s
                                                   : summary.expandText(summary.definition().title);
    g.headerLines = reportHeaderLines(summary);
    // A quarter of the type's height goes between lines, rounded up to whole points.
    g.lineHeight = std::ceil(metrics.height() * 1.25);
    const int figures = g.figures();
    for (const Matrix::Row &row : matrix.rows()) {
        g.labelWidth = std::max(g.labelWidth, metrics.horizontalAdvance(matrixRowLabel(row)) +
                                                  kIndent * std::max(row.level, 0));
        auto widest = [&](const MatrixFigures &f) {
            if (f.present)
                g.figureWidth = std::max({g.figureWidth, metrics.horizontalAdvance(number(f.value)),
                                          metrics.horizontalAdvance(number(f.quantity))});
        };
        for (const auto &cell : row.cells)
            widest(cell.second);
        widest(row.total);
    }
    for (const MatrixKey &key : matrix.columns())
        g.figureWidth = std::max(
            g.figureWidth, metrics.horizontalAdvance(matrixColumnTitle(key, g.period)) / figures);
    g.figureWidth += kPad;
    g.labelWidth += kPad;

    // A label column wider than half the page is cut with an ellipsis rather than pushing the
    // figures off; the portrait page decides the limit so both orientations print the same.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    // Half of the portrait width less both margins, about 270 points.
    g.labelWidth = std::min(g.labelWidth, (a4.width() - 2 * kMargin) / 2);
    auto plan = [&](bool landscape) {
        const double w = (landscape ? a4.height() : a4.width()) - 2 * kMargin;
        const double h = (landscape ? a4.width() : a4.height()) - 2 * kMargin -
                         (kHeaderLines + int(g.headerLines.size())) * g.lineHeight - g.lineHeight;
        return planMatrixPages(matrix, w, h, g.labelWidth, g.periodWidth(), g.lineHeight);
    };
    std::vector<MatrixPage> portrait = plan(false);
    std::vector<MatrixPage> landscapePages = plan(true);
    // Landscape is taken only for strictly fewer pages; an equal count stays portrait.
    g.landscape = landscapePages.size() < portrait.size();
    g.pages = g.landscape ? std::move(landscapePages) : std::move(portrait);
    return g;
}

std::vector<MatrixCell> matrixPageCells(const MatrixSheet &sheet, const Matrix &matrix,
                                        std::size_t page)
{
    std::vector<MatrixCell> cells;
    if (page >= sheet.pages.size())
        return cells;
    const MatrixPage &p = sheet.pages[page];
    double y = firstRowY(sheet);
    // Rows step down one line height from the first row's top, as paintMatrixPage draws them; a
    // page or row out of range gives no cells.
    for (std::size_t r = p.firstRow; r < p.endRow && r < matrix.rows().size(); ++r) {
        double x = kMargin + sheet.labelWidth;
        for (int c = p.firstColumn; c < p.endColumn; ++c, x += sheet.periodWidth())
            cells.push_back({r, c, QRectF(x, y, sheet.periodWidth(), sheet.lineHeight)});
        if (p.totalColumn)
            cells.push_back({r, -1, QRectF(x, y, sheet.periodWidth(), sheet.lineHeight)});
        y += sheet.lineHeight;
    }
    return cells;
}

void paintMatrixPage(QPainter &painter, const MatrixSheet &sheet, const Matrix &matrix,
                     std::size_t pageIndex)
{
    if (pageIndex >= sheet.pages.size())
        return;
    const MatrixPage &page = sheet.pages[pageIndex];
    const QFont font = matrixFont(painter.device(), false);
    const QFont bold = matrixFont(painter.device(), true);
    const QFontMetricsF plainMetrics(font, painter.device());
    const QFontMetricsF boldMetrics(bold, painter.device());
    const double figureWidth = sheet.figureWidth;
    const double periodWidth = sheet.periodWidth();
    const MatrixFigure figure = sheet.figure;
    double y = kMargin;
    // Every text is cut with an ellipsis to its box less half a pad, at the current y, so a gap
    // stays between neighbouring columns.
    auto text = [&](double x, double w, const QString &t, bool right, bool strong) {
        painter.setFont(strong ? bold : font);
        const QString shown =
            (strong ? boldMetrics : plainMetrics).elidedText(t, Qt::ElideRight, w - kPad / 2);
        painter.drawText(QRectF(x, y, w - kPad / 2, sheet.lineHeight),
                         (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shown);
    };
    const double pageWidth = sheet.pageSize().width() - 2 * kMargin;
    const int columnCount = int(matrix.columns().size());
    text(kMargin, pageWidth, sheet.title, false, true);
    // The page number sits right-aligned on the title's own line; y moves down only after both.
    text(kMargin, pageWidth, u"Pagina %1 din %2"_s.arg(pageIndex + 1).arg(sheet.pages.size()), true,
         false);
    y += sheet.lineHeight;
    for (const QString &line : sheet.headerLines) {
        text(kMargin, pageWidth, line, false, false);
        y += sheet.lineHeight;
    }
    text(kMargin, pageWidth,
         matrixColumnsText(page, columnCount) + u" (intai in jos, apoi la dreapta)"_s, false,
         false);
    y += sheet.lineHeight;
    double x = kMargin + sheet.labelWidth;
    for (int c = page.firstColumn; c < page.endColumn; ++c, x += periodWidth)
        text(x, periodWidth, matrixColumnTitle(matrix.columns()[std::size_t(c)], sheet.period),
             true, true);
    if (page.totalColumn)
        text(x, periodWidth, u"Total"_s, true, true);
    y += sheet.lineHeight;
    if (figure == MatrixFigure::Both) {
        x = kMargin + sheet.labelWidth;
        // One pair of sub-titles under each period of the slice, and under the totals where the
        // page has them.
        const int count = page.endColumn - page.firstColumn + (page.totalColumn ? 1 : 0);
        for (int c = 0; c < count; ++c, x += periodWidth) {
            text(x, figureWidth, u"Cantitate"_s, true, false);
            text(x + figureWidth, figureWidth, u"Valoare"_s, true, false);
        }
        y += sheet.lineHeight;
    }
    for (std::size_t r = page.firstRow; r < page.endRow; ++r) {
        const Matrix::Row &row = matrix.rows()[r];
        const bool strong = row.kind != Matrix::RowKind::Line;
        const double indent = kIndent * std::max(row.level, 0);
        text(kMargin + indent, sheet.labelWidth - indent, matrixRowLabel(row), false, strong);
        x = kMargin + sheet.labelWidth;
        // With both figures quantity takes the left cell and value the right; x still moves a
        // whole period for an empty cell, so the later columns keep their places.
        auto cell = [&](const MatrixFigures &f) {
            if (f.present && figure != MatrixFigure::Value)
                text(x, figureWidth, number(f.quantity), true, strong);
            if (f.present && figure != MatrixFigure::Quantity)
                text(x + (figure == MatrixFigure::Both ? figureWidth : 0), figureWidth,
                     number(f.value), true, strong);
            x += periodWidth;
        };
        for (int c = page.firstColumn; c < page.endColumn; ++c)
            cell(row.at(c));
        if (page.totalColumn)
            cell(row.total);
        y += sheet.lineHeight;
    }
}

void printMatrix(const MatrixSheet &sheet, const Matrix &matrix, QPagedPaintDevice &device,
                 int fromPage, int toPage)
{
    const int pages = int(sheet.pages.size());
    // Pages count from 1; zero or less means from the first or to the last, and both ends are
    // clamped to the count, so asking 3 to 9 of 5 pages prints 3 to 5.
    const int first = fromPage > 0 ? std::min(fromPage, pages) : 1;
    const int last = toPage > 0 ? std::min(toPage, pages) : pages;
    device.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), sheet.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        throw db::Error(kErrPrint, u"Tiparirea nu poate incepe."_s);
    // The sheet is laid out in points, so the painter is scaled from points to the device's dots;
    // save and restore keep the scale from compounding page after page.
    const double scale = painter.device()->logicalDpiX() / 72.0;
    for (int p = first; p <= last; ++p) {
        // Once the painter begins, the device's first page is already open, so a new page is
        // started only before each later one.
        if (p > first)
            device.newPage();
        painter.save();
        painter.scale(scale, scale);
        paintMatrixPage(painter, sheet, matrix, std::size_t(p - 1));
        painter.restore();
    }
    painter.end();
}

} // namespace report
