/*
 * Builds the sales report for a request. It loads the detailed or the summary layout according to
 * reportKind, builds the clauses once, then hands the report, clauses and ComandaRaport to the
 * matching binding.
 */
#include "query/ReportBuild.h"

#include "db/Recordset.h"
#include "query/Clauses.h"
#include "query/SummaryBinding.h"
#include "report/DetailedBinding.h"
#include "report/Report.h"

namespace query {

std::unique_ptr<report::Report> buildReport(const Request &request, const QString &groupingPeriod,
                                            db::Command &ComandaRaport)
{
    const bool detaliat = request.reportKind == QLatin1String("Detaliat");
    std::unique_ptr<report::Report> instance =
        report::Report::load(detaliat ? QStringLiteral("CRRaportVanzariUnbound")
                                      : QStringLiteral("CRRaportVanzariUnboundSimplu"));

    report::LevelSubreports subreports;
    // For a detailed report the hook runs inside buildClauses once per lstSel position, so
    // subreports is filled before bindDetailed reads it. The hook captures instance and subreports
    // by reference, and both outlive that call. A summary passes an empty hook.
    LevelSubreportHook onLevel;
    if (detaliat)
        onLevel = [&](int position) {
            report::takeLevelSubreport(*instance, position, subreports);
        };
    const Clauses clauses = buildClauses(request, onLevel);

    if (detaliat)
        report::bindDetailed(*instance, request, clauses, subreports, groupingPeriod,
                             ComandaRaport);
    else
        bindSummary(*instance, request, clauses, groupingPeriod, ComandaRaport);
    return instance;
}

} // namespace query
