#pragma once

#include "db/DatePeriods.h"
#include "query/Comparison.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace query {

// The calendar periods a date level groups by (two weeks and half months are cut by the report
// engine alone and count here as days).
using CalendarUnit = db::Period;

// First and last day of the unit's period that holds the date.
QDate unitStart(const QDate &date, CalendarUnit unit);
QDate unitEnd(const QDate &date, CalendarUnit unit);

// True when the window starts on a period's first day and ends on a period's last day.
bool isWholePeriods(const DateWindow &window, CalendarUnit unit);

// The names a request's "Perioada" may give, in the order the guides list them.
const QStringList &namedPeriods();

// The dates a named period stands for on the working date; nullopt for a name that is none.
// "... pana ieri" runs from the first day of the month or year that holds yesterday, so on the
// first of a month (or of January) it is the whole month (or year) before.
std::optional<DateWindow> resolveNamedPeriod(const QString &name, const QDate &workingDate);

// One line of a comparison report with a date level: the report's days it sums and the comparison
// window's days that stand beside it (from after to when none does).
struct PairedLine
{
    DateWindow report;
    DateWindow compared;
    bool operator==(const PairedLine &) const = default;
};

// How a report's window is compared. The comparison window is cut by whole periods when the
// report's window is made of whole periods of the unit ("perioada precedenta": as many periods just
// before; "anul precedent" by weeks: each ISO week beside the same ISO week a year earlier; by
// months and longer: the same months a year earlier), and by days otherwise. Every day of the
// comparison window stands beside exactly one line, and each line's compared days lie inside the
// comparison window, so its column sums to a plain summary of that window.
struct ComparisonPlan
{
    Comparison comparison = Comparison::None;
    CalendarUnit unit = CalendarUnit::Day; // the unit the windows are cut in
    bool wholePeriods = false;     // false: the same number of days (or days a year earlier)
    DateWindow window;             // the comparison window
    std::vector<PairedLine> lines; // in date order, each inside the report's window

    // The line that holds a report day; -1 when none does.
    int lineOfReportDay(const QDate &day) const;
    // The line a comparison day stands beside; -1 for a day outside the comparison window.
    int lineOfComparedDay(const QDate &day) const;
    // The comparison days beside a span of report days (a group of the report's date level): the
    // compared days of every line it touches; from after to when none.
    DateWindow comparedDays(const DateWindow &reportDays) const;
    // What the header says after the comparison window's dates: how the periods were paired.
    QString pairingText() const;
};

// The plan of a comparison. dateLevel is the unit of the report's date level; without one, the
// windows and the lines are cut in the longest unit the report's window is whole periods of.
ComparisonPlan planComparison(const DateWindow &report, Comparison comparison,
                              std::optional<CalendarUnit> dateLevel);

} // namespace query
