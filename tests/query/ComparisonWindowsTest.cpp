#include "query/Comparison.h"

#include <gtest/gtest.h>

namespace {

using query::Comparison;

QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

TEST(ComparisonWindows, Table)
{
    struct Case
    {
        const char *what;
        const char *from, *to;
        Comparison comparison;
        const char *expectedFrom, *expectedTo;
    };
    const Case cases[] = {
        {"a month, last year", "01.05.2026", "31.05.2026", Comparison::PreviousYear, "01.05.2025",
         "31.05.2025"},
        {"a month, the month before has 30 days", "01.05.2026", "31.05.2026",
         Comparison::PreviousPeriod, "31.03.2026", "30.04.2026"},
        {"a leap February, last year", "01.02.2024", "29.02.2024", Comparison::PreviousYear,
         "01.02.2023", "28.02.2023"},
        {"a leap February, the days before", "01.02.2024", "29.02.2024", Comparison::PreviousPeriod,
         "03.01.2024", "31.01.2024"},
        {"a leap year, last year", "01.01.2024", "31.12.2024", Comparison::PreviousYear,
         "01.01.2023", "31.12.2023"},
        {"a leap year, the 366 days before", "01.01.2024", "31.12.2024", Comparison::PreviousPeriod,
         "31.12.2022", "31.12.2023"},
        {"one day, last year", "15.03.2026", "15.03.2026", Comparison::PreviousYear, "15.03.2025",
         "15.03.2025"},
        {"one day, the day before", "01.03.2026", "01.03.2026", Comparison::PreviousPeriod,
         "28.02.2026", "28.02.2026"},
        {"across a year's start", "01.01.2026", "14.01.2026", Comparison::PreviousPeriod,
         "18.12.2025", "31.12.2025"},
        {"none keeps the window", "01.05.2026", "31.05.2026", Comparison::None, "01.05.2026",
         "31.05.2026"},
    };
    for (const Case &c : cases) {
        const query::DateWindow w = query::comparisonWindow({d(c.from), d(c.to)}, c.comparison);
        EXPECT_EQ(w.from, d(c.expectedFrom)) << c.what;
        EXPECT_EQ(w.to, d(c.expectedTo)) << c.what;
    }
}

TEST(ComparisonWindows, TextsAndFullDates)
{
    Comparison c = Comparison::None;
    EXPECT_TRUE(query::comparisonFromText(QStringLiteral("perioada precedenta"), c));
    EXPECT_EQ(c, Comparison::PreviousPeriod);
    EXPECT_TRUE(query::comparisonFromText(QStringLiteral("aceeasi perioada, anul precedent"), c));
    EXPECT_EQ(c, Comparison::PreviousYear);
    EXPECT_FALSE(query::comparisonFromText(QStringLiteral("anul trecut"), c));
    EXPECT_EQ(query::windowText({d("01.05.2025"), d("31.05.2025")}),
              QStringLiteral("01.05.2025 - 31.05.2025"));
}

} // namespace
