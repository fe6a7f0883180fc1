#pragma once

#include <QImage>
#include <QRectF>

class QFontMetricsF;
class QPainter;
class QPagedPaintDevice;

namespace report {

class Report;
struct ChartData;
struct Item;

// Draws one laid-out page; the painter's coordinates are the page's points (1/72 inch).
void paintPage(QPainter &painter, Report &report, int pageIndex);
// Draws a group total's label that is wider than its place set a little smaller and shortened in
// the middle, and says whether it did; `metrics` are those of the label's own font on the painter.
bool paintShortenedTotal(QPainter &painter, const Item &it, const QFontMetricsF &metrics);
// Draws a chart as vectors with Qt Charts, fitted into the target rectangle.
void paintChart(QPainter &painter, const QRectF &target, const ChartData &chart);
// The category of the bar, slice or point under a point of the target a chart was drawn into,
// or -1 where the point falls on none.
int chartCategoryAt(const QRectF &target, const ChartData &chart, QPointF point);
// A page as an image, for the page view and for looking at a report.
QImage renderPage(Report &report, int pageIndex, double dotsPerInch);
// Prints pages from..to (1-based, 0 for all) on a printer or PDF writer; throws db::Error 5 when
// printing cannot start. The paper is A4 in the report's orientation unless keepPaper is set, when
// the device's own paper size and orientation are used and the pages are fitted onto them.
void printReport(Report &report, QPagedPaintDevice &device, int fromPage = 0, int toPage = 0,
                 bool keepPaper = false);

} // namespace report
