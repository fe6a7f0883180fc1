#include "Csv.h"
#include "Fixture.h"

#include "db/Error.h"
#include "export/Formats.h"
#include "export/OutputFile.h"
#include "export/XlsxExport.h"
#include "report/Layout.h"
#include "report/Render.h"
#include "report/Report.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include "ReadBack.h"
#include "Xlsx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Reads CSV text back and checks that every record ends with CRLF.
std::vector<QStringList> parseCsv(const QString &text)
{
    CsvText csv = CsvText::parse(text);
    EXPECT_TRUE(csv.wellFormed) << "a record not ended by CRLF";
    return std::move(csv.records);
}

class Exports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.detail();
        // A label with a comma and quotes, which CSV must quote.
        db.exec(u"UPDATE R SET CodClientG = 'C2; Beta, \"SRL\"' WHERE CodClient = 'C2'"_s);
        connection = db.connect();
    }
    std::unique_ptr<report::Report> detailed(const QStringList &aliases, long period = 4)
    {
        auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
        fixture::bindDetailed(*r, *connection, aliases, period);
        r->run();
        return r;
    }
    QString file(const QString &name) const { return db.dir() + u'/' + name; }
    fixture::Database db;
    std::unique_ptr<db::Connection> connection;
};

// A client level gives its code and its name in two columns, so a spreadsheet can filter on
// the code alone.
TEST_F(Exports, CsvIsOneLinePerDetailWithLevelsFirstAndExactNumbers)
{
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 4);
    exports::exportReport(*r, exports::kFormatCsv, file(u"r.csv"_s));
    const auto records = parseCsv(readFile(file(u"r.csv"_s)));
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0],
              (QStringList{u"Cod Client"_s, u"Denumire Client"_s, u"Data Documentului"_s,
                           u"Document"_s, u"DataF"_s, u"DataPlatii"_s, u"CodProdus"_s,
                           u"CodClient"_s, u"Cantitatea"_s, u"BucBax"_s, u"Pret"_s, u"Discount"_s,
                           u"TVA"_s, u"ValoareCurs"_s, u"Valoare"_s}));
    EXPECT_EQ(records[1], (QStringList{u"C1"_s, u"Alfa"_s, u"2003-05-01"_s, u"D1"_s,
                                       u"2003-05-30"_s, u"2003-06-15"_s, u"P1"_s, u"C1"_s, u"10"_s,
                                       u"5"_s, u"2.5"_s, u"0"_s, u"19"_s, u"1"_s, u"25"_s}));
    // The June return of C1: -2 pieces of 5 a box.
    EXPECT_EQ(records[3][2], u"2003-06-01"_s);
    EXPECT_EQ(records[3][8], u"-2"_s);
    EXPECT_EQ(records[3][9], u"5"_s);
    EXPECT_EQ(records[3][14], u"-5"_s);
    EXPECT_EQ(records[5][0], u"C2"_s);
    EXPECT_EQ(records[5][1], u"Beta, \"SRL\""_s);
    EXPECT_EQ(records[5][2], u"2004-01-01"_s);
    EXPECT_EQ(records[5][14], u"5"_s);
}

// A report long enough to be written by two threads in turns: every line once, in the report's
// order (client, then date, then document), with its own figures, in both dialects.
TEST_F(Exports, ALongCsvKeepsEveryLineOnceInItsOrder)
{
    constexpr int kLines = 40000;
    db.exec(u"DELETE FROM R"_s);
    db.exec(u"INSERT INTO R WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            u"WHERE i < %1) SELECT i, date('2003-01-01', '+' || (i %% 365) || ' days'), "
            u"'2003-12-31', i %% 7 + 1, 2.5, 0, 19, 1, 'K', 1, 'P', "
            u"'C' || (i %% 5) || '; Client ' || (i %% 5), 'G' FROM n"_s.arg(kLines)
                .replace(u"%%"_s, u"%"_s));
    // Lines sort by client, then by day, then by document number.
    std::vector<int> expected(kLines);
    std::iota(expected.begin(), expected.end(), 1);
    std::sort(expected.begin(), expected.end(), [](int a, int b) {
        return std::tuple(a % 5, a % 365, a) < std::tuple(b % 5, b % 365, b);
    });
    auto r = detailed({u"CodClientG"_s});
    ASSERT_EQ(r->rowCount(), std::size_t(kLines));
    exports::exportReport(*r, exports::kFormatCsv, file(u"long.csv"_s));
    exports::exportReport(*r, exports::kFormatCsvSpreadsheet, file(u"long-excel.csv"_s));
    const auto records = parseCsv(readFile(file(u"long.csv"_s)));
    ASSERT_EQ(records.size(), std::size_t(kLines) + 1);
    const CsvText excel = CsvText::parse(readFile(file(u"long-excel.csv"_s)).mid(1), u';');
    ASSERT_EQ(excel.records.size(), std::size_t(kLines) + 1);
    for (int k = 0; k < kLines; ++k) {
        const int i = expected[std::size_t(k)];
        const QStringList &line = records[std::size_t(k) + 1];
        const QStringList &sheet = excel.records[std::size_t(k) + 1];
        const QString quantity = QString::number(i % 7 + 1);
        const QStringList wanted{u"C%1"_s.arg(i % 5), QString::number(i), quantity,
                                 QString::number((i % 7 + 1) * 2.5)};
        ASSERT_EQ((QStringList{line[0], line[2], line[7], line[13]}), wanted) << "line " << k;
        ASSERT_EQ((QStringList{sheet[0], sheet[2], sheet[7]}),
                  (QStringList{wanted[0], wanted[1], quantity + u",000"_s}))
            << "line " << k;
    }
}

TEST_F(Exports, SummaryCsvGivesInnermostGroupsOrOneGrandTotalLine)
{
    fixture::Database sdb;
    sdb.summary();
    auto c = sdb.connect();
    auto r = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    fixture::bindSummary(*r, *c, {u"DataG"_s, u"CodClientG"_s}, 7);
    exports::exportReport(*r, exports::kFormatCsv, file(u"s.csv"_s));
    auto records = parseCsv(readFile(file(u"s.csv"_s)));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (QStringList{u"Data Documentului"_s, u"Cod Client"_s,
                                       u"Denumire Client"_s, u"Cantitatea"_s, u"Valoarea"_s}));
    EXPECT_EQ(records[1], (QStringList{u"2003-01-01"_s, u"C1"_s, u"Alfa"_s, u"3"_s, u"30"_s}));
    EXPECT_EQ(records[2], (QStringList{u"2003-01-01"_s, u"C2"_s, u"Beta"_s, u"3"_s, u"18"_s}));

    auto none = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    fixture::bindSummary(*none, *c, {});
    exports::exportReport(*none, exports::kFormatCsv, file(u"t.csv"_s));
    records = parseCsv(readFile(file(u"t.csv"_s)));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], (QStringList{u"6"_s, u"48"_s}));
}

// Row 2 is line 1 of the fixture (C1, Alfa, May 2003); serial day numbers count from 30.12.1899,
// so 1 January 2003 is 37622, 1 May 2003 is 37742 and 30 May 2003 is 37771.
TEST_F(Exports, XlsxIsATypedFilterableTable)
{
    // One price of a third, so the value keeps more decimals than its format shows.
    db.exec(u"UPDATE R SET Pret = 1.0 / 3 WHERE CodProdus = 'P2'"_s);
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 4);
    r->setRequestParameters({{u"Client"_s, u"Alfa SRL"_s, u"C1"_s}});
    exports::exportReport(*r, exports::kFormatXlsx, file(u"r.xlsx"_s));
    const XlsxBook book(file(u"r.xlsx"_s));
    EXPECT_EQ(book.sheetNames, (QStringList{u"Detaliat"_s, u"Parametri"_s}));
    const auto cells = book.cells(0);

    struct Expected
    {
        const char *ref;
        const char *type;
        const char *value;
        const char *format;
    };
    const Expected expected[] = {
        {"A2", "inlineStr", "C1", "General"},   // the level's code
        {"B2", "inlineStr", "Alfa", "General"}, // and its name
        {"C2", "n", "37742", "dd.mm.yyyy"},     // the month's first day
        {"D2", "inlineStr", "D1", "General"},   // documents that are not all numbers
        {"E2", "n", "37771", "dd.mm.yyyy"},     // DataF
        {"F2", "n", "37787", "dd.mm.yyyy"},     // DataPlatii 15.06.2003
        {"G2", "inlineStr", "P1", "General"},   {"I2", "n", "10", "#,##0.0##"}, // quantity
        {"J2", "n", "5", "#,##0.0##"},                                          // pieces a box
        {"K2", "n", "2.5", "#,##0.00"}, // price, as the page shows it
        {"M2", "n", "19", "#,##0.00"},  // VAT rate
        {"N2", "n", "1", "#,##0.0000"}, // exchange rate
        {"O2", "n", "25", "#,##0.00"},  // value
        {"H4", "inlineStr", "C1", "General"},   {"I4", "n", "-2", "#,##0.0##"},
        {"C6", "n", "37987", "dd.mm.yyyy"}, // January 2004: 37622 + 365
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.ref);
        ASSERT_TRUE(cells.contains(QLatin1String(e.ref)));
        const XlsxCell &c = cells[QLatin1String(e.ref)];
        EXPECT_EQ(c.type, QLatin1String(e.type));
        EXPECT_EQ(c.value, QString::fromUtf8(e.value));
        EXPECT_EQ(c.format, QLatin1String(e.format));
        EXPECT_FALSE(c.bold);
    }
    // The second line: 4 x 1/3 in full precision, the format alone rounds it.
    EXPECT_NEAR(cells[u"O3"_s].value.toDouble(), 4.0 / 3.0, 1e-12);
    EXPECT_GT(cells[u"O3"_s].value.size(), 10);
    EXPECT_TRUE(cells[u"A1"_s].bold);
    EXPECT_EQ(cells[u"B1"_s].value, u"Denumire Client"_s);
    // The quantity's title says it counts pieces.
    EXPECT_EQ(cells[u"I1"_s].value, u"Cantitatea (bucati)"_s);
    EXPECT_EQ(cells[u"O1"_s].value, u"Valoare"_s);
    EXPECT_TRUE(cells[u"O1"_s].bold);
    EXPECT_FALSE(cells.contains(u"A7"_s));

    const QString sheet = book.sheetXml(0);
    EXPECT_TRUE(sheet.contains(u"<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                               u"state=\"frozen\"/>"_s));
    EXPECT_TRUE(sheet.contains(u"<autoFilter ref=\"A1:O6\"/>"_s));
    // Columns fitted to their content: the names' title is 15 characters and its filter button.
    const QRegularExpression width(u"<col min=\"2\" max=\"2\" width=\"([\\d.]+)\""_s);
    const double b = width.match(sheet).captured(1).toDouble();
    EXPECT_GE(b, 18);
    EXPECT_LE(b, 30);

    const auto parameters = book.cells(1);
    EXPECT_EQ(parameters[u"A1"_s].value, u"Parametru"_s);
    EXPECT_EQ(parameters[u"A2"_s].value, u"Raport"_s);
    EXPECT_EQ(parameters[u"B2"_s].value, u"RAPORT DETALIAT AL VANZARILOR"_s);
    EXPECT_EQ(parameters[u"A3"_s].value, u"Client"_s);
    EXPECT_EQ(parameters[u"B3"_s].value, u"Alfa SRL"_s);
    EXPECT_EQ(parameters[u"C3"_s].value, u"C1"_s);
}

// A report longer than a sheet goes on on a sheet of its own, titled, frozen and filtered like the
// first: with sheets of 4 rows, the five lines are three under the titles, then two.
TEST_F(Exports, XlsxGoesOnOnANewSheetPastASheetsLastRow)
{
    auto r = detailed({u"CodClientG"_s});
    {
        exports::OutputFile out(file(u"sheets.xlsx"_s));
        exports::writeXlsx(*r, out, 4);
        out.commit();
    }
    const XlsxBook book(file(u"sheets.xlsx"_s));
    EXPECT_EQ(book.sheetNames, (QStringList{u"Detaliat"_s, u"Detaliat 2"_s, u"Parametri"_s}));
    // The lines by client, then date: C1's D1, D1 and D3, then C2's D2 and D4.
    const auto first = book.cells(0);
    EXPECT_EQ(first.value(u"C4"_s).value, u"D3"_s);
    EXPECT_FALSE(first.contains(u"A5"_s));
    const auto second = book.cells(1);
    EXPECT_EQ(second.value(u"A1"_s).value, u"Cod Client"_s);
    EXPECT_TRUE(second.value(u"A1"_s).bold);
    EXPECT_EQ(second.value(u"C2"_s).value, u"D2"_s);
    EXPECT_EQ(second.value(u"C3"_s).value, u"D4"_s);
    EXPECT_EQ(second.value(u"N3"_s).value, u"5"_s);
    EXPECT_FALSE(second.contains(u"A4"_s));
    EXPECT_TRUE(book.sheetXml(0).contains(u"<autoFilter ref=\"A1:N4\"/>"_s));
    EXPECT_TRUE(book.sheetXml(1).contains(u"<autoFilter ref=\"A1:N3\"/>"_s));
    EXPECT_TRUE(book.sheetXml(1).contains(u"state=\"frozen\""_s));
    const QString workbook =
        run(u"unzip"_s, {u"-p"_s, file(u"sheets.xlsx"_s), u"xl/workbook.xml"_s});
    EXPECT_TRUE(workbook.contains(u"'Detaliat'!$A$1:$N$4"_s)) << workbook.toStdString();
    EXPECT_TRUE(workbook.contains(u"'Detaliat 2'!$A$1:$N$3"_s));
}

// Document numbers become numbers only when every one of them is a plain whole number.
TEST_F(Exports, XlsxDocumentNumbers)
{
    struct Case
    {
        const char *update;
        const char *type;
        const char *value;
    };
    const Case cases[] = {
        {"UPDATE R SET Document = substr(Document, 2)", "n", "1"},
        {"UPDATE R SET Document = '0' || substr(Document, 2)", "inlineStr", "01"},
        {"UPDATE R SET Document = substr(Document, 2) || '.5'", "inlineStr", "1.5"},
        {"UPDATE R SET Document = CASE WHEN Document = 'D4' THEN 'F4' ELSE substr(Document, 2) END",
         "inlineStr", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.update);
        db.exec(u"UPDATE R SET Document = 'D' || rowid"_s);
        db.exec(QString::fromUtf8(c.update));
        auto r = detailed({});
        exports::exportReport(*r, exports::kFormatXlsx, file(u"d.xlsx"_s));
        const XlsxCell cell = XlsxBook(file(u"d.xlsx"_s)).cells(0)[u"A2"_s];
        EXPECT_EQ(cell.type, QLatin1String(c.type));
        EXPECT_EQ(cell.value, QLatin1String(c.value));
    }
}

// The XML export validates against its published schema and holds the same table as the CSV.
TEST_F(Exports, XmlIsValidAgainstItsSchemaAndTyped)
{
    // Texts that XML must escape or cannot hold: markup, a carriage return kept as a reference, a
    // control character XML 1.0 cannot hold, which stands as the mark every export uses.
    db.exec(u"UPDATE R SET CodProdus = 'P<1> & \"x\"' || char(13) || char(1) WHERE rowid = 1"_s);
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 4);
    r->setRequestParameters({{u"Client"_s, u"Alfa & Co"_s, u"C1"_s}, {u"Valuta"_s, u"Lei"_s, {}}});
    exports::exportReport(*r, exports::kFormatXml, file(u"r.xml"_s));
    const QString schema = qEnvironmentVariable("RV_SOURCE_DIR") + u"/reports/RaportTabel.xsd"_s;
    QProcess lint;
    lint.start(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, file(u"r.xml"_s)});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    // Read back through xmllint's own parser: the cells of the first line, in column order.
    auto xpath = [&](const QString &path) {
        return run(u"xmllint"_s, {u"--xpath"_s, path, file(u"r.xml"_s)});
    };
    const QString first = xpath(u"/*[local-name()='raport']/*[local-name()='randuri']/*[1]"_s);
    EXPECT_EQ(first.trimmed(),
              u"<r><t>C1</t><t>Alfa</t><d>2003-05-01</d><t>D1</t><d>2003-05-30</d><d>2003-06-15</d>"
              "<t>P&lt;1&gt; &amp; \"x\"&#13;\uFFFD</t><t>C1</t><n>10</n><n>5</n><n>2.5</n><n>0</n>"
              "<n>19</n><n>1</n><n>25</n></r>"_s);
    const QString lines = xpath(u"count(/*[local-name()='raport']/*[local-name()='randuri']/*)"_s);
    EXPECT_EQ(lines.trimmed(), u"5"_s);
    const QString xml = readFile(file(u"r.xml"_s));
    EXPECT_TRUE(
        xml.contains(u"<coloana nume=\"Data Documentului\" tip=\"data\" nivel=\"true\"/>"_s));
    EXPECT_TRUE(xml.contains(
        u"<coloana nume=\"Cantitatea\" tip=\"numar\" zecimale=\"3\" unitate=\"bucati\"/>"_s));
    EXPECT_TRUE(
        xml.contains(u"<parametru nume=\"Client\" valoare=\"Alfa &amp; Co\" cod=\"C1\"/>"_s));
    EXPECT_TRUE(xml.contains(u"<parametru nume=\"Valuta\" valoare=\"Lei\"/>"_s));

    // A file that breaks the schema is refused by the same check, so the check has teeth.
    QFile broken(file(u"rau.xml"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QString(xml).replace(u"<n>25</n>"_s, u"<n>douazeci</n>"_s).toUtf8());
    broken.close();
    lint.start(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, file(u"rau.xml"_s)});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_NE(lint.exitCode(), 0);
}

TEST_F(Exports, PdfReadsBackWithTitlesTotalsAndPageNumbers)
{
    for (int i = 0; i < 20; ++i)
        db.exec(QString::fromLatin1(fixture::kDetailRows));
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 4);
    exports::exportReport(*r, exports::kFormatPdf, file(u"r.pdf"_s));
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, file(u"r.pdf"_s), u"-"_s});
    const int pages = r->layout().pageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(text.count(u"\f"_s), pages);
    EXPECT_TRUE(text.contains(u"RAPORT DETALIAT AL VANZARILOR"_s));
    EXPECT_TRUE(text.contains(u"Perioada: 01/05/2003 - 31/01/2004"_s));
    EXPECT_TRUE(text.contains(u"Pagina 1 din %1"_s.arg(pages)));
    EXPECT_TRUE(text.contains(u"Pagina %1 din %1"_s.arg(pages)));
    // 21 copies of the fixture: value 21 x 83 = 1.743,00; quantity 21 x 26 = 546,000.
    EXPECT_TRUE(text.contains(u"1.743,00"_s));
    EXPECT_TRUE(text.contains(u"546,000"_s));
    EXPECT_TRUE(text.contains(u"TOTAL GENERAL"_s));
    // C1; Alfa: 21 x 60 = 1.260,00.
    EXPECT_TRUE(text.contains(QRegularExpression(u"Total Client: C1; Alfa.*1\\.260,00"_s)));
    EXPECT_TRUE(text.contains(u"Valoare pe luni"_s));
}

TEST_F(Exports, ChartFiguresReadWithADecimalCommaAndAxisStepsAreDistinct)
{
    // May worth 1,5 and June 0,99371: the month chart's axis goes 0 to 2 in steps of 0,5, and
    // a bar's label has the two decimals of a value in the report.
    db.exec(u"DELETE FROM R"_s);
    db.exec(u"INSERT INTO R VALUES ('D1','2003-05-30','2003-06-15',1.5,1,0,19,1,'C1',1,'P1',"
            "'C1; Alfa','Grupa A'), ('D2','2003-06-02','2003-06-15',0.99371,1,0,19,1,'C1',1,"
            "'P1','C1; Alfa','Grupa A')"_s);
    auto r = detailed({});
    exports::exportReport(*r, exports::kFormatPdf, file(u"c.pdf"_s));
    const QString text = run(u"pdftotext"_s, {file(u"c.pdf"_s), u"-"_s});
    const qsizetype chart = text.indexOf(u"Valoare pe luni"_s);
    ASSERT_GE(chart, 0);
    const QString page = text.mid(chart).section(u'\f', 0, 0);
    auto figure = [](const QString &f) {
        return QRegularExpression(u"(?<![\\d.,])"_s + QRegularExpression::escape(f) +
                                  u"(?![\\d])"_s);
    };
    for (const char *tick : {"0,5", "1,5", "2,0"})
        EXPECT_TRUE(page.contains(figure(QString::fromLatin1(tick)))) << tick << "\n"
                                                                      << page.toStdString();
    EXPECT_FALSE(page.contains(figure(u"1.5"_s))) << page.toStdString();
    EXPECT_FALSE(page.contains(u"0,9937"_s)) << page.toStdString();
}

TEST_F(Exports, ABarThatRoundsToZeroStillShowsItsLabel)
{
    report::ChartData data;
    data.type = u"bar"_s;
    data.title = u"Valoare"_s;
    data.categories = QStringList{u"A"_s, u"B"_s, u"C"_s};
    data.values = {1500, 0.004, 700};
    {
        QPdfWriter writer(file(u"z.pdf"_s));
        QPainter painter(&writer);
        report::paintChart(painter, QRectF(0, 0, 6000, 3600), data);
    }
    const QStringList words =
        run(u"pdftotext"_s, {file(u"z.pdf"_s), u"-"_s}).split(QRegularExpression(u"\\s+"_s));
    // The axis starts at 0, and the bar of 0,004 is labelled 0 above it.
    EXPECT_EQ(words.count(u"0"_s), 2) << words.join(u' ').toStdString();
    EXPECT_TRUE(words.contains(u"700"_s)) << words.join(u' ').toStdString();
}

TEST_F(Exports, HtmlAndTextCarryTheFormattedReport)
{
    auto r = detailed({u"CodClientG"_s});
    exports::exportReport(*r, exports::kFormatHtml, file(u"r.html"_s));
    const QString html = readFile(file(u"r.html"_s));
    EXPECT_TRUE(html.contains(u"RAPORT DETALIAT AL VANZARILOR"_s));
    EXPECT_TRUE(html.contains(u"C2; Beta, &quot;SRL&quot;"_s));
    EXPECT_TRUE(html.contains(u">83,00"_s));
    EXPECT_TRUE(html.contains(u"data:image/png;base64,"_s));

    exports::exportReport(*r, exports::kFormatText, file(u"r.txt"_s));
    const QString text = readFile(file(u"r.txt"_s));
    EXPECT_TRUE(text.contains(QRegularExpression(u"TOTAL GENERAL +26,000 +7,60 +83,00"_s)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Pagina 1 din"_s));
}

TEST_F(Exports, FormatsThatCannotBeProducedOrAreUnknown)
{
    auto r = detailed({});
    try {
        exports::exportReport(*r, exports::kFormatRtf, file(u"x"_s));
        ADD_FAILURE();
    } catch (const db::Error &e) {
        EXPECT_EQ(e.number(), -2147190548L);
    }
    EXPECT_FALSE(QFile::exists(file(u"x"_s)));
    EXPECT_THROW(exports::exportReport(*r, 99, file(u"x"_s)), db::Error);
}

TEST_F(Exports, EmptyReportExportsHeadersAndSaysNoDocumentMatches)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s}, 4, u"SELECT * FROM R WHERE 1 = 0"_s);
    exports::exportReport(*r, exports::kFormatCsv, file(u"e.csv"_s));
    EXPECT_EQ(parseCsv(readFile(file(u"e.csv"_s))).size(), 1u);
    exports::exportReport(*r, exports::kFormatPdf, file(u"e.pdf"_s));
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, file(u"e.pdf"_s), u"-"_s});
    EXPECT_TRUE(text.contains(u"Nu exista documente pentru intervalul si filtrele alese."_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"TOTAL GENERAL"_s));
    exports::exportReport(*r, exports::kFormatXlsx, file(u"e.xlsx"_s));
    EXPECT_TRUE(QFile::exists(file(u"e.xlsx"_s)));
}

TEST_F(Exports, PrintingThatCannotStartRaisesFive)
{
    auto r = detailed({});
    QPdfWriter writer(u"/nonexistent-folder/x.pdf"_s);
    try {
        report::printReport(*r, writer);
        ADD_FAILURE();
    } catch (const db::Error &e) {
        EXPECT_EQ(e.number(), 5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The interval's date separator follows the locale: an American one, whatever the machine's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
