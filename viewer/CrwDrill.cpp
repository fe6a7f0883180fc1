// Drill-through and the viewer's history: which line a double click asks for, and going back and
// forward between a report and the reports drilled from it without reading anything again.

#include "viewer/Crw.h"
#include "viewer/CrwMatrixView.h"

#include "report/Definition.h"
#include "report/Layout.h"
#include "report/Render.h"
#include "viewer/GroupTreeModel.h"
#include "viewer/PageView.h"

#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace report {

namespace {
// Display option 259: the group tree shown when a report opens.
constexpr int kTreeShownOption = 259;

// The middle of a comparison report's value column, of the comparison window's (compared) or of
// the report's own; -1 for a report that compares nothing.
double valueColumnMiddle(Report &report, bool compared)
{
    // The layout is only read once the report is ready, and a report without a comparison window
    // field has no comparison columns, so both cases answer -1 at once.
    if (report.definition().windowField.isEmpty() || !report.isReady())
        return -1;
    const std::vector<ColumnDef> &columns = report.definition().columns;
    // Column i spans from x[i] to x[i + 1], so the loop also stops when no right edge is left;
    // with x = {0, 100, 180} and column 1 as the wanted source, the middle is 140.
    const std::vector<double> x = report.layout().columnX();
    const QString wanted = compared ? u"CampValoareComp"_s : u"CampValoare"_s;
    for (std::size_t i = 0; i < columns.size() && i + 1 < x.size(); ++i)
        if (columns[i].source == wanted)
            return (x[i] + x[i + 1]) / 2;
    // The caller takes -1 as "no value column" and falls back to the middle of the line.
    return -1;
}
} // namespace

// The breadcrumb label, the back and forward actions and the page view's signals are all set up
// here, so it runs after the splitter, toolbar and page view exist.
void Crw::buildHistory()
{
    m_trailLabel = new QLabel(this);
    m_trailLabel->setObjectName(u"Breadcrumb"_s);
    m_trailLabel->setContentsMargins(6, 2, 6, 2);
    // It stays hidden until updateHistory finds a report behind or ahead.
    m_trailLabel->hide();
    // The label goes just above the splitter, and only when the viewer's layout is a vertical box.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(box->indexOf(m_splitter), m_trailLabel);

    auto *back = new QAction(style()->standardIcon(QStyle::SP_ArrowBack), u"Inapoi"_s, m_toolbar);
    back->setObjectName(u"cmdBack"_s);
    back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    // The shortcut fires only while focus is inside this viewer, so another viewer's Alt+Left does
    // not move this one's history.
    back->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    back->setToolTip(u"Inapoi la raportul de dinainte (Alt+Stanga)"_s);
    connect(back, &QAction::triggered, this, &Crw::back);
    auto *forward =
        new QAction(style()->standardIcon(QStyle::SP_ArrowForward), u"Inainte"_s, m_toolbar);
    forward->setObjectName(u"cmdForward"_s);
    forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    forward->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    forward->setToolTip(u"Inainte la raportul detaliat (Alt+Dreapta)"_s);
    connect(forward, &QAction::triggered, this, &Crw::forward);
    // Besides the toolbar, the actions also sit on the viewer itself, so the widget-with-children
    // shortcut context covers the viewer's whole widget tree.
    addAction(back);
    addAction(forward);
    // Both actions are inserted in front of the current first action, so back and then forward
    // lead the toolbar; on an empty toolbar nullptr makes insertAction append.
    QAction *first = m_toolbar->actions().isEmpty() ? nullptr : m_toolbar->actions().front();
    m_toolbar->insertAction(first, back);
    m_toolbar->insertAction(first, forward);

    // Enter on the selected line acts as a double click on it: on a comparison, on its value of
    // the report's window, and Shift+Enter on its value of the comparison window.
    const auto activateLine = [this](bool compared) {
        // Enter acts only on a hit that lies on the page shown and has a rectangle; with nothing
        // selected it does nothing.
        if (m_hit.page != m_page || m_hit.rect.isEmpty())
            return;
        const double x = m_report ? valueColumnMiddle(*m_report, compared) : -1;
        // A comparison line is activated at the value column's middle, at the line's height: a hit
        // centred at (300, 520) with the column middle at 140 activates (140, 520).
        activateAt(x >= 0 ? QPointF(x, m_hit.rect.center().y()) : m_hit.rect.center());
    };
    connect(m_pageView, &PageView::enterPressed, this, [activateLine] { activateLine(false); });
    connect(m_pageView, &PageView::comparedEnterPressed, this,
            [activateLine] { activateLine(true); });
    // A double click goes through activateAt, which chooses between drilling and a plain click.
    connect(m_pageView, &PageView::doubleClicked, this, &Crw::activateAt);
    connect(m_pageView, &PageView::hovered, this, &Crw::hoverAt);
    // Both history stacks are empty here, so this starts the actions disabled and the breadcrumb
    // hidden.
    updateHistory();
}

void Crw::setDrillEnabled(bool enabled, const QString &whyNot)
{
    m_drillEnabled = enabled;
    m_drillWhyNot = whyNot;
    // The tooltip explains why drilling is off; a frame left from hovering while drilling was on
    // is cleared.
    m_pageView->setToolTip(enabled ? QString() : whyNot);
    m_pageView->setDrillFrame({});
}

// The first band whose height range holds the point decides the target; the result is None while
// the report is unready or loading.
Crw::DrillTarget Crw::drillTargetAt(int page, QPointF point, bool chartCategory)
{
    DrillTarget target;
    if (!m_report || !m_report->isReady() || m_loading)
        return target;
    Layout &layout = m_report->layout();
    const bool summary = m_report->definition().summary;
    const int levels = m_report->groupLevelCount();
    const std::vector<Band> bands = layout.pageBands(page);
    auto aim = [&target](DrillTarget::Kind kind, int level, std::uint32_t index) {
        target.kind = kind;
        target.level = level;
        target.index = index;
    };
    for (std::size_t at = 0; at < bands.size(); ++at) {
        const Band &b = bands[at];
        // The range is half-open, so a point exactly on a border belongs to the lower band.
        if (point.y() < b.y || point.y() >= b.y + b.height)
            continue;
        // The band spans the full page width; hoverAt draws this rectangle as the drill frame.
        target.band = QRectF(0, b.y, layout.pageSize().width(), b.height);
        if (b.type == Band::Type::GroupChart || b.type == Band::Type::Charts) {
            // A chart drills by the bar, slice or point under the mouse, not as its group's line;
            // the page's items are made only then, for its charts.
            std::vector<Band> itemBands;
            for (const Item &it : layout.pageItems(page, itemBands))
                if (it.kind == Item::Kind::Chart && it.bandIndex == int(at) && it.chart &&
                    it.rect.contains(point))
                    target = chartTarget(b, it, point, chartCategory);
            // Resetting to an empty target also clears the band, so no frame shows over a chart
            // area that drills nowhere.
            if (target.kind != DrillTarget::Kind::Chart)
                target = {};
            break;
        }
        switch (b.type) {
        case Band::Type::Detail:
            // In a summary a detail line is the deepest group's line: with three levels it drills
            // to level 2. A summary with no levels gives no target.
            if (summary && levels > 0)
                aim(DrillTarget::Kind::Group, levels - 1, b.index);
            else if (!summary)
                aim(DrillTarget::Kind::Row, -1, b.index);
            break;
        case Band::Type::GroupHeader:
        case Band::Type::GroupFooter:
            // Group headers and footers drill only in summaries, and only when they belong to a
            // level.
            if (summary && b.level >= 0)
                aim(DrillTarget::Kind::Group, b.level, b.index);
            break;
        case Band::Type::ReportTotal:
            if (summary)
                aim(DrillTarget::Kind::Total, -1, 0);
            break;
        default:
            break;
        }
        // Only the first band holding the point is looked at, whether or not it drills.
        break;
    }
    return target;
}

// A group chart drills within its group's level and index; a chart of the whole report uses -1 and
// 0.
Crw::DrillTarget Crw::chartTarget(const Band &band, const Item &chart, QPointF point, bool category)
{
    DrillTarget target;
    target.kind = DrillTarget::Kind::Chart;
    target.level = band.type == Band::Type::GroupChart ? band.level : -1;
    target.index = band.type == Band::Type::GroupChart ? band.index : 0;
    target.band = chart.rect;
    // Without a category, as when hovering, the whole chart counts and its rectangle is the frame.
    if (!category)
        return target;
    const ChartData &plotted = *chart.chart;
    const int i = chartCategoryAt(chart.rect, plotted, point);
    // A point between bars or slices gives an empty target.
    if (i < 0)
        return {};
    // The category index goes first into the chart's groups, then into its days for a chart by
    // period; an index in neither list drills nowhere.
    if (std::size_t(i) < plotted.groups.size()) {
        // "Altele" sums many groups: it has no single line to drill to.
        if (plotted.groups[std::size_t(i)] < 0)
            return {};
        target.firstLevelGroup = plotted.groups[std::size_t(i)];
    } else if (std::size_t(i) < plotted.days.size() && plotted.period >= 0) {
        // The days are kept as Julian day numbers.
        target.periodStart = QDate::fromJulianDay(plotted.days[std::size_t(i)]);
        target.period = plotted.period;
    } else {
        return {};
    }
    return target;
}

void Crw::drillAt(QPointF pagePoint)
{
    if (!m_drillEnabled)
        return;
    // The point is stored before anything else, even when nothing gets emitted.
    m_drillPoint = pagePoint;
    if (matrixView()) {
        std::size_t row = 0;
        int column = -1;
        // The matrix asks for the row and column of the figure under the point; column -1 is the
        // row total.
        if (!m_loading && matrixCellAt(pagePoint, &row, &column))
            emit matrixDrillRequested(qsizetype(row), column);
        return;
    }
    const DrillTarget target = drillTargetAt(m_page, pagePoint);
    switch (target.kind) {
    case DrillTarget::Kind::Group:
        emit drillRequested(target.level, target.index);
        break;
    case DrillTarget::Kind::Total:
        emit drillRequested(-1, 0);
        break;
    case DrillTarget::Kind::Chart:
        emit chartDrillRequested(target.level, target.index, target.firstLevelGroup,
                                 target.periodStart, target.period);
        break;
    case DrillTarget::Kind::Row: {
        // The target index is a position in the report's order, and order maps it to the stored
        // row; at() throws when the position is out of range.
        const std::size_t row = m_report->order().at(target.index);
        const QString document = m_report->value(u"CampDocument"_s, row).toText().trimmed();
        // A row whose document field is blank emits nothing.
        if (!document.isEmpty())
            emit documentRequested(document);
        break;
    }
    case DrillTarget::Kind::None:
        break;
    }
}

void Crw::activateAt(QPointF pagePoint)
{
    // In a matrix, the click first selects the figure, then drills it.
    if (matrixView()) {
        clickAt(pagePoint);
        drillAt(pagePoint);
        return;
    }
    if (m_drillEnabled && m_report && m_report->isReady() && !m_loading &&
        drillTargetAt(m_page, pagePoint).kind != DrillTarget::Kind::None) {
        drillAt(pagePoint);
        return;
    }
    // With drilling off, or a point that drills nowhere, a double click acts as a plain click.
    clickAt(pagePoint);
}

void Crw::hoverAt(QPointF pagePoint)
{
    if (matrixView()) {
        std::size_t row = 0;
        int column = -1;
        QRectF cell;
        // The frame and status hint mark the exact cell under the mouse.
        if (m_drillEnabled && matrixCellAt(pagePoint, &row, &column, &cell)) {
            m_pageView->setCursor(Qt::PointingHandCursor);
            m_pageView->setDrillFrame(cell);
            m_status->setText(u"Dublu clic sau Enter: liniile de document din spatele cifrei"_s);
        } else if (!m_pageView->drillFrame().isEmpty()) {
            m_pageView->unsetCursor();
            m_pageView->setDrillFrame({});
            updateControls();
        }
        return;
    }
    const DrillTarget target =
        m_drillEnabled ? drillTargetAt(m_page, pagePoint, false) : DrillTarget{};
    if (target.kind == DrillTarget::Kind::None) {
        // The status line goes back to the page's once the mouse leaves a line that drills.
        if (!m_pageView->drillFrame().isEmpty()) {
            m_pageView->unsetCursor();
            m_pageView->setDrillFrame({});
            updateControls();
        }
        return;
    }
    m_pageView->setCursor(Qt::PointingHandCursor);
    m_pageView->setDrillFrame(target.band);
    // The hint says what a double click on this kind of target would open.
    m_status->setText(
        target.kind == DrillTarget::Kind::Row ? u"Dublu clic: toate liniile documentului"_s
        : target.kind == DrillTarget::Kind::Chart
            ? u"Dublu clic pe o bara sau o felie: liniile de document din spatele ei"_s
        : target.kind == DrillTarget::Kind::Total
            ? u"Dublu clic: liniile de document ale totalului raportului"_s
            : u"Dublu clic: liniile de document din spatele acestei linii"_s);
}

Crw::Visit Crw::currentVisit() const
{
    // The snapshot shares the report's ownership through m_owned, so a report left behind stays
    // alive in the history.
    return {m_report, m_owned, m_page, m_scroll->verticalScrollBar()->value(), m_hit, m_trail,
            // A page turned and not yet drawn is drawn again when it comes back.
            m_renderTimer.isActive() ? QImage() : m_pageView->page(), m_pageView->pixelsPerPoint()};
}

void Crw::keepVisit(std::vector<Visit> &history)
{
    // Each push clears the image of the one entry that has just fallen out of the last kPagesKept,
    // so only the entries nearest the top hold drawn pages; restore draws the others again.
    history.push_back(currentVisit());
    // Pages kept as drawn cost memory: only the nearest reports keep theirs.
    if (history.size() > kPagesKept)
        history[history.size() - kPagesKept - 1].image = QImage();
}

void Crw::showDrilled(std::unique_ptr<Report> report, const QString &trail)
{
    // A null report leaves the view and history unchanged.
    if (!report)
        return;
    keepVisit(m_back);
    // A new drill starts a new branch: everything that was ahead is dropped.
    dropVisits(m_forward);
    std::shared_ptr<Report> owned(std::move(report));
    m_restoring = true;
    // m_restoring is raised only for the setReport call, as in restore.
    setReport(owned.get());
    m_restoring = false;
    // The drilled report is owned here, which moves ownership from the local shared pointer; the
    // previous owner lives on in the visit just kept.
    m_owned = std::move(owned);
    m_trail = trail;
    updateHistory();
    // The drilled report has not been read yet, so view() reads it.
    view();
}

void Crw::back()
{
    // Going back and forward is blocked while printing.
    if (m_back.empty() || m_printing)
        return;
    // The current report is kept on the other stack before the target is taken, so the step can be
    // undone.
    keepVisit(m_forward);
    Visit visit = std::move(m_back.back());
    m_back.pop_back();
    restore(std::move(visit));
}

void Crw::forward()
{
    if (m_forward.empty() || m_printing)
        return;
    keepVisit(m_back);
    Visit visit = std::move(m_forward.back());
    m_forward.pop_back();
    restore(std::move(visit));
}

void Crw::restore(Visit visit)
{
    m_restoring = true;
    setReport(visit.report);
    m_restoring = false;
    m_owned = std::move(visit.owned);
    m_trail = visit.trail;
    updateHistory();
    // A visit may hold no report; then nothing is shown beyond the history state.
    if (!m_report)
        return;
    if (!m_report->isReady()) {
        // Left before its rows were read: it reads them now.
        view();
        return;
    }
    // Its rows are read and grouped already: the page is drawn again, nothing runs.
    m_treeModel->setReport(m_report);
    // The group tree shows only when the display option asks for it and the report has group
    // levels.
    m_tree->setVisible(displayOption(kTreeShownOption) && m_report->groupLevelCount() > 0);
    m_page = visit.page;
    // Its page as it was drawn, unless the view's size or zoom has changed since.
    const double scale = fittedScale(m_report->layout().pageSize());
    // The kept image is used only if the fitted scale and the screen's pixel ratio still match:
    // after zooming from 1.0 to 1.25, the page is rendered again.
    if (!visit.image.isNull() && visit.scale == scale &&
        visit.image.devicePixelRatio() == devicePixelRatioF()) {
        m_scale = scale;
        m_pageView->setPage(visit.image, scale);
    } else {
        renderCurrent();
    }
    // The scroll position is set after the page, since the scroll bar clamps values to its current
    // range.
    m_scroll->verticalScrollBar()->setValue(visit.scroll);
    m_hit = visit.hit;
    // The highlight comes back only when the kept hit lies on the restored page.
    if (m_hit.page == m_page)
        m_pageView->setHighlight(m_hit.rect);
    updateControls();
    emit pageShown(m_page);
}

QString Crw::trail() const
{
    return m_trail;
}

void Crw::updateHistory()
{
    if (QAction *a = action(u"cmdBack"_s))
        a->setEnabled(!m_back.empty());
    if (QAction *a = action(u"cmdForward"_s))
        a->setEnabled(!m_forward.empty());
    // The label may not exist yet when this runs.
    if (!m_trailLabel)
        return;
    // The breadcrumb shows only while there is a report behind or ahead; an empty trail reads as
    // the top-level summary.
    const bool show = !m_back.empty() || !m_forward.empty();
    m_trailLabel->setText(m_trail.isEmpty() ? u"Sumar"_s : m_trail);
    m_trailLabel->setVisible(show);
}

void Crw::forgetHistory()
{
    dropVisits(m_back);
    dropVisits(m_forward);
    // The shown report's ownership goes to a dropped entry holding nothing else, so it is released
    // with the other visits rather than at once.
    if (m_owned) {
        m_dropped.push_back({});
        m_dropped.back().owned = std::move(m_owned);
    }
    m_trail.clear();
    updateHistory();
}

void Crw::dropVisits(std::vector<Visit> &visits)
{
    // Released once the report shown next has its first page, and never under a summing of
    // charts that may still be reading one of them.
    for (Visit &visit : visits)
        m_dropped.push_back(std::move(visit));
    visits.clear();
    // The release waits for the event loop; releaseDropped frees nothing while a load or a chart
    // summing runs, and the entries wait for a later call.
    QTimer::singleShot(0, this, &Crw::releaseDropped);
}

void Crw::releaseDropped()
{
    if (!m_loading && m_chartFrames == 0)
        m_dropped.clear();
}

} // namespace report
