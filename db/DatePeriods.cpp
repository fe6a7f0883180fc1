/*
 * Maps a date to the first and last day of the calendar period that holds it, and a Julian day
 * number to its period's first day. periodEnd expects a start as periodStart returns it.
 * periodStartDay works out days, weeks and fortnights on numbers alone and goes through QDate only
 * for the other periods.
 */
#include "db/DatePeriods.h"

namespace db {

namespace {

// Two-week periods are counted from a fixed Monday, so a fortnight never depends on the data.
const qint64 kFortnightAnchor = QDate(2001, 1, 1).toJulianDay();

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward minus infinity, so days before the anchor fall in the fortnight before it:
    // floorDiv(-3, 14) gives -1, where plain division gives 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

QDate periodStart(const QDate &date, Period period)
{
    if (!date.isValid())
        return {};
    switch (period) {
    case Period::Day:
        return date;
    case Period::Week:
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so a Sunday moves back six days.
        return date.addDays(1 - date.dayOfWeek());
    case Period::TwoWeeks: {
        const qint64 day = date.toJulianDay();
        return QDate::fromJulianDay(kFortnightAnchor + floorDiv(day - kFortnightAnchor, 14) * 14);
    }
    case Period::HalfMonth:
        return QDate(date.year(), date.month(), date.day() <= 15 ? 1 : 16);
    case Period::Month:
        return QDate(date.year(), date.month(), 1);
    case Period::Quarter:
        // For August, (8 - 1) / 3 * 3 + 1 = 7, so the quarter starts in July.
        return QDate(date.year(), (date.month() - 1) / 3 * 3 + 1, 1);
    case Period::HalfYear:
        return QDate(date.year(), date.month() <= 6 ? 1 : 7, 1);
    case Period::Year:
        return QDate(date.year(), 1, 1);
    }
    return date;
}

QDate periodEnd(const QDate &start, Period period)
{
    switch (period) {
    case Period::Day:
        return start;
    case Period::Week:
        return start.addDays(6);
    case Period::TwoWeeks:
        return start.addDays(13);
    case Period::HalfMonth:
        // A start on the 1st ends on the 15th; a start on the 16th ends on the month's last day.
        return start.day() == 1 ? start.addDays(14)
                                : QDate(start.year(), start.month(), start.daysInMonth());
    case Period::Month:
        return start.addMonths(1).addDays(-1);
    case Period::Quarter:
        return start.addMonths(3).addDays(-1);
    case Period::HalfYear:
        return start.addMonths(6).addDays(-1);
    case Period::Year:
        return start.addYears(1).addDays(-1);
    }
    return start;
}

qint64 periodStartDay(qint64 julianDay, Period period)
{
    switch (period) {
    case Period::Day:
        return julianDay;
    case Period::Week:
        // Julian day 0 was a Monday, so Mondays are the multiples of seven.
        return floorDiv(julianDay, 7) * 7;
    case Period::TwoWeeks:
        return kFortnightAnchor + floorDiv(julianDay - kFortnightAnchor, 14) * 14;
    default:
        return periodStart(QDate::fromJulianDay(julianDay), period).toJulianDay();
    }
}

} // namespace db
