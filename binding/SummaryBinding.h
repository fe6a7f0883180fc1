#pragma once

#include "query/Clauses.h"
#include "query/Request.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

namespace db {
class Connection;
struct Command;
} // namespace db
namespace report {
class Report;
}

namespace binding {

// The engine's group-condition code for a grouping period of cmbGrDAta ("Zilnic" 0, "Saptamanal" 1,
// "Lunar" 4, "Trimestial" 5, "Semestrial" 6, "Anual" 7); throws db::Error 13 for any other text.
long groupConditionCode(const QString &period);
// cmbGrDAta's text for a group-condition code; "Zilnic" for the codes the window does not offer.
QString periodText(long code);

// The date separator of a locale's short date format ("." in Romanian, "/" in American English).
QString dateSeparator(const QLocale &locale);
// The interval as FormulaInterval shows it: 'dd/MM/yyyy - dd/MM/yyyy', single quotes included,
// with the "/" replaced by the date separator of the locale the module runs in.
QString intervalFormula(const QDate &from, const QDate &to, const QLocale &locale = QLocale());
// A text as a formula literal: between single quotes, its own quotes doubled.
QString formulaLiteral(const QString &text);

// Fits the summary report to the request: its fields take the statement's column names, the
// interval and the currency go into its formulas, the levels beyond lstSel go, each kept level
// groups on its column (the date level on DataF by the chosen period), and the command is attached.
// The command's text is set here. Engine errors pass to the caller.
// Counts, once the rows are read, the lines the counting statements find (empty ones are
// skipped), for a report whose rows are sums; a failed count counts nothing.
std::function<std::size_t()> linesWithoutRateCount(db::Connection *connection,
                                                   const QStringList &statements);

void bindSummary(report::Report &RaportSimplu, const query::Request &request,
                 const query::Clauses &clauses, const QString &groupingPeriod,
                 db::Command &ComandaRaport);

} // namespace binding
