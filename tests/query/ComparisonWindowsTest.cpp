// Named periods and comparison plans against dates worked out on a calendar.

#include "query/Calendar.h"
#include "query/Comparison.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using query::CalendarUnit;
using query::Comparison;
using query::DateWindow;

// Parses day.month.year text such as "14.05.2026"; text that does not fit that pattern gives an
// invalid QDate, so every table entry below must follow it exactly.
QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

// Builds a window from its first and last day, both inclusive, as one-day windows such as
// w("14.05.2026", "14.05.2026") show.
DateWindow w(const char *from, const char *to)
{
    return {d(from), d(to)};
}

// Windows are compared through windowText so that a failing check prints both windows as readable
// dates, for example "01.05.2025 - 31.05.2025", instead of raw structures.
std::string shown(const DateWindow &window)
{
    return query::windowText(window).toStdString();
}

// Resolves all twelve named periods from six working days chosen to move them: a mid-week day, a
// Monday, a Sunday, month and year starts, and 29 February of a leap year. Weeks run Monday to
// Sunday, so Sunday 17.05.2026 still belongs to 11.05–17.05.
TEST(NamedPeriods, EachNameOnDaysThatMoveIt)
{
    struct Day
    {
        // Label added to each failure message.
        const char *what;
        // Working day, in dd.MM.yyyy text, from which every name is resolved.
        const char *working;
        // In the order of query::namedPeriods(): azi, ieri, saptamana curenta, saptamana trecuta,
        // luna curenta, luna trecuta, luna curenta pana ieri, trimestrul curent, trimestrul
        // trecut, anul curent, anul trecut, anul curent pana ieri.
        DateWindow expected[12];
    };
    // The periods that end yesterday fall back to the whole previous month or year when the
    // working day is the first one. On 01.03.2028 the month-to-yesterday window is 01.02–29.02,
    // and on 01.01.2027 the year-to-yesterday window is all of 2026. From 29.02.2028 the month
    // before is 01.01–31.01, and the week of 01.01.2027 starts on 28.12.2026.
    const Day days[] = {
        {"an ordinary Thursday",
         "14.05.2026",
         {w("14.05.2026", "14.05.2026"), w("13.05.2026", "13.05.2026"),
          w("11.05.2026", "17.05.2026"), w("04.05.2026", "10.05.2026"),
          w("01.05.2026", "31.05.2026"), w("01.04.2026", "30.04.2026"),
          w("01.05.2026", "13.05.2026"), w("01.04.2026", "30.06.2026"),
          w("01.01.2026", "31.03.2026"), w("01.01.2026", "31.12.2026"),
          w("01.01.2025", "31.12.2025"), w("01.01.2026", "13.05.2026")}},
        {"the first of a month, after 29 February",
         "01.03.2028",
         {w("01.03.2028", "01.03.2028"), w("29.02.2028", "29.02.2028"),
          w("28.02.2028", "05.03.2028"), w("21.02.2028", "27.02.2028"),
          w("01.03.2028", "31.03.2028"), w("01.02.2028", "29.02.2028"),
          w("01.02.2028", "29.02.2028"), w("01.01.2028", "31.03.2028"),
          w("01.10.2027", "31.12.2027"), w("01.01.2028", "31.12.2028"),
          w("01.01.2027", "31.12.2027"), w("01.01.2028", "29.02.2028")}},
        {"the first of a year, inside a week of the year before",
         "01.01.2027",
         {w("01.01.2027", "01.01.2027"), w("31.12.2026", "31.12.2026"),
          w("28.12.2026", "03.01.2027"), w("21.12.2026", "27.12.2026"),
          w("01.01.2027", "31.01.2027"), w("01.12.2026", "31.12.2026"),
          w("01.12.2026", "31.12.2026"), w("01.01.2027", "31.03.2027"),
          w("01.10.2026", "31.12.2026"), w("01.01.2027", "31.12.2027"),
          w("01.01.2026", "31.12.2026"), w("01.01.2026", "31.12.2026")}},
        {"a Monday",
         "18.05.2026",
         {w("18.05.2026", "18.05.2026"), w("17.05.2026", "17.05.2026"),
          w("18.05.2026", "24.05.2026"), w("11.05.2026", "17.05.2026"),
          w("01.05.2026", "31.05.2026"), w("01.04.2026", "30.04.2026"),
          w("01.05.2026", "17.05.2026"), w("01.04.2026", "30.06.2026"),
          w("01.01.2026", "31.03.2026"), w("01.01.2026", "31.12.2026"),
          w("01.01.2025", "31.12.2025"), w("01.01.2026", "17.05.2026")}},
        {"a Sunday",
         "17.05.2026",
         {w("17.05.2026", "17.05.2026"), w("16.05.2026", "16.05.2026"),
          w("11.05.2026", "17.05.2026"), w("04.05.2026", "10.05.2026"),
          w("01.05.2026", "31.05.2026"), w("01.04.2026", "30.04.2026"),
          w("01.05.2026", "16.05.2026"), w("01.04.2026", "30.06.2026"),
          w("01.01.2026", "31.03.2026"), w("01.01.2026", "31.12.2026"),
          w("01.01.2025", "31.12.2025"), w("01.01.2026", "16.05.2026")}},
        {"29 February",
         "29.02.2028",
         {w("29.02.2028", "29.02.2028"), w("28.02.2028", "28.02.2028"),
          w("28.02.2028", "05.03.2028"), w("21.02.2028", "27.02.2028"),
          w("01.02.2028", "29.02.2028"), w("01.01.2028", "31.01.2028"),
          w("01.02.2028", "28.02.2028"), w("01.01.2028", "31.03.2028"),
          w("01.10.2027", "31.12.2027"), w("01.01.2028", "31.12.2028"),
          w("01.01.2027", "31.12.2027"), w("01.01.2028", "28.02.2028")}},
    };
    // The expected arrays are indexed by position in this list, so the size check stops the test
    // before a longer list could read past the twelve entries.
    const QStringList &names = query::namedPeriods();
    ASSERT_EQ(names.size(), 12);
    for (const Day &day : days)
        for (qsizetype i = 0; i < names.size(); ++i) {
            // resolveNamedPeriod gives an empty optional for a name it does not know; otherwise
            // the working day alone decides the window.
            const std::optional<DateWindow> got =
                query::resolveNamedPeriod(names.at(i), d(day.working));
            // Stops the test on an unresolved name, so *got below is never read while empty.
            ASSERT_TRUE(got) << names.at(i).toStdString();
            EXPECT_EQ(shown(*got), shown(day.expected[i]))
                << day.what << ": " << names.at(i).toStdString();
        }
    // A name outside the list is rejected.
    EXPECT_FALSE(query::resolveNamedPeriod(QStringLiteral("luna viitoare"), d("14.05.2026")));
    // The capitalised spelling of a listed name is rejected as well, so matching is exact and
    // case-sensitive.
    EXPECT_FALSE(query::resolveNamedPeriod(QStringLiteral("Ieri"), d("14.05.2026")));
}

// One planComparison case: the report window, rule and optional date level passed in, and the
// comparison window, whole-period flag and paired lines expected back.
struct PlanCase
{
    const char *what;
    DateWindow report;
    Comparison comparison;
    // Empty means no date level; the last case shows that a whole month is then still paired with
    // the month before.
    std::optional<CalendarUnit> level;
    DateWindow window;
    // False when the report does not cover whole units. The comparison then takes the same number
    // of days just before, e.g. 15.04–14.05.2026 (16 + 14 = 30 days) beside 16.03–14.04.2026 (16 +
    // 14 = 30 days).
    bool whole;
    std::vector<query::PairedLine> lines; // every line, in order
};

// Marker used only in the expected tables; the plan's own line for such a case is checked by its
// from lying after its to, not by equality with this value.
const DateWindow kNone{}; // a line without compared days

// Lines split the report at unit boundaries and pair each piece with the piece at the same
// position in the comparison window. A year earlier by days pairs equal calendar dates, so
// 28.02.2029 takes 28–29.02.2028. A report day of 29.02.2028 has no partner, because the
// comparison window then starts on 01.03.2027.
std::vector<PlanCase> planCases()
{
    const auto month = CalendarUnit::Month;
    const auto week = CalendarUnit::Week;
    const auto day = CalendarUnit::Day;
    // For part weeks a year earlier, 02.01–05.01.2027 splits at Monday 04.01. The compared days
    // split at the same dates in 2026, 02–03.01 and 04–05.01, not at the weeks of 2026, where
    // 04.01 is a Sunday.
    return {
        {"May beside April",
         w("01.05.2026", "31.05.2026"),
         Comparison::PreviousPeriod,
         month,
         w("01.04.2026", "30.04.2026"),
         true,
         {{w("01.05.2026", "31.05.2026"), w("01.04.2026", "30.04.2026")}}},
        {"April-May beside February-March",
         w("01.04.2026", "31.05.2026"),
         Comparison::PreviousPeriod,
         month,
         w("01.02.2026", "31.03.2026"),
         true,
         {{w("01.04.2026", "30.04.2026"), w("01.02.2026", "28.02.2026")},
          {w("01.05.2026", "31.05.2026"), w("01.03.2026", "31.03.2026")}}},
        {"a quarter by months beside the quarter before",
         w("01.04.2026", "30.06.2026"),
         Comparison::PreviousPeriod,
         month,
         w("01.01.2026", "31.03.2026"),
         true,
         {{w("01.04.2026", "30.04.2026"), w("01.01.2026", "31.01.2026")},
          {w("01.05.2026", "31.05.2026"), w("01.02.2026", "28.02.2026")},
          {w("01.06.2026", "30.06.2026"), w("01.03.2026", "31.03.2026")}}},
        {"a quarter by quarters",
         w("01.07.2026", "30.09.2026"),
         Comparison::PreviousPeriod,
         CalendarUnit::Quarter,
         w("01.04.2026", "30.06.2026"),
         true,
         {{w("01.07.2026", "30.09.2026"), w("01.04.2026", "30.06.2026")}}},
        {"a year by years, a year earlier",
         w("01.01.2027", "31.12.2027"),
         Comparison::PreviousYear,
         CalendarUnit::Year,
         w("01.01.2026", "31.12.2026"),
         true,
         {{w("01.01.2027", "31.12.2027"), w("01.01.2026", "31.12.2026")}}},
        {"February 2029 beside the whole of February 2028",
         w("01.02.2029", "28.02.2029"),
         Comparison::PreviousYear,
         month,
         w("01.02.2028", "29.02.2028"),
         true,
         {{w("01.02.2029", "28.02.2029"), w("01.02.2028", "29.02.2028")}}},
        {"two whole weeks beside the two before",
         w("04.05.2026", "17.05.2026"),
         Comparison::PreviousPeriod,
         week,
         w("20.04.2026", "03.05.2026"),
         true,
         {{w("04.05.2026", "10.05.2026"), w("20.04.2026", "26.04.2026")},
          {w("11.05.2026", "17.05.2026"), w("27.04.2026", "03.05.2026")}}},
        // 2026 has 53 ISO weeks, 2025 52: week 53 has no partner.
        {"ISO weeks 52, 53 and 1 beside weeks 52 and 1 a year earlier",
         w("21.12.2026", "10.01.2027"),
         Comparison::PreviousYear,
         week,
         w("22.12.2025", "04.01.2026"),
         true,
         {{w("21.12.2026", "27.12.2026"), w("22.12.2025", "28.12.2025")},
          {w("28.12.2026", "03.01.2027"), kNone},
          {w("04.01.2027", "10.01.2027"), w("29.12.2025", "04.01.2026")}}},
        // The year before has the 53rd week, which joins the week 52 before it.
        {"ISO weeks 52 and 1 beside weeks 52, 53 and 1 a year earlier",
         w("27.12.2027", "09.01.2028"),
         Comparison::PreviousYear,
         week,
         w("21.12.2026", "10.01.2027"),
         true,
         {{w("27.12.2027", "02.01.2028"), w("21.12.2026", "03.01.2027")},
          {w("03.01.2028", "09.01.2028"), w("04.01.2027", "10.01.2027")}}},
        {"29 February of the comparison window joins 28 February",
         w("27.02.2029", "01.03.2029"),
         Comparison::PreviousYear,
         day,
         w("27.02.2028", "01.03.2028"),
         false,
         {{w("27.02.2029", "27.02.2029"), w("27.02.2028", "27.02.2028")},
          {w("28.02.2029", "28.02.2029"), w("28.02.2028", "29.02.2028")},
          {w("01.03.2029", "01.03.2029"), w("01.03.2028", "01.03.2028")}}},
        {"a report starting on 29 February has no partner for it",
         w("29.02.2028", "02.03.2028"),
         Comparison::PreviousYear,
         day,
         w("01.03.2027", "02.03.2027"),
         false,
         {{w("29.02.2028", "29.02.2028"), kNone},
          {w("01.03.2028", "01.03.2028"), w("01.03.2027", "01.03.2027")},
          {w("02.03.2028", "02.03.2028"), w("02.03.2027", "02.03.2027")}}},
        {"not whole months: the same number of days before",
         w("15.04.2026", "14.05.2026"),
         Comparison::PreviousPeriod,
         month,
         w("16.03.2026", "14.04.2026"),
         false,
         {{w("15.04.2026", "30.04.2026"), w("16.03.2026", "31.03.2026")},
          {w("01.05.2026", "14.05.2026"), w("01.04.2026", "14.04.2026")}}},
        {"not whole weeks, a year earlier by days",
         w("02.01.2027", "05.01.2027"),
         Comparison::PreviousYear,
         week,
         w("02.01.2026", "05.01.2026"),
         false,
         {{w("02.01.2027", "03.01.2027"), w("02.01.2026", "03.01.2026")},
          {w("04.01.2027", "05.01.2027"), w("04.01.2026", "05.01.2026")}}},
        {"without a date level a whole month is the month before",
         w("01.05.2026", "31.05.2026"),
         Comparison::PreviousPeriod,
         std::nullopt,
         w("01.04.2026", "30.04.2026"),
         true,
         {{w("01.05.2026", "31.05.2026"), w("01.04.2026", "30.04.2026")}}},
    };
}

// For each case checks the window, flag and lines, then that lineOfComparedDay, lineOfReportDay
// and comparedDays agree with those lines.
TEST(ComparisonPlans, WindowsAndLinesOfEachCase)
{
    for (const PlanCase &c : planCases()) {
        // Prefixes every failure below with the case name.
        SCOPED_TRACE(c.what);
        const query::ComparisonPlan plan = query::planComparison(c.report, c.comparison, c.level);
        EXPECT_EQ(shown(plan.window), shown(c.window));
        EXPECT_EQ(plan.wholePeriods, c.whole);
        // Stops the case on a count mismatch, so the index loop reads only existing lines.
        ASSERT_EQ(plan.lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(shown(plan.lines[i].report), shown(c.lines[i].report)) << "line " << i;
            if (c.lines[i].compared == kNone) {
                // A line without partner must come back with an empty window, from after to; its
                // actual dates are not fixed.
                EXPECT_GT(plan.lines[i].compared.from, plan.lines[i].compared.to) << "line " << i;
            } else {
                EXPECT_EQ(shown(plan.lines[i].compared), shown(c.lines[i].compared))
                    << "line " << i;
            }
        }
        // Every comparison day stands beside exactly the line whose compared days hold it, and a
        // line's days found through the report's side are the same.
        for (QDate day = plan.window.from; day <= plan.window.to; day = day.addDays(1)) {
            // -1 means the day belongs to no line.
            const int line = plan.lineOfComparedDay(day);
            // Every day of the comparison window must belong to some line, including a 29 February
            // that shares a line with 28 February.
            ASSERT_GE(line, 0) << day.toString(Qt::ISODate).toStdString();
            // The cast is reached only after the non-negative check above.
            const DateWindow &got = plan.lines[std::size_t(line)].compared;
            EXPECT_TRUE(got.from <= day && day <= got.to);
        }
        // The day before and the day after the window belong to no line.
        EXPECT_EQ(plan.lineOfComparedDay(plan.window.from.addDays(-1)), -1);
        EXPECT_EQ(plan.lineOfComparedDay(plan.window.to.addDays(1)), -1);
        for (std::size_t i = 0; i < plan.lines.size(); ++i) {
            // The last report day of each line must find that same line, which tests the report
            // side's lookup at each line's upper edge.
            EXPECT_EQ(plan.lineOfReportDay(plan.lines[i].report.to), int(i));
            // Lines without partner are skipped; for the rest, comparedDays given a line's report
            // window must return that line's compared window.
            if (!(c.lines[i].compared == kNone)) {
                EXPECT_EQ(shown(plan.comparedDays(plan.lines[i].report)),
                          shown(c.lines[i].compared));
            }
        }
    }
}

TEST(ComparisonPlans, TheHeaderSaysWhichRuleCutTheWindow)
{
    // pairingText gives the header fragment that names the rule used to cut the window.
    const auto text = [](const DateWindow &report, Comparison comparison,
                         std::optional<CalendarUnit> level) {
        return query::planComparison(report, comparison, level).pairingText();
    };
    EXPECT_EQ(text(w("01.05.2026", "31.05.2026"), Comparison::PreviousPeriod, CalendarUnit::Month),
              QStringLiteral(" (perioade intregi: luna dinainte)"));
    // Two whole months are named by their count and paired in order.
    EXPECT_EQ(text(w("01.04.2026", "31.05.2026"), Comparison::PreviousPeriod, CalendarUnit::Month),
              QStringLiteral(" (perioade intregi: cele 2 luni dinainte, in ordine)"));
    // 14.05–30.05.2026 is not a whole month, and the text counts its days: 14 through 30 inclusive
    // is 17.
    EXPECT_EQ(text(w("14.05.2026", "30.05.2026"), Comparison::PreviousPeriod, CalendarUnit::Month),
              QStringLiteral(" (nu sunt luni intregi: acelasi numar de zile, 17, chiar inainte)"));
    // Comparison::None gives an empty fragment.
    EXPECT_EQ(text(w("01.05.2026", "31.05.2026"), Comparison::None, CalendarUnit::Month),
              QString());
}

TEST(ComparisonWindows, TextsAndFullDates)
{
    Comparison c = Comparison::None;
    // comparisonFromText fills its out-parameter and returns true for a known phrase.
    EXPECT_TRUE(query::comparisonFromText(QStringLiteral("perioada precedenta"), c));
    EXPECT_EQ(c, Comparison::PreviousPeriod);
    EXPECT_TRUE(query::comparisonFromText(QStringLiteral("aceeasi perioada, anul precedent"), c));
    EXPECT_EQ(c, Comparison::PreviousYear);
    // Other text returns false; the test does not rely on c afterwards.
    EXPECT_FALSE(query::comparisonFromText(QStringLiteral("anul trecut"), c));
    // windowText writes both days as dd.MM.yyyy joined by " - ".
    EXPECT_EQ(query::windowText({d("01.05.2025"), d("31.05.2025")}),
              QStringLiteral("01.05.2025 - 31.05.2025"));
}

} // namespace
