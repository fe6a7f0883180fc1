/*
 * Plans how a finished matrix is cut into pages and turns its rows and columns into the texts
 * shown on them. planMatrixPages slices the columns by width and the rows by height. The text plan
 * measures labels and figures in characters, hands those widths to it, and keeps the cuts, so
 * textPage can format one page at a time from the plan and the matrix. Column titles, row labels
 * and the columns line are shared with the painted matrix, so both name periods and totals alike.
 */
#include "report/MatrixPage.h"

#include "report/Format.h"
#include "report/Layout.h"
#include "report/Report.h"
#include "report/TerminalText.h"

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
    // Each slice is repeated for every block of rows before the next slice starts. With 12 columns
    // and room for 6 periods, the slices are 0–6, then 6–11 (6–12 would need a seventh place for
    // the totals), then 11–12 with the totals beside its one period.
    do {
        int end = std::min(columns, first + fit);
        const bool last = end == columns;
        // The totals go on the last slice; where they do not fit beside its periods, the slice
        // gives up its last period to a slice of its own.
        if (last && end - first + 1 > fit && end - first > 1)
            --end;
        // Where the totals do not fit even beside the one period left, they get a slice of their
        // own below.
        const bool totals = end == columns && end - first + 1 <= fit;
        for (std::size_t row = 0; row < rows; row += rowsPerPage)
            pages.push_back({first, end, totals, row, std::min(rows, row + rowsPerPage)});
        first = end;
    } while (first < columns || (columns == 0 && pages.empty()));
    if (columns == 0 && !pages.empty())
        pages.back().totalColumn = true;
    // Where the last slice could not take the totals, as when only one period fits (3 columns
    // become 0–1, 1–2, 2–3), the totals get pages of their own with an empty column range.
    if (!pages.empty() && !pages.back().totalColumn) {
        for (std::size_t row = 0; row < rows; row += rowsPerPage)
            pages.push_back({columns, columns, true, row, std::min(rows, row + rowsPerPage)});
    }
    return pages;
}

QString matrixColumnsText(const MatrixPage &page, int columnCount)
{
    // An empty column range marks a page of totals only.
    if (page.endColumn <= page.firstColumn)
        return u"totalurile pe rand (%1 coloane)"_s.arg(columnCount);
    // Column places are shown counting from 1: the slice [6, 11) of 12 reads as columns 7–11 of
    // 12.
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
    // The period only shapes the titles of date columns; a label level, or an across level outside
    // the summary's levels, falls back to a month.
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
    // A line with no down-level labels is shown as "Total".
    return row.labels.empty() ? u"Total"_s : visibleText(row.labels.back().text);
}

TextMatrix planTextMatrix(Report &summary, const Matrix &matrix, MatrixFigure figure)
{
    TextMatrix t;
    t.period = matrixPeriod(summary, matrix);
    t.figure = figure;
    const int figures = figure == MatrixFigure::Both ? 2 : 1;
    for (const Matrix::Row &row : matrix.rows()) {
        t.labelWidth =
            std::max(t.labelWidth, terminalWidth(matrixRowLabel(row)) + 2 * std::max(row.level, 0));
        auto widest = [&](const MatrixFigures &f) {
            if (f.present)
                t.figureWidth = std::max({t.figureWidth, int(formatNumber(f.value, 2).size()),
                                          int(formatNumber(f.quantity, 2).size())});
        };
        for (const auto &cell : row.cells)
            widest(cell.second);
        widest(row.total);
    }
    for (const MatrixKey &key : matrix.columns())
        t.figureWidth =
            std::max(t.figureWidth,
                     (terminalWidth(matrixColumnTitle(key, t.period)) + figures - 1) / figures);
    t.figureWidth = std::max(t.figureWidth, figure == MatrixFigure::Both ? 9 : 5) + 2;
    // The label column is capped at half the 132-character page, 66.
    t.labelWidth = std::min(t.labelWidth + 2, kTextWidth / 2);
    // A period title wider than the page beside the labels is cut rather than pushing the
    // figures past the paper's edge.
    t.figureWidth = std::min(t.figureWidth, (kTextWidth - t.labelWidth) / figures);
    t.headerLines = reportHeaderLines(summary);
    for (QString &line : t.headerLines)
        line = terminalLeft(line, kTextWidth);
    t.pages = planMatrixPages(matrix, kTextWidth,
                              kTextLines - 5 - (figures - 1) - int(t.headerLines.size()),
                              t.labelWidth, t.figureWidth * figures, 1);
    t.title = summary.definition().title.isEmpty() ? u"Raport vanzari"_s
                                                   : summary.expandText(summary.definition().title);
    return t;
}

TextPage textPage(const TextMatrix &t, const Matrix &matrix, std::size_t index)
{
    const MatrixPage &page = t.pages[index];
    TextPage p;
    p.columns = matrixColumnsText(page, int(matrix.columns().size())) +
                u" (intai in jos, apoi la dreapta)"_s;
    for (int c = page.firstColumn; c < page.endColumn; ++c)
        p.titles << matrixColumnTitle(matrix.columns()[std::size_t(c)], t.period);
    if (page.totalColumn)
        p.titles << u"Total"_s;
    if (t.figure == MatrixFigure::Both)
        for (qsizetype c = 0; c < p.titles.size(); ++c)
            p.subtitles << u"Cantitate"_s << u"Valoare"_s;
    p.lines.reserve(page.endRow - page.firstRow);
    for (std::size_t r = page.firstRow; r < page.endRow; ++r) {
        const Matrix::Row &row = matrix.rows()[r];
        TextPage::Line line{
            matrixRowLabel(row), std::max(row.level, 0), row.kind != Matrix::RowKind::Line, {}};
        auto cell = [&](const MatrixFigures &f) {
            // Quantity comes before value, as in the sub-titles; an empty cell still adds blank
            // strings, so the later columns keep their places.
            if (t.figure != MatrixFigure::Value)
                line.figures << (f.present ? formatNumber(f.quantity, 2) : QString());
            if (t.figure != MatrixFigure::Quantity)
                line.figures << (f.present ? formatNumber(f.value, 2) : QString());
        };
        for (int c = page.firstColumn; c < page.endColumn; ++c)
            cell(row.at(c));
        if (page.totalColumn)
            cell(row.total);
        p.lines.push_back(std::move(line));
    }
    return p;
}

} // namespace report
