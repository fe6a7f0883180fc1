/*
 * Turns report date windows into calendar periods and plans how a comparison report sets days of a
 * comparison window beside each line of the report's window. unitStart and unitEnd cut periods,
 * and any unit outside the counted list is cut as single days. resolveNamedPeriod maps the
 * request's period names onto a working date. planComparison picks the unit, cuts the report's
 * window into lines, fills each line's compared days and derives the comparison window from them.
 * The ComparisonPlan members then find lines by report day or by compared day and word the header,
 * treating a window whose from lies after its to as holding no days.
 */
#include "query/Calendar.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace query {

namespace {

// Units a window can be whole periods of, longest first.
constexpr CalendarUnit kCountedUnits[] = {CalendarUnit::Year, CalendarUnit::HalfYear,
                                          CalendarUnit::Quarter, CalendarUnit::Month,
                                          CalendarUnit::Week};

// Units outside this list, Day among them, are cut as single days by unitStart and unitEnd and
// never count as whole periods.
bool isCounted(CalendarUnit unit)
{
    return std::find(std::begin(kCountedUnits), std::end(kCountedUnits), unit) !=
           std::end(kCountedUnits);
}

// The period count periods after (or before, when negative) the one starting on start.
QDate shiftPeriods(const QDate &start, CalendarUnit unit, int count)
{
    // Week steps by days because QDate has no week step. The month-based units step from a
    // period's first day, so the result is again a first day. Any other unit moves by single days,
    // matching how it is cut.
    switch (unit) {
    case CalendarUnit::Week:
        return start.addDays(7 * qint64(count));
    case CalendarUnit::Month:
        return start.addMonths(count);
    case CalendarUnit::Quarter:
        return start.addMonths(3 * count);
    case CalendarUnit::HalfYear:
        return start.addMonths(6 * count);
    case CalendarUnit::Year:
        return start.addYears(count);
    default:
        return start.addDays(count);
    }
}

// Monday of ISO week `week` of ISO year `year`: the week that holds 4 January is the first.
QDate isoMonday(int year, int week)
{
    // 4 January always lies in ISO week 1, so its Monday opens week 1. For 2020, 4 January is a
    // Saturday (day 6), so 1 - 6 moves back five days to Monday 30 December 2019.
    const QDate fourth(year, 1, 4);
    return fourth.addDays(1 - fourth.dayOfWeek() + 7 * qint64(week - 1));
}

int isoWeeksIn(int year)
{
    // 28 December always lies in the last ISO week of its year, so its week number is that year's
    // count of weeks, 52 or 53.
    return QDate(year, 12, 28).weekNumber();
}

// The days of the year before that a year later fall inside [from, to]: 29 February stands on
// 28 February of a common year, and a common year's day has no partner on 29 February.
DateWindow aYearEarlier(const DateWindow &days)
{
    // addYears puts 29 February on 28 February, so the first guesses are nudged: from becomes the
    // earliest day whose date a year later is not before days.from, and to the latest whose date a
    // year later is not after days.to. [28 Feb 2025, 28 Feb 2025] gives [28 Feb 2024, 29 Feb
    // 2024]; [29 Feb 2024, 29 Feb 2024] gives the empty [1 Mar 2023, 28 Feb 2023].
    QDate from = days.from.addYears(-1);
    while (from.addYears(1) < days.from)
        from = from.addDays(1);
    while (from.addDays(-1).addYears(1) >= days.from)
        from = from.addDays(-1);
    QDate to = days.to.addYears(-1);
    while (to.addYears(1) > days.to)
        to = to.addDays(-1);
    while (to.addDays(1).addYears(1) <= days.to)
        to = to.addDays(1);
    return {from, to};
}

// Windows with from after to are built on purpose in this file to stand for no days.
bool isEmpty(const DateWindow &w)
{
    return w.from > w.to;
}

// The unit's name with its article, and its plural, as the header names the periods.
struct UnitWords
{
    const char16_t *one;
    const char16_t *many;
};

UnitWords wordsOf(CalendarUnit unit)
{
    // Units outside the counted list are named as days, the way they are cut.
    switch (unit) {
    case CalendarUnit::Week:
        return {u"saptamana", u"saptamani"};
    case CalendarUnit::Month:
        return {u"luna", u"luni"};
    case CalendarUnit::Quarter:
        return {u"trimestrul", u"trimestre"};
    case CalendarUnit::HalfYear:
        return {u"semestrul", u"semestre"};
    case CalendarUnit::Year:
        return {u"anul", u"ani"};
    default:
        return {u"ziua", u"zile"};
    }
}

} // namespace

QDate unitStart(const QDate &date, CalendarUnit unit)
{
    // db::periodStart is asked only for counted units; any other unit gives the date back
    // unchanged.
    return isCounted(unit) ? db::periodStart(date, unit) : date;
}

QDate unitEnd(const QDate &date, CalendarUnit unit)
{
    if (!isCounted(unit))
        return date;
    // The next period's first day minus one: for Quarter and 15 May 2024, the start is 1 April,
    // the next start 1 July, so the end is 30 June.
    return shiftPeriods(unitStart(date, unit), unit, 1).addDays(-1);
}

bool isWholePeriods(const DateWindow &window, CalendarUnit unit)
{
    // An empty window is never whole; for a non-counted unit, any non-empty window is whole.
    return window.from <= window.to && unitStart(window.from, unit) == window.from &&
           unitEnd(window.to, unit) == window.to;
}

const QStringList &namedPeriods()
{
    static const QStringList kNames = {u"azi"_s,
                                       u"ieri"_s,
                                       u"saptamana curenta"_s,
                                       u"saptamana trecuta"_s,
                                       u"luna curenta"_s,
                                       u"luna trecuta"_s,
                                       u"luna curenta pana ieri"_s,
                                       u"trimestrul curent"_s,
                                       u"trimestrul trecut"_s,
                                       u"anul curent"_s,
                                       u"anul trecut"_s,
                                       u"anul curent pana ieri"_s};
    // Each name in this list has its own branch in resolveNamedPeriod.
    return kNames;
}

std::optional<DateWindow> resolveNamedPeriod(const QString &name, const QDate &workingDate)
{
    const QDate d = workingDate;
    const QDate yesterday = d.addDays(-1);
    // whole gives the full period holding a day; before gives the full period that ends the day
    // before the current one starts, so "luna trecuta" on 10 March 2024 is 1 to 29 February 2024.
    const auto whole = [](const QDate &day, CalendarUnit unit) {
        return DateWindow{unitStart(day, unit), unitEnd(day, unit)};
    };
    const auto before = [&](CalendarUnit unit) {
        return whole(unitStart(d, unit).addDays(-1), unit);
    };
    if (name == u"azi"_s)
        return DateWindow{d, d};
    if (name == u"ieri"_s)
        return DateWindow{yesterday, yesterday};
    if (name == u"saptamana curenta"_s)
        return whole(d, CalendarUnit::Week);
    if (name == u"saptamana trecuta"_s)
        return before(CalendarUnit::Week);
    if (name == u"luna curenta"_s)
        return whole(d, CalendarUnit::Month);
    if (name == u"luna trecuta"_s)
        return before(CalendarUnit::Month);
    // Yesterday picks the period, so on 1 March 2024 this is 1 to 29 February 2024.
    if (name == u"luna curenta pana ieri"_s)
        return DateWindow{unitStart(yesterday, CalendarUnit::Month), yesterday};
    if (name == u"trimestrul curent"_s)
        return whole(d, CalendarUnit::Quarter);
    if (name == u"trimestrul trecut"_s)
        return before(CalendarUnit::Quarter);
    if (name == u"anul curent"_s)
        return whole(d, CalendarUnit::Year);
    if (name == u"anul trecut"_s)
        return before(CalendarUnit::Year);
    if (name == u"anul curent pana ieri"_s)
        return DateWindow{unitStart(yesterday, CalendarUnit::Year), yesterday};
    // Names are compared exactly, so any other spelling or letter case returns nullopt.
    return std::nullopt;
}

int ComparisonPlan::lineOfReportDay(const QDate &day) const
{
    // Lines are in date order and do not overlap, so the first line ending on or after the day is
    // the only one that can hold it; it does only if it also starts by then.
    const auto at = std::partition_point(lines.begin(), lines.end(),
                                         [&](const PairedLine &l) { return l.report.to < day; });
    if (at == lines.end() || at->report.from > day)
        return -1;
    return int(at - lines.begin());
}

int ComparisonPlan::lineOfComparedDay(const QDate &day) const
{
    // A day outside the comparison window, or any day when that window is empty, has no line.
    if (isEmpty(window) || day < window.from || day > window.to)
        return -1;
    // Lines without compared days sit anywhere in the order, so they are stepped over.
    int low = 0, high = int(lines.size()) - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        // probe walks right from middle to the first line with compared days. If there is none up
        // to high, that stretch holds no candidate and the search goes on left of middle.
        int probe = middle;
        while (probe <= high && isEmpty(lines[std::size_t(probe)].compared))
            ++probe;
        if (probe > high) {
            high = middle - 1;
            continue;
        }
        const DateWindow &c = lines[std::size_t(probe)].compared;
        // Going left also drops the lines from middle to probe, which have no compared days.
        if (day < c.from)
            high = middle - 1;
        else if (day > c.to)
            low = probe + 1;
        else
            return probe;
    }
    return -1;
}

DateWindow ComparisonPlan::comparedDays(const DateWindow &reportDays) const
{
    std::optional<DateWindow> out;
    for (const PairedLine &l : lines) {
        // Lines outside the span, or without compared days, add nothing. The first kept line gives
        // from, since lines are in date order, and to grows to the latest end.
        if (l.report.to < reportDays.from || l.report.from > reportDays.to || isEmpty(l.compared))
            continue;
        if (!out)
            out = l.compared;
        out->to = std::max(out->to, l.compared.to);
    }
    // With no kept line, the result starts the day after the window's end, so it is empty.
    return out.value_or(DateWindow{window.to.addDays(1), window.to});
}

QString ComparisonPlan::pairingText() const
{
    const UnitWords words = wordsOf(unit);
    const QString one = QString::fromUtf16(words.one), many = QString::fromUtf16(words.many);
    // days spans the first line's start through the last line's end, which is the report's window;
    // with no lines it is 0.
    const qint64 days =
        lines.empty() ? 0 : lines.front().report.from.daysTo(lines.back().report.to) + 1;
    switch (comparison) {
    case Comparison::None:
        return {};
    case Comparison::PreviousPeriod:
        // Year takes a different article before the count than the other units' plurals.
        if (wholePeriods)
            return lines.size() == 1 ? u" (perioade intregi: %1 dinainte)"_s.arg(one)
                                     : u" (perioade intregi: %1 %2 %3 dinainte, in ordine)"_s.arg(
                                           unit == CalendarUnit::Year ? u"cei"_s : u"cele"_s,
                                           QString::number(lines.size()), many);
        // Not whole periods: the text gives the length, for example 10 for a 10-day window shifted
        // back 10 days.
        return unit == CalendarUnit::Day
                   ? u" (acelasi numar de zile, %1, chiar inainte)"_s.arg(days)
                   : u" (nu sunt %1 intregi: acelasi numar de zile, %2, chiar inainte)"_s.arg(many)
                         .arg(days);
    case Comparison::PreviousYear:
        if (wholePeriods)
            return unit == CalendarUnit::Week
                       ? u" (saptamani ISO intregi: fiecare alaturi de aceeasi saptamana a "
                         u"anului precedent)"_s
                       : u" (perioade intregi: aceleasi %1 cu un an inainte)"_s.arg(many);
        return unit == CalendarUnit::Day
                   ? u" (aceleasi zile cu un an inainte)"_s
                   : u" (nu sunt %1 intregi: aceleasi zile cu un an inainte)"_s.arg(many);
    }
    // Reached only for a Comparison value outside the cases above.
    return {};
}

ComparisonPlan planComparison(const DateWindow &report, Comparison comparison,
                              std::optional<CalendarUnit> dateLevel)
{
    ComparisonPlan plan;
    plan.comparison = comparison;
    plan.unit = CalendarUnit::Day;
    // A given date level is used even when the window is not whole periods of it. Otherwise the
    // first unit the window is whole periods of, longest first, is taken, and Day when there is
    // none.
    if (dateLevel) {
        plan.unit = *dateLevel;
    } else {
        for (CalendarUnit unit : kCountedUnits)
            if (isWholePeriods(report, unit)) {
                plan.unit = unit;
                break;
            }
    }
    // Each line runs from day to its period's end, cut at the report's end; the next line starts
    // the day after. For 15 January to 10 March 2024 by months: 15 to 31 January, 1 to 29
    // February, 1 to 10 March. An empty report window gives no lines, and isValid ends the loop if
    // a step leaves the valid dates.
    for (QDate day = report.from; day.isValid() && day <= report.to;
         day = unitEnd(day, plan.unit).addDays(1))
        plan.lines.push_back({{day, std::min(unitEnd(day, plan.unit), report.to)}, {}});
    // Day and the other non-counted units never make whole periods.
    plan.wholePeriods = isCounted(plan.unit) && isWholePeriods(report, plan.unit);
    std::vector<PairedLine> &lines = plan.lines;

    switch (comparison) {
    case Comparison::None:
        // Without a comparison, each line stands beside its own days.
        for (PairedLine &l : lines)
            l.compared = l.report;
        break;
    case Comparison::PreviousPeriod:
        if (plan.wholePeriods) {
            // Shifting each line back by the line count keeps the order and keeps the lines
            // touching: Q2 and Q3 of 2024, count 2, stand beside Q4 2023 and Q1 2024.
            const int count = int(lines.size());
            for (PairedLine &l : lines) {
                const QDate start = shiftPeriods(l.report.from, plan.unit, -count);
                l.compared = {start, unitEnd(start, plan.unit)};
            }
        } else {
            // Otherwise every line moves back by the window's length in days, so 10 to 19 January
            // stands beside 31 December to 9 January.
            const qint64 days = report.from.daysTo(report.to) + 1;
            for (PairedLine &l : lines)
                l.compared = {l.report.from.addDays(-days), l.report.to.addDays(-days)};
        }
        break;
    case Comparison::PreviousYear: {
        bool paired = false;
        if (plan.wholePeriods && plan.unit == CalendarUnit::Week) {
            for (PairedLine &l : lines) {
                int year = 0;
                // weekNumber also returns the ISO year, which can differ from the calendar year
                // near New Year.
                const int week = l.report.from.weekNumber(&year);
                // A week 53 with no week 53 a year earlier gets an empty window that starts on its
                // own Monday.
                if (week <= isoWeeksIn(year - 1)) {
                    const QDate monday = isoMonday(year - 1, week);
                    l.compared = {monday, monday.addDays(6)};
                    paired = true;
                } else {
                    l.compared = {l.report.from, l.report.from.addDays(-1)};
                }
            }
            // A 53rd week of the year before, between two paired weeks, joins the week before it.
            PairedLine *last = nullptr;
            for (PairedLine &l : lines) {
                if (isEmpty(l.compared))
                    continue;
                // Extending the earlier line to the day before the next compared Monday leaves no
                // day between the paired weeks without a line.
                if (last && last->compared.to.addDays(1) < l.compared.from)
                    last->compared.to = l.compared.from.addDays(-1);
                last = &l;
            }
        }
        if (!paired) {
            // Every case except paired ISO weeks ends here: each line takes its days a year
            // earlier, and a plan by weeks stops counting as whole periods.
            plan.wholePeriods = plan.wholePeriods && plan.unit != CalendarUnit::Week;
            for (PairedLine &l : lines)
                l.compared = aYearEarlier(l.report);
        }
        break;
    }
    }

    // The comparison window runs from the first non-empty compared days to the last; the reverse
    // search finds the last.
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const PairedLine &l) { return !isEmpty(l.compared); });
    const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                   [](const PairedLine &l) { return !isEmpty(l.compared); });
    // With no line holding compared days, the window is the report's days a year earlier, which
    // can itself be empty.
    if (first == lines.end())
        plan.window = aYearEarlier(report);
    else
        plan.window = {first->compared.from, last->compared.to};
    return plan;
}

} // namespace query
