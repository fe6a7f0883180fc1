#pragma once

// Fits the report definitions through the module's own bindings, as a request from the window
// would, then feeds them a fixture's rows in place of the statement the binding built.

#include "binding/DetailedBinding.h"
#include "binding/SummaryBinding.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "query/Clauses.h"
#include "query/Request.h"
#include "report/Report.h"

#include <QDate>
#include <QStringList>

namespace modulebinding {

// The lstSel text of a grouping column ("CodClientG" is "Cod Client", "DataG" "Data Documentului").
inline QString levelText(const QString &alias)
{
    for (int i = 0; i < query::kLevelCount; ++i)
        if (alias == QStringView(query::kLevelAliases[std::size_t(i)]))
            return QString::fromUtf16(query::kLevelTexts[std::size_t(i)]);
    return alias;
}

inline query::Request request(bool detailed, const QStringList &aliases, const QDate &from,
                              const QDate &to)
{
    query::Request r;
    r.reportKind = detailed ? QStringLiteral("Detaliat") : QStringLiteral("Sumar");
    r.fromDate = from;
    r.toDate = to;
    r.currency = QStringLiteral("Lei");
    r.currencies = QStringList{QStringLiteral("Lei")};
    r.documentSelection = QStringLiteral("Avize si Facturi");
    for (const QString &alias : aliases)
        r.levels << levelText(alias);
    return r;
}

inline void setOtherPeriod(report::Report &report, const QStringList &aliases, long code)
{
    const int p = int(aliases.indexOf(QStringLiteral("DataG")));
    if (p >= 0 && code != binding::groupConditionCode(binding::periodText(code)))
        report.area(p + 3).setGroupCondition(code);
}

// The module's detailed binding (every "Detaliat" request), fed by the given command.
inline void bindDetailed(report::Report &report, db::Connection &connection,
                         const QStringList &aliases, long periodCode, const QString &command,
                         const QDate &from = QDate(2003, 5, 1),
                         const QDate &to = QDate(2004, 1, 31))
{
    const query::Request req = request(true, aliases, from, to);
    binding::LevelSubreports subreports;
    const query::Clauses clauses = query::buildClauses(
        req, [&](int position) { binding::takeLevelSubreport(report, position, subreports); });
    db::Command ComandaRaport;
    ComandaRaport.activeConnection = &connection;
    binding::bindDetailed(report, req, clauses, subreports, binding::periodText(periodCode),
                          ComandaRaport);
    setOtherPeriod(report, aliases, periodCode);
    report.attachCommand(&connection, command);
}

// The module's summary binding, fed by the given command.
inline void bindSummary(report::Report &report, db::Connection &connection,
                        const QStringList &aliases, long periodCode, const QString &command,
                        const QDate &from = QDate(2003, 5, 1), const QDate &to = QDate(2003, 5, 31))
{
    const query::Request req = request(false, aliases, from, to);
    const query::Clauses clauses = query::buildClauses(req);
    db::Command ComandaRaport;
    ComandaRaport.activeConnection = &connection;
    binding::bindSummary(report, req, clauses, binding::periodText(periodCode), ComandaRaport);
    setOtherPeriod(report, aliases, periodCode);
    report.attachCommand(&connection, command);
}

} // namespace modulebinding
