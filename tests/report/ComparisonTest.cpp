// A summary beside the same summary of a comparison window, on a small host database whose
// figures are worked out by hand.

#include "../query/Fixture.h"
#include "Csv.h"
#include "ReadBack.h"
#include "Xlsx.h"

#include "binding/Drill.h"
#include "binding/ReportBuild.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "export/Formats.h"
#include "query/Comparison.h"
#include "query/VerificaCurs.h"
#include "report/Layout.h"
#include "report/Report.h"
#include "report/SavedReport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Delivery notes only (code 5, returned 6), in Lei, one product per document; value = pieces *
// price, boxes = pieces / pieces a box (P1 2, P2 5, P3 2, P4 5).
//   report window May 2004:  1 P1 10 x 8 = 5 boxes 80; 2 P2 10 x 3 = 2 boxes 30;
//                            3 P4 5 x 4 = 1 box 20 (P4 only in this window)
//   comparison May 2003:    11 P1 4 x 10 = 2 boxes 40; 12 returned P2 5 x 2 = -1 box -10;
//                           13 P3 6 x 5 = 3 boxes 30 (P3 only in this window)
//   outside both:           14 P1 on 1 June 2003, 15 P1 on 30 April 2004
// EUR rates exist for the report window's days only.
const char *const kComparisonFixture = R"sql(
INSERT INTO TipuriProduse VALUES ('Marfa', 3);
INSERT INTO Agenti VALUES (7, 'Ion');
INSERT INTO GrupeProdus VALUES ('G1');
INSERT INTO Subgrupeprodus VALUES ('S1', 'G1');
INSERT INTO [Curs Valutar] VALUES ('2004-05-03', 1, 4, 3), ('2004-05-20', 1, 4, 3),
                                  ('2004-05-25', 1, 4, 3);
INSERT INTO Depozite VALUES (3, 'Central');
INSERT INTO Magazine VALUES ('C1', 'Client Unu', 'TC1', 'K1');
INSERT INTO CoduriProdus VALUES ('P1', 'Produs Unu', 2, 'S1', 'Marfa', 'PR1'),
                                ('P2', 'Produs Doi', 5, 'S1', 'Marfa', 'PR1'),
                                ('P3', 'Produs Trei', 2, 'S1', 'Marfa', 'PR1'),
                                ('P4', 'Produs Patru', 5, 'S1', 'Marfa', 'PR1');
INSERT INTO Cap_Iesiri VALUES
  (1, '2004-05-03', '2004-05-13', 5, 'C1', 7, 3),
  (2, '2004-05-20', '2004-05-30', 5, 'C1', 7, 3),
  (3, '2004-05-25', '2004-06-04', 5, 'C1', 7, 3),
  (11, '2003-05-04', '2003-05-14', 5, 'C1', 7, 3),
  (12, '2003-05-10', '2003-05-20', 6, 'C1', 7, 3),
  (13, '2003-05-15', '2003-05-25', 5, 'C1', 7, 3),
  (14, '2003-06-01', '2003-06-11', 5, 'C1', 7, 3),
  (15, '2004-04-30', '2004-05-10', 5, 'C1', 7, 3);
INSERT INTO Linii_IESIRI VALUES
  (1, 'P1', 10, 8, 0, 19), (2, 'P2', 10, 3, 0, 19), (3, 'P4', 5, 4, 0, 19),
  (11, 'P1', 4, 10, 0, 19), (12, 'P2', 5, 2, 0, 19), (13, 'P3', 6, 5, 0, 19),
  (14, 'P1', 100, 1, 0, 19), (15, 'P1', 100, 1, 0, 19);
)sql";

// Total columns of the comparison report, in order.
enum Total { Qty, QtyComp, QtyDif, QtyPct, Val, ValComp, ValDif, ValPct };

class Comparison : public HostSuite<kComparisonFixture>
{
protected:
    static void SetUpTestSuite()
    {
        // The module runs in Romanian, whose dates are written with dots.
        QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
        HostSuite::SetUpTestSuite();
    }

    static query::Request request(const QString &comparison, QDate from = QDate(2004, 5, 1),
                                  QDate to = QDate(2004, 5, 31),
                                  QStringList levels = {u"Cod Produs"_s})
    {
        query::Request r = hostRequest(u"Sumar"_s, from, to, u"Avize"_s, u"Lei"_s, levels);
        r.comparison = comparison;
        return r;
    }
    static std::unique_ptr<report::Report> run(const query::Request &r,
                                               const QString &period = u"Lunar"_s)
    {
        db::Command command{s_connection, QString()};
        auto report = binding::buildReport(r, period, command);
        report->run();
        return report;
    }
    // The innermost groups' totals by the product code their label starts with.
    static std::map<QString, std::vector<double>> lines(report::Report &r)
    {
        std::map<QString, std::vector<double>> out;
        const int level = r.groupLevelCount() - 1;
        for (const report::Group &g : r.groups(level))
            out[r.groupLabel(level, g).left(2)] = g.totals;
        return out;
    }
};

void expectPercent(double actual, double expected, const char *what)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " has a percent " << actual;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-9) << what;
}

TEST_F(Comparison, LinesDifferencesPercentsAndTheReportTotal)
{
    auto r = run(request(u"aceeasi perioada, anul precedent"_s));
    const auto got = lines(*r);
    const double none = std::nan("");
    struct Line
    {
        const char *code;
        double qty, qtyComp, qtyPct, val, valComp, valPct;
    };
    const Line expected[] = {
        {"P1", 5, 2, 150, 80, 40, 100},
        // A returned delivery note makes a negative base: the change is measured by its size.
        {"P2", 2, -1, 300, 30, -10, 400},
        {"P3", 0, 3, none, 0, 30, none},
        {"P4", 1, 0, none, 20, 0, none},
    };
    ASSERT_EQ(got.size(), std::size(expected));
    for (const Line &e : expected) {
        SCOPED_TRACE(e.code);
        const auto &t = got.at(QString::fromLatin1(e.code));
        EXPECT_DOUBLE_EQ(t[Qty], e.qty);
        EXPECT_DOUBLE_EQ(t[QtyComp], e.qtyComp);
        EXPECT_DOUBLE_EQ(t[QtyDif], e.qty - e.qtyComp);
        expectPercent(t[QtyPct], e.qtyPct, "boxes");
        EXPECT_DOUBLE_EQ(t[Val], e.val);
        EXPECT_DOUBLE_EQ(t[ValComp], e.valComp);
        EXPECT_DOUBLE_EQ(t[ValDif], e.val - e.valComp);
        expectPercent(t[ValPct], e.valPct, "value");
    }
    // 8 boxes 130 against 4 boxes 60.
    const auto &g = r->grandTotals();
    EXPECT_DOUBLE_EQ(g[Qty], 8);
    EXPECT_DOUBLE_EQ(g[QtyComp], 4);
    EXPECT_DOUBLE_EQ(g[QtyDif], 4);
    EXPECT_NEAR(g[QtyPct], 100, 1e-9);
    EXPECT_DOUBLE_EQ(g[Val], 130);
    EXPECT_DOUBLE_EQ(g[ValComp], 60);
    EXPECT_DOUBLE_EQ(g[ValDif], 70);
    EXPECT_NEAR(g[ValPct], 70.0 / 60.0 * 100, 1e-9);
}

TEST_F(Comparison, EachWindowEqualsThePlainSummaryOfThatWindow)
{
    auto compared = run(request(u"aceeasi perioada, anul precedent"_s));
    auto current = run(request(u"fara"_s));
    auto previous = run(request(u"fara"_s, QDate(2003, 5, 1), QDate(2003, 5, 31)));
    const auto both = lines(*compared);
    for (const auto &[code, totals] : lines(*current)) {
        EXPECT_DOUBLE_EQ(both.at(code)[Qty], totals[0]) << qPrintable(code);
        EXPECT_DOUBLE_EQ(both.at(code)[Val], totals[1]) << qPrintable(code);
    }
    for (const auto &[code, totals] : lines(*previous)) {
        EXPECT_DOUBLE_EQ(both.at(code)[QtyComp], totals[0]) << qPrintable(code);
        EXPECT_DOUBLE_EQ(both.at(code)[ValComp], totals[1]) << qPrintable(code);
    }
    EXPECT_EQ(lines(*current).size() + 1, both.size()); // P3 comes from the other window alone
    EXPECT_DOUBLE_EQ(compared->grandTotals()[ValComp], previous->grandTotals()[1]);
    // The statement is the plain summary's, text for text.
    db::Command plain{s_connection, QString()}, joined{s_connection, QString()};
    binding::buildReport(request(u"fara"_s), u"Lunar"_s, plain);
    binding::buildReport(request(u"aceeasi perioada, anul precedent"_s), u"Lunar"_s, joined);
    EXPECT_EQ(joined.commandText, plain.commandText);
}

TEST_F(Comparison, ANotWholeMonthIsComparedWithTheDaysJustBeforeAndStaysOneLine)
{
    // Last year: May 2003 beside May 2004.
    auto r = run(request(u"aceeasi perioada, anul precedent"_s, QDate(2004, 5, 1),
                         QDate(2004, 5, 31), {u"Data Documentului"_s}));
    ASSERT_EQ(r->groups(0).size(), 1u);
    EXPECT_EQ(QDate::fromJulianDay(r->groups(0)[0].key), QDate(2004, 5, 1));
    EXPECT_DOUBLE_EQ(r->groups(0)[0].totals[ValComp], 60);
    // The 17 days before 14 May - 30 May 2004 are 27 April - 13 May: doc 15 (100) and doc 1 (80)
    // stand beside the report's only line, May 2004 (docs 2 and 3, 50); no line after it.
    auto p = run(request(u"perioada precedenta"_s, QDate(2004, 5, 14), QDate(2004, 5, 30),
                         {u"Data Documentului"_s}));
    ASSERT_EQ(p->groups(0).size(), 1u);
    EXPECT_DOUBLE_EQ(p->groups(0)[0].totals[Val], 50);
    EXPECT_DOUBLE_EQ(p->groups(0)[0].totals[ValComp], 180);
    EXPECT_TRUE(p->constantText(u"FormulaPerechi"_s).contains(u"acelasi numar de zile, 17"_s));
}

TEST_F(Comparison, TheEvolutionChartsPlotBothWindowsNamedInFullDates)
{
    // April and May 2004 beside April and May 2003: April holds doc 15 alone (100 pieces of P1,
    // 50 boxes, 100) against nothing; May 8 boxes 130 against 4 boxes 60.
    auto r = run(request(u"aceeasi perioada, anul precedent"_s, QDate(2004, 4, 1),
                         QDate(2004, 5, 31), {u"Data Documentului"_s}));
    std::vector<std::shared_ptr<report::ChartData>> charts;
    for (int p = 0; p < r->layout().pageCount(); ++p)
        for (const report::Item &it : r->layout().pageItems(p))
            if (it.kind == report::Item::Kind::Chart)
                charts.push_back(it.chart);
    ASSERT_EQ(charts.size(), 2u);
    const QStringList legend{u"01.04.2004 - 31.05.2004"_s, u"01.04.2003 - 31.05.2003"_s};
    EXPECT_EQ(charts[0]->values, (std::vector<double>{100, 130}));
    EXPECT_EQ(charts[0]->compareValues, (std::vector<double>{0, 60}));
    EXPECT_EQ(charts[0]->seriesNames, legend);
    EXPECT_EQ(charts[1]->values, (std::vector<double>{50, 8}));
    EXPECT_EQ(charts[1]->compareValues, (std::vector<double>{0, 4}));
    EXPECT_EQ(charts[1]->seriesNames, legend);
    // Without a date level there are no periods to set beside each other.
    auto byProduct =
        run(request(u"aceeasi perioada, anul precedent"_s, QDate(2004, 4, 1), QDate(2004, 5, 31)));
    for (int p = 0; p < byProduct->layout().pageCount(); ++p)
        for (const report::Item &it : byProduct->layout().pageItems(p))
            EXPECT_NE(it.kind, report::Item::Kind::Chart);
}

// A figure of either window drilled opens that window's lines, whose total is the figure.
TEST_F(Comparison, DrillingAFigureOpensTheLinesOfItsWindow)
{
    using binding::DrillWindow;
    const struct
    {
        const char *name;
        query::Request request;
        // Each line's figures, hand-computed: the report window's, then the comparison's.
        std::vector<std::pair<double, double>> lines;
    } cases[] = {
        {"by product, last year",
         request(u"aceeasi perioada, anul precedent"_s),
         {{80, 40}, {30, -10}, {0, 30}, {20, 0}}},
        // April 2003 has no line beside April 2004's doc 15.
        {"by month, last year",
         request(u"aceeasi perioada, anul precedent"_s, QDate(2004, 4, 1), QDate(2004, 5, 31),
                 {u"Data Documentului"_s}),
         {{100, 0}, {130, 60}}},
        // 27 April - 13 May 2004 (docs 15 and 1) beside 14 - 30 May.
        {"by month, the period before",
         request(u"perioada precedenta"_s, QDate(2004, 5, 14), QDate(2004, 5, 30),
                 {u"Data Documentului"_s}),
         {{50, 180}}},
    };
    const auto drilledValue = [](const query::Request &summary, const binding::DrillPath &path,
                                 DrillWindow window) {
        db::Command command{s_connection, QString()};
        auto d = binding::buildDrilledReport(summary, u"Lunar"_s, path, command, {}, window);
        d->run();
        return d->grandTotals()[std::size_t(d->totalIndex(u"Valoare"_s))];
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(c.request);
        const auto &groups = r->groups(0);
        ASSERT_EQ(groups.size(), c.lines.size());
        double reportTotal = 0, comparisonTotal = 0;
        for (std::uint32_t g = 0; g < groups.size(); ++g) {
            const binding::DrillPath path = binding::drillPath(*r, 0, g);
            EXPECT_DOUBLE_EQ(groups[g].totals[Val], c.lines[g].first);
            EXPECT_DOUBLE_EQ(groups[g].totals[ValComp], c.lines[g].second);
            EXPECT_NEAR(drilledValue(c.request, path, DrillWindow::Report), c.lines[g].first, 1e-9)
                << "line " << g;
            EXPECT_NEAR(drilledValue(c.request, path, DrillWindow::Comparison), c.lines[g].second,
                        1e-9)
                << "line " << g;
            reportTotal += c.lines[g].first;
            comparisonTotal += c.lines[g].second;
        }
        EXPECT_NEAR(drilledValue(c.request, {}, DrillWindow::Comparison), comparisonTotal, 1e-9);
        EXPECT_NEAR(drilledValue(c.request, {}, DrillWindow::Report), reportTotal, 1e-9);
    }
    // The column under a click says whose figure it is: name, quantity, comparison value, value.
    auto r = run(request(u"aceeasi perioada, anul precedent"_s));
    const std::vector<double> x = r->layout().columnX();
    const auto middle = [&](int column) { return (x[column] + x[column + 1]) / 2; };
    EXPECT_EQ(binding::drillWindowAt(*r, middle(0)), DrillWindow::Report);
    EXPECT_EQ(binding::drillWindowAt(*r, middle(1)), DrillWindow::Report);
    EXPECT_EQ(binding::drillWindowAt(*r, middle(2)), DrillWindow::Comparison);
    EXPECT_EQ(binding::drillWindowAt(*r, middle(5)), DrillWindow::Report);
    EXPECT_EQ(binding::drillWindowAt(*r, middle(6)), DrillWindow::Comparison);
    EXPECT_EQ(binding::drillFigure(*r, 0, 0, DrillWindow::Comparison), u"40,00"_s);
}

TEST_F(Comparison, AMissingRateInTheComparisonWindowAloneIsNamed)
{
    const QDate from(2004, 5, 1), to(2004, 5, 31);
    EXPECT_TRUE(query::VerificaCursFerestre(*s_connection, u"EUR"_s, from, to, std::nullopt).ok);
    const query::CursVerificat curs =
        query::VerificaCursFerestre(*s_connection, u"EUR"_s, from, to,
                                    query::DateWindow{QDate(2003, 5, 1), QDate(2003, 5, 31)});
    EXPECT_FALSE(curs.ok);
    EXPECT_EQ(curs.zileLipsa, 3);
    EXPECT_EQ(curs.primaZi, QDate(2003, 5, 4));
    EXPECT_TRUE(curs.mesaj().contains(u"01.05.2003 - 31.05.2003"_s)) << qPrintable(curs.mesaj());
}

TEST_F(Comparison, ExportsReadBack)
{
    auto r = run(request(u"aceeasi perioada, anul precedent"_s));
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(u"c.csv"_s), xlsxPath = dir.filePath(u"c.xlsx"_s),
                  xmlPath = dir.filePath(u"c.xml"_s);
    exports::exportReport(*r, exports::kFormatCsv, csvPath);
    exports::exportReport(*r, exports::kFormatXlsx, xlsxPath);
    exports::exportReport(*r, exports::kFormatXml, xmlPath);

    const CsvText csv = CsvText::parse(readFile(csvPath));
    ASSERT_EQ(csv.records.size(), 5u);
    EXPECT_EQ(csv.records[0],
              (QStringList{
                  u"Cod Produs"_s, u"Denumire Produs"_s, u"Cantitatea 01.05.2004 - 31.05.2004"_s,
                  u"Cantitatea 01.05.2003 - 31.05.2003"_s, u"Diferenta cantitate"_s,
                  u"% cantitate"_s, u"Valoarea 01.05.2004 - 31.05.2004"_s,
                  u"Valoarea 01.05.2003 - 31.05.2003"_s, u"Diferenta valoare"_s, u"% valoare"_s}));
    EXPECT_EQ(csv.records[2].mid(2), (QStringList{u"2"_s, u"-1"_s, u"3"_s, u"300"_s, u"30"_s,
                                                  u"-10"_s, u"40"_s, u"400"_s}));
    // The product of last year alone has no percent: empty cells.
    EXPECT_EQ(csv.records[3].mid(2), (QStringList{u"0"_s, u"3"_s, u"-3"_s, QString(), u"0"_s,
                                                  u"30"_s, u"-30"_s, QString()}));

    const XlsxBook book(xlsxPath);
    const auto cells = book.cells(0);
    // Columns: code, name, then C quantity, D its comparison, E difference, F percent, G to J
    // the same for value.
    EXPECT_EQ(cells.value(u"F2"_s).value, u"1.5"_s);
    EXPECT_EQ(cells.value(u"F2"_s).format, u"0.0%"_s);
    EXPECT_EQ(cells.value(u"J3"_s).value, u"4"_s);
    EXPECT_EQ(cells.value(u"D3"_s).value, u"-1"_s);
    EXPECT_FALSE(cells.contains(u"F4"_s));
    EXPECT_FALSE(cells.contains(u"J5"_s));
    const QString parameters = book.sheetXml(1);
    EXPECT_TRUE(parameters.contains(u"Interval comparatie"_s));
    EXPECT_TRUE(parameters.contains(u"01.05.2003 - 31.05.2003"_s));

    const QString schema = qEnvironmentVariable("RV_SOURCE_DIR") + u"/reports/RaportTabel.xsd"_s;
    QProcess lint;
    lint.start(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, xmlPath});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    const QString xml = readFile(xmlPath);
    EXPECT_TRUE(xml.contains(u"<coloana nume=\"% valoare\" tip=\"numar\" zecimale=\"1\" "
                             u"procent=\"true\"/>"_s));
    EXPECT_TRUE(xml.contains(u"<r><t>P3</t><t>Produs Trei</t><n>0</n><n>3</n><n>-3</n><nul/>"_s))
        << qPrintable(xml);
}

// A comparison's text pages head each column with two lines, the figure over which of its figures
// it is, each title over its own figures; the windows' dates stand once, in the first page's
// header.
TEST_F(Comparison, TextTitlesTakeTwoLinesOverTheirFigures)
{
    struct Column
    {
        QString figure, which, value; // the title's two lines and the checked line's figure
    };
    struct Kind
    {
        const char *name;
        std::unique_ptr<report::Report> report;
        QString line; // the start of the line whose figures are checked
        std::vector<Column> columns;
        QString period = u"01.05.2004 - 31.05.2004"_s, compared = u"01.05.2003 - 31.05.2003"_s;
    };
    // 70 more products, each 2 pieces at 1 (1 box, 2 lei) on 6 May 2004 alone, fill more than a
    // text page of 64 lines.
    const HostDatabase many(std::string(kComparisonFixture) + R"sql(
WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 169)
INSERT INTO CoduriProdus SELECT 'Q' || i, 'Produs ' || i, 2, 'S1', 'Marfa', 'PR1' FROM n;
INSERT INTO Cap_Iesiri VALUES (20, '2004-05-06', '2004-05-16', 5, 'C1', 7, 3);
WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 169)
INSERT INTO Linii_IESIRI SELECT 20, 'Q' || i, 2, 1, 0, 19 FROM n;
)sql");
    db::Connection connection;
    connection.setConnectionString(many.connectionString());
    connection.open();
    db::Command command{&connection, QString()};
    auto manyProducts =
        binding::buildReport(request(u"aceeasi perioada, anul precedent"_s), u"Lunar"_s, command);
    manyProducts->run();

    std::vector<Kind> kinds;
    // P2: 2 boxes against -1 (returned), 3 more, 300 %; 30 lei against -10, 40 more, 400 %.
    kinds.push_back({"by product",
                     run(request(u"aceeasi perioada, anul precedent"_s)),
                     u"P2"_s,
                     {{u"Cant. (cutii)"_s, u"Perioada"_s, u"2,00"_s},
                      {u"Cant. (cutii)"_s, u"Comparata cu"_s, u"-1,00"_s},
                      {u"Cant. (cut.)"_s, u"Diferenta"_s, u"3,00"_s},
                      {u"Cantitate"_s, u"%"_s, u"300,0 %"_s},
                      {u"Valoare"_s, u"Perioada"_s, u"30,00"_s},
                      {u"Valoare"_s, u"Comparata cu"_s, u"-10,00"_s},
                      {u"Valoare"_s, u"Diferenta"_s, u"40,00"_s},
                      {u"Valoare"_s, u"%"_s, u"400,0 %"_s}}});
    // April and May 2004 against the same months of 2003; the total: 58 boxes against 4, 54
    // more, 1350 %; 230 lei against 60, 170 more, 283,3 %.
    kinds.push_back({"by month",
                     run(request(u"aceeasi perioada, anul precedent"_s, QDate(2004, 4, 1),
                                 QDate(2004, 5, 31), {u"Data Documentului"_s})),
                     u"TOTAL GENERAL"_s,
                     {{u"Cant. (cutii)"_s, u"Perioada"_s, u"58,00"_s},
                      {u"Cant. (cutii)"_s, u"Comparata cu"_s, u"4,00"_s},
                      {u"Cant. (cut.)"_s, u"Diferenta"_s, u"54,00"_s},
                      {u"Cantitate"_s, u"%"_s, u"1.350,0 %"_s},
                      {u"Valoare"_s, u"Perioada"_s, u"230,00"_s},
                      {u"Valoare"_s, u"Comparata cu"_s, u"60,00"_s},
                      {u"Valoare"_s, u"Diferenta"_s, u"170,00"_s},
                      {u"Valoare"_s, u"%"_s, u"283,3 %"_s}},
                     u"01.04.2004 - 31.05.2004"_s,
                     u"01.04.2003 - 31.05.2003"_s});
    // Q169, on the second page: 1 box and 2 lei against nothing, no percent.
    kinds.push_back({"over pages",
                     std::move(manyProducts),
                     u"Q169"_s,
                     {{u"Cant. (cutii)"_s, u"Perioada"_s, u"1,00"_s},
                      {u"Cant. (cutii)"_s, u"Comparata cu"_s, u"0,00"_s},
                      {u"Cant. (cut.)"_s, u"Diferenta"_s, u"1,00"_s},
                      {u"Cantitate"_s, u"%"_s, u"\u2014"_s},
                      {u"Valoare"_s, u"Perioada"_s, u"2,00"_s},
                      {u"Valoare"_s, u"Comparata cu"_s, u"0,00"_s},
                      {u"Valoare"_s, u"Diferenta"_s, u"2,00"_s},
                      {u"Valoare"_s, u"%"_s, u"\u2014"_s}}});
    QTemporaryDir dir;
    for (Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        const QString path = dir.filePath(u"c.txt"_s);
        exports::exportReport(*k.report, exports::kFormatText, path);
        const QString text = readFile(path);
        const QStringList pages = text.split(u'\f');
        if (k.name == std::string("over pages")) {
            EXPECT_GE(pages.size(), 2) << qPrintable(text);
        }
        QStringList heading;
        bool checked = false;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QStringList lines = pages[p].split(u'\n');
            const auto rule = [](const QString &l) { return l.startsWith(u"-----"_s); };
            const auto top = std::find_if(lines.begin(), lines.end(), rule);
            ASSERT_NE(top, lines.end());
            const auto bottom = std::find_if(top + 1, lines.end(), rule);
            ASSERT_NE(bottom, lines.end());
            ASSERT_EQ(bottom - top - 1, 2) << "page " << p << "\n" << qPrintable(pages[p]);
            const QStringList titles{*(top + 1), *(top + 2)};
            // Every page repeats the first page's titles.
            if (p == 0)
                heading = titles;
            EXPECT_EQ(titles, heading) << "page " << p;
            // The dates stand in the header, not in the titles.
            EXPECT_FALSE(titles.join(u' ').contains(u".20"_s)) << qPrintable(titles.join(u'\n'));
            for (const QString &l : lines)
                EXPECT_LE(l.size(), 132) << qPrintable(l);
            const auto figures = std::find_if(bottom, lines.end(), [&](const QString &l) {
                return l.trimmed().startsWith(k.line);
            });
            if (figures == lines.end())
                continue;
            checked = true;
            // Each title ends where its figure ends, and starts after the title before it ends.
            qsizetype end0 = k.line.size(), end1 = end0, endFigure = end0;
            for (const Column &c : k.columns) {
                const qsizetype at0 = titles[0].indexOf(c.figure, end0);
                const qsizetype at1 = titles[1].indexOf(c.which, end1);
                const qsizetype atFigure = figures->indexOf(c.value, endFigure);
                ASSERT_TRUE(at0 > end0 && at1 > end1 && atFigure > endFigure)
                    << qPrintable(c.figure + u' ' + c.which + u' ' + c.value + u'\n' +
                                  titles.join(u'\n') + u'\n' + *figures);
                end0 = at0 + c.figure.size();
                end1 = at1 + c.which.size();
                endFigure = atFigure + c.value.size();
                EXPECT_EQ(end0, endFigure) << qPrintable(c.figure + u'\n' + *figures);
                EXPECT_EQ(end1, endFigure) << qPrintable(c.which + u'\n' + *figures);
            }
        }
        EXPECT_TRUE(checked) << qPrintable(text);
        // The first page's header ties the titles' words to the windows' dates.
        const QString first = pages.front();
        EXPECT_TRUE(first.contains(u"Perioada: "_s + k.period)) << qPrintable(first);
        EXPECT_TRUE(first.contains(u"Comparata cu: "_s + k.compared)) << qPrintable(first);
    }
}

TEST_F(Comparison, TextExportShowsEveryFigureWhole)
{
    QTemporaryDir dir;
    // A figure wider than its column's share of the line widens the column rather than wrapping:
    // P2 sells 12.345.678,90 more on 4 May 2004, 12.345.708,90 in all, 12.345.718,90 over -10.
    const HostDatabase large(std::string(kComparisonFixture) + R"sql(
INSERT INTO Cap_Iesiri VALUES (16, '2004-05-04', '2004-05-14', 5, 'C1', 7, 3);
INSERT INTO Linii_IESIRI VALUES (16, 'P2', 1, 12345678.9, 0, 19);
)sql");
    db::Connection connection;
    connection.setConnectionString(large.connectionString());
    connection.open();
    db::Command command{&connection, QString()};
    auto wide =
        binding::buildReport(request(u"aceeasi perioada, anul precedent"_s), u"Lunar"_s, command);
    wide->run();
    exports::exportReport(*wide, exports::kFormatText, dir.filePath(u"w.txt"_s));
    const QString text = readFile(dir.filePath(u"w.txt"_s));
    EXPECT_TRUE(text.contains(u"12.345.708,90"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"12.345.718,90"_s)) << qPrintable(text);
}

// On the page, a figure wider than its column's share widens the column rather than being cut:
// P2 sells 12.345.678,90 more on 4 May 2004, 12.345.718,90 more than the -10 of 2003, a change of
// 12.345.718,90 / 10 = 123.457.189,0 %.
TEST_F(Comparison, PagesShowEveryFigureWhole)
{
    const HostDatabase large(std::string(kComparisonFixture) + R"sql(
INSERT INTO Cap_Iesiri VALUES (16, '2004-05-04', '2004-05-14', 5, 'C1', 7, 3);
INSERT INTO Linii_IESIRI VALUES (16, 'P2', 1, 12345678.9, 0, 19);
)sql");
    db::Connection connection;
    connection.setConnectionString(large.connectionString());
    connection.open();
    db::Command command{&connection, QString()};
    auto wide =
        binding::buildReport(request(u"aceeasi perioada, anul precedent"_s), u"Lunar"_s, command);
    wide->run();
    QTemporaryDir dir;
    exports::exportReport(*wide, exports::kFormatPdf, dir.filePath(u"w.pdf"_s));
    const QString pdf = ::run(u"pdftotext"_s, {dir.filePath(u"w.pdf"_s), u"-"_s});
    for (const QString &figure : {u"12.345.708,90"_s, u"12.345.718,90"_s, u"123.457.189,0 %"_s})
        EXPECT_TRUE(pdf.contains(figure)) << figure.toStdString() << "\n" << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QChar(0x2026))) << pdf.toStdString();
}

// Every report kind's HTML has one title cell over each data column, its lines inside it, in a
// table head that a browser repeats on every printed sheet.
TEST_F(Comparison, HtmlTitlesStandOneOverEachDataColumn)
{
    struct Kind
    {
        const char *name;
        query::Request request;
        int columns; // data columns of the report's lines, counted from its definition by hand
    };
    query::Request detailed = request(QString());
    detailed.reportKind = u"Detaliat"_s;
    for (const Kind &k : {Kind{"comparison", request(u"aceeasi perioada, anul precedent"_s), 9},
                          Kind{"summary", request(QString()), 3}, Kind{"detailed", detailed, 11}}) {
        SCOPED_TRACE(k.name);
        auto r = run(k.request);
        QTemporaryDir dir;
        exports::exportReport(*r, exports::kFormatHtml, dir.filePath(u"t.html"_s));
        const QString html = readFile(dir.filePath(u"t.html"_s));
        static const QRegularExpression head(u"<thead><tr>(.*?)</thead>"_s);
        const QRegularExpressionMatch titles = head.match(html);
        ASSERT_TRUE(titles.hasMatch());
        EXPECT_EQ(titles.captured(1).count(u"<th"_s), k.columns) << qPrintable(titles.captured(1));
        EXPECT_FALSE(titles.captured(1).contains(u"colspan"_s));
        // A plain line of figures, or a summary's line, has a cell a column.
        static const QRegularExpression line(u"<tr>(<td.*?)\n"_s);
        const QRegularExpressionMatch data = line.match(html, titles.capturedEnd());
        ASSERT_TRUE(data.hasMatch()) << qPrintable(html);
        EXPECT_EQ(data.captured(1).count(u"<td"_s), k.columns) << qPrintable(data.captured(1));
        EXPECT_TRUE(html.contains(u"thead{display:table-header-group}"_s));
    }
    // The comparison's window stands in its column's title, under the quantity it belongs to.
    auto r = run(request(u"aceeasi perioada, anul precedent"_s));
    QTemporaryDir dir;
    exports::exportReport(*r, exports::kFormatHtml, dir.filePath(u"c.html"_s));
    const QString html = readFile(dir.filePath(u"c.html"_s));
    EXPECT_TRUE(html.contains(u">Cantitate (cutii)<br>01.05.2003 -<br>31.05.2003</th>"_s))
        << qPrintable(html);
}

// The windows' dates in the column titles are set as large as the figures' titles and fit their
// columns whole, on two lines where one is too narrow, so the first page shown reads them.
TEST_F(Comparison, ColumnTitlesFitTheirColumnsAtAReadableSize)
{
    auto r = run(request(u"aceeasi perioada, anul precedent"_s));
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(72 / 0.0254));
    device.setDotsPerMeterY(int(72 / 0.0254));
    QStringList dates;
    for (const report::Item &it : r->layout().pageItems(0)) {
        if (it.band != report::Band::Type::PageHeader || it.kind != report::Item::Kind::Text)
            continue;
        QFont font(u"DejaVu Sans"_s);
        font.setPointSizeF(it.size);
        font.setBold(it.bold);
        const QFontMetricsF metrics(font, &device);
        EXPECT_LE(metrics.horizontalAdvance(it.text), it.rect.width()) << qPrintable(it.text);
        if (it.text.contains(u".2003"_s) || it.text.contains(u".2004"_s)) {
            EXPECT_GE(it.size, 7) << qPrintable(it.text);
            dates << it.text;
        }
    }
    // Two windows over two quantities and two values, each split at its dash.
    EXPECT_EQ(dates.size(), 8) << qPrintable(dates.join(u'|'));
    EXPECT_TRUE(dates.contains(u"01.05.2004 -"_s));
    EXPECT_TRUE(dates.contains(u"31.05.2003"_s));
}

// Saved and opened again without the database, the comparison keeps its figures and its gaps.
TEST_F(Comparison, ASavedComparisonOpensAsItWasMade)
{
    auto r = run(request(u"aceeasi perioada, anul precedent"_s));
    QTemporaryDir dir;
    exports::exportReport(*r, exports::kFormatCsv, dir.filePath(u"a.csv"_s));
    exports::exportReport(*r, exports::kFormatReportFile, dir.filePath(u"a.rvr"_s));
    auto opened = report::loadSavedReport(dir.filePath(u"a.rvr"_s));
    opened->run();
    exports::exportReport(*opened, exports::kFormatCsv, dir.filePath(u"b.csv"_s));
    EXPECT_EQ(readFile(dir.filePath(u"b.csv"_s)), readFile(dir.filePath(u"a.csv"_s)));
    EXPECT_TRUE(std::isnan(lines(*opened).at(u"P3"_s)[ValPct]));
    EXPECT_NEAR(opened->grandTotals()[ValPct], 70.0 / 60.0 * 100, 1e-9);
}

// meet(x) is 1 on every connection opened while the test registers it; the first thread to call
// it waits until another thread calls it too, so both statements are seen running at once.
struct Meeting
{
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> threads;
    bool gaveUp = false;

    static Meeting &instance()
    {
        static Meeting m;
        return m;
    }
    static void meet(sqlite3_context *context, int, sqlite3_value **)
    {
        Meeting &m = instance();
        std::unique_lock lock(m.mutex);
        const bool first = m.threads.empty();
        m.threads.insert(std::this_thread::get_id());
        m.changed.notify_all();
        // Bounded only so that a report running its windows one after the other fails.
        if (first && !m.changed.wait_for(lock, std::chrono::seconds(30),
                                         [&] { return m.threads.size() > 1; }))
            m.gaveUp = true;
        sqlite3_result_int(context, 1);
    }
    static int registerOn(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        return sqlite3_create_function(db, "meet", 1, SQLITE_UTF8, nullptr, &Meeting::meet, nullptr,
                                       nullptr);
    }
};

// The embedded engine and the SQLite ODBC driver, each with the module's T-SQL functions.
QString connectionString(const HostDatabase &db, bool odbc)
{
    return odbc ? u"Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=%1;"
                  u"LoadExt=%2"_s.arg(db.file(), QString::fromUtf8(RV_TSQL_EXTENSION))
                : db.connectionString();
}

class BothWindows : public Comparison, public ::testing::WithParamInterface<bool>
{};

TEST_P(BothWindows, RunAtOnceWithTheirFiguresAndTheStopEndsBoth)
{
    Meeting &m = Meeting::instance();
    m.threads.clear();
    m.gaveUp = false;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Meeting::registerOn));
    const auto unregister = qScopeGuard(
        [] { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Meeting::registerOn)); });
    const auto build = [](db::Connection &connection) {
        db::Command command{&connection, QString()};
        return binding::buildReport(request(u"aceeasi perioada, anul precedent"_s), u"Lunar"_s,
                                    command);
    };
    {
        db::Connection connection;
        connection.setConnectionString(connectionString(*s_db, GetParam()));
        connection.open();
        auto r = build(connection);
        r->run();
        EXPECT_DOUBLE_EQ(r->grandTotals()[Val], 130);
        EXPECT_DOUBLE_EQ(r->grandTotals()[ValComp], 60);
        EXPECT_DOUBLE_EQ(r->grandTotals()[QtyComp], 4);
    }
    // The document lines become a count that never ends, in either window.
    const HostDatabase endless(std::string(kComparisonFixture) + R"sql(
ALTER TABLE Linii_IESIRI RENAME TO LiniiReale;
CREATE VIEW Linii_IESIRI AS
  WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE meet(x))
  SELECT l.* FROM LiniiReale l WHERE (SELECT COUNT(*) FROM n) < 0;
)sql");
    db::Connection connection;
    connection.setConnectionString(connectionString(endless, GetParam()));
    connection.open();
    auto r = build(connection);
    r->setProgressHook([&] {
        std::lock_guard lock(m.mutex);
        if (m.threads.size() > 1 || m.gaveUp)
            r->stop();
    });
    // Returns only when both statements were interrupted: the report waits for the other one.
    EXPECT_TRUE(r->fetch(100));
    EXPECT_EQ(m.threads.size(), 2u);
    EXPECT_TRUE(r->wasStopped());
    EXPECT_EQ(r->rowCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, BothWindows, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &path) {
                             return path.param ? "Odbc" : "Embedded";
                         });

// One delivery note a chosen day, one piece of P1 each, priced so that every sum names its days.
const char *const kCalendarFixture = R"sql(
INSERT INTO TipuriProduse VALUES ('Marfa', 3);
INSERT INTO Agenti VALUES (7, 'Ion');
INSERT INTO GrupeProdus VALUES ('G1');
INSERT INTO Subgrupeprodus VALUES ('S1', 'G1');
INSERT INTO Depozite VALUES (3, 'Central');
INSERT INTO Magazine VALUES ('C1', 'Client Unu', 'TC1', 'K1');
INSERT INTO CoduriProdus VALUES ('P1', 'Produs Unu', 1, 'S1', 'Marfa', 'PR1');
INSERT INTO Cap_Iesiri VALUES
  (1, '2025-12-22', '2025-12-22', 5, 'C1', 7, 3), (2, '2025-12-29', '2025-12-29', 5, 'C1', 7, 3),
  (3, '2026-01-05', '2026-01-05', 5, 'C1', 7, 3), (4, '2026-02-15', '2026-02-15', 5, 'C1', 7, 3),
  (5, '2026-03-20', '2026-03-20', 5, 'C1', 7, 3), (6, '2026-04-10', '2026-04-10', 5, 'C1', 7, 3),
  (7, '2026-04-20', '2026-04-20', 5, 'C1', 7, 3), (8, '2026-05-05', '2026-05-05', 5, 'C1', 7, 3),
  (9, '2026-12-25', '2026-12-25', 5, 'C1', 7, 3), (10, '2026-12-30', '2026-12-30', 5, 'C1', 7, 3),
  (11, '2027-01-06', '2027-01-06', 5, 'C1', 7, 3), (12, '2027-02-28', '2027-02-28', 5, 'C1', 7, 3),
  (13, '2027-03-01', '2027-03-01', 5, 'C1', 7, 3), (14, '2027-12-28', '2027-12-28', 5, 'C1', 7, 3),
  (15, '2028-01-05', '2028-01-05', 5, 'C1', 7, 3), (16, '2028-02-28', '2028-02-28', 5, 'C1', 7, 3),
  (17, '2028-02-29', '2028-02-29', 5, 'C1', 7, 3), (18, '2028-03-01', '2028-03-01', 5, 'C1', 7, 3),
  (19, '2029-02-28', '2029-02-28', 5, 'C1', 7, 3), (20, '2029-03-01', '2029-03-01', 5, 'C1', 7, 3);
INSERT INTO Linii_IESIRI VALUES
  (1, 'P1', 1, 1, 0, 19), (2, 'P1', 1, 2, 0, 19), (3, 'P1', 1, 4, 0, 19), (4, 'P1', 1, 8, 0, 19),
  (5, 'P1', 1, 16, 0, 19), (6, 'P1', 1, 32, 0, 19), (7, 'P1', 1, 64, 0, 19),
  (8, 'P1', 1, 128, 0, 19), (9, 'P1', 1, 256, 0, 19), (10, 'P1', 1, 512, 0, 19),
  (11, 'P1', 1, 1024, 0, 19), (12, 'P1', 1, 2048, 0, 19), (13, 'P1', 1, 4096, 0, 19),
  (14, 'P1', 1, 8192, 0, 19), (15, 'P1', 1, 16384, 0, 19), (16, 'P1', 1, 32768, 0, 19),
  (17, 'P1', 1, 65536, 0, 19), (18, 'P1', 1, 131072, 0, 19), (19, 'P1', 1, 262144, 0, 19),
  (20, 'P1', 1, 524288, 0, 19);
)sql";

class CalendarComparison : public HostSuite<kCalendarFixture>
{
protected:
    static void SetUpTestSuite()
    {
        QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
        HostSuite::SetUpTestSuite();
    }
};

// Each line of a date level beside its paired period: lines inside the report's interval, each
// comparison figure the sum of the days paired with it (worked out from the prices above), its
// drill opening those days alone, and the comparison column's total a plain summary of the
// comparison window.
TEST_F(CalendarComparison, EachLineBesideItsPairedPeriod)
{
    using binding::DrillWindow;
    const QString before = u"perioada precedenta"_s,
                  lastYear = u"aceeasi perioada, anul precedent"_s;
    struct Line
    {
        const char *start; // the line's period start, dd.MM.yyyy
        double value, compared;
    };
    const struct
    {
        const char *name;
        const char *from, *to;
        QString comparison;
        QString period;
        const char *window; // the comparison window, as the header names it
        std::vector<Line> lines;
    } cases[] = {
        {"May beside April",
         "01.05.2026",
         "31.05.2026",
         before,
         u"Lunar"_s,
         "01.04.2026 - 30.04.2026",
         {{"01.05.2026", 128, 32 + 64}}},
        {"April-May beside February-March",
         "01.04.2026",
         "31.05.2026",
         before,
         u"Lunar"_s,
         "01.02.2026 - 31.03.2026",
         {{"01.04.2026", 32 + 64, 8}, {"01.05.2026", 128, 16}}},
        {"a quarter beside the quarter before",
         "01.04.2026",
         "30.06.2026",
         before,
         u"Trimestial"_s,
         "01.01.2026 - 31.03.2026",
         {{"01.04.2026", 32 + 64 + 128, 4 + 8 + 16}}},
        {"a year beside the year before",
         "01.01.2027",
         "31.12.2027",
         lastYear,
         u"Anual"_s,
         "01.01.2026 - 31.12.2026",
         {{"01.01.2027", 1024 + 2048 + 4096 + 8192, 4 + 8 + 16 + 32 + 64 + 128 + 256 + 512}}},
        // 2026's week 53 has no week 53 a year earlier.
        {"ISO weeks across a year of 53 weeks",
         "21.12.2026",
         "10.01.2027",
         lastYear,
         u"Saptamanal"_s,
         "22.12.2025 - 04.01.2026",
         {{"21.12.2026", 256, 1}, {"28.12.2026", 512, 0}, {"04.01.2027", 1024, 2}}},
        // A year later, 2026's week 53 joins week 52 beside 2027's week 52.
        {"ISO weeks after a year of 53 weeks",
         "27.12.2027",
         "09.01.2028",
         lastYear,
         u"Saptamanal"_s,
         "21.12.2026 - 10.01.2027",
         {{"27.12.2027", 8192, 256 + 512}, {"03.01.2028", 16384, 1024}}},
        {"29 February in the comparison window joins 28 February",
         "27.02.2029",
         "01.03.2029",
         lastYear,
         u"Zilnic"_s,
         "27.02.2028 - 01.03.2028",
         {{"28.02.2029", 262144, 32768 + 65536}, {"01.03.2029", 524288, 131072}}},
        {"29 February in the report window has no partner",
         "28.02.2028",
         "01.03.2028",
         lastYear,
         u"Zilnic"_s,
         "28.02.2027 - 01.03.2027",
         {{"28.02.2028", 32768, 2048}, {"29.02.2028", 65536, 0}, {"01.03.2028", 131072, 4096}}},
        {"a report starting on 29 February",
         "29.02.2028",
         "02.03.2028",
         lastYear,
         u"Zilnic"_s,
         "01.03.2027 - 02.03.2027",
         {{"29.02.2028", 65536, 0}, {"01.03.2028", 131072, 4096}}},
        {"February 2029 beside the whole of February 2028",
         "01.02.2029",
         "28.02.2029",
         lastYear,
         u"Lunar"_s,
         "01.02.2028 - 29.02.2028",
         {{"01.02.2029", 262144, 32768 + 65536}}},
        {"not whole months: the 30 days before",
         "15.04.2026",
         "14.05.2026",
         before,
         u"Lunar"_s,
         "16.03.2026 - 14.04.2026",
         {{"01.04.2026", 64, 16}, {"01.05.2026", 128, 32}}},
    };
    const auto at = [](const char *text) {
        return QDate::fromString(QString::fromLatin1(text), u"dd.MM.yyyy"_s);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        query::Request r = hostRequest(u"Sumar"_s, at(c.from), at(c.to), u"Avize"_s, u"Lei"_s,
                                       {u"Data Documentului"_s});
        r.comparison = c.comparison;
        db::Command command{s_connection, QString()};
        auto report = binding::buildReport(r, c.period, command);
        report->run();
        EXPECT_EQ(report->constantText(u"FormulaIntervalComparatie"_s),
                  QString::fromLatin1(c.window));
        const auto &groups = report->groups(0);
        ASSERT_EQ(groups.size(), c.lines.size());
        double comparedTotal = 0;
        for (std::uint32_t g = 0; g < groups.size(); ++g) {
            const Line &e = c.lines[g];
            const QDate start = QDate::fromJulianDay(groups[g].key);
            EXPECT_EQ(start, at(e.start)) << "line " << g;
            EXPECT_DOUBLE_EQ(groups[g].totals[Val], e.value) << "line " << g;
            EXPECT_DOUBLE_EQ(groups[g].totals[ValComp], e.compared) << "line " << g;
            comparedTotal += e.compared;
            db::Command drillCommand{s_connection, QString()};
            const binding::DrillPath path = binding::drillPath(*report, 0, g);
            // In these cases a line without a figure beside it is one without days beside it.
            if (e.compared == 0) {
                EXPECT_THROW(binding::buildDrilledReport(r, c.period, path, drillCommand, {},
                                                         DrillWindow::Comparison),
                             db::Error);
                continue;
            }
            auto drilled = binding::buildDrilledReport(r, c.period, path, drillCommand, {},
                                                       DrillWindow::Comparison);
            drilled->run();
            EXPECT_DOUBLE_EQ(drilled->grandTotals()[std::size_t(drilled->totalIndex(u"Valoare"_s))],
                             e.compared)
                << "drill of line " << g;
        }
        EXPECT_DOUBLE_EQ(report->grandTotals()[ValComp], comparedTotal);
        // The comparison column's total is a plain summary of the window the header names.
        const QStringList window = QString::fromLatin1(c.window).split(u" - "_s);
        query::Request plain =
            hostRequest(u"Sumar"_s, at(qPrintable(window[0])), at(qPrintable(window[1])),
                        u"Avize"_s, u"Lei"_s, {u"Data Documentului"_s});
        db::Command plainCommand{s_connection, QString()};
        auto summary = binding::buildReport(plain, c.period, plainCommand);
        summary->run();
        EXPECT_DOUBLE_EQ(summary->grandTotals()[1], comparedTotal);
    }
}

TEST_F(CalendarComparison, AnEmptyComparisonWindowIsNamedInTheHeader)
{
    // Nothing was sold in May 2025; May 2026 holds one note.
    query::Request r = hostRequest(u"Sumar"_s, QDate(2026, 5, 1), QDate(2026, 5, 31), u"Avize"_s,
                                   u"Lei"_s, {u"Data Documentului"_s});
    r.comparison = u"aceeasi perioada, anul precedent"_s;
    db::Command command{s_connection, QString()};
    auto report = binding::buildReport(r, u"Lunar"_s, command);
    report->run();
    EXPECT_EQ(report->constantText(u"FormulaFaraDocumente"_s),
              u"; fara documente in 01.05.2025 - 31.05.2025"_s);
    // April 2026 has two notes: nothing to say.
    r.comparison = u"perioada precedenta"_s;
    db::Command other{s_connection, QString()};
    auto compared = binding::buildReport(r, u"Lunar"_s, other);
    compared->run();
    EXPECT_EQ(compared->constantText(u"FormulaFaraDocumente"_s), QString());
}

TEST_F(Comparison, DetailedReportsRefuseAComparison)
{
    query::Request r = request(u"perioada precedenta"_s);
    r.reportKind = u"Detaliat"_s;
    db::Command command{s_connection, QString()};
    EXPECT_THROW(binding::buildReport(r, u"Lunar"_s, command), db::Error);
}

} // namespace
