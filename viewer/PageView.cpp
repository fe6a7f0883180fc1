/*
 * Paints one rendered page image centred in a dark field, with an optional drop shadow, the drill
 * frame and the highlight drawn over it. Rectangles and clicks are converted between page points
 * and widget pixels through toWidget and toPage, which share the scale given with the image.
 * Presses and releases are paired so that only a near-stationary left click emits clicked. The
 * Enter key and, when enabled, the arrow keys are turned into signals, and any other key is passed
 * on to QWidget.
 */
#include "viewer/PageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace report {

PageView::PageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageView"));
    // paintEvent fills the whole rectangle before drawing, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking is needed for hovered to fire while no button is held.
    setMouseTracking(true);
    // A click on the page gives it the keys, so Enter drills the line just selected.
    // Tab reaches the page too: Enter there drills the selected line.
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::setPage(const QImage &image, double pixelsPerPoint)
{
    m_image = image;
    m_scale = pixelsPerPoint;
    // The old highlight belongs to the previous image; the drill frame is kept and is replaced by
    // its own setter.
    m_highlight = {};
    resize(sizeHint());
    updateGeometry();
    update();
}

void PageView::clearPage()
{
    m_image = {};
    m_highlight = {};
    m_drillFrame = {};
    update();
}

void PageView::setHighlight(const QRectF &pointsRect)
{
    m_highlight = pointsRect;
    update();
}

void PageView::setDrillFrame(const QRectF &pointsRect)
{
    // Setting the same frame again, as repeated hover moves do, causes no repaint.
    if (pointsRect == m_drillFrame)
        return;
    m_drillFrame = pointsRect;
    update();
}

void PageView::setShadow(bool on)
{
    m_shadow = on;
    update();
}

QSize PageView::sizeHint() const
{
    if (m_image.isNull())
        return {200, 200};
    const QSizeF s = m_image.deviceIndependentSize();
    // A margin is added on each side of the page; an empty view asks for 200 by 200.
    return QSize(int(s.width()), int(s.height())) + QSize(2 * kMargin, 2 * kMargin);
}

QRect PageView::toWidget(const QRectF &r) const
{
    // The page is centred horizontally but kept at least kMargin from the left. In a widget 1000
    // wide, a 600 wide image starts at x 200, while a 990 wide image would start at 5 and is
    // clamped to 12.
    const QPointF origin = QPointF(width() - m_image.deviceIndependentSize().width(), 0) / 2;
    const QPointF at(std::max(double(kMargin), origin.x()), kMargin);
    return QRectF(at + r.topLeft() * m_scale, r.size() * m_scale).toAlignedRect();
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    if (m_image.isNull())
        return;
    const QRect page = toWidget(QRectF(QPointF(0, 0), m_image.deviceIndependentSize() / m_scale));
    if (m_shadow)
        p.fillRect(page.translated(4, 4), QColor(0, 0, 0, 90));
    p.drawImage(page.topLeft(), m_image);
    if (m_shadow) {
        p.setPen(QColor(90, 90, 90));
        // The rectangle is shrunk by one pixel so the one-pixel outline stays inside the page's
        // pixels.
        p.drawRect(page.adjusted(0, 0, -1, -1));
    }
    if (!m_drillFrame.isEmpty()) {
        p.setPen(QPen(QColor(40, 90, 200), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(toWidget(m_drillFrame).adjusted(0, 0, -1, -1));
    }
    if (!m_highlight.isEmpty()) {
        // The highlight is widened by 2 pixels on each side and by 1 above and below, so its
        // outline does not cover the text it marks.
        const QRect h = toWidget(m_highlight).adjusted(-2, -1, 2, 1);
        p.fillRect(h, QColor(255, 210, 0, 90));
        p.setPen(QPen(QColor(230, 120, 0), 1.5));
        p.drawRect(h);
    }
}

void PageView::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void PageView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release more than 4 pixels (Manhattan distance) away from its press is treated as a drag
    // and emits nothing.
    if (event->button() != Qt::LeftButton || m_image.isNull() ||
        (event->position().toPoint() - m_pressAt).manhattanLength() > 4)
        return;
    QPointF at;
    if (toPage(event->position(), &at))
        emit clicked(at);
}

void PageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPointF at;
    if (event->button() == Qt::LeftButton && !m_image.isNull() && toPage(event->position(), &at))
        emit doubleClicked(at);
}

void PageView::mouseMoveEvent(QMouseEvent *event)
{
    QPointF at;
    if (!m_image.isNull() && toPage(event->position(), &at))
        emit hovered(at);
    QWidget::mouseMoveEvent(event);
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        emit enterPressed();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::ShiftModifier) {
        emit comparedEnterPressed();
        return;
    }
    if (m_arrowsSelect && event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
         event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        emit arrowPressed(event->key());
        return;
    }
    // The base handler ignores the event, so keys not taken here propagate to the parent widget.
    QWidget::keyPressEvent(event);
}

bool PageView::toPage(QPointF widgetPoint, QPointF *pagePoint) const
{
    // The page rectangle is built exactly as in paintEvent, so points map back through the same
    // scale and offset.
    const QRect page = toWidget(QRectF(QPointF(0, 0), m_image.deviceIndependentSize() / m_scale));
    if (!page.contains(widgetPoint.toPoint()))
        return false;
    *pagePoint = (widgetPoint - page.topLeft()) / m_scale;
    return true;
}

} // namespace report
