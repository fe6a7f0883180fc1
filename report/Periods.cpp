/*
 * Turns a period's first day into the label a report shows for it: a day as its date, weeks and
 * half-months as a span ending at periodEnd, and longer periods by month name, quarter numeral,
 * half or year.
 */
#include "report/Periods.h"

#include "report/Format.h"

using namespace Qt::StringLiterals;

namespace report {

namespace {

const char *const kMonths[] = {"Ianuarie",   "Februarie", "Martie",    "Aprilie",
                               "Mai",        "Iunie",     "Iulie",     "August",
                               "Septembrie", "Octombrie", "Noiembrie", "Decembrie"};

} // namespace

QString periodLabel(const QDate &start, Period period)
{
    // An invalid date returns an empty label here, before kMonths is indexed with its month.
    if (!start.isValid())
        return {};
    const QString month = QString::fromLatin1(kMonths[start.month() - 1]);
    switch (period) {
    case Period::Day:
        return formatDate(start);
    case Period::Week:
        return u"Saptamana "_s + formatDate(start) + u" - "_s +
               formatDate(periodEnd(start, period));
    case Period::TwoWeeks:
    case Period::HalfMonth:
        return formatDate(start) + u" - "_s + formatDate(periodEnd(start, period));
    case Period::Month:
        return month + u' ' + QString::number(start.year());
    // The quarter comes from the start month, e.g. May: (5 - 1) / 3 = 1, giving "Trimestrul II".
    case Period::Quarter: {
        static const char *const roman[] = {"I", "II", "III", "IV"};
        return u"Trimestrul "_s + QString::fromLatin1(roman[(start.month() - 1) / 3]) + u' ' +
               QString::number(start.year());
    }
    case Period::HalfYear:
        return (start.month() <= 6 ? u"Semestrul I "_s : u"Semestrul II "_s) +
               QString::number(start.year());
    case Period::Year:
        return u"Anul "_s + QString::number(start.year());
    }
    // A period value that no case matches is labelled by its start date.
    return formatDate(start);
}

} // namespace report
