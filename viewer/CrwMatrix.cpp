// A summary shown as a matrix in the viewer: its pages drawn by the matrix painter, a figure
// picked by the mouse or moved over by the arrow keys, and its drill.

#include "viewer/Crw.h"

#include "report/Format.h"
#include "report/MatrixPaint.h"
#include "viewer/CrwMatrixView.h"
#include "viewer/PageView.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTreeView>

#include <cmath>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// The page of a sheet that shows a figure; -1 where none does.
int pageOfCell(const MatrixSheet &sheet, std::size_t row, int column)
{
    // A page covers rows firstRow to endRow, endRow excluded. Column -1, the row total, is found
    // only on a page with the total column; the first page that matches is returned.
    for (std::size_t p = 0; p < sheet.pages.size(); ++p) {
        const MatrixPage &page = sheet.pages[p];
        if (row < page.firstRow || row >= page.endRow)
            continue;
        if (column < 0 ? page.totalColumn : column >= page.firstColumn && column < page.endColumn)
            return int(p);
    }
    return -1;
}

} // namespace

// The matrix is built lazily and cached; it is rebuilt when the report changes, and discarded when
// the report is not ready or has no matrix layout.
Crw::MatrixView *Crw::matrixView() const
{
    if (!m_report || !m_report->isReady() || !m_report->matrixLayout()) {
        m_matrix.reset();
        return nullptr;
    }
    // The QPointer turns null once its report is destroyed, so a deleted report also forces a
    // rebuild, and any selection is lost with it.
    if (!m_matrix || m_matrix->report.data() != m_report.data()) {
        const Report::MatrixLayout &layout = *m_report->matrixLayout();
        Matrix matrix = summaryMatrix(*m_report, layout.columns);
        MatrixSheet sheet = layoutMatrixSheet(*m_report, matrix, layout.figure);
        m_matrix.reset(new MatrixView{m_report, std::move(matrix), std::move(sheet)});
    }
    return m_matrix.get();
}

const Matrix *Crw::matrix() const
{
    const MatrixView *view = matrixView();
    return view ? &view->matrix : nullptr;
}

void Crw::renderMatrix(MatrixView &view)
{
    const int pages = int(view.sheet.pages.size());
    // An empty sheet clamps to page 0.
    m_page = std::clamp(m_page, 0, std::max(0, pages - 1));
    const QSizeF size = view.sheet.pageSize();
    m_scale = fittedScale(size);
    const double ratio = devicePixelRatioF();
    // dots is the image's resolution in dots per inch: a scale of 1.5 on a ratio of 2 gives 216
    // dpi, a factor of 3, so a 595 by 842 point page becomes 1785 by 2526 pixels.
    const double dots = m_scale * 72.0 * ratio;
    const double scale = dots / 72.0;
    QImage image(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                 QImage::Format_RGB32);
    // Qt stores resolution per meter: dpi divided by 0.0254.
    image.setDotsPerMeterX(int(dots / 0.0254));
    image.setDotsPerMeterY(int(dots / 0.0254));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        paintMatrixPage(painter, view.sheet, view.matrix, std::size_t(m_page));
    }
    // The pixel ratio is set after painting, so the painter worked in raw device pixels.
    image.setDevicePixelRatio(ratio);
    m_pageView->setPage(image, m_scale);
    m_pageView->setArrowsSelect(true);
    if (m_hit.page == m_page)
        m_pageView->setHighlight(m_hit.rect);
    // The arrows act on the page itself, not on the scroll area around it.
    if (m_scroll->hasFocus())
        m_pageView->setFocus(Qt::OtherFocusReason);
    updateControls();
    emit pageShown(m_page);
}

bool Crw::matrixCellAt(QPointF pagePoint, std::size_t *row, int *column, QRectF *rect) const
{
    const MatrixView *view = matrixView();
    if (!view)
        return false;
    // The first cell of the current page that holds the point wins; rect is optional.
    for (const MatrixCell &cell : matrixPageCells(view->sheet, view->matrix, std::size_t(m_page)))
        if (cell.rect.contains(pagePoint)) {
            *row = cell.row;
            *column = cell.column;
            if (rect)
                *rect = cell.rect;
            return true;
        }
    return false;
}

// This returns false with no matrix, while loading, or for a cell on no page.
bool Crw::selectMatrixCell(std::size_t row, int column)
{
    MatrixView *view = matrixView();
    if (!view || m_loading)
        return false;
    const int page = pageOfCell(view->sheet, row, column);
    if (page < 0)
        return false;
    if (page != m_page || !m_pageView->hasPage()) {
        m_page = page;
        // The old hit is cleared before rendering, so renderMatrix draws no stale highlight.
        m_hit = {};
        renderMatrix(*view);
    }
    QRectF rect;
    for (const MatrixCell &cell : matrixPageCells(view->sheet, view->matrix, std::size_t(page)))
        if (cell.row == row && cell.column == column)
            rect = cell.rect;
    const Matrix::Row &r = view->matrix.rows()[row];
    const MatrixFigures figures = column < 0 ? r.total : r.at(column);
    // A figure that is absent leaves the text empty, which the status line shows as having no
    // documents.
    const QString figure = !figures.present ? QString()
                           : view->sheet.figure == MatrixFigure::Quantity
                               ? formatNumber(figures.quantity, 2)
                               : formatNumber(figures.value, 2);
    view->selected = true;
    view->row = row;
    view->column = column;
    m_hit = {page, rect, figure};
    m_pageView->setHighlight(rect);
    const QRect shown = m_pageView->toWidget(rect);
    m_scroll->ensureVisible(shown.center().x(), shown.center().y(), shown.width(), shown.height());
    // The status line names the figure, so the keys alone tell where the selection is.
    const QString title =
        column < 0
            ? u"Total"_s
            : matrixColumnTitle(view->matrix.columns()[std::size_t(column)], view->sheet.period);
    m_status->setText(matrixRowLabel(r) + u", "_s + title + u": "_s +
                      (figure.isEmpty() ? u"fara documente"_s : figure));
    return true;
}

bool Crw::selectedMatrixCell(std::size_t *row, int *column) const
{
    const MatrixView *view = matrixView();
    if (!view || !view->selected)
        return false;
    *row = view->row;
    *column = view->column;
    return true;
}

void Crw::moveMatrixSelection(int key)
{
    MatrixView *view = matrixView();
    if (!view || m_loading || view->matrix.rows().empty())
        return;
    // With no selection, or one on another page, a key picks the current page's first figure, or
    // its total when the page has no period columns.
    if (!view->selected || m_hit.page != m_page) {
        // The first key picks the page's first figure.
        const MatrixPage &page = view->sheet.pages[std::size_t(m_page)];
        selectMatrixCell(page.firstRow, page.endColumn > page.firstColumn ? page.firstColumn : -1);
        return;
    }
    // The row totals stand after the last period, as they print.
    const int columns = int(view->matrix.columns().size());
    // The total column counts as index columns: with 12 columns, Right from column 11 reaches the
    // total and stops there, and Left from the total returns to 11.
    int across = view->column < 0 ? columns : view->column;
    std::size_t row = view->row;
    switch (key) {
    case Qt::Key_Left:
        across = std::max(0, across - 1);
        break;
    case Qt::Key_Right:
        across = std::min(columns, across + 1);
        break;
    case Qt::Key_Up:
        row = row > 0 ? row - 1 : 0;
        break;
    case Qt::Key_Down:
        // Subtracting one is safe here, since empty rows returned earlier.
        row = std::min(view->matrix.rows().size() - 1, row + 1);
        break;
    default:
        return;
    }
    selectMatrixCell(row, across == columns ? -1 : across);
}

} // namespace report
