#include "Csv.h"
#include "Fixture.h"

#include "db/Error.h"
#include "report/Export.h"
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

#include <gtest/gtest.h>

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

TEST_F(Exports, CsvIsOneLinePerDetailWithLevelsFirstAndExactNumbers)
{
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 4);
    report::exportReport(*r, report::kFormatCsv, file(u"r.csv"_s));
    const auto records = parseCsv(readFile(file(u"r.csv"_s)));
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0], (QStringList{u"Cod Client"_s, u"Data Documentului"_s, u"Document"_s,
                                       u"DataF"_s, u"DataPlatii"_s, u"CodProdus"_s, u"CodClient"_s,
                                       u"Cantitatea"_s, u"BucBax"_s, u"Pret"_s, u"Discount"_s,
                                       u"TVA"_s, u"ValoareCurs"_s, u"Valoare"_s}));
    EXPECT_EQ(records[1], (QStringList{u"C1; Alfa"_s, u"2003-05-01"_s, u"D1"_s, u"2003-05-30"_s,
                                       u"2003-06-15"_s, u"P1"_s, u"C1"_s, u"10"_s, u"5"_s, u"2.5"_s,
                                       u"0"_s, u"19"_s, u"1"_s, u"25"_s}));
    // The June return of C1: -2 pieces of 5 a box.
    EXPECT_EQ(records[3][1], u"2003-06-01"_s);
    EXPECT_EQ(records[3][7], u"-2"_s);
    EXPECT_EQ(records[3][8], u"5"_s);
    EXPECT_EQ(records[3][13], u"-5"_s);
    EXPECT_EQ(records[5][0], u"C2; Beta, \"SRL\""_s);
    EXPECT_EQ(records[5][1], u"2004-01-01"_s);
    EXPECT_EQ(records[5][13], u"5"_s);
}

TEST_F(Exports, SummaryCsvGivesInnermostGroupsOrOneGrandTotalLine)
{
    fixture::Database sdb;
    sdb.summary();
    auto c = sdb.connect();
    auto r = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    fixture::bindSummary(*r, *c, {u"DataG"_s, u"CodClientG"_s}, 7);
    report::exportReport(*r, report::kFormatCsv, file(u"s.csv"_s));
    auto records = parseCsv(readFile(file(u"s.csv"_s)));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (QStringList{u"Data Documentului"_s, u"Cod Client"_s, u"Cantitatea"_s,
                                       u"Valoarea"_s}));
    EXPECT_EQ(records[1], (QStringList{u"2003-01-01"_s, u"C1  Alfa"_s, u"3"_s, u"30"_s}));
    EXPECT_EQ(records[2], (QStringList{u"2003-01-01"_s, u"C2  Beta"_s, u"3"_s, u"18"_s}));

    auto none = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    fixture::bindSummary(*none, *c, {});
    report::exportReport(*none, report::kFormatCsv, file(u"t.csv"_s));
    records = parseCsv(readFile(file(u"t.csv"_s)));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], (QStringList{u"6"_s, u"48"_s}));
}

TEST_F(Exports, XlsxKeepsNumbersAsNumbers)
{
    auto r = detailed({u"CodClientG"_s});
    report::exportReport(*r, report::kFormatXlsx, file(u"r.xlsx"_s));
    const QString sheet =
        run(u"unzip"_s, {u"-p"_s, file(u"r.xlsx"_s), u"xl/worksheets/sheet1.xml"_s});
    auto cell = [&](const QString &ref) {
        const QRegularExpression re(u"<c r=\"%1\"([^>]*)>(.*?)</c>"_s.arg(ref));
        const auto m = re.match(sheet);
        return m.hasMatch() ? m.captured(1) + u'|' + m.captured(2) : QString();
    };
    // Row 2 is line 1 of C1; Alfa: quantity in G, pieces a box in H, value in M.
    EXPECT_EQ(cell(u"G2"_s), u"|<v>10</v>"_s);
    EXPECT_EQ(cell(u"H2"_s), u"|<v>5</v>"_s);
    EXPECT_EQ(cell(u"M2"_s), u"|<v>25</v>"_s);
    EXPECT_EQ(cell(u"G4"_s), u"|<v>-2</v>"_s);
    EXPECT_TRUE(cell(u"A2"_s).contains(u"C1; Alfa"_s)) << cell(u"A2"_s).toStdString();
    EXPECT_TRUE(cell(u"A1"_s).contains(u"Cod Client"_s));
    EXPECT_TRUE(cell(u"A7"_s).isEmpty());
}

TEST_F(Exports, PdfReadsBackWithTitlesTotalsAndPageNumbers)
{
    for (int i = 0; i < 20; ++i)
        db.exec(QString::fromLatin1(fixture::kDetailRows));
    auto r = detailed({u"CodClientG"_s, u"DataG"_s}, 4);
    report::exportReport(*r, report::kFormatPdf, file(u"r.pdf"_s));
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
    report::exportReport(*r, report::kFormatPdf, file(u"c.pdf"_s));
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
    report::exportReport(*r, report::kFormatHtml, file(u"r.html"_s));
    const QString html = readFile(file(u"r.html"_s));
    EXPECT_TRUE(html.contains(u"RAPORT DETALIAT AL VANZARILOR"_s));
    EXPECT_TRUE(html.contains(u"C2; Beta, &quot;SRL&quot;"_s));
    EXPECT_TRUE(html.contains(u">83,00<"_s));
    EXPECT_TRUE(html.contains(u"data:image/png;base64,"_s));

    report::exportReport(*r, report::kFormatText, file(u"r.txt"_s));
    const QString text = readFile(file(u"r.txt"_s));
    EXPECT_TRUE(text.contains(QRegularExpression(u"TOTAL GENERAL +26,000 +7,60 +83,00"_s)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Pagina 1 din"_s));
}

TEST_F(Exports, FormatCodesAndTheOwnReportFile)
{
    auto r = detailed({});
    for (int code : {report::kFormatRtf, report::kFormatXml}) {
        try {
            report::exportReport(*r, code, file(u"x"_s));
            ADD_FAILURE() << code;
        } catch (const db::Error &e) {
            EXPECT_EQ(e.number(), -2147190548L);
        }
    }
    EXPECT_THROW(report::exportReport(*r, 99, file(u"x"_s)), db::Error);
    report::exportReport(*r, report::kFormatReportFile, file(u"r.rvr"_s));
    QFile f(file(u"r.rvr"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(o[u"report"_s].toString(), u"CRRaportVanzariUnbound"_s);
    EXPECT_EQ(o[u"rows"_s].toArray().size(), 5);
    EXPECT_EQ(o[u"rows"_s].toArray()[4].toArray()[3].toDouble(), 8);
}

TEST_F(Exports, EmptyReportExportsHeadersAndSaysNoDocumentMatches)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s}, 4, u"SELECT * FROM R WHERE 1 = 0"_s);
    report::exportReport(*r, report::kFormatCsv, file(u"e.csv"_s));
    EXPECT_EQ(parseCsv(readFile(file(u"e.csv"_s))).size(), 1u);
    report::exportReport(*r, report::kFormatPdf, file(u"e.pdf"_s));
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, file(u"e.pdf"_s), u"-"_s});
    EXPECT_TRUE(text.contains(u"Nu exista documente pentru intervalul si filtrele alese."_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"TOTAL GENERAL"_s));
    report::exportReport(*r, report::kFormatXlsx, file(u"e.xlsx"_s));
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
