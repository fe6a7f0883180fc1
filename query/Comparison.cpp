/*
 * Maps cmbComparatie texts to Comparison values, and formats a date window as two dd.MM.yyyy dates
 * joined by " - ".
 */
#include "query/Comparison.h"

namespace query {

bool comparisonFromText(const QString &text, Comparison &comparison)
{
    // Exact, case-sensitive match; for an unknown text the out-parameter is left unchanged and
    // false is returned.
    if (text == QStringView(kComparatieFara))
        comparison = Comparison::None;
    else if (text == QStringView(kComparatieAnPrecedent))
        comparison = Comparison::PreviousYear;
    else if (text == QStringView(kComparatiePerioadaPrecedenta))
        comparison = Comparison::PreviousPeriod;
    else
        return false;
    return true;
}

QString windowText(const DateWindow &window)
{
    return window.from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
           window.to.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace query
