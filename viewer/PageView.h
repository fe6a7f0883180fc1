#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

namespace report {

// One page of the report as an image at the zoom chosen, with the current hit or clicked value
// outlined; clicks are handed on in page points.
class PageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    // The page image and the scale it was drawn at (pixels per point).
    void setPage(const QImage &image, double pixelsPerPoint);
    void clearPage();
    void setHighlight(const QRectF &pointsRect);
    QRectF highlight() const { return m_highlight; }
    // The thin frame around the line a double click would drill; empty for none.
    void setDrillFrame(const QRectF &pointsRect);
    QRectF drillFrame() const { return m_drillFrame; }
    void setShadow(bool on);
    // The arrow keys move a selection over the page's figures instead of scrolling it.
    void setArrowsSelect(bool on) { m_arrowsSelect = on; }
    bool hasPage() const { return !m_image.isNull(); }
    const QImage &page() const { return m_image; }
    double pixelsPerPoint() const { return m_scale; }
    // Where a rectangle in page points lies in this widget.
    QRect toWidget(const QRectF &pointsRect) const;
    QSize sizeHint() const override;

signals:
    void clicked(QPointF pagePoint);
    void doubleClicked(QPointF pagePoint);
    // The mouse moved over the page (page points).
    void hovered(QPointF pagePoint);
    // Enter pressed on the page.
    void enterPressed();
    // Shift+Enter: the selected line's figure of the comparison window.
    void comparedEnterPressed();
    // An arrow key, while the arrows select.
    void arrowPressed(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static constexpr int kMargin = 12;
    QImage m_image;
    double m_scale = 1;
    QRectF m_highlight;
    QRectF m_drillFrame;
    bool m_shadow = true;
    bool m_arrowsSelect = false;
    QPoint m_pressAt;
    // Where a point of this widget lies on the page, in page points; false off the page.
    bool toPage(QPointF widgetPoint, QPointF *pagePoint) const;
};

} // namespace report
