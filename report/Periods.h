#pragma once

#include <QDate>
#include <QString>

namespace report {

// Group conditions of a date level: the period a date falls in.
enum class Period {
    Day = 0,
    Week = 1,
    TwoWeeks = 2,
    HalfMonth = 3,
    Month = 4,
    Quarter = 5,
    HalfYear = 6,
    Year = 7,
};

inline bool isValidPeriodCode(long code)
{
    return code >= 0 && code <= 7;
}

// First day of the period that holds the date.
QDate periodStart(const QDate &date, Period period);
// Last day of the period that starts on the given day.
QDate periodEnd(const QDate &start, Period period);
// The period as an accountant reads it, in Romanian ("Mai 2003", "Trimestrul II 2003").
QString periodLabel(const QDate &start, Period period);

// Julian day of the period start, for fast grouping of day numbers.
qint64 periodStartDay(qint64 julianDay, Period period);

} // namespace report
