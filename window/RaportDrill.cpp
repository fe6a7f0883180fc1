// The window's answer to the viewer's drill-through: the detailed report behind a summary line,
// built from the request the summary was built from (not from the controls, which may have changed
// since), shown in the same viewer, which keeps the way back.

#include "window/RaportFlow.h"

#include "binding/Drill.h"
#include "db/Error.h"
#include "report/Report.h"
#include "window/RptStoc.h"

using namespace Qt::StringLiterals;

namespace window {

namespace {

// The window's number for an error that is not the database's.
constexpr long kErrUnexpected = 440;

void showDrilled(report::Crw &viewer, db::Connection &connection, const query::Request &request,
                 const QString &period, const binding::DrillPath &path, const QString &figure = {},
                 binding::DrillWindow window = binding::DrillWindow::Report)
{
    db::Command command{&connection, QString()};
    std::unique_ptr<report::Report> drilled =
        binding::buildDrilledReport(request, period, path, command, figure, window);
    viewer.showDrilled(std::move(drilled),
                       binding::drillRequest(request, period, path, window).trail);
}

} // namespace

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
        showDrilled(*m_crw, w.connection(), m_builtRequest, m_builtPeriod, path,
                    binding::drillFigure(*shown, level, group, window), window);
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
        const query::Request request = binding::documentLinesRequest(m_builtRequest);
        showDrilled(*m_crw, w.connection(), request, m_builtPeriod,
                    {{u"Document Client"_s, document, {}}});
    } catch (const db::Error &e) {
        errorPath(e.number(), e.description());
    } catch (const std::exception &e) {
        errorPath(kErrUnexpected, QString::fromUtf8(e.what()));
    }
}

} // namespace window
