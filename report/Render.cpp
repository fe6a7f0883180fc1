#include "report/Render.h"

#include "db/Error.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/Report.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDateTimeAxis>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QRawFont>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <numbers>

using namespace Qt::StringLiterals;

namespace report {

namespace {

const QString kFontFamily = u"DejaVu Sans"_s;

// The scene size at which a chart's texts read well once it is fitted into its place on paper.
constexpr double kChartWidth = 640;

// Latin text needs no shaping; without it no ligature stands in the PDF's text for "fi" or "fl",
// so a reader's search and copy find the database's own letters.
QFont plainFont()
{
    QFont font(kFontFamily);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QFont pageFont(QPainter &painter, double size, bool bold)
{
    QFont font = plainFont();
    // Point sizes follow the device resolution; keep them in page points whatever the device is.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    font.setPointSizeF(size * 72.0 / dpi);
    font.setBold(bold);
    return font;
}

// Qt Charts reads its titles and labels as rich text: a name is escaped so that it shows as
// written, its runs of blanks kept.
QString chartText(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(u"  "_s, u" &nbsp;"_s);
    return html;
}

QStringList chartTexts(const QStringList &texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString &t : texts)
        out << chartText(t);
    return out;
}

} // namespace

namespace {

// The chart of the data in a scene of its own, at the scene size its texts read well at; the bar
// series whose figures are drawn over its bars goes to barLabels.
QChart *buildChart(QGraphicsScene &scene, const QRectF &target, const ChartData &data,
                   QBarSeries *&barLabels)
{
    auto *chart = new QChart();
    barLabels = nullptr;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTheme(QChart::ChartThemeLight);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    QFont titleFont = plainFont();
    titleFont.setPixelSize(
        kChartWidth * target.height() / std::max(1.0, target.width()) < 220 ? 13 : 15);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setTitle(chartText(data.title));
    QFont labelFont = plainFont();
    labelFont.setPixelSize(11);
    // Figures on charts read as in the rest of the report: decimal comma, dot between thousands.
    chart->setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
    chart->setLocalizeNumbers(true);
    if (data.type == u"pie") {
        auto *series = new QPieSeries();
        double sum = 0;
        for (double v : data.values)
            sum += std::fabs(v);
        for (int i = 0; i < data.categories.size(); ++i) {
            const double v = std::fabs(data.values[i]);
            QPieSlice *slice = series->append(chartText(data.categories[i]), v);
            const double share = sum > 0 ? v / sum * 100 : 0;
            slice->setLabel(
                chartText(data.categories[i] + u" ("_s + formatNumber(share, 1) + u"%)"_s));
            slice->setLabelVisible(share >= 4);
            slice->setLabelFont(labelFont);
        }
        series->setPieSize(0.62);
        chart->addSeries(series);
        chart->legend()->setVisible(false);
    } else {
        // A comparison window's figures stand beside the report's, on the same axis.
        const bool twoSeries =
            !data.compareValues.empty() && data.compareValues.size() == data.values.size();
        std::vector<double> all = data.values;
        if (twoSeries)
            all.insert(all.end(), data.compareValues.begin(), data.compareValues.end());
        // Large sums read better in thousands or millions than in seven-digit axis labels.
        double largest = 0;
        for (double v : all)
            largest = std::max(largest, std::fabs(v));
        const double unit = largest >= 1e6 ? 1e6 : largest >= 1e4 ? 1e3 : 1;
        // Points over time stand at their dates, so a long gap between sales looks long.
        const bool timeAxis =
            data.type == u"line" && data.days.size() >= 2 && data.days.size() == data.values.size();
        QAbstractAxis *axisX = nullptr;
        if (timeAxis) {
            auto *dates = new QDateTimeAxis();
            const QDate first = QDate::fromJulianDay(data.days.front());
            const QDate last = QDate::fromJulianDay(data.days.back());
            const qint64 span = data.days.back() - data.days.front();
            const qint64 pad = std::max<qint64>(1, span / 20);
            dates->setRange(first.addDays(-pad).startOfDay(), last.addDays(pad).startOfDay());
            dates->setFormat(span <= 62 ? u"dd.MM"_s : span <= 800 ? u"MM.yyyy"_s : u"yyyy"_s);
            dates->setTickCount(int(std::clamp<qint64>(span + 1, 2, 7)));
            dates->setLabelsFont(labelFont);
            axisX = dates;
        } else {
            auto *categories = new QBarCategoryAxis();
            categories->append(data.categories.isEmpty() ? QStringList{u"-"_s}
                                                         : chartTexts(data.categories));
            categories->setLabelsFont(labelFont);
            if (data.categories.size() > 8)
                categories->setLabelsAngle(-60);
            axisX = categories;
        }
        auto *axisY = new QValueAxis();
        axisY->setLabelsFont(labelFont);
        // The unit belongs to the axis, where a long title cut short cannot take it away.
        if (unit > 1) {
            axisY->setTitleFont(labelFont);
            axisY->setTitleText(unit == 1e6 ? u"milioane"_s : u"mii"_s);
        }
        double lo = 0, hi = 0;
        for (double v : all) {
            lo = std::min(lo, v / unit);
            hi = std::max(hi, v / unit);
        }
        if (hi == lo)
            hi = lo + 1;
        axisY->setRange(lo, hi + (hi - lo) * 0.08);
        // A low chart beside the lines has room for few axis labels before they are cut.
        const double sceneHeight = kChartWidth * target.height() / std::max(1.0, target.width());
        if (sceneHeight < 220)
            axisY->setTickCount(3);
        axisY->applyNiceNumbers();
        // Steps below one need their decimals, or 0,5 and 1 both read "1" on the axis.
        const double step = (axisY->max() - axisY->min()) / std::max(1, axisY->tickCount() - 1);
        axisY->setLabelFormat(u"%.%1f"_s.arg(step >= 1 - 1e-9 ? 0 : step >= 0.1 - 1e-9 ? 1 : 2));
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        if (data.type == u"bar") {
            // Bar labels show what the report's figures would: millions with two decimals,
            // thousands with one, plain values with two.
            const int places = unit == 1e3 ? 1 : 2;
            auto *set = new QBarSet(chartText(data.seriesNames.value(0, data.title)));
            for (double v : data.values)
                set->append(roundDecimal(v / unit, places));
            set->setColor(QColor(47, 94, 150));
            auto *series = new QBarSeries();
            series->append(set);
            if (twoSeries) {
                auto *other = new QBarSet(chartText(data.seriesNames.value(1)));
                for (double v : data.compareValues)
                    other->append(roundDecimal(v / unit, places));
                other->setColor(QColor(214, 140, 60));
                series->append(other);
            }
            // Labels are drawn after the chart: the series would hide a bar of zero's label.
            series->setLabelsVisible(false);
            // Pairs of bars leave no room for figures above them; the legend names the pair.
            if (data.values.size() <= 12 && !twoSeries)
                barLabels = series;
            chart->addSeries(series);
            series->attachAxis(axisX);
            series->attachAxis(axisY);
        } else {
            // The comparison window's line is dashed beside the report window's.
            const auto addLine = [&](const std::vector<double> &values, int index, QPen pen) {
                auto *series = new QLineSeries();
                for (int i = 0; i < int(values.size()); ++i)
                    series->append(timeAxis ? double(QDate::fromJulianDay(data.days[std::size_t(i)])
                                                         .startOfDay()
                                                         .toMSecsSinceEpoch())
                                            : double(i),
                                   values[std::size_t(i)] / unit);
                pen.setWidthF(2.2);
                series->setPen(pen);
                series->setPointsVisible(values.size() <= 40);
                series->setName(chartText(data.seriesNames.value(index)));
                chart->addSeries(series);
                series->attachAxis(axisX);
                series->attachAxis(axisY);
            };
            addLine(data.values, 0, QPen(QColor(178, 60, 40)));
            if (twoSeries)
                addLine(data.compareValues, 1, QPen(QColor(214, 140, 60), 1, Qt::DashLine));
        }
        chart->legend()->setVisible(twoSeries);
        if (twoSeries) {
            chart->legend()->setAlignment(Qt::AlignBottom);
            chart->legend()->setFont(labelFont);
        }
    }
    const double height = kChartWidth * target.height() / std::max(1.0, target.width());
    chart->setGeometry(QRectF(0, 0, kChartWidth, height));
    scene.addItem(chart);
    scene.setSceneRect(0, 0, kChartWidth, height);
    return chart;
}

} // namespace

void paintChart(QPainter &painter, const QRectF &target, const ChartData &data)
{
    QGraphicsScene scene;
    QBarSeries *barLabels = nullptr;
    QChart *chart = buildChart(scene, target, data, barLabels);
    const double height = kChartWidth * target.height() / std::max(1.0, target.width());
    painter.save();
    scene.render(&painter, target, QRectF(0, 0, kChartWidth, height), Qt::KeepAspectRatio);
    if (barLabels && !barLabels->barSets().isEmpty()) {
        // Each bar's figure above its end (below for a negative one), in the chart's own scale.
        const QBarSet *set = barLabels->barSets().first();
        const double scale = target.width() / kChartWidth;
        const QLocale romanian(QLocale::Romanian, QLocale::Romania);
        painter.setFont(pageFont(painter, 11 * scale, false));
        painter.setPen(Qt::black);
        const double lineHeight = 14 * scale;
        for (int i = 0; i < set->count(); ++i) {
            const double v = set->at(i);
            const QPointF end =
                chart->mapToPosition(QPointF(i, v), barLabels) * scale + target.topLeft();
            const QRectF box(end.x() - 60 * scale, v < 0 ? end.y() + scale : end.y() - lineHeight,
                             120 * scale, lineHeight - scale);
            painter.drawText(box, Qt::AlignHCenter | (v < 0 ? Qt::AlignTop : Qt::AlignBottom),
                             romanian.toString(v, 'g', 12));
        }
    }
    painter.restore();
    painter.setPen(QPen(QColor(160, 160, 160), 0.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(target);
}

int chartCategoryAt(const QRectF &target, const ChartData &data, QPointF point)
{
    if (!target.contains(point) || data.values.empty())
        return -1;
    QGraphicsScene scene;
    QBarSeries *barLabels = nullptr;
    QChart *chart = buildChart(scene, target, data, barLabels);
    if (chart->layout())
        chart->layout()->activate();
    if (chart->series().isEmpty())
        return -1;
    // The chart stands in its place scaled alike both ways, as paintChart draws it.
    const QPointF at = (point - target.topLeft()) / (target.width() / kChartWidth);
    const QRectF plot = chart->plotArea();
    QAbstractSeries *series = chart->series().first();
    if (auto *pie = qobject_cast<QPieSeries *>(series)) {
        const QPointF centre(plot.left() + plot.width() * pie->horizontalPosition(),
                             plot.top() + plot.height() * pie->verticalPosition());
        const double radius = pie->pieSize() * std::min(plot.width(), plot.height()) / 2;
        const QPointF d = at - centre;
        if (std::hypot(d.x(), d.y()) > radius)
            return -1;
        // Slices go clockwise from twelve o'clock.
        double angle = std::atan2(d.x(), -d.y()) * 180 / std::numbers::pi;
        if (angle < 0)
            angle += 360;
        const QList<QPieSlice *> slices = pie->slices();
        for (int i = 0; i < slices.size(); ++i)
            if (angle >= slices[i]->startAngle() &&
                angle < slices[i]->startAngle() + slices[i]->angleSpan())
                return i;
        return -1;
    }
    if (!plot.contains(at))
        return -1;
    // A bar's or a point's category is the one whose place on the axis is nearest.
    const bool timeAxis = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).value(0));
    int nearest = -1;
    double best = 0;
    for (int i = 0; i < int(data.values.size()); ++i) {
        const double x = timeAxis ? double(QDate::fromJulianDay(data.days[std::size_t(i)])
                                               .startOfDay()
                                               .toMSecsSinceEpoch())
                                  : double(i);
        const double distance = std::fabs(chart->mapToPosition(QPointF(x, 0), series).x() - at.x());
        if (nearest < 0 || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}

namespace {

// Glyphs and advances of plain ASCII for one font, so figures are drawn without shaping them.
struct GlyphCache
{
    QRawFont raw;
    quint32 glyphs[128];
    double advances[128];
    bool known[128] = {};
    double ascent = 0;
    double descent = 0;
};

GlyphCache &glyphCache(std::map<int, GlyphCache> &caches, double size, bool bold)
{
    const int key = int(std::lround(size * 20)) * 2 + (bold ? 1 : 0);
    auto it = caches.find(key);
    if (it != caches.end())
        return it->second;
    GlyphCache &cache = caches[key];
    QFont font = plainFont();
    font.setPixelSize(64);
    font.setBold(bold);
    cache.raw = QRawFont::fromFont(font);
    cache.raw.setPixelSize(size);
    cache.ascent = cache.raw.ascent();
    cache.descent = cache.raw.descent();
    return cache;
}

// Draws ASCII text from the cache; false when the text needs shaping after all.
bool drawAscii(QPainter &painter, GlyphCache &cache, const QString &text, bool right, bool center,
               const QRectF &rect)
{
    if (!cache.raw.isValid() || text.size() > 256)
        return false;
    QList<quint32> glyphs(text.size());
    QList<QPointF> positions(text.size());
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 128)
            return false;
        if (!cache.known[u]) {
            const QList<quint32> g = cache.raw.glyphIndexesForString(QString(QChar(u)));
            if (g.size() != 1 || (g[0] == 0 && u != u' '))
                return false;
            cache.glyphs[u] = g[0];
            cache.advances[u] = cache.raw.advancesForGlyphIndexes(g).value(0).x();
            cache.known[u] = true;
        }
        glyphs[i] = cache.glyphs[u];
        positions[i] = QPointF(x, 0);
        x += cache.advances[u];
    }
    if (x > rect.width() + 0.5)
        return false;
    double left = rect.left();
    if (right)
        left = rect.right() - x;
    else if (center)
        left = rect.left() + (rect.width() - x) / 2;
    QGlyphRun run;
    run.setRawFont(cache.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    const double baseline = rect.center().y() + (cache.ascent - cache.descent) / 2;
    painter.drawGlyphRun(QPointF(left, baseline), run);
    return true;
}

} // namespace

bool paintShortenedTotal(QPainter &painter, const Item &it, const QFontMetricsF &metrics)
{
    if (it.kind != Item::Kind::Text || it.band != Band::Type::GroupFooter || it.right ||
        metrics.horizontalAdvance(it.text) <= it.rect.width())
        return false;
    // A total's label ("Total Perioada: Saptamana 27.04.2026 - 03.05.2026") is set a little
    // smaller before it is shortened, and then from the middle of the name, so its start and its
    // end both stay.
    const double smaller =
        std::max(0.8, it.rect.width() / metrics.horizontalAdvance(it.text)) * it.size;
    const QFont fitted = pageFont(painter, smaller, it.bold);
    const QFontMetricsF fittedMetrics(fitted, painter.device());
    const qsizetype colon = it.text.indexOf(u": "_s);
    const QString lead = colon > 0 ? it.text.left(colon + 2) : QString();
    const QString name = it.text.mid(lead.size());
    const QString shown =
        lead + fittedMetrics.elidedText(name, Qt::ElideMiddle,
                                        it.rect.width() - fittedMetrics.horizontalAdvance(lead));
    const int align = Qt::AlignVCenter | (it.center ? Qt::AlignHCenter : Qt::AlignLeft);
    painter.setFont(fitted);
    painter.setPen(Qt::black);
    painter.drawText(it.rect, align | Qt::TextSingleLine, shown);
    return true;
}

void paintPage(QPainter &painter, Report &report, int pageIndex)
{
    const auto items = report.layout().pageItems(pageIndex);
    std::map<int, GlyphCache> caches;
    double lastSize = -1;
    bool lastBold = false;
    QFont font;
    QFontMetricsF metrics(font);
    painter.setPen(Qt::black);
    for (const Item &it : items) {
        switch (it.kind) {
        case Item::Kind::Line:
            painter.setPen(QPen(Qt::black, it.lineWidth));
            painter.drawLine(it.rect.topLeft(), QPointF(it.rect.right(), it.rect.top()));
            painter.setPen(Qt::black);
            break;
        case Item::Kind::Chart:
            if (it.chart)
                paintChart(painter, it.rect, *it.chart);
            painter.setPen(Qt::black);
            // A chart takes a while to draw: a window waiting for the page may repaint meanwhile.
            report.callProgressHook();
            break;
        case Item::Kind::Text: {
            // Only texts that may not fit are measured, so a page of figures stays cheap to draw.
            const bool mayOverflow = it.text.size() * it.size * 0.45 > it.rect.width();
            if (!mayOverflow && drawAscii(painter, glyphCache(caches, it.size, it.bold), it.text,
                                          it.right, it.center, it.rect))
                break;
            if (it.size != lastSize || it.bold != lastBold) {
                font = pageFont(painter, it.size, it.bold);
                painter.setFont(font);
                metrics = QFontMetricsF(font, painter.device());
                lastSize = it.size;
                lastBold = it.bold;
            }
            const int align = Qt::AlignVCenter | (it.right    ? Qt::AlignRight
                                                  : it.center ? Qt::AlignHCenter
                                                              : Qt::AlignLeft);
            if (paintShortenedTotal(painter, it, metrics)) {
                painter.setFont(font);
                break;
            }
            // No glyph is narrower than a fifth of the font's size: what lies past that many
            // characters cannot show, and is not measured.
            const auto fits = qsizetype(it.rect.width() / (it.size * 0.2)) + 2;
            const QString text = metrics.elidedText(
                it.text.size() > fits ? it.text.left(fits) + QChar(0x2026) : it.text,
                Qt::ElideRight, it.rect.width());
            painter.drawText(it.rect, align | Qt::TextSingleLine, text);
            break;
        }
        }
    }
}

QImage renderPage(Report &report, int pageIndex, double dotsPerInch)
{
    const QSizeF size = report.layout().pageSize();
    const double scale = dotsPerInch / 72.0;
    QImage image(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(int(dotsPerInch / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    paintPage(painter, report, pageIndex);
    return image;
}

void printReport(Report &report, QPagedPaintDevice &device, int fromPage, int toPage,
                 bool keepPaper)
{
    Layout &layout = report.layout();
    const int pages = layout.pageCount();
    const int first = fromPage > 0 ? std::min(fromPage, pages) : 1;
    const int last = toPage > 0 ? std::min(toPage, pages) : pages;
    const QPageLayout::Orientation orientation =
        report.definition().landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (keepPaper)
        device.setPageLayout(QPageLayout(device.pageLayout().pageSize(),
                                         device.pageLayout().orientation(), QMarginsF(0, 0, 0, 0)));
    else
        device.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        throw db::Error(kErrPrint, u"Tiparirea nu poate incepe."_s);
    // The laid-out page fitted onto the paper: the same scale on A4, smaller or larger elsewhere.
    const QSizeF page = layout.pageSize();
    const double dots = painter.device()->logicalDpiX() / 72.0;
    const QSizeF paper = device.pageLayout().fullRect(QPageLayout::Point).size();
    const double scale =
        dots * std::min(paper.width() / page.width(), paper.height() / page.height());
    for (int p = first; p <= last; ++p) {
        if (p > first)
            device.newPage();
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, report, p - 1);
        painter.restore();
    }
    painter.end();
}

} // namespace report
