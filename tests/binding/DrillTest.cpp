// Drilling from a summary line to the detailed report behind it, on a small host database whose
// figures are worked out by hand below: the drilled report's total is the clicked figure.

#include "tests/query/Fixture.h"

#include "binding/Drill.h"
#include "binding/MatrixBinding.h"
#include "binding/ReportBuild.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "report/Report.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Clients C1 (TC1, K1) and C2 (TC2, no category); agents 7 Ion and 8 Ana; warehouses 3 Central
// and 12 Nord; P1 (S1, G1, one piece a box) and P2 (S2, G2, two pieces a box). EUR is 5 lei on
// every day and each internal document is in EUR at 5, so a figure in EUR is the lei figure / 5.
//
//  doc  date        kind            client agent wh  lines (qty x price = lei)
//  1    30.12.2025  delivery note   C1     7     3   P1 1 x 100 = 100
//  2    01.01.2026  invoice         C2     8     12  P2 2 x 10 = 20, P1 1 x 1 = 1
//  101  03.01.2026  internal (13)   C2     7     3   P2 1 x 1000000 = 1000000
//  3    05.01.2026  delivery note   C1     8     3   P2 3 x 1000 = 3000
//  102  10.02.2026  temp. export    C1     8     12  P1 1 x 50 = 50 (only with chkLohn)
//  4    31.03.2026  invoice         C2     7     12  P1 4 x 10000 = 40000
//  5    01.04.2026  delivery note   C1     7     3   P1 5 x 100000 = 500000
//  6    02.04.2026  delivery note   C1     7     3   P2 1 x 7 = 7
//  7    03.06.2024  delivery note   C1     7     3   P1 1 x 1,005 = 1,005 (half a ban to round)
const char *const kDrillFixture = R"sql(
INSERT INTO TipuriProduse VALUES ('Marfa', 3);
INSERT INTO Agenti VALUES (7, 'Ion'), (8, 'Ana');
INSERT INTO GrupeProdus VALUES ('G1'), ('G2');
INSERT INTO Subgrupeprodus VALUES ('S1', 'G1'), ('S2', 'G2');
INSERT INTO [Curs Valutar] VALUES ('2025-12-30', 1, 5, 2), ('2026-01-01', 1, 5, 2),
  ('2026-01-03', 1, 5, 2), ('2026-01-05', 1, 5, 2), ('2026-02-10', 1, 5, 2),
  ('2026-03-31', 1, 5, 2), ('2026-04-01', 1, 5, 2), ('2026-04-02', 1, 5, 2);
INSERT INTO Depozite VALUES (3, 'Central'), (12, 'Nord');
INSERT INTO Magazine VALUES ('C1', 'Client Unu', 'TC1', 'K1'), ('C2', 'Client Doi', 'TC2', NULL);
INSERT INTO CoduriProdus VALUES ('P1', 'Produs Unu', 1, 'S1', 'Marfa', 'PR1'),
                                ('P2', 'Produs Doi', 2, 'S2', 'Marfa', 'PR1');
INSERT INTO Cap_Iesiri VALUES
  (1, '2025-12-30', '2026-01-30', 5, 'C1', 7, 3), (2, '2026-01-01', '2026-01-30', 9, 'C2', 8, 12),
  (3, '2026-01-05', '2026-02-05', 5, 'C1', 8, 3), (4, '2026-03-31', '2026-04-30', 9, 'C2', 7, 12),
  (5, '2026-04-01', '2026-05-01', 5, 'C1', 7, 3), (6, '2026-04-02', '2026-05-02', 5, 'C1', 7, 3),
  (7, '2024-06-03', '2024-07-03', 5, 'C1', 7, 3);
INSERT INTO Linii_IESIRI VALUES
  (1, 'P1', 1, 100, 0, 19), (2, 'P2', 2, 10, 0, 19), (2, 'P1', 1, 1, 0, 19),
  (3, 'P2', 3, 1000, 0, 19), (4, 'P1', 4, 10000, 0, 19), (5, 'P1', 5, 100000, 0, 19),
  (6, 'P2', 1, 7, 0, 19), (7, 'P1', 1, 1.005, 0, 19);
INSERT INTO CapDocIntE VALUES
  (101, '2026-01-03', '2026-02-03', 13, 'C2', 7, 3, 'EUR', 5),
  (102, '2026-02-10', '2026-03-10', 79, 'C1', 8, 12, 'EUR', 5);
INSERT INTO [Linii DocIntE] VALUES (101, 'P2', 1, 1000000, 0, 19), (102, 'P1', 1, 50, 0, 19);
)sql";

const QString kBoth = u"Avize si Facturi"_s;

query::Request summaryRequest(const QStringList &levels, const QString &selection = kBoth,
                              const QString &currency = u"Lei"_s, bool lohn = false,
                              QDate from = QDate(2026, 1, 1), QDate to = QDate(2026, 3, 31))
{
    query::Request r = hostRequest(u"Sumar"_s, from, to, selection, currency, levels);
    r.temporaryExports = lohn;
    return r;
}

class Drill : public HostSuite<kDrillFixture>
{
protected:
    static std::unique_ptr<report::Report> run(const query::Request &r, const QString &period)
    {
        db::Command command{s_connection, QString()};
        auto report = binding::buildReport(r, period, command);
        report->run();
        return report;
    }

    // The group of a read summary whose path, outermost first, shows these texts (a date level
    // by its period's first day, yyyy-MM-dd); -1 when no line has them.
    static int findGroup(report::Report &summary, const QStringList &texts)
    {
        const int level = int(texts.size()) - 1;
        for (std::size_t g = 0; g < summary.groups(level).size(); ++g) {
            QStringList shown;
            for (const binding::DrillValue &v :
                 binding::drillPath(summary, level, std::uint32_t(g)))
                shown << (v.periodStart.isValid() ? v.periodStart.toString(Qt::ISODate) : v.value);
            if (shown == texts)
                return int(g);
        }
        return -1;
    }
};

struct Case
{
    const char *what;
    query::Request request;
    QString period;
    QStringList clicked; // empty: the report's total
    double value;        // the clicked figure, worked out by hand
};

// Clicks the line, checks its figure, drills and checks the drilled report's totals against it.
void checkDrill(const Case &c,
                std::unique_ptr<report::Report> (*run)(const query::Request &, const QString &),
                int (*find)(report::Report &, const QStringList &), db::Connection *connection)
{
    SCOPED_TRACE(c.what);
    auto summary = run(c.request, c.period);
    binding::DrillPath path;
    std::vector<double> figures;
    if (c.clicked.isEmpty()) {
        figures = summary->grandTotals();
    } else {
        const int group = find(*summary, c.clicked);
        ASSERT_GE(group, 0) << "no summary line " << c.clicked.join(u" / "_s).toStdString();
        const int level = int(c.clicked.size()) - 1;
        path = binding::drillPath(*summary, level, std::uint32_t(group));
        figures = summary->groups(level)[std::size_t(group)].totals;
    }
    const double value = figures[std::size_t(summary->totalIndex(u"CampValoare"_s))];
    const double boxes = figures[std::size_t(summary->totalIndex(u"CampCantitate"_s))];
    EXPECT_NEAR(value, c.value, 0.005);

    db::Command command{connection, QString()};
    auto drilled = binding::buildDrilledReport(c.request, c.period, path, command);
    drilled->run();
    ASSERT_FALSE(drilled->hasFailed());
    const auto &totals = drilled->grandTotals();
    EXPECT_NEAR(totals[std::size_t(drilled->totalIndex(u"Valoare"_s))], c.value, 0.005);
    EXPECT_NEAR(totals[std::size_t(drilled->totalIndex(u"Cutii"_s))], boxes, 0.005);
    // The drilled report is grouped by the summary's levels.
    EXPECT_EQ(drilled->groupLevelCount(), summary->groupLevelCount());
}

TEST_F(Drill, EveryLevelKindReconcilesInLeiAndInACurrency)
{
    const QString monthly = u"Lunar"_s;
    // Each level alone, its line clicked; the lei figure, then the same line in EUR (lei / 5).
    const std::vector<std::tuple<QString, QString, double>> levels = {
        {u"Document Client"_s, u"2"_s, 21},
        {u"Data Documentului"_s, u"2026-01-01"_s, 1003021},
        {u"Cod Agent"_s, u"8; Ana"_s, 3021},
        {u"Cod Client"_s, u"C2; Client Doi"_s, 1040021},
        {u"Depozit"_s, u"12; Nord"_s, 40021},
        {u"Tip Client"_s, u"TC1"_s, 3000},
        {u"Categorie Client"_s, u""_s, 1040021}, // C2 has no category: narrowed after the statement
        {u"Cod Produs"_s, u"P1; Produs Unu"_s, 40001},
        {u"Subgrupa Produs"_s, u"S2"_s, 1003020},
        {u"Grupa Produs"_s, u"G1"_s, 40001},
    };
    for (const auto &[level, text, lei] : levels)
        for (const QString &currency : {u"Lei"_s, u"EUR"_s}) {
            const std::string what = (level + u" = "_s + text + u" in "_s + currency).toStdString();
            checkDrill({what.c_str(),
                        summaryRequest({level}, kBoth, currency),
                        monthly,
                        {text},
                        currency == u"Lei"_s ? lei : lei / 5},
                       &Drill::run, &Drill::findGroup, s_connection);
        }
}

TEST_F(Drill, DocumentChoiceTemporaryExportsGroupTotalsAndTheReportTotal)
{
    const QStringList agentMonth = {u"Cod Agent"_s, u"Data Documentului"_s};
    const Case cases[] = {
        {"line at the second level",
         summaryRequest(agentMonth),
         u"Lunar"_s,
         {u"8; Ana"_s, u"2026-01-01"_s},
         3021},
        {"group total", summaryRequest(agentMonth), u"Lunar"_s, {u"7; Ion"_s}, 1040000},
        {"report total", summaryRequest(agentMonth), u"Lunar"_s, {}, 1043021},
        {"report total in EUR",
         summaryRequest(agentMonth, kBoth, u"EUR"_s),
         u"Lunar"_s,
         {},
         1043021 / 5.0},
        {"delivery notes only",
         summaryRequest(agentMonth, u"Avize"_s),
         u"Lunar"_s,
         {u"8; Ana"_s},
         3000},
        {"delivery notes, report total",
         summaryRequest(agentMonth, u"Avize"_s),
         u"Lunar"_s,
         {},
         3000},
        {"invoices only",
         summaryRequest(agentMonth, u"Facturi"_s),
         u"Lunar"_s,
         {u"7; Ion"_s},
         1040000},
        {"invoices in EUR",
         summaryRequest(agentMonth, u"Facturi"_s, u"EUR"_s),
         u"Lunar"_s,
         {u"8; Ana"_s, u"2026-01-01"_s},
         21 / 5.0},
        {"temporary exports",
         summaryRequest(agentMonth, kBoth, u"Lei"_s, true),
         u"Lunar"_s,
         {u"8; Ana"_s},
         3071},
        {"temporary exports in February",
         summaryRequest(agentMonth, kBoth, u"EUR"_s, true),
         u"Lunar"_s,
         {u"8; Ana"_s, u"2026-02-01"_s},
         10},
        {"document under its client",
         summaryRequest({u"Cod Client"_s, u"Document Client"_s}),
         u"Lunar"_s,
         {u"C2; Client Doi"_s, u"101"_s},
         1000000},
    };
    for (const Case &c : cases)
        checkDrill(c, &Drill::run, &Drill::findGroup, s_connection);
}

// A summary compared with the period before: its own window's figure drills to its own window's
// lines, those of the compared window (document 1, 100 lei on 30.12.2025, agent 7) left out.
TEST_F(Drill, TheFigureOfTheReportsOwnWindowDrillsBesideAComparison)
{
    auto compared = [](const QStringList &levels, const QString &currency = u"Lei"_s) {
        query::Request r = summaryRequest(levels, kBoth, currency);
        r.comparison = u"perioada precedenta"_s;
        return r;
    };
    const QStringList agentMonth = {u"Cod Agent"_s, u"Data Documentului"_s};
    const Case cases[] = {
        {"agent beside the period before",
         compared({u"Cod Agent"_s}),
         u"Lunar"_s,
         {u"7; Ion"_s},
         1040000},
        {"agent and month",
         compared(agentMonth),
         u"Lunar"_s,
         {u"7; Ion"_s, u"2026-01-01"_s},
         1000000},
        {"report total in EUR", compared(agentMonth, u"EUR"_s), u"Lunar"_s, {}, 1043021 / 5.0},
    };
    for (const Case &c : cases)
        checkDrill(c, &Drill::run, &Drill::findGroup, s_connection);
}

// Every date period, and the periods that straddle the request's start or end: the drilled
// interval is the period clipped to the request's, so the lines outside it stay out.
// The drilled report's header names the line and the figure it came from.
TEST_F(Drill, TheHeaderSaysWhereTheDrillCameFrom)
{
    const auto request = summaryRequest({u"Cod Agent"_s, u"Data Documentului"_s});
    auto summary = run(request, u"Lunar"_s);
    const int group = findGroup(*summary, {u"8; Ana"_s, u"2026-01-01"_s});
    ASSERT_GE(group, 0);
    const QString figure = binding::drillFigure(*summary, 1, std::uint32_t(group));
    EXPECT_EQ(figure, u"3.021,00"_s);
    EXPECT_EQ(binding::drillFigure(*summary, -1, 0), u"1.043.021,00"_s);
    // 1,005 lei is held as 1,00499999..., which the page still rounds as the 1,005 it reads: the
    // header must say the page's 1,01.
    const auto june2024 = summaryRequest({u"Cod Agent"_s}, kBoth, u"Lei"_s, false,
                                         QDate(2024, 6, 1), QDate(2024, 6, 30));
    EXPECT_EQ(binding::drillFigure(*run(june2024, u"Lunar"_s), -1, 0), u"1,01"_s);
    db::Command command{s_connection, QString()};
    auto drilled = binding::buildDrilledReport(
        request, u"Lunar"_s, binding::drillPath(*summary, 1, std::uint32_t(group)), command,
        figure);
    const QString header = drilled->textObject(u"TextValuta"_s).text();
    // The figure leads the path, which a long path's cut at the page's edge would otherwise hide.
    EXPECT_TRUE(header.endsWith(u"Detaliere 3.021,00 Lei din Sumar › agent 8 › Ianuarie 2026"_s))
        << header.toStdString();
}

TEST_F(Drill, DatePeriodsAreClippedToTheRequestsInterval)
{
    const QStringList date = {u"Data Documentului"_s};
    const QDate from(2026, 1, 2), to(2026, 4, 1);
    const Case cases[] = {
        {"day", summaryRequest(date), u"Zilnic"_s, {u"2026-01-05"_s}, 3000},
        {"week from 29.12.2025 in a report from 01.01.2026",
         summaryRequest(date),
         u"Saptamanal"_s,
         {u"2025-12-29"_s},
         1000021},
        {"month", summaryRequest(date), u"Lunar"_s, {u"2026-03-01"_s}, 40000},
        {"quarter straddling the start",
         summaryRequest(date, kBoth, u"Lei"_s, false, from, to),
         u"Trimestial"_s,
         {u"2026-01-01"_s},
         1043000},
        {"quarter straddling the end",
         summaryRequest(date, kBoth, u"Lei"_s, false, from, to),
         u"Trimestial"_s,
         {u"2026-04-01"_s},
         500000},
        {"half year",
         summaryRequest(date, kBoth, u"Lei"_s, false, from, to),
         u"Semestrial"_s,
         {u"2026-01-01"_s},
         1543000},
        {"year",
         summaryRequest(date, kBoth, u"Lei"_s, false, from, to),
         u"Anual"_s,
         {u"2026-01-01"_s},
         1543000},
    };
    for (const Case &c : cases)
        checkDrill(c, &Drill::run, &Drill::findGroup, s_connection);

    const auto d = binding::drillRequest(summaryRequest(date), u"Saptamanal"_s,
                                         {{u"Data Documentului"_s, {}, QDate(2025, 12, 29)}});
    EXPECT_EQ(d.request.fromDate, QDate(2026, 1, 1));
    EXPECT_EQ(d.request.toDate, QDate(2026, 1, 4));
    EXPECT_EQ(d.request.reportKind, u"Detaliat"_s);
}

TEST_F(Drill, RefusesALevelOutsideTheSummaryAndAWarehouseCodeThatIsNoNumber)
{
    const auto request = summaryRequest({u"Cod Agent"_s});
    EXPECT_THROW(binding::drillRequest(request, u"Lunar"_s, {{u"Cod Client"_s, u"C1  X"_s, {}}}),
                 db::Error);
    EXPECT_THROW(binding::drillRequest(request, u"Lunar"_s, {{u"Nimic"_s, u"1"_s, {}}}), db::Error);
    EXPECT_THROW(binding::drillRequest(summaryRequest({u"Depozit"_s}), u"Lunar"_s,
                                       {{u"Depozit"_s, u"3) OR (1=1  X"_s, {}}}),
                 db::Error);
    EXPECT_THROW(binding::drillRequest(request, u"Lunar"_s, {{u"Cod Agent"_s, u"7 OR 1=1"_s, {}}}),
                 db::Error);
}

} // namespace

namespace {

// Agents down, January to March across (levels "Cod Agent", "Data Documentului"):
//   agent  January                         February  March   total
//   7      1,000,000 (internal 101)        -         40,000  1,040,000
//   8      21 + 3,000 = 3,021 (docs 2, 3)  -         -       3,021
//   total  1,003,021                       -         40,000  1,043,021
// A cell, a row total and a column total each drill to lines that add up to the figure.
TEST_F(Drill, AMatrixCellRowTotalAndColumnTotalReconcile)
{
    const query::Request request = summaryRequest({u"Cod Agent"_s, u"Data Documentului"_s});
    auto summary = run(request, u"Lunar"_s);
    const report::Matrix matrix = report::summaryMatrix(
        *summary, report::matrixPeriods(*summary, request.fromDate, request.toDate));
    ASSERT_EQ(matrix.columns().size(), 3u);
    ASSERT_EQ(matrix.rows().size(), 3u);
    const auto &agent7 = matrix.rows()[0];
    const auto &agent8 = matrix.rows()[1];
    ASSERT_TRUE(agent7.labels[0].text.startsWith(u"7"_s));
    EXPECT_FALSE(agent7.at(1).present);
    EXPECT_NEAR(agent7.at(2).value, 40000, 0.005);
    EXPECT_NEAR(agent8.total.value, 3021, 0.005);
    EXPECT_NEAR(matrix.grandTotal().at(0).value, 1003021, 0.005);
    EXPECT_NEAR(matrix.grandTotal().total.value, 1043021, 0.005);

    const struct
    {
        const char *what;
        std::size_t row;
        int column;
        double value;
        double boxes;
    } clicks[] = {{"cell 7 / March", 0, 2, 40000, agent7.at(2).quantity},
                  {"row total 8", 1, -1, 3021, agent8.total.quantity},
                  {"column total January", 2, 0, 1003021, matrix.grandTotal().at(0).quantity}};
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.what);
        const binding::DrillPath path =
            binding::matrixDrillPath(*summary, matrix, click.row, click.column);
        db::Command command{s_connection, QString()};
        auto drilled = binding::buildDrilledReport(request, u"Lunar"_s, path, command);
        drilled->run();
        ASSERT_FALSE(drilled->hasFailed());
        const auto &totals = drilled->grandTotals();
        EXPECT_NEAR(totals[std::size_t(drilled->totalIndex(u"Valoare"_s))], click.value, 0.005);
        EXPECT_NEAR(totals[std::size_t(drilled->totalIndex(u"Cutii"_s))], click.boxes, 0.005);
    }
}

} // namespace
