#pragma once

#include "query/Comparison.h"

#include <QDate>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace query {

// The two statements that look for document dates of the interval without a usable rate.
QString rateGapsIesiri(const QString &currency, const QDate &from, const QDate &to);
QString rateGapsDocIntE(const QString &currency, const QDate &from, const QDate &to);

// What the rate check found for a currency and an interval.
struct CursVerificat
{
    // A report in this currency may be built: "Lei", or a rate row other than 0 exists for every
    // date with documents.
    bool ok = true;
    // When not ok: how many dates with documents lack a usable rate, and the first of them; 0 when
    // the check itself failed, which refuses the report without a word to the user.
    int zileLipsa = 0;
    QDate primaZi;
    // The window the check is about, in full dates, when the report compares two windows.
    QString fereastra;

    // The warning the user is shown, under kTitluCursLipsa; empty when there is nothing to say.
    QString mesaj() const;
};

inline constexpr char16_t kTitluCursLipsa[] = u"Curs valutar incomplet introdus";

// Looks for dates of the interval without a usable rate in the currency, first among the outgoing
// documents, then among the internal ones; the caller tells the user.
CursVerificat VerificaCurs(db::Connection &priza, const QString &currency, const QDate &from,
                           const QDate &to);
// The same check for the report's window and, when the request compares, for the comparison
// window; the first window found lacking a rate is named in the answer.
CursVerificat VerificaCursFerestre(db::Connection &priza, const QString &currency,
                                   const QDate &from, const QDate &to,
                                   const std::optional<DateWindow> &comparisonWindow);

} // namespace query
