/*
 * Tests the check that every document date in an interval has a currency rate. First it pins the
 * exact SQL of the two rate-gap statements. Then it runs query::VerificaCurs on small host
 * databases built from SQL scripts that fill [Curs Valutar], Cap_Iesiri and CapDocIntE, and checks
 * ok, the missing-day count, the first missing day and the message. The fixture sets the default
 * locale to US English so month names in the message are fixed, and restores the system locale
 * after each test.
 */
#include "Fixture.h"

#include "db/Connection.h"
#include "query/VerificaCurs.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// May 2003 is the default interval; the statements write these dates as '2003-05-01' and
// '2003-05-31'.
const QDate kMay1(2003, 5, 1);
const QDate kMay31(2003, 5, 31);

TEST(RateGapStatements, ExactTexts)
{
    // A date counts as a gap when the RIGHT JOIN finds no rate row (Data Is Null) or the
    // currency's column is 0. The Cap_Iesiri text carries no with(nolock) hints, while the
    // CapDocIntE text does.
    EXPECT_EQ(query::rateGapsIesiri(u"EUR"_s, kMay1, kMay31),
              u" SELECT CAP_IESIRI.[Data Documentului], [Curs Valutar].Data, [Curs Valutar].[EUR] "
              u"FROM [Curs Valutar] RIGHT JOIN CAP_IESIRI ON [Curs Valutar].Data = "
              u"CAP_IESIRI.[Data Documentului]  WHERE CAP_IESIRI.[Data Documentului] BETWEEN "
              u"'2003-05-01' AND '2003-05-31' GROUP BY CAP_IESIRI.[Data Documentului], [Curs "
              u"Valutar].Data, [Curs Valutar].[EUR] HAVING ((([Curs Valutar].Data) Is Null) OR "
              u"[Curs Valutar].[EUR]=0) Order by CAP_IESIRI.[Data Documentului];"_s);
    EXPECT_EQ(query::rateGapsDocIntE(u"USD"_s, kMay1, kMay31),
              u" SELECT CapDocIntE.[Data Documentului], [Curs Valutar].Data, [Curs Valutar].[USD] "
              u"FROM [Curs Valutar] with(nolock) RIGHT JOIN CapDocIntE with(nolock) ON [Curs "
              u"Valutar].Data = CapDocIntE.[Data Documentului]  WHERE CapDocIntE.[Data "
              u"Documentului] BETWEEN '2003-05-01' AND '2003-05-31' GROUP BY CapDocIntE.[Data "
              u"Documentului], [Curs Valutar].Data, [Curs Valutar].[USD] HAVING ((([Curs "
              u"Valutar].Data) Is Null) OR [Curs Valutar].[USD]=0) Order by CapDocIntE.[Data "
              u"Documentului];"_s);
    // A closing bracket in the currency is doubled inside the bracketed column name, so A]B
    // becomes [A]]B].
    EXPECT_TRUE(
        query::rateGapsIesiri(u"A]B"_s, kMay1, kMay31).contains(u"[Curs Valutar].[A]]B]"_s));
}

// Builds a host database from the script, opens a connection on it and returns the verdict by
// value. The host and the connection end with this call, so only the returned CursVerificat is
// checked.
query::CursVerificat check(const std::string &script, const QString &currency, QDate from = kMay1,
                           QDate to = kMay31)
{
    HostDatabase host(script);
    db::Connection priza;
    priza.setConnectionString(host.connectionString());
    priza.open();
    return query::VerificaCurs(priza, currency, from, to);
}

class VerificaCurs : public ::testing::Test
{
protected:
    // The message names the month through the default locale, and US English gives the "May" the
    // expected texts hold.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Restoring the locale keeps the English default, and the Romanian one set in a test, from
    // leaking into later tests.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// For Lei the verdict is ok with an empty message even though the connection was never opened.
TEST_F(VerificaCurs, LeiPassesWithoutAnyQuery)
{
    db::Connection never; // a query on it would fail and turn the answer into False
    const query::CursVerificat lei = query::VerificaCurs(never, u"Lei"_s, kMay1, kMay31);
    EXPECT_TRUE(lei.ok);
    EXPECT_TRUE(lei.mesaj().isEmpty());
}

TEST_F(VerificaCurs, PassesWhenEveryDateIsCoveredOrNothingIsInTheInterval)
{
    struct Case
    {
        const char *name;
        std::string script;
        QDate from, to;
    };
    // Each case must pass. A NULL rate passes because NULL=0 is not true, so HAVING drops the row.
    // With reversed bounds, BETWEEN '2003-05-31' AND '2003-05-01' matches no date, so nothing is
    // reported.
    const std::vector<Case> cases = {
        {"no document", "INSERT INTO [Curs Valutar] VALUES ('2003-05-01', 1, 4, 3);", kMay1,
         kMay31},
        {"documents outside the interval",
         "INSERT INTO Cap_Iesiri VALUES (1, '2003-04-30', NULL, 5, 'C1', 7, 3);"
         "INSERT INTO CapDocIntE VALUES (2, '2003-06-01', NULL, 13, 'C1', 7, 3, 'EUR', 4);",
         kMay1, kMay31},
        {"every date has a rate",
         "INSERT INTO [Curs Valutar] VALUES ('2003-05-01', 1, 4, 3), ('2003-05-02', 1, 5, 0);"
         "INSERT INTO Cap_Iesiri VALUES (1, '2003-05-01', NULL, 5, 'C1', 7, 3),"
         " (2, '2003-05-02', NULL, 9, 'C1', 7, 3);"
         "INSERT INTO CapDocIntE VALUES (3, '2003-05-02', NULL, 13, 'C1', 7, 3, 'EUR', 4);",
         kMay1, kMay31},
        {"a NULL rate is not a missing one",
         "INSERT INTO [Curs Valutar] VALUES ('2003-05-01', 1, NULL, 3);"
         "INSERT INTO Cap_Iesiri VALUES (1, '2003-05-01', NULL, 5, 'C1', 7, 3);"
         "INSERT INTO CapDocIntE VALUES (3, '2003-05-01', NULL, 13, 'C1', 7, 3, 'EUR', 4);",
         kMay1, kMay31},
        {"bounds reversed", "INSERT INTO Cap_Iesiri VALUES (1, '2003-05-10', NULL, 5, 'C1', 7, 3);",
         kMay31, kMay1},
    };
    for (const auto &c : cases) {
        // Failures are labelled with the case name, since all cases share one loop.
        SCOPED_TRACE(c.name);
        const query::CursVerificat outcome = check(c.script, u"EUR"_s, c.from, c.to);
        EXPECT_TRUE(outcome.ok);
        EXPECT_TRUE(outcome.mesaj().isEmpty());
    }
}

TEST_F(VerificaCurs, OutgoingGapsAreCountedByDayFromTheEarliest)
{
    // 05-02 and 05-04 have no rate row, 05-03 a EUR rate of 0; 05-05 is fine. Two documents on
    // 05-04 still make one day. The internal document's gap is never looked at.
    const query::CursVerificat outcome =
        check("INSERT INTO [Curs Valutar] VALUES ('2003-05-03', 1, 0, 3), ('2003-05-05', 1, 5, 2);"
              "INSERT INTO Cap_Iesiri VALUES (1, '2003-05-04', NULL, 5, 'C1', 7, 3),"
              " (2, '2003-05-02', NULL, 9, 'C1', 7, 3), (3, '2003-05-03', NULL, 9, 'C1', 7, 3),"
              " (4, '2003-05-04', NULL, 6, 'C1', 7, 3), (5, '2003-05-05', NULL, 6, 'C1', 7, 3);"
              "INSERT INTO CapDocIntE VALUES (6, '2003-05-01', NULL, 13, 'C1', 7, 3, 'EUR', 4);",
              u"EUR"_s);
    EXPECT_FALSE(outcome.ok);
    // GROUP BY on the document date merges the two documents of 05-04, so the days are 05-02,
    // 05-03 and 05-04, which makes 3.
    EXPECT_EQ(outcome.zileLipsa, 3);
    EXPECT_EQ(outcome.primaZi, QDate(2003, 5, 2));
    // The message holds the day count, then CRLF, then the earliest day as dd-MMM-yyyy in the
    // default locale.
    EXPECT_EQ(outcome.mesaj(), u"Atentie, nu este introdus cursul valutar pentru 3 zile,\r\n"
                               u"incepand cu data de 02-May-2003"_s);
    EXPECT_EQ(QString::fromUtf16(query::kTitluCursLipsa), u"Curs valutar incomplet introdus"_s);
}

// The outgoing date 05-01 has a rate row, so the internal documents are then checked for USD, and
// only the one dated 05-17 lacks a rate row, which gives 1 day.
TEST_F(VerificaCurs, InternalDocumentGapAfterCompleteOutgoingRates)
{
    const query::CursVerificat outcome =
        check("INSERT INTO [Curs Valutar] VALUES ('2003-05-01', 1, 4, 3);"
              "INSERT INTO Cap_Iesiri VALUES (1, '2003-05-01', NULL, 5, 'C1', 7, 3);"
              "INSERT INTO CapDocIntE VALUES (2, '2003-05-01', NULL, 13, 'C1', 7, 3, 'EUR', 4),"
              " (3, '2003-05-17', NULL, 77, 'C1', 7, 3, 'USD', 3);",
              u"USD"_s);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.mesaj(), u"Atentie, nu este introdus cursul valutar pentru 1 zile,\r\n"
                               u"incepand cu data de 17-May-2003"_s);
}

TEST_F(VerificaCurs, DateIsShownWithTheMonthOfTheUsersLocale)
{
    // This overrides the fixture's US locale for this test only, and TearDown resets it. Romanian
    // abbreviates January as "ian.".
    QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
    const query::CursVerificat outcome =
        check("INSERT INTO Cap_Iesiri VALUES (1, '2004-01-09', NULL, 5, 'C1', 7, 3);", u"EUR"_s,
              QDate(2004, 1, 1), QDate(2004, 1, 31));
    EXPECT_EQ(outcome.mesaj(), u"Atentie, nu este introdus cursul valutar pentru 1 zile,\r\n"
                               u"incepand cu data de 09-ian.-2004"_s);
}

// A failing statement gives ok false with an empty message, which tells an error apart from a real
// gap. An unknown currency column (CHF) and a connection that was never opened both end this way.
TEST_F(VerificaCurs, FailureOfItsOwnGivesFalseSilently)
{
    const query::CursVerificat unknownCurrency =
        check("INSERT INTO Cap_Iesiri VALUES (1, '2003-05-01', NULL, 5, 'C1', 7, 3);", u"CHF"_s);
    EXPECT_FALSE(unknownCurrency.ok);
    EXPECT_TRUE(unknownCurrency.mesaj().isEmpty());

    db::Connection closed;
    const query::CursVerificat failed = query::VerificaCurs(closed, u"EUR"_s, kMay1, kMay31);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.mesaj().isEmpty());
}

} // namespace
