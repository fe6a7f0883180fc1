/*
 * Checks that a foreign-currency report has a non-zero rate on each date that has documents. For
 * the outgoing table and then the internal one, a query lists the interval's document dates whose
 * rate row is missing or zero; the first table with any gaps gives the count and first date.
 * VerificaCursFerestre repeats the check for a comparison window, and mesaj turns a failed result
 * into the warning text.
 */
#include "query/VerificaCurs.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "query/Clauses.h"
#include "query/Comparison.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace query {

namespace {

// The RIGHT JOIN keeps every document date even without a [Curs Valutar] row. GROUP BY makes one
// row per date, and HAVING keeps the dates with no rate row or a zero rate, so the row count is
// the number of lacking days.
QString rateGaps(const QString &table, const QString &hint, const QString &currency,
                 const QDate &from, const QDate &to)
{
    const QString rate = u"[Curs Valutar].["_s + bracketed(currency) + u']';
    return u" SELECT "_s + table + u".[Data Documentului], [Curs Valutar].Data, "_s + rate +
           u" FROM [Curs Valutar]"_s + hint + u" RIGHT JOIN "_s + table + hint +
           u" ON [Curs Valutar].Data = "_s + table + u".[Data Documentului] "_s + u" WHERE "_s +
           table + u".[Data Documentului] BETWEEN '"_s + sqlDate(from) + u"' AND '"_s +
           sqlDate(to) + u"' GROUP BY "_s + table +
           u".[Data Documentului], [Curs Valutar].Data, "_s + rate +
           u" HAVING ((([Curs Valutar].Data) Is Null) OR "_s + rate + u"=0) Order by "_s + table +
           u".[Data Documentului];"_s;
}

// The first row's date (a 'yyyy-mm-dd' text on SQLite, a date on SQL Server) as a QDate.
QDate firstDate(const db::Recordset &rows)
{
    const QVariant value = rows.value(0);
    QDate date = value.toDate();
    if (!date.isValid())
        date = QDate::fromString(value.toString().left(10), u"yyyy-MM-dd");
    return date;
}

} // namespace

QString rateGapsIesiri(const QString &currency, const QDate &from, const QDate &to)
{
    return rateGaps(u"CAP_IESIRI"_s, QString(), currency, from, to);
}

QString rateGapsDocIntE(const QString &currency, const QDate &from, const QDate &to)
{
    return rateGaps(u"CapDocIntE"_s, u" with(nolock)"_s, currency, from, to);
}

QString CursVerificat::mesaj() const
{
    if (ok || zileLipsa == 0)
        return QString();
    const QString text = u"Atentie, nu este introdus cursul valutar pentru "_s +
                         QString::number(zileLipsa) + u" zile,\r\nincepand cu data de "_s +
                         QLocale().toString(primaZi, u"dd-MMM-yyyy");
    // When two windows are compared, the warning is prefixed with the window it is about.
    return fereastra.isEmpty() ? text : u"Perioada "_s + fereastra + u":\r\n"_s + text;
}

CursVerificat VerificaCursFerestre(db::Connection &priza, const QString &currency,
                                   const QDate &from, const QDate &to,
                                   const std::optional<DateWindow> &comparisonWindow)
{
    if (!comparisonWindow)
        return VerificaCurs(priza, currency, from, to);
    const DateWindow report{from, to};
    // The report window is checked first; the comparison window is checked only if the report
    // window passes.
    for (const DateWindow &window : {report, *comparisonWindow}) {
        CursVerificat curs = VerificaCurs(priza, currency, window.from, window.to);
        if (!curs.ok) {
            curs.fereastra = windowText(window);
            return curs;
        }
    }
    return {};
}

CursVerificat VerificaCurs(db::Connection &priza, const QString &currency, const QDate &from,
                           const QDate &to)
{
    if (currency == u"Lei")
        return {};
    try {
        for (const QString &statement :
             {rateGapsIesiri(currency, from, to), rateGapsDocIntE(currency, from, to)}) {
            db::Recordset rsLucru;
            rsLucru.open(statement, priza);
            // BOF and EOF both true means no rows, so this table has no gaps and the next is
            // checked.
            if (rsLucru.bof() && rsLucru.eof()) {
                rsLucru.close();
                continue;
            }
            rsLucru.moveFirst();
            // Rows are ordered by date, so the first row holds the earliest lacking day.
            CursVerificat lipsa{false, rsLucru.recordCount(), firstDate(rsLucru), QString()};
            rsLucru.close();
            return lipsa;
        }
        return {};
    } catch (const std::exception &) {
        // A failed check refuses the report without a message of its own.
        return {false, 0, QDate(), QString()};
    }
}

} // namespace query
