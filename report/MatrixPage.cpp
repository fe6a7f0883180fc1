#include "report/MatrixPage.h"

#include "report/Format.h"
#include "report/OutputFile.h"
#include "report/Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace report {

std::vector<MatrixPage> planMatrixPages(const Matrix &matrix, double width, double height,
                                        double labelWidth, double periodWidth, double lineHeight)
{
    std::vector<MatrixPage> pages;
    const int columns = int(matrix.columns().size());
    // The row totals take a period's width on the last slice.
    const int fit = std::max(1, int(std::floor((width - labelWidth) / periodWidth)));
    const std::size_t rowsPerPage = std::max<std::size_t>(1, std::size_t(height / lineHeight));
    const std::size_t rows = matrix.rows().size();
    int first = 0;
    do {
        int end = std::min(columns, first + fit);
        const bool last = end == columns;
        // The totals go on the last slice; where they do not fit beside its periods, the slice
        // gives up its last period to a slice of its own.
        if (last && end - first + 1 > fit && end - first > 1)
            --end;
        for (std::size_t row = 0; row < rows; row += rowsPerPage)
            pages.push_back({first, end, end == columns, row, std::min(rows, row + rowsPerPage)});
        first = end;
    } while (first < columns || (columns == 0 && pages.empty()));
    if (columns == 0 && !pages.empty())
        pages.back().totalColumn = true;
    if (!pages.empty() && !pages.back().totalColumn) {
        for (std::size_t row = 0; row < rows; row += rowsPerPage)
            pages.push_back({columns, columns, true, row, std::min(rows, row + rowsPerPage)});
    }
    return pages;
}

QString matrixColumnsText(const MatrixPage &page, int columnCount)
{
    if (page.endColumn <= page.firstColumn)
        return u"totalurile pe rand (%1 coloane)"_s.arg(columnCount);
    return u"coloanele %1\u2013%2 din %3"_s.arg(page.firstColumn + 1)
        .arg(page.endColumn)
        .arg(columnCount);
}

QString matrixColumnTitle(const MatrixKey &key, Period period)
{
    return key.isDate ? periodLabel(QDate::fromJulianDay(key.day), period) : visibleText(key.text);
}

Period matrixPeriod(Report &summary, const Matrix &matrix)
{
    const int across = matrix.acrossLevel();
    return across >= 0 && across < summary.groupLevelCount() && summary.isDateLevel(across)
               ? summary.levelPeriod(across)
               : Period::Month;
}

QString matrixRowLabel(const Matrix::Row &row)
{
    switch (row.kind) {
    case Matrix::RowKind::GrandTotal:
        return u"Total general"_s;
    case Matrix::RowKind::GroupTotal:
        return u"Total "_s + visibleText(row.labels.back().text);
    case Matrix::RowKind::Line:
        break;
    }
    return row.labels.empty() ? u"Total"_s : visibleText(row.labels.back().text);
}

namespace {

constexpr double kMargin = 28;  // points, about 1 cm
constexpr double kPad = 6;      // between columns
constexpr int kTypeSize = 8;    // points; the matrix is never printed smaller
constexpr int kHeaderLines = 3; // title, columns, column titles

struct Geometry
{
    double labelWidth = 0;
    double figureWidth = 0;
    double lineHeight = 0;
};

} // namespace

void writeMatrixPdf(Report &summary, const Matrix &matrix, MatrixFigure figure, OutputFile &file)
{
    QPdfWriter writer(&file.device());
    writer.setResolution(72);
    writer.setCreator(u"raport-vanzari"_s);
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(kTypeSize);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(bold, &writer);

    const Period period = matrixPeriod(summary, matrix);
    Geometry g;
    g.lineHeight = std::ceil(metrics.height() * 1.25);
    const int figures = figure == MatrixFigure::Both ? 2 : 1;
    auto number = [](double v) { return formatNumber(v, 2); };
    for (const Matrix::Row &row : matrix.rows()) {
        g.labelWidth = std::max(g.labelWidth, metrics.horizontalAdvance(matrixRowLabel(row)) +
                                                  12.0 * std::max(row.level, 0));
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
            g.figureWidth, metrics.horizontalAdvance(matrixColumnTitle(key, period)) / figures);
    g.figureWidth += kPad;
    g.labelWidth += kPad;

    // A label column wider than half the page is cut with an ellipsis rather than pushing the
    // figures off; the portrait page decides the limit so both orientations print the same.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    g.labelWidth = std::min(g.labelWidth, (a4.width() - 2 * kMargin) / 2);
    const double periodWidth = g.figureWidth * figures;
    auto plan = [&](bool landscape) {
        const double w = (landscape ? a4.height() : a4.width()) - 2 * kMargin;
        const double h = (landscape ? a4.width() : a4.height()) - 2 * kMargin -
                         kHeaderLines * g.lineHeight - g.lineHeight;
        return planMatrixPages(matrix, w, h, g.labelWidth, periodWidth, g.lineHeight);
    };
    const std::vector<MatrixPage> portrait = plan(false);
    const std::vector<MatrixPage> landscapePages = plan(true);
    const bool landscape = landscapePages.size() < portrait.size();
    const std::vector<MatrixPage> &pages = landscape ? landscapePages : portrait;
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));

    QPainter painter(&writer);
    const int columnCount = int(matrix.columns().size());
    const QString title = summary.definition().title.isEmpty()
                              ? u"Raport vanzari"_s
                              : summary.expandText(summary.definition().title);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const MatrixPage &page = pages[p];
        if (p > 0)
            writer.newPage();
        double y = kMargin;
        auto text = [&](double x, double w, const QString &t, bool right, bool strong) {
            painter.setFont(strong ? bold : font);
            const QString shown = QFontMetricsF(strong ? bold : font, &writer)
                                      .elidedText(t, Qt::ElideRight, w - kPad / 2);
            painter.drawText(QRectF(x, y, w - kPad / 2, g.lineHeight),
                             (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shown);
        };
        const double pageWidth = (landscape ? a4.height() : a4.width()) - 2 * kMargin;
        text(kMargin, pageWidth, title, false, true);
        text(kMargin, pageWidth, u"Pagina %1 din %2"_s.arg(p + 1).arg(pages.size()), true, false);
        y += g.lineHeight;
        text(kMargin, pageWidth,
             matrixColumnsText(page, columnCount) + u" (intai in jos, apoi la dreapta)"_s, false,
             false);
        y += g.lineHeight;
        double x = kMargin + g.labelWidth;
        for (int c = page.firstColumn; c < page.endColumn; ++c, x += periodWidth)
            text(x, periodWidth, matrixColumnTitle(matrix.columns()[std::size_t(c)], period), true,
                 true);
        if (page.totalColumn)
            text(x, periodWidth, u"Total"_s, true, true);
        y += g.lineHeight;
        if (figure == MatrixFigure::Both) {
            x = kMargin + g.labelWidth;
            const int count = page.endColumn - page.firstColumn + (page.totalColumn ? 1 : 0);
            for (int c = 0; c < count; ++c, x += periodWidth) {
                text(x, g.figureWidth, u"Cantitate"_s, true, false);
                text(x + g.figureWidth, g.figureWidth, u"Valoare"_s, true, false);
            }
            y += g.lineHeight;
        }
        for (std::size_t r = page.firstRow; r < page.endRow; ++r) {
            const Matrix::Row &row = matrix.rows()[r];
            const bool strong = row.kind != Matrix::RowKind::Line;
            text(kMargin + 12.0 * std::max(row.level, 0),
                 g.labelWidth - 12.0 * std::max(row.level, 0), matrixRowLabel(row), false, strong);
            x = kMargin + g.labelWidth;
            auto cell = [&](const MatrixFigures &f) {
                if (f.present && figure != MatrixFigure::Value)
                    text(x, g.figureWidth, number(f.quantity), true, strong);
                if (f.present && figure != MatrixFigure::Quantity)
                    text(x + (figure == MatrixFigure::Both ? g.figureWidth : 0), g.figureWidth,
                         number(f.value), true, strong);
                x += periodWidth;
            };
            for (int c = page.firstColumn; c < page.endColumn; ++c)
                cell(row.at(c));
            if (page.totalColumn)
                cell(row.total);
            y += g.lineHeight;
        }
    }
    painter.end();
}

} // namespace report
