#pragma once

// A matrix on paper: the period columns cut into slices that fit the page's width, each slice
// printed for all rows before the next (down, then across), with the row labels and the period
// titles on every page.

#include "report/Matrix.h"
#include "report/Periods.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace report {

struct MatrixPage
{
    int firstColumn = 0; // the period columns [firstColumn, endColumn)
    int endColumn = 0;
    bool totalColumn = false; // the row totals, on the pages of the last slice
    std::size_t firstRow = 0; // the matrix rows [firstRow, endRow)
    std::size_t endRow = 0;
};

// Cuts a matrix into pages: widths and heights in one unit (points on paper, characters in a text
// file). A slice holds at least one period even where the page is narrower than that.
std::vector<MatrixPage> planMatrixPages(const Matrix &matrix, double width, double height,
                                        double labelWidth, double periodWidth, double lineHeight);

// What the header of a page says of its columns: "coloanele 7–12 din 12".
QString matrixColumnsText(const MatrixPage &page, int columnCount);
class Report;
// A period column's title as the printed report names periods ("Mai 2003"), or the label.
QString matrixColumnTitle(const MatrixKey &key, Period period);
// The period the matrix's columns stand for (a month where a level of labels goes across).
Period matrixPeriod(Report &summary, const Matrix &matrix);
// A row's label on the page: its innermost level's value, a group's or the report's total.
QString matrixRowLabel(const Matrix::Row &row);

// The matrix as text is cut into pages of 132 characters and 60 lines, as the printed matrix is.
inline constexpr int kTextWidth = 132;
inline constexpr int kTextLines = 60;

// A page of the matrix as cells of text: its header lines, the column titles and the rows, each
// row a label and its figures, ready for a text page or an HTML table.
struct TextPage
{
    QString columns;
    QStringList titles;    // the period titles, "Total" last where the page has it
    QStringList subtitles; // "Cantitate", "Valoare" under each title, with both figures
    struct Line
    {
        QString label;
        int indent = 0;
        bool strong = false;
        QStringList figures; // empty for an empty cell
    };
    std::vector<Line> lines;
};

// The matrix as text, planned but not yet written: the pages' cuts, the widths and what every page
// repeats. Each page is formatted by textPage only when its turn to be written comes, so a large
// matrix is never held as text whole.
struct TextMatrix
{
    std::vector<MatrixPage> pages;
    QString title;
    QStringList headerLines; // under the title on every page: the period, the currency, the filters
    int labelWidth = 0;
    int figureWidth = 0;
    Period period = Period::Month;
    MatrixFigure figure = MatrixFigure::Value;
};

// The plan of the text pages, in one pass over the matrix, for the text and HTML writers.
TextMatrix planTextMatrix(Report &summary, const Matrix &matrix, MatrixFigure figure);
// One page of the plan as cells of text.
TextPage textPage(const TextMatrix &text, const Matrix &matrix, std::size_t page);

} // namespace report
