// The window's answer to the viewer's drill-through: the detailed report behind a summary line,
// built from the request the summary was built from (not from the controls, which may have changed
// since), shown in the same viewer, which keeps the way back.

#include "window/RaportFlow.h"

#include "binding/Drill.h"
#include "binding/MatrixBinding.h"
#include "db/Error.h"
#include "query/Clauses.h"
#include "report/Format.h"
#include "report/Report.h"
#include "window/RptStoc.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace window {

namespace {

// The window's number for an error that is not the database's.
constexpr long kErrUnexpected = 440;

} // namespace

void RaportFlow::showDrilled(const query::Request &base, const binding::DrillPath &path,
                             const QString &figure, binding::DrillWindow window)
{
    db::Command command{&w.connection(), QString()};
    std::unique_ptr<report::Report> drilled =
        binding::buildDrilledReport(base, m_builtPeriod, path, command, figure, window);
    // Reports left behind by a new history are gone: their entries go too.
    std::erase_if(m_drilled, [](const Drilled &d) { return d.report.isNull(); });
    m_drilled.push_back({drilled.get(), base, path, window});
    m_crw->showDrilled(std::move(drilled),
                       binding::drillRequest(base, m_builtPeriod, path, window).trail);
}

void RaportFlow::onDrillRequested(int level, quint32 group)
{
    report::Report *shown = m_crw->report();
    // Only the summary the window built knows the request behind its lines.
    if (!shown || shown != m_raportSimplu.report.get() || m_builtRequest.reportKind != u"Sumar"_s)
        return;
    try {
        const binding::DrillPath path =
            level < 0 ? binding::DrillPath{} : binding::drillPath(*shown, level, group);
        // A comparison's figure of the other window opens that window's lines.
        const binding::DrillWindow window = binding::drillWindowAt(*shown, m_crw->drillPoint().x());
        showDrilled(m_builtRequest, path, binding::drillFigure(*shown, level, group, window),
                    window);
    } catch (const db::Error &e) {
        errorPath(e.number(), e.description());
    } catch (const std::exception &e) {
        errorPath(kErrUnexpected, QString::fromUtf8(e.what()));
    }
}

void RaportFlow::onMatrixDrillRequested(qsizetype row, int column)
{
    report::Report *shown = m_crw->report();
    const report::Matrix *matrix = m_crw->matrix();
    if (!shown || !matrix || shown != m_raportSimplu.report.get() || row < 0 ||
        std::size_t(row) >= matrix->rows().size())
        return;
    try {
        const report::Matrix::Row &r = matrix->rows()[std::size_t(row)];
        // The drilled report names the figure as the cell shows it, rounded the same way.
        const QString figure =
            report::formatNumber(column < 0 ? r.total.value : r.at(column).value, 2);
        showDrilled(m_builtRequest,
                    binding::matrixDrillPath(*shown, *matrix, std::size_t(row), column), figure);
    } catch (const db::Error &e) {
        errorPath(e.number(), e.description());
    } catch (const std::exception &e) {
        errorPath(kErrUnexpected, QString::fromUtf8(e.what()));
    }
}

void RaportFlow::onDocumentRequested(const QString &document)
{
    if (m_builtRequest.reportKind.isEmpty())
        return;
    try {
        // A drilled report's document is searched in the dates that report read: those of the
        // comparison window when its lines came from there.
        query::Request base = m_builtRequest;
        report::Report *shown = m_crw->report();
        const auto drilled = std::find_if(m_drilled.begin(), m_drilled.end(),
                                          [shown](const Drilled &d) { return d.report == shown; });
        if (shown && drilled != m_drilled.end())
            base =
                binding::drillRequest(drilled->base, m_builtPeriod, drilled->path, drilled->window)
                    .request;
        showDrilled(binding::documentLinesRequest(base),
                    {{u"Document Client"_s, document, {}, -1}});
    } catch (const db::Error &e) {
        errorPath(e.number(), e.description());
    } catch (const std::exception &e) {
        errorPath(kErrUnexpected, QString::fromUtf8(e.what()));
    }
}

void RaportFlow::onChartDrillRequested(int level, quint32 group, qint64 firstLevelGroup,
                                       QDate periodStart, int period)
{
    report::Report *shown = m_crw->report();
    if (!shown || m_builtRequest.reportKind.isEmpty())
        return;
    // The line a chart stands for is added to the one its report was drilled from.
    query::Request base = m_builtRequest;
    binding::DrillPath path;
    binding::DrillWindow window = binding::DrillWindow::Report;
    if (shown != m_raportComplet.report.get() && shown != m_raportSimplu.report.get()) {
        const auto it = std::find_if(m_drilled.begin(), m_drilled.end(),
                                     [shown](const Drilled &d) { return d.report == shown; });
        if (it == m_drilled.end())
            return;
        base = it->base;
        path = it->path;
        window = it->window;
    }
    try {
        auto add = [&path](const binding::DrillPath &more) {
            for (const binding::DrillValue &v : more)
                if (std::none_of(path.begin(), path.end(), [&v](const binding::DrillValue &p) {
                        return p.level == v.level && p.period < 0;
                    }))
                    path.push_back(v);
        };
        if (level >= 0)
            add(binding::drillPath(*shown, level, group));
        if (firstLevelGroup >= 0)
            add(binding::drillPath(*shown, 0, std::uint32_t(firstLevelGroup)));
        if (period >= 0)
            path.push_back({QString::fromUtf16(query::kLevelTexts[query::kDataDocumentului]),
                            {},
                            periodStart,
                            period});
        showDrilled(base, path, {}, window);
    } catch (const db::Error &e) {
        errorPath(e.number(), e.description());
    } catch (const std::exception &e) {
        errorPath(kErrUnexpected, QString::fromUtf8(e.what()));
    }
}

} // namespace window
