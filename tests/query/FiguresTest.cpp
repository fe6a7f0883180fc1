/*
 * Checks the summary and detailed report statements against the sales fixture database for May
 * 2003. Each test builds a Request through request(), turns it into SQL with buildClauses and
 * SelectSumar or SelectDetaliat, and runs it on the suite's shared connection. The rows come back
 * as column-name maps. Figures derives from HostSuite<kSalesFixture>, so every test reads the same
 * database, created and opened once before the first test. Expected numbers are worked out by
 * hand, per document, in the comments beside each case.
 */
#include "Fixture.h"
#include "SalesFixture.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "query/Clauses.h"
#include "query/Statements.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;
using query::Request;

namespace {

// Every request spans 1–31 May 2003 with no report kind. temporaryExports is set afterwards
// because hostRequest does not touch it; turning it on adds document 103 to the second half in the
// cases below.
Request request(const QString &currency, const QString &selection, bool temporaryExports,
                const QStringList &levels = {})
{
    Request r =
        hostRequest(QString(), QDate(2003, 5, 1), QDate(2003, 5, 31), selection, currency, levels);
    r.temporaryExports = temporaryExports;
    return r;
}

class Figures : public HostSuite<kSalesFixture>
{
protected:
    // Reads the recordset to its end, one map per row keyed by field name. QVariantMap keeps its
    // keys sorted, so the keys() checks below compare alphabetical column lists, not the select
    // order.
    static QList<QVariantMap> rows(const QString &sql)
    {
        // s_connection exists only between SetUpTestSuite and TearDownTestSuite, so this helper
        // works only inside a test of the suite.
        db::Recordset rs = s_connection->execute(sql);
        QList<QVariantMap> out;
        for (; !rs.eof(); rs.moveNext()) {
            QVariantMap row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row.insert(rs.fieldName(i), rs.value(i));
            out << row;
        }
        return out;
    }
    static QList<QVariantMap> sumar(const Request &r)
    {
        return rows(query::SelectSumar(r, query::buildClauses(r)));
    }
    static QList<QVariantMap> detaliat(const Request &r)
    {
        return rows(query::SelectDetaliat(r, query::buildClauses(r)));
    }
};

// A figure that is either a number or NULL.
using Figure = std::optional<double>;

// Turns a NULL column into an empty Figure and anything else into a double.
Figure figure(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// An empty expectation demands a NULL. Otherwise the value must be non-NULL and within 1e-9, which
// absorbs rounding in divisions such as 20/5/2.5*2.
void expectFigure(const QVariant &actual, Figure expected, const char *what)
{
    SCOPED_TRACE(what);
    if (!expected) {
        EXPECT_TRUE(actual.isNull()) << actual.toString().toStdString();
        return;
    }
    // An ASSERT here ends only this helper, so the caller goes on to its next check.
    ASSERT_FALSE(actual.isNull());
    EXPECT_NEAR(actual.toDouble(), *expected, 1e-9);
}

TEST_F(Figures, SummaryTotalsPerHalf)
{
    struct Case
    {
        const char *name;
        Request request;
        std::vector<std::pair<Figure, Figure>> rows; // Cantitatea, Valoarea; outgoing half first
    };
    // Lei, both kinds: outgoing 5 - 2 + 2 - 1 = 4 boxes and 60 - 40 + 20 - 10 = 30; internal 2 - 1
    // + 2 + 1 = 4 and 44 - 20 + 10 + 2 = 36. In EUR, the internal boxes 2 - 1 + 2 = 3 still count
    // 104. Its NULL value leaves the others' sum, 10 - 3.2 = 6.8, in place.
    const std::vector<Case> cases = {
        // 1: +5 boxes 60; 2: -2 -40; 5: +2 20; 6: -1 -10. Internal 101 +2 44, 102 -1 -20,
        // 104 +2 10, 105 +1 2.
        {"Lei, both kinds", request(u"Lei"_s, u"Avize si Facturi"_s, false), {{4, 30}, {4, 36}}},
        // 103 (code 79) joins with +1 box and 6.
        {"Lei, temporary exports",
         request(u"Lei"_s, u"Avize si Facturi"_s, true),
         {{4, 30}, {5, 42}}},
        // 3: +1 20, 4: -3 -60, 5: +2 20, 6: -1 -10.
        {"Lei, invoices with 11 and 12",
         request(u"Lei"_s, u"Facturi"_s, false),
         {{-1, -30}, {4, 36}}},
        {"Lei, delivery notes alone", request(u"Lei"_s, u"Avize"_s, false), {{3, 20}}},
        // 1: 60/4; 2: -40/5; 6: -10/5; 5 has no rate row. 101: 44/4/4.4*4 = 10;
        // 102: 20/5/2.5*2*(-1) = -3.2; 104 has no rate for GBP, its value is NULL; 105 drops.
        {"EUR, both kinds", request(u"EUR"_s, u"Avize si Facturi"_s, false), {{2, 5}, {3, 6.8}}},
        // 103 is in RON, which no list item names: its box counts, its value is NULL.
        {"EUR, temporary exports",
         request(u"EUR"_s, u"Avize si Facturi"_s, true),
         {{2, 5}, {4, 6.8}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = sumar(c.request);
        // Each row is one half, outgoing first, so a selection with a single half, like delivery
        // notes alone, yields one row.
        ASSERT_EQ(result.size(), qsizetype(c.rows.size()));
        for (qsizetype i = 0; i < result.size(); ++i) {
            // Without levels a summary row carries only the two figures, in sorted key order.
            EXPECT_EQ(result[i].keys(), (QStringList{u"Cantitatea"_s, u"Valoarea"_s}));
            expectFigure(result[i].value(u"Cantitatea"_s), c.rows[i].first, "Cantitatea");
            expectFigure(result[i].value(u"Valoarea"_s), c.rows[i].second, "Valoarea");
        }
    }
}

TEST_F(Figures, SummaryPerDocumentFollowsTheSignOfEachCode)
{
    // The Document Client level adds a DocumentG column and gives one row per document. Figures
    // are signed by each document's code, as 4 (-3, -60) beside 3 (1, 20) shows.
    const auto result = sumar(request(u"Lei"_s, u"Facturi"_s, true, {u"Document Client"_s}));
    const std::map<int, std::pair<double, double>> expected = {
        {3, {1, 20}},     {4, {-3, -60}}, {5, {2, 20}},   {6, {-1, -10}}, {101, {2, 44}},
        {102, {-1, -20}}, {103, {1, 6}},  {104, {2, 10}}, {105, {1, 2}},
    };
    ASSERT_EQ(result.size(), qsizetype(expected.size()));
    for (const auto &row : result) {
        const int document = row.value(u"DocumentG"_s).toInt();
        SCOPED_TRACE(document);
        // Any returned document missing from the table fails here, before expected.at could throw.
        ASSERT_TRUE(expected.count(document));
        expectFigure(row.value(u"Cantitatea"_s), expected.at(document).first, "Cantitatea");
        expectFigure(row.value(u"Valoarea"_s), expected.at(document).second, "Valoarea");
    }
}

TEST_F(Figures, SummaryLabelsJoinCodeAndNameWithTwoBlanks)
{
    // Five levels group by product, agent, warehouse, client and date; each G column joins code
    // and name with two blanks, as in "P1  Produs Unu".
    const auto result = sumar(request(
        u"EUR"_s, u"Avize si Facturi"_s, false,
        {u"Cod Produs"_s, u"Cod Agent"_s, u"Depozit"_s, u"Cod Client"_s, u"Data Documentului"_s}));
    // Per product and date: outgoing P1 05-01 (1: 5, 15), P1 05-02 (2: -2, -8), P2 05-02
    // (6: -1, -2); internal P1 05-01 (101: 2, 10), P1 05-02 (102: -1, -3.2), P2 05-02 (104: 2,
    // NULL).
    struct Expected
    {
        QString product, date;
        int half;
        double boxes;
        Figure value;
    };
    const std::vector<Expected> expected = {
        {u"P1  Produs Unu"_s, u"2003-05-01"_s, 0, 5, 15},
        {u"P1  Produs Unu"_s, u"2003-05-02"_s, 0, -2, -8},
        {u"P2  Produs Doi"_s, u"2003-05-02"_s, 0, -1, -2},
        {u"P1  Produs Unu"_s, u"2003-05-01"_s, 1, 2, 10},
        {u"P1  Produs Unu"_s, u"2003-05-02"_s, 1, -1, -3.2},
        {u"P2  Produs Doi"_s, u"2003-05-02"_s, 1, 2, std::nullopt},
    };
    ASSERT_EQ(result.size(), qsizetype(expected.size()));
    // Counts matches across both loops; reaching six means every expected group was found in its
    // own half.
    int matched = 0;
    for (const auto &e : expected) {
        for (qsizetype i = 0; i < result.size(); ++i) {
            const auto &row = result[i];
            // The outgoing half's three groups come before the internal half's.
            if ((i < 3) != (e.half == 0) || row.value(u"CodProdusG"_s).toString() != e.product ||
                row.value(u"DataF"_s).toString() != e.date)
                continue;
            ++matched;
            EXPECT_EQ(row.value(u"CodAgentG"_s).toString(), u"7  Ion"_s);
            EXPECT_EQ(row.value(u"CodDepozitG"_s).toString(), u"3  Central"_s);
            EXPECT_EQ(row.value(u"CodClientG"_s).toString(), u"C1  Client Unu"_s);
            expectFigure(row.value(u"Cantitatea"_s), e.boxes, "Cantitatea");
            expectFigure(row.value(u"Valoarea"_s), e.value, "Valoarea");
        }
    }
    EXPECT_EQ(matched, 6);
}

// One detailed line's figures; rate is empty where the statement returns NULL.
struct Line
{
    double quantity, price;
    Figure rate;
};

// Keys rows by Document; a later row with the same document replaces an earlier one.
std::map<int, Line> linesByDocument(const QList<QVariantMap> &rows)
{
    std::map<int, Line> out;
    for (const auto &row : rows)
        out[row.value(u"Document"_s).toInt()] = {row.value(u"Cantitatea"_s).toDouble(),
                                                 row.value(u"Pret"_s).toDouble(),
                                                 figure(row.value(u"ValoareCurs"_s))};
    return out;
}

TEST_F(Figures, DetailedLinesInLei)
{
    // In Lei every line's rate is 1; without temporary exports document 103 is absent.
    const auto result = detaliat(request(u"Lei"_s, u"Avize si Facturi"_s, false));
    const std::map<int, Line> expected = {
        {1, {10, 6, 1}},   {2, {-4, 10, 1}},   {5, {4, 5, 1}},    {6, {-5, 2, 1}},
        {101, {4, 11, 1}}, {102, {-2, 10, 1}}, {104, {10, 1, 1}}, {105, {2, 1, 1}},
    };
    ASSERT_EQ(result.size(), qsizetype(expected.size()));
    const auto lines = linesByDocument(result);
    for (const auto &[document, line] : expected) {
        SCOPED_TRACE(document);
        ASSERT_TRUE(lines.count(document));
        EXPECT_DOUBLE_EQ(lines.at(document).quantity, line.quantity);
        EXPECT_DOUBLE_EQ(lines.at(document).price, line.price);
        EXPECT_EQ(lines.at(document).rate, line.rate);
    }
    const QVariantMap &first = result.front();
    // Sorted column names of the detailed statement.
    EXPECT_EQ(first.keys(), (QStringList{u"BucBax"_s, u"Cantitatea"_s, u"CodClient"_s,
                                         u"CodProdus"_s, u"DataF"_s, u"DataPlatii"_s, u"Discount"_s,
                                         u"Document"_s, u"Pret"_s, u"TVA"_s, u"ValoareCurs"_s}));
}

TEST_F(Figures, DetailedLinesInEuro)
{
    // With levels, the detailed statement joins code and name with "; " instead of the summary's
    // two blanks.
    const auto result =
        detaliat(request(u"EUR"_s, u"Avize si Facturi"_s, true, {u"Cod Agent"_s, u"Depozit"_s}));
    // 5 and 105 fall on a day without rate; 101: 4*(4.4/4); 102: 5*(2.5/2); 103 (RON) and
    // 104 (GBP) have no rate of their own currency.
    const std::map<int, Line> expected = {
        {1, {10, 6, 4}},
        {2, {-4, 10, 5}},
        {6, {-5, 2, 5}},
        {101, {4, 11, 4.4}},
        {102, {-2, 10, 6.25}},
        {103, {2, 3, std::nullopt}},
        {104, {10, 1, std::nullopt}},
    };
    ASSERT_EQ(result.size(), qsizetype(expected.size()));
    const auto lines = linesByDocument(result);
    for (const auto &[document, line] : expected) {
        SCOPED_TRACE(document);
        ASSERT_TRUE(lines.count(document));
        EXPECT_DOUBLE_EQ(lines.at(document).quantity, line.quantity);
        EXPECT_DOUBLE_EQ(lines.at(document).price, line.price);
        // Presence of a rate must match before its value is compared.
        ASSERT_EQ(lines.at(document).rate.has_value(), line.rate.has_value());
        if (line.rate) {
            EXPECT_NEAR(*lines.at(document).rate, *line.rate, 1e-12);
        }
    }
    for (const auto &row : result) {
        EXPECT_EQ(row.value(u"CodAgentG"_s).toString(), u"7; Ion"_s);
        EXPECT_EQ(row.value(u"CodDepozitG"_s).toString(), u"3; Central"_s);
    }
    // Document 1 is certain to be in result, since the loop above asserted it, so dereferencing
    // find_if's result is reached only then.
    const auto &d1 = *std::find_if(result.begin(), result.end(), [](const QVariantMap &row) {
        return row.value(u"Document"_s).toInt() == 1;
    });
    EXPECT_EQ(d1.value(u"DataF"_s).toString(), u"2003-05-01"_s);
    EXPECT_EQ(d1.value(u"DataPlatii"_s).toString(), u"2003-05-11"_s);
    EXPECT_EQ(d1.value(u"Discount"_s).toDouble(), 25);
    EXPECT_EQ(d1.value(u"TVA"_s).toDouble(), 19);
    EXPECT_EQ(d1.value(u"CodClient"_s).toString(), u"C1"_s);
    EXPECT_EQ(d1.value(u"BucBax"_s).toDouble(), 2);
    EXPECT_EQ(d1.value(u"CodProdus"_s).toString(), u"P1"_s);
}

TEST_F(Figures, FiltersNarrowBothHalves)
{
    Request r = request(u"Lei"_s, u"Avize si Facturi"_s, true);
    // Product, warehouse and agent filters narrow both halves alike.
    r.codProdusSel = u"P2"_s;
    r.warehouses = {u"3 - Central"_s};
    r.codAgentSel = u"7"_s;
    // Only product P2: outgoing 6 (-1, -10), internal 104 (+2, 10).
    const auto result = sumar(r);
    ASSERT_EQ(result.size(), 2);
    expectFigure(result[0].value(u"Cantitatea"_s), -1, "outgoing boxes");
    expectFigure(result[0].value(u"Valoarea"_s), -10, "outgoing value");
    expectFigure(result[1].value(u"Cantitatea"_s), 2, "internal boxes");
    expectFigure(result[1].value(u"Valoarea"_s), 10, "internal value");

    // A warehouse with no documents still yields two rows, each with a NULL value, as an aggregate
    // over no rows does.
    r.warehouses = {u"12 - Nord"_s};
    const auto none = sumar(r);
    ASSERT_EQ(none.size(), 2);
    EXPECT_TRUE(none[0].value(u"Valoarea"_s).isNull());
    EXPECT_TRUE(none[1].value(u"Valoarea"_s).isNull());
}

} // namespace
