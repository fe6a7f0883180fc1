#pragma once

// What the report benchmarks share: a year-long request as the window would make it, and the
// report built from it the way the window builds it.

#include "binding/ReportBuild.h"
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

// cmbGrDAta's text for a date level's group condition code.
inline QString periodName(long code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Saptamanal");
    case 4:
        return QStringLiteral("Lunar");
    case 5:
        return QStringLiteral("Trimestial");
    case 6:
        return QStringLiteral("Semestrial");
    case 7:
        return QStringLiteral("Anual");
    default:
        return QStringLiteral("Zilnic");
    }
}

// The report fitted to the request with the window's own bindings; sql receives its statement.
inline std::unique_ptr<report::Report> fit(const query::Request &req, db::Connection &connection,
                                           long period, QString *sql = nullptr)
{
    db::Command command{&connection, QString()};
    auto report = query::buildReport(req, periodName(period), command);
    if (sql)
        *sql = command.commandText;
    return report;
}

} // namespace bench
