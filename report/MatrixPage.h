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

class Report;
class OutputFile;
// The matrix as a PDF, A4 in whichever orientation needs fewer pages, never a smaller type.
void writeMatrixPdf(Report &summary, const Matrix &matrix, MatrixFigure figure, OutputFile &file);

// The matrix as text pages of 132 characters and 60 lines, or as HTML with one table for each of
// those pages; both cut across as the printed matrix is.
void writeMatrixText(Report &summary, const Matrix &matrix, MatrixFigure figure, OutputFile &file);
void writeMatrixHtml(Report &summary, const Matrix &matrix, MatrixFigure figure, OutputFile &file);

} // namespace report
