// The filters a request put in force, printed on the first page of every paged output and on the
// viewer's page, so that a total for one agent never reads as the company's.

#include "Fixture.h"
#include "ReadBack.h"
#include "Xlsx.h"

#include "binding/ReportBuild.h"
#include "export/Formats.h"
#include "report/Layout.h"
#include "report/Report.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each filter the window offers, set; the lines a reader finds under the header, worked out from
// the request by hand.
query::Request filteredRequest()
{
    // Every filter field gets its own value, so each line of kFilterLines comes from one field;
    // kind, period and currency match unfilteredRequest, so the two runs differ only in their
    // filters.
    query::Request r;
    r.reportKind = u"Detaliat"_s;
    r.fromDate = QDate(2003, 5, 1);
    r.toDate = QDate(2004, 1, 31);
    r.currency = u"Lei"_s;
    r.documentSelection = u"Avize"_s;
    r.temporaryExports = true;
    r.producerText = u"Producator Unu"_s;
    r.codProducatorSel = u"PR1"_s;
    // The test expects index 4 to print as the category line of kFilterLines, while index 0 in the
    // unfiltered request prints no category line.
    r.categoryIndex = 4;
    r.productType = u"T1"_s;
    r.productGroup = u"G1"_s;
    r.productSubgroup = u"S1"_s;
    r.productText = u"Produs Doi"_s;
    r.codProdusSel = u"P2"_s;
    r.clientType = u"TC"_s;
    r.clientCategory = u"CC"_s;
    r.clientText = u"Alfa SRL"_s;
    r.codClientSel = u"C1"_s;
    r.agentText = u"Popescu Ion"_s;
    r.codAgentSel = u"A01"_s;
    r.warehouses = QStringList{u"01 - Central"_s, u"02 - Nord"_s};
    return r;
}

// One line per filter in force, thirteen in all, matching the 13 extra header items the test
// counts; a new filter needs its line here and a raised count there. Lines are checked by
// containment, so their order here does not matter.
const QStringList kFilterLines{
    u"Producator: Producator Unu (cod PR1)"_s,
    u"Categorie produs: Produse Finite"_s,
    u"Tip produs: T1"_s,
    u"Grupa produs: G1"_s,
    u"Subgrupa produs: S1"_s,
    u"Produs: Produs Doi (cod P2)"_s,
    u"Tip client: TC"_s,
    u"Categorie client: CC"_s,
    u"Client: Alfa SRL (cod C1)"_s,
    u"Agent: Popescu Ion (cod A01)"_s,
    u"Depozite: 01 - Central, 02 - Nord"_s,
    u"Documente: Avize"_s,
    u"Exporturi temporare: incluse"_s,
};

// Unset fields, document selection "Avize si Facturi" and category index 0 must all print nothing:
// the test expects no line of kFilterLines in any output of this request.
query::Request unfilteredRequest()
{
    query::Request r;
    r.reportKind = u"Detaliat"_s;
    r.fromDate = QDate(2003, 5, 1);
    r.toDate = QDate(2004, 1, 31);
    r.currency = u"Lei"_s;
    r.documentSelection = u"Avize si Facturi"_s;
    r.categoryIndex = 0;
    return r;
}

// Each test runs twice: with true for the filtered request and false for the unfiltered one.
class PageFilters : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        db.detail();
        connection = db.connect();
        report = report::Report::load(u"CRRaportVanzariUnbound"_s);
        fixture::bindDetailed(*report, *connection, {u"CodClientG"_s});
        // The parameters are set before run(), so the header that run lays out already carries the
        // filter lines.
        report->setRequestParameters(binding::describeRequest(
            GetParam() ? filteredRequest() : unfilteredRequest(), u"Luna"_s));
        report->run();
    }
    // Exports the report in the given format into the fixture database's directory and returns the
    // path for reading back.
    QString exported(int format, const QString &name)
    {
        const QString path = db.dir() + u'/' + name;
        exports::exportReport(*report, format, path);
        return path;
    }
    fixture::Database db;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<report::Report> report;
};

TEST_P(PageFilters, EachFilterInForceIsOnTheFirstPageAndNoneWithout)
{
    const bool filtered = GetParam();
    QStringList page;
    int headerItems = 0;
    // Collects every item text on the first page and counts the items of the report header band,
    // where the filter lines stand.
    for (const report::Item &it : report->layout().pageItems(0)) {
        page << it.text;
        headerItems += it.band == report::Band::Type::ReportHeader ? 1 : 0;
    }
    // The title, the print date and the two header lines, then one line a filter.
    EXPECT_EQ(headerItems, 4 + (filtered ? 13 : 0)) << page.join(u'|').toStdString();

    // Given "-", pdftotext writes the extracted text to standard output, so the PDF's text comes
    // back as a string.
    const QString pdf = run(u"pdftotext"_s, {exported(exports::kFormatPdf, u"f.pdf"_s), u"-"_s});
    const QString text = readFile(exported(exports::kFormatText, u"f.txt"_s));
    // Parsing the HTML into a text document keeps markup between words from splitting a filter
    // line.
    QTextDocument html;
    html.setHtml(readFile(exported(exports::kFormatHtml, u"f.html"_s)));
    const QString htmlText = html.toPlainText();
    for (const QString &line : kFilterLines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(page.contains(line), filtered);
        EXPECT_EQ(pdf.contains(line), filtered) << pdf.toStdString();
        EXPECT_EQ(text.contains(line), filtered) << text.toStdString();
        EXPECT_EQ(htmlText.contains(line), filtered);
    }
}

// Names the two instances after the request instead of gtest's numeric suffixes.
INSTANTIATE_TEST_SUITE_P(Request, PageFilters, ::testing::Bool(), [](const auto &testCase) {
    return testCase.param ? "filtered" : "unfiltered";
});

// Lines 3 and 5 have no rate in the report's currency: their values (18 and 5) are empty, the
// total is 25 + 40 - 5 = 60, and every output says that two lines are left out.
TEST(LinesWithoutRate, AreCountedOnThePageInTheParametersAndInTheXml)
{
    fixture::Database db;
    db.detail();
    db.exec(u"UPDATE R SET ValoareCurs = NULL WHERE rowid IN (3, 5)"_s);
    const auto connection = db.connect();
    const auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s});
    // The currency is the only parameter, and the expected note names it.
    r->setRequestParameters({{u"Valuta"_s, u"EUR"_s, {}}});
    r->run();
    const QString note = u"2 linii fara curs EUR: valoarea lor nu este inclusa."_s;
    auto exported = [&](int format, const QString &name) {
        const QString path = db.dir() + u'/' + name;
        exports::exportReport(*r, format, path);
        return path;
    };
    const QString pdf = run(u"pdftotext"_s, {exported(exports::kFormatPdf, u"c.pdf"_s), u"-"_s});
    EXPECT_TRUE(pdf.contains(note)) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(u"60,00"_s));
    EXPECT_TRUE(readFile(exported(exports::kFormatText, u"c.txt"_s)).contains(note));
    EXPECT_TRUE(readFile(exported(exports::kFormatHtml, u"c.html"_s)).contains(note));
    EXPECT_TRUE(readFile(exported(exports::kFormatXml, u"c.xml"_s))
                    .contains(u"<parametru nume=\"Linii fara curs\" valoare=\"2\"/>"_s));
    const XlsxBook book(exported(exports::kFormatXlsx, u"c.xlsx"_s));
    EXPECT_TRUE(book.sheetXml(1).contains(u"Linii fara curs"_s));
}

} // namespace
