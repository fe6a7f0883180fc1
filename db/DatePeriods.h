#pragma once

// The calendar periods dates are grouped and compared by, and the arithmetic of their bounds,
// shared by the statements' comparison windows and the report engine's date groups.

#include <QDate>

namespace db {

// The values are the date level's group condition codes (cmbGrDAta): weeks start on Monday and
// are ISO weeks, two weeks are counted from a fixed Monday.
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

// First day of the period that holds the date.
QDate periodStart(const QDate &date, Period period);
// Last day of the period that starts on the given day.
QDate periodEnd(const QDate &start, Period period);
// Julian day of the period start, for fast grouping of day numbers.
qint64 periodStartDay(qint64 julianDay, Period period);

} // namespace db
