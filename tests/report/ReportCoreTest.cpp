/*
 * Tests the report engine without a window: period dates and labels, Romanian number formatting
 * and decimal rounding, the formula parser and evaluator, loading definitions, the column store
 * and its row sources, grouping, totals, line order, error signals and the paged layout. Most
 * tests load the CRRaportVanzariUnbound definition, bind it to the fixture's SQLite table R
 * through fixture::bindDetailed, call run() and then read groups, totals or laid-out pages. Each
 * Grouping test gets its own database with the five detail lines loaded, and Pagination repeats
 * those lines to 300. main fixes an American default locale before any test runs, because interval
 * labels follow it.
 */
#include "Fixture.h"

#include "db/Error.h"
#include "report/Format.h"
#include "report/Formula.h"
#include "report/Layout.h"
#include "report/Periods.h"
#include "report/Report.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using report::Period;

namespace {

// Parses an ISO date; a mistyped string gives an invalid QDate, so a bad case fails as a mismatch
// instead of crashing.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A date, a period, and the first and last day of that period's span containing the date.
struct PeriodCase
{
    const char *date;
    Period period;
    const char *start;
    const char *end;
};

TEST(Periods, StartAndEndOfEachPeriod)
{
    const PeriodCase cases[] = {
        {"2003-06-01", Period::Day, "2003-06-01", "2003-06-01"},
        // Weeks start on Monday: a Sunday belongs to the week begun six days before.
        {"2003-06-01", Period::Week, "2003-05-26", "2003-06-01"},
        {"2003-06-02", Period::Week, "2003-06-02", "2003-06-08"},
        // The week of New Year's Day starts in December.
        {"2004-01-02", Period::Week, "2003-12-29", "2004-01-04"},
        // Fortnights count from Monday 1 January 2001.
        {"2001-01-14", Period::TwoWeeks, "2001-01-01", "2001-01-14"},
        {"2001-01-15", Period::TwoWeeks, "2001-01-15", "2001-01-28"},
        {"2000-12-31", Period::TwoWeeks, "2000-12-18", "2000-12-31"},
        {"2003-02-15", Period::HalfMonth, "2003-02-01", "2003-02-15"},
        {"2003-02-16", Period::HalfMonth, "2003-02-16", "2003-02-28"},
        {"2004-02-29", Period::HalfMonth, "2004-02-16", "2004-02-29"},
        {"2003-05-31", Period::Month, "2003-05-01", "2003-05-31"},
        {"2003-05-31", Period::Quarter, "2003-04-01", "2003-06-30"},
        {"2003-12-31", Period::Quarter, "2003-10-01", "2003-12-31"},
        {"2003-06-30", Period::HalfYear, "2003-01-01", "2003-06-30"},
        {"2003-07-01", Period::HalfYear, "2003-07-01", "2003-12-31"},
        {"2004-01-31", Period::Year, "2004-01-01", "2004-12-31"},
    };
    // The cases include dates before the fortnight origin (31 Dec 2000 lies in the fortnight from
    // 18 Dec 2000, exactly 14 days before 1 Jan 2001) and the leap day 29 Feb 2004, whose half
    // month ends on the 29th.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " period " + std::to_string(int(c.period)));
        // periodEnd is given the start, not the date, and the Julian-day form periodStartDay must
        // agree with the QDate form on every case.
        const QDate start = report::periodStart(d(c.date), c.period);
        EXPECT_EQ(start, d(c.start));
        EXPECT_EQ(report::periodEnd(start, c.period), d(c.end));
        EXPECT_EQ(report::periodStartDay(d(c.date).toJulianDay(), c.period),
                  d(c.start).toJulianDay());
    }
}

// Months take Romanian names, quarters and half years Roman numerals; a week is named by its
// Monday and Sunday even across a year end, and a half month by its first and last dates.
TEST(Periods, LabelsReadAsAnAccountantWritesThem)
{
    EXPECT_EQ(report::periodLabel(d("2003-05-01"), Period::Month), u"Mai 2003"_s);
    EXPECT_EQ(report::periodLabel(d("2003-04-01"), Period::Quarter), u"Trimestrul II 2003"_s);
    EXPECT_EQ(report::periodLabel(d("2003-07-01"), Period::HalfYear), u"Semestrul II 2003"_s);
    EXPECT_EQ(report::periodLabel(d("2003-12-29"), Period::Week),
              u"Saptamana 29.12.2003 - 04.01.2004"_s);
    EXPECT_EQ(report::periodLabel(d("2003-02-16"), Period::HalfMonth),
              u"16.02.2003 - 28.02.2003"_s);
}

TEST(Format, RomanianNumbersAndPlainExportNumbers)
{
    // Thousands group with '.' and decimals follow ','; 999.995 at no decimals rounds up to 1.000,
    // and -0.004 at two decimals prints 0,00 with no sign once it rounds to zero.
    EXPECT_EQ(report::formatNumber(1234.56, 2), u"1.234,56"_s);
    EXPECT_EQ(report::formatNumber(1234567.5, 2), u"1.234.567,50"_s);
    EXPECT_EQ(report::formatNumber(-1234.5, 3), u"-1.234,500"_s);
    EXPECT_EQ(report::formatNumber(999.995, 0), u"1.000"_s);
    EXPECT_EQ(report::formatNumber(-0.004, 2), u"0,00"_s);
    EXPECT_EQ(report::formatNumber(12, 0), u"12"_s);
    // plainNumber gives the shortest form that reads back as the same double, with a '.' point:
    // 0.1, not its full binary expansion, and sixteen digits for one third.
    EXPECT_EQ(report::plainNumber(0.1), u"0.1"_s);
    EXPECT_EQ(report::plainNumber(7.6), u"7.6"_s);
    EXPECT_EQ(report::plainNumber(1.0 / 3), u"0.3333333333333333"_s);
    // The same date printed with different integer arguments changes day padding, month form and
    // year length: 07.05.2003 against 7.mai.03.
    EXPECT_EQ(report::formatDate(d("2003-05-07"), 1, 1, 3), u"07.05.2003"_s);
    EXPECT_EQ(report::formatDate(d("2003-05-07"), 0, 2, 1), u"7.mai.03"_s);
}

struct RoundingCase
{
    double value;
    int decimals;
    const char *printed;
};

TEST(Format, FiguresRoundHalfAwayFromZeroOnTheDecimalTheyStandFor)
{
    // Each value's nearest double lies below the half, so rounding the binary fraction errs.
    const RoundingCase cases[] = {
        {600.125 + 63.55, 2, "663,68"},
        {-0.005, 2, "-0,01"},
        {1.005, 2, "1,01"},
        {2.675, 2, "2,68"},
        {-2.675, 2, "-2,68"},
        {0.125, 2, "0,13"},
        {999.995, 2, "1.000,00"},
        {-1234.5, 0, "-1.235"},
        {1234567.125, 2, "1.234.567,13"},
        {8.0115, 3, "8,012"},
        {0.0049, 2, "0,00"},
        {-0.004, 2, "0,00"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {7, 2, "7,00"},
        // Far from a half, near one, and beyond what a double's scaled cents hold exactly.
        {47.725, 3, "47,725"},
        {-1234.56, 2, "-1.234,56"},
        {0.05, 2, "0,05"},
        {12.3449999, 2, "12,34"},
        {123456789.995, 2, "123.456.790,00"},
        {87960930222.085, 2, "87.960.930.222,09"},
        {12345678901234.564, 2, "12.345.678.901.234,56"},
        {0.1234567894, 9, "0,123456789"},
        {0.1234567895, 9, "0,123456790"},
        {1.5, 10, "1,5000000000"},
    };
    for (const RoundingCase &c : cases) {
        SCOPED_TRACE(c.printed);
        // formatNumber and writeDecimal must give the same digits; the CSV form is the printed one
        // without '.', so "1.234.567,13" is expected as "1234567,13".
        EXPECT_EQ(report::formatNumber(c.value, c.decimals), QString::fromLatin1(c.printed));
        // The spreadsheet's CSV writes the same digits, ungrouped.
        char buffer[report::kDecimalBufferSize];
        // writeDecimal returns one past its last character, and the test takes the length from end
        // - buffer, not from a terminator.
        const char *end = report::writeDecimal(buffer, c.value, c.decimals, ',');
        QByteArray ungrouped(c.printed);
        ungrouped.replace(".", "");
        EXPECT_EQ(QByteArray(buffer, end - buffer), ungrouped);
    }
    // roundDecimal returns a double exactly equal to the literal 1.01, which is why EXPECT_EQ and
    // no tolerance is used.
    EXPECT_EQ(report::roundDecimal(1.005, 2), 1.01);
    EXPECT_EQ(report::roundDecimal(-2.675, 2), -2.68);
}

TEST(Format, DecimalSumsDoNotDependOnTheOrderOfTheRows)
{
    // A million lines of 0,10 lei are 100.000,00 lei; binary doubles drift to 100000.0000013.
    report::DecimalSum tenths;
    // A million additions of 0.1 must come out exactly 100000.0, which a plain double running
    // total does not give.
    for (int i = 0; i < 1000000; ++i)
        tenths.add(0.1);
    EXPECT_EQ(tenths.value(), 100000.0);
    // The same lines forward and backward, large and small, sum to the same figure.
    std::vector<double> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back((i % 7 == 0 ? 2500000.37 : 0.01 * (i % 1000)) * (i % 3 == 0 ? -1 : 1));
    report::DecimalSum forward, backward;
    for (double v : lines)
        forward.add(v);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        backward.add(*it);
    // Exact equality: a sum that depends on order fails here even by one unit in the last place.
    EXPECT_EQ(forward.value(), backward.value());
    // The same 600,125 + 63,55 as the rounding case: the decimal sum keeps 663,675, which rounds
    // to 663,68.
    report::DecimalSum half;
    half.add(600.125);
    half.add(63.55);
    EXPECT_EQ(report::formatNumber(half.value(), 2), u"663,68"_s);
}

// A formula scope over a vector: reference(slot) returns values[slot], and slots follow each
// name's first appearance in the formula, so values needs one entry per referenced name.
class Row : public report::FormulaScope
{
public:
    std::vector<report::Value> values;
    report::Value reference(int slot) const override { return values[slot]; }
};

TEST(Formula, EvaluatesLiteralsReferencesAndPrecedence)
{
    bool zero = false;
    Row row;
    // Trace: 8 * 1.25 / 2 = 5, minus the unary -2 adds 2, and (1 + 1) * 3 = 6, giving 13.
    auto f = report::Formula::parse(u"{Cantitatea} * {Pret} / {Curs} - -2 + (1 + 1) * 3"_s);
    ASSERT_EQ(f.references(), (QStringList{u"Cantitatea"_s, u"Pret"_s, u"Curs"_s}));
    row.values = {report::Value::ofNumber(8), report::Value::ofNumber(1.25),
                  report::Value::ofNumber(2)};
    EXPECT_DOUBLE_EQ(f.evaluate(row, zero).number, 5 + 2 + 6);
    // The flag is only raised by a division by zero, and none happens here.
    EXPECT_FALSE(zero);

    auto text = report::Formula::parse(u"'01/05/2003 - 31/05/2003'"_s);
    EXPECT_EQ(text.evaluate(row, zero).text, u"01/05/2003 - 31/05/2003"_s);
    // A doubled quote stands for one quote inside a text literal, and + joins texts.
    EXPECT_EQ(report::Formula::parse(u"'it''s' + ' ' + 'ok'"_s).evaluate(row, zero).text,
              u"it's ok"_s);
    // Function arguments are separated by ';': Round(2.345; 2) is 2.35, plus Abs(-1) gives 3.35.
    EXPECT_DOUBLE_EQ(
        report::Formula::parse(u"Round(2.345; 2) + Abs(-1)"_s).evaluate(row, zero).number, 3.35);

    // A NULL operand gives NULL, not zero, and is no division by zero.
    row.values = {report::Value{}, report::Value::ofNumber(1), report::Value::ofNumber(0)};
    // Slot 0 is {a} and slot 1 is {c}, in order of appearance; the third value is never read.
    auto g = report::Formula::parse(u"{a} / {c}"_s);
    EXPECT_TRUE(g.evaluate(row, zero).isNull());
    EXPECT_FALSE(zero);
    row.values = {report::Value::ofNumber(3), report::Value::ofNumber(0)};
    // With {a} = 3 and {c} = 0 the quotient is also NULL, but the flag now rises, so the caller
    // can tell a division by zero from a NULL operand.
    EXPECT_TRUE(g.evaluate(row, zero).isNull());
    EXPECT_TRUE(zero);
}

TEST(Formula, BadTextNamesTheFault)
{
    // An unclosed text, a dangling operator, an unclosed parenthesis, an empty reference, an
    // unknown function and a stray character must each raise db::Error whose description quotes
    // the formula.
    for (const QString &bad : {u"'open"_s, u"1 +"_s, u"(1"_s, u"{}"_s, u"Sqrt(4)"_s, u"1 $ 2"_s}) {
        SCOPED_TRACE(bad.toStdString());
        try {
            report::Formula::parse(bad);
            ADD_FAILURE() << "no error";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.description().contains(bad)) << e.what();
        }
    }
}

// A formula from a saved report may be of any shape: long chains and runs of signs are worked
// without depth, nesting past the limit is refused, and none of them brings the process down.
TEST(Formula, LongChainsAndDeepNestingNeverExhaustTheStack)
{
    bool zero = false;
    Row row;
    row.values = {report::Value::ofNumber(2)};
    // Half a million terms, so that any stack frame per term in parse or evaluate would show as a
    // crash, not a failed expectation.
    constexpr int kTerms = 500000;

    QString chain = u"1"_s;
    // Reserving the final size avoids reallocating a string of about two million characters on
    // each append.
    chain.reserve(kTerms * 4);
    for (int i = 1; i < kTerms; ++i)
        chain += u" + 1"_s;
    EXPECT_DOUBLE_EQ(report::Formula::parse(chain).evaluate(row, zero).number, kTerms);

    // 500,000 references to one field less 499,999 of them: 2 - 2 - ... = 2 - 499,999 x 2.
    QString minus = u"{a}"_s;
    for (int i = 1; i < kTerms; ++i)
        minus += u"-{a}"_s;
    EXPECT_DOUBLE_EQ(report::Formula::parse(minus).evaluate(row, zero).number,
                     2 - 2.0 * (kTerms - 1));

    // An even run of minus signs gives the number back, an odd one its opposite.
    EXPECT_DOUBLE_EQ(
        report::Formula::parse(QString(kTerms, u'-') + u"7"_s).evaluate(row, zero).number, 7);
    EXPECT_DOUBLE_EQ(
        report::Formula::parse(QString(kTerms - 1, u'-') + u"7"_s).evaluate(row, zero).number, -7);

    // A chain of texts joins in one pass: 500,000 letters.
    QString letters = u"'a'"_s;
    for (int i = 1; i < kTerms; ++i)
        letters += u"+'a'"_s;
    EXPECT_EQ(report::Formula::parse(letters).evaluate(row, zero).text, QString(kTerms, u'a'));

    // Products and quotients chain left to right: 2 * 3 / 3 * 3 / 3 ... stays 2.
    QString product = u"{a}"_s;
    for (int i = 0; i < kTerms / 2; ++i)
        product += u" * 3 / 3"_s;
    // The tolerance allows for rounding in a quarter million alternating products and quotients.
    EXPECT_NEAR(report::Formula::parse(product).evaluate(row, zero).number, 2, 1e-9);
    EXPECT_FALSE(zero);

    // Nesting exactly at kMaxNesting must parse and evaluate; one level more must be refused.
    const int limit = report::Formula::kMaxNesting;
    auto nested = [](int depth, const QString &open, const QString &close) {
        return open.repeated(depth) + u"1"_s + close.repeated(depth);
    };
    EXPECT_DOUBLE_EQ(
        report::Formula::parse(nested(limit, u"("_s, u")"_s)).evaluate(row, zero).number, 1);
    EXPECT_DOUBLE_EQ(
        report::Formula::parse(nested(limit, u"Abs(-"_s, u")"_s)).evaluate(row, zero).number, 1);
    // Refused: one parenthesis past the limit, 20000 nested parentheses, Round and IfNull calls,
    // and 20000 unclosed '('; that last one is also unbalanced, yet the nesting must be reported
    // first.
    for (const QString &deep : {nested(limit + 1, u"("_s, u")"_s), nested(20000, u"("_s, u")"_s),
                                nested(20000, u"Round("_s, u";2)"_s),
                                nested(20000, u"IfNull("_s, u";0)"_s), u"("_s.repeated(20000)}) {
        try {
            report::Formula::parse(deep);
            ADD_FAILURE() << "nesting of " << deep.size() << " characters was accepted";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.description().contains(u"una in alta"_s)) << e.what();
            // The message names the formula by its beginning and its length, not whole.
            EXPECT_LT(e.description().size(), 300) << e.what();
        }
    }
}

// IfNull takes its second argument only for a null first one: a division by zero there counts
// only when it is reached.
TEST(Formula, IfNullTakesTheSecondArgumentOnlyWhenNeeded)
{
    Row row;
    row.values = {report::Value::ofNumber(4), report::Value{}}; // {b}, then {a}
    bool zero = false;
    // {b} comes first, so it takes slot 0. Trace: IfNull({b}; 1 / 0) is 4, and 1 / 0 is never
    // evaluated; IfNull({a}, {b} * 2) is 8, with ',' also accepted between arguments; Abs(-1) is
    // 1, for 13.
    auto f = report::Formula::parse(u"IfNull({b}; 1 / 0) + IfNull({a}, {b} * 2) + Abs(-1)"_s);
    EXPECT_DOUBLE_EQ(f.evaluate(row, zero).number, 4 + 8 + 1);
    EXPECT_FALSE(zero);
    row.values = {report::Value{}, report::Value{}};
    EXPECT_TRUE(report::Formula::parse(u"IfNull({a}; {b})"_s).evaluate(row, zero).isNull());
    // Here the fallback is reached, so 1 / 0 is evaluated: the result is NULL and the flag rises.
    EXPECT_TRUE(report::Formula::parse(u"IfNull({a}; 1 / 0)"_s).evaluate(row, zero).isNull());
    EXPECT_TRUE(zero);
    // The flag only ever rises, so the next case starts from false.
    zero = false;
    // The text fallback joins with 'y' like any text operand.
    EXPECT_EQ(report::Formula::parse(u"IfNull({a}; 'x') + 'y'"_s).evaluate(row, zero).text,
              u"xy"_s);
}

// The full definition has ten group levels named CampGrup1 to CampGrup10, whose header areas are
// numbered from 3 (level n in area n + 2), and eleven subreports: ten with an evolution field and
// two charts each, and Subreport11 with CampDataF.
TEST(Definition, BothReportsHoldTheObjectsTheBindingAddresses)
{
    auto full = report::Report::load(u"CRRaportVanzariUnbound"_s);
    EXPECT_EQ(full->groupLevelCount(), 10);
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(full->groupField(n).designName(), u"CampGrup%1"_s.arg(n));
        EXPECT_NO_THROW(full->area(n + 2).setGroupCondition(7));
        report::Report &sub = full->subreport(u"Subreport%1"_s.arg(n)).openReport();
        EXPECT_NO_THROW(sub.field(u"CampGrupEvolutie"_s));
        EXPECT_EQ(sub.definition().charts.size(), 2u);
    }
    EXPECT_NO_THROW(full->subreport(u"Subreport11"_s).openReport().field(u"CampDataF"_s));
    EXPECT_NO_THROW(
        full->formulaField(u"FormulaInterval"_s).setText(u"'01/05/2003 - 31/05/2003'"_s));
    EXPECT_NO_THROW(full->formulaField(u"FormulaValuta"_s));
    EXPECT_NO_THROW(full->textObject(u"TextValuta"_s));
    int bars = 0;
    for (const auto &c : full->definition().charts)
        bars += c.type == u"bar";
    EXPECT_EQ(full->definition().charts.size(), 6u);
    EXPECT_EQ(bars, 4);
    // The full report prints landscape and the simple one portrait; both keep ten group levels.
    EXPECT_TRUE(full->definition().landscape);

    auto simple = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    EXPECT_EQ(simple->groupLevelCount(), 10);
    for (const QString &f : {u"CampData"_s, u"CampCantitate"_s, u"CampValoare"_s})
        EXPECT_NO_THROW(simple->field(f));
    EXPECT_FALSE(simple->definition().landscape);
}

// Report::load takes a path or a bare report name, and each failure raises db::Error: truncated
// JSON names the file and the position, a column without "source" names that key, and a missing
// file or name is refused.
TEST(Definition, MissingOrMalformedFileNamesFileAndFault)
{
    fixture::Database db;
    const QString bad = db.dir() + u"/stricat.json"_s;
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"name\": \"X\", \"fields\": [ {\"design\": 1 ");
    f.close();
    try {
        report::Report::load(bad);
        ADD_FAILURE();
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.description().contains(bad)) << e.what();
        EXPECT_TRUE(e.description().contains(u"pozitia"_s)) << e.what();
    }
    const QString noField = db.dir() + u"/faracamp.json"_s;
    QFile g(noField);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(R"({"name": "X", "columns": [{"title": "A"}]})");
    g.close();
    try {
        report::Report::load(noField);
        ADD_FAILURE();
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.description().contains(u"\"source\""_s)) << e.what();
    }
    try {
        report::Report::load(db.dir() + u"/lipsa.json"_s);
        ADD_FAILURE();
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.description().contains(u"lipsa.json"_s)) << e.what();
    }
    EXPECT_THROW(report::Report::load(u"RaportInexistent"_s), db::Error);
}

// Removing level 2 moves level 3 down, keeping its design name CampGrup3, and the area numbers
// follow: area 4, once level 2's header, now heads what was level 3.
TEST(Operations, RemovingLevelsRenumbersTheOnesAbove)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    r->removeGroupLevel(2);
    EXPECT_EQ(r->groupLevelCount(), 9);
    EXPECT_EQ(r->groupField(2).designName(), u"CampGrup3"_s);
    // Area 4 now heads what was level 3.
    r->area(4).setGroupCondition(5);
    EXPECT_EQ(r->area(4).groupConditionField()->designName(), u"CampGrup3"_s);
    // Nine more removals of level 1 leave no level; after that any level or group area reference
    // throws.
    for (int i = 0; i < 9; ++i)
        r->removeGroupLevel(1);
    EXPECT_EQ(r->groupLevelCount(), 0);
    EXPECT_THROW(r->removeGroupLevel(1), db::Error);
    EXPECT_THROW(r->area(3).setGroupCondition(1), db::Error);
    EXPECT_THROW(r->area(2).groupCondition(), db::Error);
}

// Period codes run 0 to 7 (see EveryPeriodCodeAtTheThirdPosition), so 8 is refused; there are
// eleven subreports, so the twelfth does not exist.
TEST(Operations, ObjectsSectionsAndErrors)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    EXPECT_THROW(r->area(3).setGroupCondition(8), db::Error);
    EXPECT_THROW(r->field(u"CampInexistent"_s), db::Error);
    EXPECT_THROW(r->subreport(u"Subreport12"_s), db::Error);
    // setName changes only the lookup name: designName stays the same, and a field is still found
    // under its design name as well, as the same object.
    r->subreport(u"Subreport1"_s).setName(u"Evolutie0"_s);
    EXPECT_EQ(r->subreport(u"Evolutie0"_s).designName(), u"Subreport1"_s);
    r->field(u"CampDataF"_s).setName(u"DataF"_s);
    EXPECT_EQ(&r->field(u"DataF"_s), &r->field(u"CampDataF"_s));

    // Sections are numbered from 1: item(0) throws, and after one deletion the old count is past
    // the end.
    auto &sections = r->sections();
    const int count = sections.count();
    EXPECT_EQ(sections.item(2).name, u"GraficeGrupe"_s);
    for (int i = 1; i <= count; ++i)
        sections.item(i).keepTogether = true;
    sections.deleteSection(2);
    EXPECT_EQ(sections.count(), count - 1);
    EXPECT_FALSE(sections.contains(u"GraficeGrupe"_s));
    EXPECT_THROW(sections.item(0), db::Error);
    EXPECT_THROW(sections.deleteSection(count), db::Error);
}

// Expected totals of the quantity, box and value columns.
struct Totals
{
    double quantity, boxes, value;
};

// Totals vectors are indexed by each column's totalIndex, looked up by name, and compared within
// 1e-9.
void expectTotals(report::Report &r, const std::vector<double> &t, Totals want)
{
    EXPECT_NEAR(t[r.totalIndex(u"CampCantitate"_s)], want.quantity, 1e-9);
    EXPECT_NEAR(t[r.totalIndex(u"Cutii"_s)], want.boxes, 1e-9);
    EXPECT_NEAR(t[r.totalIndex(u"Valoare"_s)], want.value, 1e-9);
}

// A column repeats its texts and dates from line to line; every cell still reads back as it came:
// a change of one letter, an empty text, a NULL, a date with a time and dates that do not parse.
TEST(DataStore, RepeatedCellsReadBackAsTheyCame)
{
    fixture::Database db;
    db.exec(u"CREATE TABLE T (n INTEGER, t TEXT, d TEXT)"_s);
    // Row 2 has a time, rows 6 and 8 have a month 13 and a leading space, and rows 4 and 5 hold
    // NULLs.
    db.exec(u"INSERT INTO T VALUES (1,'AB','2026-01-03'),(2,'AB','2026-01-03 10:00:00'),"
            "(3,'AC','2026-01-03'),(4,'',NULL),(5,NULL,'2026-01-03'),(6,'AB','2026-13-01'),"
            "(7,'AB','2026-02-01'),(8,'',' 2026-02-01'),(9,'AC','2026-02-01')"_s);
    const auto connection = db.connect();
    const auto source =
        report::makeCommandRowSource(*connection, u"SELECT t, d FROM T ORDER BY n"_s);
    report::DataStore store;
    store.setColumns(source->columnNames(), {report::ColumnKind::Text, report::ColumnKind::Date});
    // All nine rows fit within the limit of 100, and append returns false.
    EXPECT_FALSE(store.append(*source, 100));
    ASSERT_EQ(store.rowCount(), 9u);
    const QStringList texts{u"AB"_s, u"AB"_s, u"AC"_s, {}, {}, u"AB"_s, u"AB"_s, {}, u"AC"_s};
    const qint64 jan3 = d("2026-01-03").toJulianDay(), feb1 = d("2026-02-01").toJulianDay();
    const std::int32_t none = report::DataStore::kNoDate;
    // The date with a time reads as its day; the unparsable dates and the NULL read as kNoDate.
    const std::vector<qint64> days{jan3, jan3, jan3, none, jan3, none, feb1, none, feb1};
    for (std::size_t row = 0; row < 9; ++row) {
        EXPECT_EQ(store.text(0, row), texts[qsizetype(row)]) << row;
        EXPECT_EQ(store.day(1, row), days[row]) << row;
    }
    // Equal texts share one id, whether adjacent or not: AB at rows 0 and 6, AC at rows 2 and 8.
    EXPECT_EQ(store.textId(0, 0), store.textId(0, 6));
    EXPECT_EQ(store.textId(0, 2), store.textId(0, 8));
    EXPECT_NE(store.textId(0, 0), store.textId(0, 2));
}

// Rows read ahead on a thread of their own come as the source gives them, across many blocks; a
// statement that fails part way gives the rows before the failure and then its error; a stop from
// the poll ends a long read, and a source dropped part way through ends its thread.
TEST(DataStore, RowsReadAheadComeAsTheSourceGivesThem)
{
    fixture::Database db;
    const auto connection = db.connect();
    const QString numbers =
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    // 7000 rows: i, 'T' joined with i / 3 in integer division, and NULL in every fifth row, else i
    // * 0.25.
    const QString rows =
        numbers.arg(7000) +
        u"SELECT i, 'T' || (i / 3), CASE WHEN i % 5 = 0 THEN NULL ELSE i * 0.25 END FROM n"_s;
    const std::vector<report::ColumnKind> kinds{
        report::ColumnKind::Number, report::ColumnKind::Text, report::ColumnKind::Number};
    report::DataStore direct, ahead;
    {
        const auto source = report::makeCommandRowSource(*connection, rows);
        direct.setColumns(source->columnNames(), kinds);
        EXPECT_FALSE(direct.append(*source, 100000));
    }
    {
        const auto source =
            report::makeReadAheadRowSource(report::makeCommandRowSource(*connection, rows));
        ahead.setColumns(source->columnNames(), kinds);
        EXPECT_FALSE(ahead.append(*source, 100000));
        // Once drained, the read-ahead source keeps returning false from next().
        EXPECT_FALSE(source->next());
    }
    ASSERT_EQ(direct.rowCount(), 7000u);
    ASSERT_EQ(ahead.rowCount(), 7000u);
    for (std::size_t r = 0; r < 7000; ++r)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(ahead.text(c, r), direct.text(c, r)) << r << ' ' << c;
    // Row 6999 holds i = 7000, and 7000 / 3 = 2333.
    EXPECT_EQ(ahead.text(1, 6999), u"T2333"_s);
    // Row 4 holds i = 5, a multiple of five.
    EXPECT_TRUE(ahead.isNull(2, 4));

    {
        // abs() of the smallest integer overflows when the 5000th row is computed.
        const auto source = report::makeReadAheadRowSource(report::makeCommandRowSource(
            *connection, numbers.arg(7000) +
                             u"SELECT CASE WHEN i = 5000 THEN abs(-9223372036854775807 - 1) "
                             "ELSE i END FROM n"_s));
        report::DataStore store;
        store.setColumns(source->columnNames(), {report::ColumnKind::Number});
        EXPECT_THROW(store.append(*source, 100000), db::Error);
        // Rows 1 to 4999 arrive before the failing row, and the last of them, 4999, sits at index
        // 4998.
        EXPECT_EQ(store.rowCount(), 4999u);
        EXPECT_EQ(store.number(0, 4998), 4999.0);
    }

    // Two billion rows, far more than any test reads, so only the poll ends the read.
    const QString endless = numbers.arg(2000000000) + u"SELECT i, 'x' || i FROM n"_s;
    {
        const auto source =
            report::makeReadAheadRowSource(report::makeCommandRowSource(*connection, endless));
        std::size_t read = 0;
        // The poll returns true once more than 10000 rows have been stored, and the source then
        // raises db::Error, which ends the endless loop below.
        source->setPoll([&read] { return read > 10000; });
        report::DataStore store;
        store.setColumns(source->columnNames(), {});
        EXPECT_THROW(
            for (;;) {
                store.append(*source, 1000);
                read = store.rowCount();
            },
            db::Error);
        EXPECT_GT(store.rowCount(), 10000u);
    }
    {
        const auto source =
            report::makeReadAheadRowSource(report::makeCommandRowSource(*connection, endless));
        // One row is read and the source then goes out of scope while its thread may still be
        // reading ahead.
        ASSERT_TRUE(source->next());
        EXPECT_EQ(source->cell(0).number, 1.0);
    }
    // Rows through a Qt query stay on the thread that owns its connection.
    auto query = report::makeQueryRowSource(connection->run(u"SELECT 1"_s));
    const report::RowSource *given = query.get();
    EXPECT_EQ(report::makeReadAheadRowSource(std::move(query)).get(), given);
}

class Grouping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.detail();
        connection = db.connect();
    }
    // Period code 4 groups a date level by month, as ClientThenMonthTotalsPerLevelAndOverall
    // shows.
    std::unique_ptr<report::Report> detailed(const QStringList &aliases, long period = 4)
    {
        auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
        fixture::bindDetailed(*r, *connection, aliases, period);
        r->run();
        return r;
    }
    fixture::Database db;
    std::unique_ptr<db::Connection> connection;
};

TEST_F(Grouping, ClientThenMonthTotalsPerLevelAndOverall)
{
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 4);
    ASSERT_TRUE(r->isReady());
    EXPECT_EQ(r->rowCount(), 5u);
    // The five detail lines total quantity 26, boxes 7.6 and value 83.
    expectTotals(*r, r->grandTotals(), {26, 7.6, 83});
    const auto &clients = r->groups(0);
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(r->groupLabel(0, clients[0]), u"C1; Alfa"_s);
    expectTotals(*r, clients[0].totals, {12, 3.6, 60});
    expectTotals(*r, clients[1].totals, {14, 4, 23});
    const auto &months = r->groups(1);
    // The month level restarts under each client, so June appears twice: C1's May 65 and June -5
    // make 60, C2's June 18 and January 5 make 23.
    ASSERT_EQ(months.size(), 4u);
    const char *labels[] = {"Mai 2003", "Iunie 2003", "Iunie 2003", "Ianuarie 2004"};
    const double values[] = {65, -5, 18, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r->groupLabel(1, months[i]), QString::fromLatin1(labels[i]));
        EXPECT_NEAR(months[i].totals[r->totalIndex(u"Valoare"_s)], values[i], 1e-9);
    }
    // Groups hold the index of their parent group one level up: the second June belongs to the
    // second client.
    EXPECT_EQ(months[2].parent, 1);
    EXPECT_EQ(r->groupCaption(0), u"Client"_s);
    EXPECT_EQ(r->groupCaption(1), u"Perioada"_s);
}

TEST_F(Grouping, DateLevelFirstByWeekCrossesIntoJanuary)
{
    auto r = detailed({u"DataG"_s, u"GrupaProdusG"_s}, 1);
    const auto &weeks = r->groups(0);
    ASSERT_EQ(weeks.size(), 4u);
    const char *starts[] = {"2003-05-26", "2003-06-02", "2003-06-16", "2003-12-29"};
    const int lines[] = {2, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QDate::fromJulianDay(weeks[i].key), d(starts[i]));
        // end - begin counts a group's lines, since begin and end are positions in the ordered
        // rows with end exclusive.
        EXPECT_EQ(int(weeks[i].end - weeks[i].begin), lines[i]);
    }
    // The first week holds both product groups of document D1.
    EXPECT_EQ(r->groups(1).size(), 5u);
    EXPECT_EQ(r->groupLabel(1, r->groups(1)[0]), u"Grupa A"_s);
}

TEST_F(Grouping, EveryPeriodCodeAtTheThirdPosition)
{
    // Under C1 / Grupa A lie 30 May and 16 June: apart by day, week, fortnight, half month and
    // month, together by quarter, half year and year.
    const std::vector<double> apart{25, -5, 40, 18, 5}, together{20, 40, 18, 5};
    const std::pair<long, const std::vector<double> *> cases[] = {
        {0, &apart}, {1, &apart},    {2, &apart},    {3, &apart},
        {4, &apart}, {5, &together}, {6, &together}, {7, &together},
    };
    for (const auto &[code, want] : cases) {
        SCOPED_TRACE(code);
        auto r = detailed({u"CodClientG"_s, u"GrupaProdusG"_s, u"DataG"_s}, code);
        ASSERT_TRUE(r->isDateLevel(2));
        std::vector<double> got;
        for (const auto &g : r->groups(2))
            got.push_back(g.totals[r->totalIndex(u"Valoare"_s)]);
        EXPECT_EQ(got, *want);
    }
    // Half years put the May line and the June return of C1 in one group.
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 6);
    ASSERT_EQ(r->groups(1).size(), 3u);
    EXPECT_NEAR(r->groups(1)[0].totals[r->totalIndex(u"Valoare"_s)], 60, 1e-9);
    EXPECT_EQ(r->groupLabel(1, r->groups(1)[0]), u"Semestrul I 2003"_s);
    // Half months split 2 June and 16 June.
    auto h = detailed({u"DataG"_s}, 3);
    ASSERT_EQ(h->groups(0).size(), 4u);
    EXPECT_EQ(h->groupLabel(0, h->groups(0)[2]), u"16.06.2003 - 30.06.2003"_s);
}

TEST_F(Grouping, ChangingLevelsAfterReadingGroupsAgain)
{
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 4);
    ASSERT_EQ(r->groups(1).size(), 4u);
    // Changing the period to year recomputes the groups without another run: C1 has 2003, C2 has
    // 2003 and 2004.
    r->area(4).setGroupCondition(7);
    ASSERT_EQ(r->groups(1).size(), 3u);
    EXPECT_EQ(r->groupLabel(1, r->groups(1)[0]), u"Anul 2003"_s);
    r->removeGroupLevel(1);
    ASSERT_EQ(r->groupLevelCount(), 1);
    ASSERT_EQ(r->groups(0).size(), 2u);
    // With the client level gone, 2003 holds 65 - 5 + 18 = 78.
    EXPECT_NEAR(r->groups(0)[0].totals[r->totalIndex(u"Valoare"_s)], 78, 1e-9);
    // Its header and its footer ("Total Perioada: Anul 2003").
    EXPECT_EQ(r->layout().find(u"Perioada: Anul 2003"_s).size(), 2u);
}

TEST_F(Grouping, DocumentNumbersSortByValueThenTexts)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    fixture::bindDetailed(*r, *connection, {u"DocumentG"_s}, 4,
                          u"SELECT R.*, CASE Document WHEN 'D1' THEN '100' WHEN 'D2' THEN '99' "
                          "WHEN 'D3' THEN 'A7' ELSE '1000' END AS DocumentG FROM R"_s);
    r->run();
    QStringList labels;
    for (const auto &g : r->groups(0))
        labels << r->groupLabel(0, g);
    EXPECT_EQ(labels, (QStringList{u"99"_s, u"100"_s, u"1000"_s, u"A7"_s}));
    EXPECT_NEAR(r->groups(0)[1].totals[r->totalIndex(u"Valoare"_s)], 65, 1e-9);
}

TEST_F(Grouping, PrintedTotalsRoundTheDecimalSumOfTheLines)
{
    // 600,125 + 63,55 = 663,675 lei, printed 663,68 for the client and for the report.
    db.exec(u"DELETE FROM R"_s);
    db.exec(u"INSERT INTO R VALUES"
            "('D1','2003-05-30','2003-06-15',1,600.125,0,19,1,'C1',1,'P1','C1; Alfa','Grupa A'),"
            "('D2','2003-05-30','2003-06-15',1,63.55,0,19,1,'C1',1,'P2','C1; Alfa','Grupa A')"_s);
    auto r = detailed({u"CodClientG"_s});
    report::Layout &layout = r->layout();
    const auto hits = layout.find(u"663,68"_s);
    EXPECT_EQ(hits.size(), 2u);
    // The binary sum's 663,67 must not appear anywhere on the pages.
    EXPECT_TRUE(layout.find(u"663,67"_s).empty());
}

TEST_F(Grouping, DetailLinesFollowDateThenDocumentThenStatementOrder)
{
    // The statement gives the outgoing lines first (rows 0-3), then the internal ones (4-6).
    db.exec(u"DELETE FROM R"_s);
    db.exec(u"INSERT INTO R VALUES"
            "('100','2003-05-20','2003-06-15',1,1,0,19,1,'C1',1,'P1','C1; Alfa','G'),"
            "('12','2003-05-05','2003-06-15',2,1,0,19,1,'C1',1,'P1','C1; Alfa','G'),"
            "('100','2003-05-20','2003-06-15',3,1,0,19,1,'C1',1,'P2','C1; Alfa','G'),"
            "('30','2003-05-12','2003-06-15',4,1,0,19,1,'C2',1,'P1','C2; Beta','G'),"
            "('99','2003-05-20','2003-06-15',5,1,0,19,1,'C1',1,'P1','C1; Alfa','G'),"
            "('8','2003-05-10','2003-06-15',6,1,0,19,1,'C1',1,'P1','C1; Alfa','G'),"
            "('31','2003-05-01','2003-06-15',7,1,0,19,1,'C2',1,'P1','C2; Beta','G')"_s);
    // Alfa: 12 (5 May), 8 (10 May), 99 and both lines of 100 (20 May); Beta: 31, then 30.
    auto r = detailed({u"CodClientG"_s});
    // Under C1, date then document number: row 1 (5 May), row 5 (10 May), then on 20 May '99' (row
    // 4) before '100' (rows 0 and 2 in statement order); under C2, row 6 (1 May) before row 3 (12
    // May).
    EXPECT_EQ(r->order(), (std::vector<std::uint32_t>{1, 5, 4, 0, 2, 6, 3}));
    auto flat = detailed({});
    // Without levels the same rule spans all lines: 1 May, 5, 10, 12, then the three lines of 20
    // May.
    EXPECT_EQ(flat->order(), (std::vector<std::uint32_t>{6, 1, 5, 3, 4, 0, 2}));
}

TEST_F(Grouping, LabelsWithANumericCodeSortByThatCode)
{
    db.exec(u"DELETE FROM R"_s);
    const QStringList labels{u"Alfa"_s,
                             u"12; Depozit Constanta"_s,
                             u"100"_s,
                             u"2; Sud"_s,
                             u"12; Alt depozit"_s,
                             u"1; Depozit Central"_s,
                             u"99"_s,
                             u"A1; Nord"_s};
    for (const QString &label : labels)
        db.exec(u"INSERT INTO R VALUES ('1','2003-05-20','2003-06-15',1,1,0,19,1,'C',1,'P','%1',"
                "'G')"_s.arg(label));
    auto r = detailed({u"CodClientG"_s});
    QStringList sorted;
    for (const auto &g : r->groups(0))
        sorted << r->groupLabel(0, g);
    // Labels sort by their numeric code before ';' and then by the rest (12; Alt before 12;
    // Depozit); bare numbers sort among them by value, and labels without a numeric code come
    // last, as texts.
    EXPECT_EQ(sorted, (QStringList{u"1; Depozit Central"_s, u"2; Sud"_s, u"12; Alt depozit"_s,
                                   u"12; Depozit Constanta"_s, u"99"_s, u"100"_s, u"A1; Nord"_s,
                                   u"Alfa"_s}));
}

TEST_F(Grouping, NoLevelsKeepsQueryOrderAndGrandTotal)
{
    auto r = detailed({});
    EXPECT_EQ(r->groupLevelCount(), 0);
    // With no level the lines keep the statement's order.
    EXPECT_EQ(r->order(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    expectTotals(*r, r->grandTotals(), {26, 7.6, 83});
}

TEST_F(Grouping, UnboundFieldShowsEmptyAndDisplaySettingsFormatTheDate)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s});
    // The field is bound to a name the statement lacks, and it then reads as NULL instead of
    // failing the run.
    r->field(u"CampTVA"_s).setName(u"NuExista"_s);
    r->run();
    const std::uint32_t row = r->order()[0];
    EXPECT_TRUE(r->value(u"CampTVA"_s, row).isNull());
    const int date = r->sourceIndex(u"CampDataF"_s);
    EXPECT_EQ(r->displayText(date, r->value(date, row), -2), u"30.05.2003"_s);
}

TEST_F(Grouping, DivisionByZeroIsRaisedOncePerReport)
{
    db.exec(u"UPDATE R SET BucBax = 0"_s);
    db.exec(u"UPDATE R SET ValoareCurs = 0 WHERE Document = 'D1'"_s);
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    QStringList errors;
    QObject::connect(r.get(), &report::Report::reportError,
                     [&](const QString &text, long) { errors << text; });
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s});
    r->run();
    // One message for the whole run, however many lines divide by a zero rate.
    EXPECT_EQ(errors, QStringList{u"Division by zero."_s});
    // The lines that divide by a real rate still count.
    EXPECT_NEAR(r->grandTotals()[r->totalIndex(u"Valoare"_s)], 18 - 5 + 5, 1e-9);
    // Drawing every page evaluates the formulas again without a second error.
    r->layout().find(u"TOTAL"_s);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(Grouping, FailingCommandRaisesTheDatabaseText)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    QStringList errors;
    QObject::connect(r.get(), &report::Report::reportError,
                     [&](const QString &text, long) { errors << text; });
    // The command names a missing table, so run() throws and the error signal carries the
    // database's text once.
    fixture::bindDetailed(*r, *connection, {}, 4, u"SELECT * FROM TabelaLipsa"_s);
    EXPECT_THROW(r->run(), db::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"TabelaLipsa"_s)) << errors[0].toStdString();
    // The report stays drawable, and drawing it raises nothing more.
    EXPECT_EQ(r->layout().find(u"TOTAL GENERAL"_s).size(), 1u);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(Grouping, SlicesAndStopLeaveAUsableReport)
{
    // Three more copies of the fixture lines make 20, of which only seven are fetched.
    for (int i = 0; i < 3; ++i)
        db.exec(QString::fromLatin1(fixture::kDetailRows));
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s});
    EXPECT_FALSE(r->fetch(7));
    EXPECT_EQ(r->rowCount(), 7u);
    r->stop();
    // A stopped report is still ready: groups, totals and pages are built from the lines read.
    EXPECT_TRUE(r->isReady());
    EXPECT_TRUE(r->wasStopped());
    // Lines 1 to 5 and 1, 2 again: C1 has 1, 2, 4, 1, 2.
    EXPECT_NEAR(r->groups(0)[0].totals[r->totalIndex(u"Valoare"_s)], 60 + 65, 1e-9);
    EXPECT_GE(r->layout().pageCount(), 1);
}

// Counts to n before the first line comes: SQLite works a while without a row to give.
QString slowCommand(long long n)
{
    // COUNT(*) over the recursive sequence must finish before R gives its first row.
    return u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
           "SELECT * FROM R WHERE (SELECT COUNT(*) FROM n) > 0"_s.arg(n);
}

TEST_F(Grouping, ProgressHookRunsInsideTheFirstStepAndItsStopKeepsTheReportUsable)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    QStringList errors;
    QObject::connect(r.get(), &report::Report::reportError,
                     [&](const QString &text, long) { errors << text; });
    // Long enough to outlast any test timeout when the interrupt does not work.
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s}, 4, slowCommand(4000000000LL));
    int calls = 0;
    // Starts true, so the check only passes when the inner fetch really ran and returned false.
    bool nested = true;
    r->setProgressHook([&] {
        if (++calls == 3) {
            // A fetch asked for from inside the hook does nothing, and the stop ends the step.
            nested = r->fetch(10);
            r->stop();
        }
    });
    EXPECT_TRUE(r->fetch(100));
    EXPECT_GE(calls, 3);
    EXPECT_FALSE(nested);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    EXPECT_TRUE(r->wasStopped());
    EXPECT_TRUE(r->isReady());
    // Stopped before the first row: no lines and a zero total, yet the layout still draws its
    // grand total line.
    EXPECT_EQ(r->rowCount(), 0u);
    EXPECT_EQ(r->grandTotals()[r->totalIndex(u"Valoare"_s)], 0.0);
    EXPECT_EQ(r->layout().find(u"TOTAL GENERAL"_s).size(), 1u);
}

TEST_F(Grouping, ReloadRunsTheCommandAgainWithItsBindings)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    QStringList errors;
    QObject::connect(r.get(), &report::Report::reportError,
                     [&](const QString &text, long) { errors << text; });
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s});
    r->run();
    ASSERT_EQ(r->groups(0).size(), 2u);
    EXPECT_GE(r->layout().pageCount(), 1);
    // A new client with 3 x 4 / 1 = 12, and a line with rate 0 that divides by zero.
    db.exec(u"INSERT INTO R VALUES ('D5','2003-05-31','2003-06-15',3,4,0,19,1,'C9',1,'P1',"
            "'C0; Zeta','Grupa A'), ('D6','2003-05-31','2003-06-15',1,1,0,19,0,'C9',1,'P1',"
            "'C0; Zeta','Grupa A')"_s);
    // reload() leaves the report not ready until the next run() rereads the command.
    r->reload();
    EXPECT_FALSE(r->isReady());
    r->run();
    EXPECT_EQ(r->rowCount(), 7u);
    const auto &clients = r->groups(0);
    ASSERT_EQ(clients.size(), 3u);
    EXPECT_EQ(r->groupLabel(0, clients[0]), u"C0; Zeta"_s);
    EXPECT_NEAR(clients[0].totals[r->totalIndex(u"Valoare"_s)], 12, 1e-9);
    // C0 sorts before C1 by its code; the grand total is 83 plus the new client's 12, which makes
    // 95.
    EXPECT_NEAR(r->grandTotals()[r->totalIndex(u"Valoare"_s)], 95, 1e-9);
    EXPECT_EQ(errors, QStringList{u"Division by zero."_s});
    // The new run tells its errors again.
    r->reload();
    r->run();
    // Each run reports its own division by zero, so the second run adds a second message.
    EXPECT_EQ(errors.size(), 2);
    EXPECT_FALSE(r->layout().find(u"C0; Zeta"_s).empty());
}

TEST(Summary, UnionHalvesFallIntoOneGroup)
{
    fixture::Database db;
    db.summary();
    auto connection = db.connect();
    auto r = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    fixture::bindSummary(*r, *connection, {u"CodClientG"_s});
    r->run();
    // The summary statement's two halves give rows for the same client, which must merge into one
    // group.
    const auto &g = r->groups(0);
    ASSERT_EQ(g.size(), 2u);
    // The statement's "C1  Alfa" reads as the detailed report's labels do.
    EXPECT_EQ(r->groupLabel(0, g[0]), u"C1; Alfa"_s);
    EXPECT_NEAR(g[0].totals[r->totalIndex(u"CampCantitate"_s)], 3, 1e-9);
    EXPECT_NEAR(g[0].totals[r->totalIndex(u"CampValoare"_s)], 30, 1e-9);
    EXPECT_NEAR(r->grandTotals()[r->totalIndex(u"CampValoare"_s)], 48, 1e-9);

    // The date level in second place groups the summary rows by month.
    auto m = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    fixture::bindSummary(*m, *connection, {u"CodClientG"_s, u"DataG"_s}, 4);
    // Period 4 groups the summary rows by month under each client.
    m->run();
    ASSERT_EQ(m->groups(1).size(), 2u);
    EXPECT_EQ(m->groupLabel(1, m->groups(1)[0]), u"Mai 2003"_s);
    EXPECT_NEAR(m->groups(1)[0].totals[m->totalIndex(u"CampValoare"_s)], 30, 1e-9);
}

TEST_F(Grouping, RowsThroughTheOdbcDriverManagerGiveTheSameTotals)
{
    // The block closes every QSqlDatabase handle before removeDatabase, which Qt expects when a
    // connection is removed.
    const QString name = u"report-odbc"_s;
    {
        QSqlDatabase odbc = QSqlDatabase::addDatabase(u"QODBC"_s, name);
        odbc.setDatabaseName(u"Driver=SQLite3;Database="_s + db.path());
        ASSERT_TRUE(odbc.open()) << odbc.lastError().text().toStdString();
        auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
        fixture::bindDetailed(*r, *connection, {u"CodClientG"_s, u"DataG"_s}, 4);
        // The row source replaces the statement bound by the fixture: rows come through a
        // forward-only query on the ODBC connection to the same database file.
        r->setRowSource([&]() {
            auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(name));
            q->setForwardOnly(true);
            EXPECT_TRUE(q->exec(u"SELECT * FROM R"_s));
            return report::makeQueryRowSource(std::move(q));
        });
        r->run();
        expectTotals(*r, r->grandTotals(), {26, 7.6, 83});
        ASSERT_EQ(r->groups(1).size(), 4u);
        EXPECT_EQ(r->groupLabel(1, r->groups(1)[3]), u"Ianuarie 2004"_s);
    }
    QSqlDatabase::removeDatabase(name);
}

TEST_F(Grouping, NoRowsGiveOnePageThatSaysSoUnderTheIntervalAndCurrency)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s, u"DataG"_s}, 4,
                          u"SELECT * FROM R WHERE 1 = 0"_s);
    // The command gives no rows at all.
    r->run();
    EXPECT_EQ(r->rowCount(), 0u);
    report::Layout &layout = r->layout();
    ASSERT_EQ(layout.pageCount(), 1);
    EXPECT_EQ(layout.find(u"Nu exista documente pentru intervalul si filtrele alese."_s).size(),
              1u);
    // The interval is written with '/' because main sets an American default locale.
    EXPECT_EQ(layout.find(u"Perioada: 01/05/2003 - 31/01/2004"_s).size(), 1u);
    EXPECT_EQ(layout.find(u"- Lei -"_s).size(), 1u);
    EXPECT_EQ(layout.find(u"Pagina 1 din 1"_s).size(), 1u);
    EXPECT_TRUE(layout.find(u"TOTAL GENERAL"_s).empty());
    // No chart is drawn on an empty report.
    for (const auto &item : layout.pageItems(0))
        EXPECT_NE(item.kind, report::Item::Kind::Chart);
}

class Pagination : public Grouping
{
protected:
    // Period code 0 groups a date level by day.
    std::unique_ptr<report::Report> many(const QStringList &aliases, long period = 0)
    {
        // 300 lines: the five fixture lines sixty times over.
        for (int i = 0; i < 59; ++i)
            db.exec(QString::fromLatin1(fixture::kDetailRows));
        return detailed(aliases, period);
    }
};

// However many lines come before it, a group's heading (or two headings in a row, a client's and
// its first month's) never ends a page: it goes over with its first line.
TEST_F(Grouping, AGroupHeadingNeverEndsAPage)
{
    int headingsOverTheFoot = 0;
    // From 40 to 130 lines of the first client push the second client's heading through every
    // place near a page foot; its three lines fall in May and June, so a client heading and a
    // month heading can come in a row.
    for (int before = 40; before <= 130; ++before) {
        SCOPED_TRACE(before);
        db.exec(u"DELETE FROM R"_s);
        db.exec(u"INSERT INTO R WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                "WHERE x < %1) SELECT 'A' || x, '2003-05-02', '2003-06-15', 1, 2, 0, 19, 1, 'CA', "
                "1, 'P1', 'A0; Primul', 'Grupa A' FROM n"_s.arg(before));
        db.exec(u"INSERT INTO R VALUES ('B1','2003-05-03','2003-06-15',1,2,0,19,1,'CB',1,'P1',"
                "'B1; Doi','Grupa A'),('B2','2003-06-04','2003-06-15',1,2,0,19,1,'CB',1,'P1',"
                "'B1; Doi','Grupa A'),('B3','2003-06-05','2003-06-15',1,2,0,19,1,'CB',1,'P1',"
                "'B1; Doi','Grupa A')"_s);
        auto r = detailed({u"CodClientG"_s, u"DataG"_s});
        report::Layout &layout = r->layout();
        for (int p = 0; p < layout.pageCount(); ++p) {
            const std::vector<report::Band> bands = layout.pageBands(p);
            // The last band above the page footer decides what ends the page.
            auto last = std::find_if(bands.rbegin(), bands.rend(), [](const report::Band &b) {
                return b.type != report::Band::Type::PageFooter;
            });
            ASSERT_NE(last, bands.rend());
            EXPECT_NE(last->type, report::Band::Type::GroupHeader) << "page " << p + 1;
            // The case is met when the second client's heading opens the next page though the
            // heading alone would have fitted at the foot of this one.
            const double room = bands.back().y - (last->y + last->height);
            // Counts pages where the second client's own opening heading (level 0, group 1, not
            // continued) went to the next page though room was left, proving the rule moved it and
            // not a want of space.
            if (p + 1 < layout.pageCount() && room >= 12)
                for (const report::Band &b : layout.pageBands(p + 1))
                    if (b.type == report::Band::Type::GroupHeader && !b.continued && b.level == 0 &&
                        b.index == 1)
                        ++headingsOverTheFoot;
        }
    }
    EXPECT_GT(headingsOverTheFoot, 0);
}

// Joins the texts with '|', so a column title can be matched whole, as in "|Valoare|".
QString pageText(report::Layout &layout, int page)
{
    QStringList texts;
    for (const auto &item : layout.pageItems(page))
        texts << item.text;
    return texts.join(u'|');
}

TEST_F(Pagination, FirstPageComesBeforeTheLastIsLaidOut)
{
    auto r = many({u"CodClientG"_s});
    report::Layout &layout = r->layout();
    // layoutUntil(0) lays out only the first page; pageCount() then forces the rest.
    ASSERT_TRUE(layout.layoutUntil(0));
    EXPECT_EQ(layout.pagesLaidOut(), 1);
    EXPECT_FALSE(layout.isComplete());
    const int pages = layout.pageCount();
    EXPECT_TRUE(layout.isComplete());
    EXPECT_GT(pages, 5);
    // No page lies at index pages, so asking for it returns false.
    EXPECT_FALSE(layout.layoutUntil(pages));
}

TEST_F(Pagination, EveryPageNumbersItselfAndRepeatsTheColumnTitles)
{
    auto r = many({u"CodClientG"_s, u"DataG"_s}, 0);
    report::Layout &layout = r->layout();
    const int pages = layout.pageCount();
    int chartPages = 0;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        const QString text = pageText(layout, p);
        EXPECT_TRUE(text.contains(u"Pagina %1 din %2"_s.arg(p + 1).arg(pages)));
        // A page of charts alone has no column to title.
        bool chartsOnly = true;
        for (const report::Band &b : layout.pageBands(p))
            chartsOnly = chartsOnly && (b.type == report::Band::Type::PageHeader ||
                                        b.type == report::Band::Type::PageFooter ||
                                        b.type == report::Band::Type::Charts ||
                                        (b.type == report::Band::Type::GroupChart && b.level < 0));
        chartPages += chartsOnly;
        EXPECT_EQ(text.contains(u"|Cantitate (buc.)|"_s), !chartsOnly);
        EXPECT_EQ(text.contains(u"|Valoare|"_s), !chartsOnly);
        EXPECT_TRUE(text.contains(u"RAPORT DETALIAT AL VANZARILOR"_s));
    }
    EXPECT_GE(chartPages, 1);
    EXPECT_TRUE(pageText(layout, 0).contains(u"RAPORT DETALIAT AL VANZARILOR"_s));
    EXPECT_TRUE(pageText(layout, 0).contains(u"Perioada: 01/05/2003 - 31/01/2004"_s));
    EXPECT_TRUE(pageText(layout, 0).contains(u"- Lei -"_s));
}

TEST_F(Pagination, NoGroupHeaderIsLeftAloneAtThePageFoot)
{
    auto r = many({u"CodClientG"_s, u"DataG"_s, u"GrupaProdusG"_s}, 0);
    report::Layout &layout = r->layout();
    const int pages = layout.pageCount();
    int continued = 0;
    for (int p = 0; p < pages; ++p) {
        const auto bands = layout.pageBands(p);
        for (std::size_t i = 0; i < bands.size(); ++i) {
            if (bands[i].type != report::Band::Type::GroupHeader)
                continue;
            continued += bands[i].continued;
            // A repeated header may stand above the total it continues.
            if (bands[i].continued)
                continue;
            // A run of fresh headers must end at a detail line, never at a footer or at the page's
            // end.
            std::size_t j = i;
            while (j < bands.size() && bands[j].type == report::Band::Type::GroupHeader)
                ++j;
            ASSERT_LT(j, bands.size());
            EXPECT_EQ(bands[j].type, report::Band::Type::Detail) << "page " << p << " band " << i;
        }
    }
    // Setting 346 names the open groups again on a page that continues them.
    EXPECT_GT(continued, 0);
    EXPECT_TRUE(pageText(layout, 1).contains(u"(continuare)"_s));
}

// The group of a level that holds a row position.
std::uint32_t groupAt(const report::Report &r, int level, std::uint32_t position)
{
    const auto &groups = r.groups(level);
    for (std::uint32_t i = 0; i < groups.size(); ++i)
        if (groups[i].begin <= position && position < groups[i].end)
            return i;
    return std::uint32_t(-1);
}

TEST_F(Pagination, ContinuedHeadersNameTheGroupsWhoseLinesOrTotalsThePageContinues)
{
    // 80 clients with one to three product groups, 1 to 13 lines a group, so that page breaks fall
    // before a group's last line, between a line and its total and between two levels' totals.
    db.exec(u"DELETE FROM R"_s);
    QStringList rows;
    // Client c gets c % 3 + 1 product groups, and group g gets (c * 3 + g) * 7 % 13 + 1 lines:
    // client 1's first group has 21 % 13 + 1 = 9. Labels are zero-padded to two digits.
    for (int c = 0; c < 80; ++c)
        for (int g = 0; g <= c % 3; ++g)
            for (int n = 0; n <= (c * 3 + g) * 7 % 13; ++n)
                rows << u"('D%1','2003-05-30','2003-06-15',1,1,0,19,1,'C',1,'P','%2; Client',"
                        u"'Grupa %3')"_s.arg(c * 100 + g * 10 + n)
                            .arg(c + 1, 2, 10, QChar(u'0'))
                            .arg(g);
    db.exec(u"INSERT INTO R VALUES "_s + rows.join(u','));
    auto r = detailed({u"CodClientG"_s, u"GrupaProdusG"_s});
    r->subreport(u"Subreport1"_s).setSuppressed(true);
    r->subreport(u"Subreport2"_s).setSuppressed(true);
    report::Layout &layout = r->layout();
    int lastLine = 0, innerTotal = 0, outerTotal = 0;
    for (int p = 1; p < layout.pageCount(); ++p) {
        SCOPED_TRACE(p);
        const auto bands = layout.pageBands(p);
        std::map<int, std::uint32_t> named;
        // The scan starts past band 0, the page header, and reads the continued headers first.
        std::size_t i = 1; // after the page header
        for (; i < bands.size() && bands[i].continued; ++i)
            named[bands[i].level] = bands[i].index;
        ASSERT_LT(i, bands.size());
        const report::Band &first = bands[i];
        std::map<int, std::uint32_t> expected;
        // A page opening on a line names every level whose group began on an earlier page;
        // lastLine counts pages whose first line is the last of a continued inner group.
        if (first.type == report::Band::Type::Detail) {
            for (int l = 0; l < 2; ++l) {
                const std::uint32_t g = groupAt(*r, l, first.index);
                if (r->groups(l)[g].begin < first.index)
                    expected[l] = g;
            }
            const std::uint32_t g = groupAt(*r, 1, first.index);
            lastLine += r->groups(1)[g].end == first.index + 1 && expected.count(1);
        } else if (first.type == report::Band::Type::GroupHeader) {
            const std::uint32_t begin = r->groups(first.level)[first.index].begin;
            for (int l = 0; l < first.level; ++l)
                expected[l] = groupAt(*r, l, begin);
        } else if (first.type == report::Band::Type::GroupFooter) {
            // A page opening on a total names that total's group and every ancestor, walking the
            // parent links down to level 0.
            int g = int(first.index);
            for (int l = first.level; l >= 0; --l) {
                expected[l] = std::uint32_t(g);
                g = r->groups(l)[std::size_t(g)].parent;
            }
            (first.level == 1 ? innerTotal : outerTotal) += 1;
        }
        EXPECT_EQ(named, expected) << "first band type " << int(first.type);
        if (named.count(0)) {
            const QString client = r->groupLabel(0, r->groups(0)[named[0]]);
            // The continued client header reads "Client: " followed by the label and "
            // (continuare)".
            EXPECT_TRUE(pageText(layout, p).contains(u"Client: "_s + client + u" (continuare)"_s));
        }
    }
    // The fixture reaches every kind of break the labels depend on.
    EXPECT_GT(lastLine, 0);
    EXPECT_GT(innerTotal, 0);
    EXPECT_GT(outerTotal, 0);
}

TEST_F(Pagination, SearchFindsTextOnEveryPageNotOnlyTheShownOne)
{
    auto r = many({u"CodClientG"_s});
    report::Layout &layout = r->layout();
    const int pages = layout.pageCount();
    // Search ignores case: "total general" finds the grand total line, and only once.
    const auto hits = layout.find(u"total general"_s);
    ASSERT_EQ(hits.size(), 1u);
    // The report's charts follow its total on the last pages.
    EXPECT_GE(hits[0].page, pages - 4);
    const auto beta = layout.find(u"C2; Beta"_s);
    std::set<int> onPages;
    for (const auto &h : beta)
        onPages.insert(h.page);
    EXPECT_GT(onPages.size(), 2u);
    // The grand total: 60 x 83 = 4.980,00 in the value column.
    bool found = false;
    // 60 copies of 83 give 4.980,00, which must stand on the grand total's page.
    for (const auto &h : layout.find(u"4.980,00"_s))
        found = found || h.page == hits[0].page;
    EXPECT_TRUE(found);
}

TEST_F(Pagination, EvolutionChartsFollowTheirLevelButNotTheDateLevel)
{
    // Gama buys once, in May 2003, and returns more than it buys: one period, a net value of -10.
    db.exec(u"INSERT INTO R VALUES "
            "('D5','2003-05-31','2003-06-15',-4,2.5,0,19,1,'C3',5,'P1','C3; Gama','Grupa A')"_s);
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 4);
    report::Layout &layout = r->layout();
    std::vector<int> chartLevels;
    for (int p = 0; p < layout.pageCount(); ++p)
        for (const auto &b : layout.pageBands(p))
            if (b.type == report::Band::Type::GroupChart)
                chartLevels.push_back(b.level);
    // One evolution per client with two months or more and one for the whole report; none per
    // month, none for Gama's single month, whose band takes no room.
    EXPECT_EQ(chartLevels, (std::vector<int>{0, 0, -1}));
    const auto alfa = layout.find(u"Valoare pe perioade - C1; Alfa"_s);
    ASSERT_EQ(alfa.size(), 1u);
    EXPECT_TRUE(layout.find(u"Valoare pe perioade - C3; Gama"_s).empty());
    // Beta's months stand on a time axis at their first days: June 2003 and January 2004.
    std::shared_ptr<report::ChartData> beta, shares;
    for (int p = 0; p < layout.pageCount(); ++p)
        for (const auto &item : layout.pageItems(p))
            if (item.kind == report::Item::Kind::Chart &&
                item.chart->title == u"Valoare pe perioade - C2; Beta"_s)
                beta = item.chart;
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->days, (std::vector<qint64>{QDate(2003, 6, 1).toJulianDay(),
                                               QDate(2004, 1, 1).toJulianDay()}));
    // Net returns make the value shares partly negative: no pie of parts of a whole.
    const auto pie =
        layout.find(u"Ponderea valorii pe client - valori nete, cu retururi negative"_s);
    ASSERT_EQ(pie.size(), 1u);
    for (const auto &item : layout.pageItems(pie[0].page))
        if (item.kind == report::Item::Kind::Chart && item.text == pie[0].text)
            shares = item.chart;
    ASSERT_TRUE(shares);
    // With -10 among the shares a pie would be meaningless, so the chart is a bar of 60, 23 and
    // -10.
    EXPECT_EQ(shares->type, u"bar"_s);
    EXPECT_EQ(shares->values, (std::vector<double>{60, 23, -10}));
    EXPECT_EQ(layout.find(u"Ponderea cantitatii pe client"_s).size(), 1u);

    // Without the group charts' section the report ends with the monthly charts.
    auto s = detailed({u"CodClientG"_s}, 4);
    // Section 2 is GraficeGrupe, as ObjectsSectionsAndErrors shows; deleting it removes the share
    // charts.
    s->sections().deleteSection(2);
    EXPECT_TRUE(s->layout().find(u"Ponderea valorii"_s).empty());
    EXPECT_EQ(s->layout().find(u"Valoare pe luni"_s).size(), 1u);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's SQL driver plugins, such as the QODBC one used above, are found through the application
    // object, so it is created before any test runs.
    QCoreApplication app(argc, argv);
    // The interval's date separator follows the locale: an American one, whatever the machine's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
