#include "query/Comparison.h"

namespace query {

bool comparisonFromText(const QString &text, Comparison &comparison)
{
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

DateWindow comparisonWindow(const DateWindow &report, Comparison comparison)
{
    switch (comparison) {
    case Comparison::None:
        break;
    case Comparison::PreviousYear:
        // QDate::addYears keeps the day within the month, so 29 February lands on 28 February.
        return {report.from.addYears(-1), report.to.addYears(-1)};
    case Comparison::PreviousPeriod: {
        const qint64 days = report.from.daysTo(report.to) + 1;
        return {report.from.addDays(-days), report.from.addDays(-1)};
    }
    }
    return report;
}

QString windowText(const DateWindow &window)
{
    return window.from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
           window.to.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace query
