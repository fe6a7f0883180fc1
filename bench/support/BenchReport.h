#pragma once

// What the report benchmarks share: a year-long request as the window would make it, and the
// report built from it the way the window builds it.

#include "binding/ReportBuild.h"
#include "binding/SummaryBinding.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "query/Request.h"
#include "report/Report.h"

#include <QDate>
#include <QStringList>

#include <memory>

namespace bench {

inline query::Request request(const QString &kind, const QStringList &levels, QDate from, QDate to)
{
    query::Request r;
    r.reportKind = kind;
    r.fromDate = from;
    r.toDate = to;
    r.currency = QStringLiteral("Lei");
    r.currencies = {QStringLiteral("Lei"), QStringLiteral("EUR"), QStringLiteral("USD"),
                    QStringLiteral("GBP")};
    r.documentSelection = QStringLiteral("Avize si Facturi");
    r.temporaryExports = true;
    r.levels = levels;
    return r;
}

// The report fitted to the request with the window's own bindings; sql receives its statement.
inline std::unique_ptr<report::Report> fit(const query::Request &req, db::Connection &connection,
                                           long period, QString *sql = nullptr)
{
    db::Command command{&connection, QString()};
    auto report = binding::buildReport(req, binding::periodText(period), command);
    if (sql)
        *sql = command.commandText;
    return report;
}

} // namespace bench
