#pragma once

// One page of a matrix drawn with a painter, the same for the PDF file, the page view and the
// printer, and where each of its figures lies so that a click or a key can pick it.

#include "report/Matrix.h"
#include "report/MatrixPage.h"
#include "report/Periods.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace report {

class Report;

// The matrix cut into A4 pages, in points, in whichever orientation needs fewer pages.
struct MatrixSheet
{
    MatrixFigure figure = MatrixFigure::Value;
    Period period = Period::Month;
    QString title;
    // Under the title on every page: the period, the currency, the filters in force.
    QStringList headerLines;
    double labelWidth = 0;
    double figureWidth = 0; // one figure; a period holds two with both figures
    double lineHeight = 0;
    bool landscape = false;
    std::vector<MatrixPage> pages;

    int figures() const { return figure == MatrixFigure::Both ? 2 : 1; }
    double periodWidth() const { return figureWidth * figures(); }
    QSizeF pageSize() const;
};

MatrixSheet layoutMatrixSheet(Report &summary, const Matrix &matrix, MatrixFigure figure);

// Draws a page of the sheet; the painter's coordinates are the page's points.
void paintMatrixPage(QPainter &painter, const MatrixSheet &sheet, const Matrix &matrix,
                     std::size_t page);

// A figure's place on a page: its row of the matrix, its column (-1 for the row's total) and
// its rectangle in page points, a period's both figures in one.
struct MatrixCell
{
    std::size_t row = 0;
    int column = -1;
    QRectF rect;
};
std::vector<MatrixCell> matrixPageCells(const MatrixSheet &sheet, const Matrix &matrix,
                                        std::size_t page);

// Prints pages from..to (1-based, 0 for all) onto A4 in the sheet's orientation; throws
// db::Error 5 when printing cannot start.
void printMatrix(const MatrixSheet &sheet, const Matrix &matrix, QPagedPaintDevice &device,
                 int fromPage = 0, int toPage = 0);

} // namespace report
