// Lines with no rate in the report's currency are valued as nothing; every report says how many
// they are, the summary included, whose rows are sums that no longer show a line's rate.

#include "../query/Fixture.h"
#include "ReadBack.h"
#include "Xlsx.h"

#include "binding/ReportBuild.h"
#include "db/Recordset.h"
#include "export/Formats.h"
#include "report/Layout.h"
#include "report/Report.h"
#include "report/SavedReport.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// May 2026, one product P1 (2 pieces a box). EUR: 5 on the 4th and 6th, none on the 5th;
// USD: 4 on the 4th and 5th, none on the 6th.
//   outgoing  1 (4th)  10 x 10 lei             = 100 lei / 5 = 20 EUR   valued
//   outgoing  2 (5th)  two lines, no EUR rate                           2 lines without
//   internal 21 (4th)  in EUR at 5, 10 x 5 lei = 50 lei / (5/5*5) = 10 valued
//   internal 22 (6th)  in USD, no USD rate: three lines                 3 lines without
//   internal 23 (5th)  in EUR, no EUR rate: one line                    1 line without
//   outgoing  3 (5 May 2025, no EUR rate): one line, only in a comparison with the year before
// In EUR the summary's value is 20 + 10 = 30,00 and 6 lines are left out (2 on delivery notes
// alone); in Lei every line has a value.
const char *const kRatesFixture = R"sql(
INSERT INTO TipuriProduse VALUES ('Marfa', 3);
INSERT INTO Agenti VALUES (7, 'Ion');
INSERT INTO GrupeProdus VALUES ('G1');
INSERT INTO Subgrupeprodus VALUES ('S1', 'G1');
INSERT INTO [Curs Valutar] VALUES ('2026-05-04', 1, 5, 4), ('2026-05-05', 1, NULL, 4),
                                  ('2026-05-06', 1, 5, NULL), ('2025-05-05', 1, NULL, 4);
INSERT INTO Depozite VALUES (3, 'Central');
INSERT INTO Magazine VALUES ('C1', 'Client Unu', 'TC1', 'K1');
INSERT INTO CoduriProdus VALUES ('P1', 'Produs Unu', 2, 'S1', 'Marfa', 'PR1');
INSERT INTO Cap_Iesiri VALUES
  (1, '2026-05-04', '2026-05-14', 5, 'C1', 7, 3),
  (2, '2026-05-05', '2026-05-15', 5, 'C1', 7, 3),
  (3, '2025-05-05', '2025-05-15', 5, 'C1', 7, 3);
INSERT INTO Linii_IESIRI VALUES
  (1, 'P1', 10, 10, 0, 19), (2, 'P1', 4, 10, 0, 19), (2, 'P1', 6, 10, 0, 19),
  (3, 'P1', 2, 10, 0, 19);
INSERT INTO CapDocIntE VALUES
  (21, '2026-05-04', '2026-05-14', 13, 'C1', 7, 3, 'EUR', 5),
  (22, '2026-05-06', '2026-05-16', 13, 'C1', 7, 3, 'USD', 4),
  (23, '2026-05-05', '2026-05-15', 13, 'C1', 7, 3, 'EUR', 5);
INSERT INTO [Linii DocIntE] VALUES
  (21, 'P1', 10, 5, 0, 19), (22, 'P1', 2, 5, 0, 19), (22, 'P1', 2, 5, 0, 19),
  (22, 'P1', 2, 5, 0, 19), (23, 'P1', 2, 5, 0, 19);
)sql";

class LinesWithoutRate : public HostSuite<kRatesFixture>
{
protected:
    static void SetUpTestSuite()
    {
        QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
        HostSuite::SetUpTestSuite();
    }
    static std::unique_ptr<report::Report> build(const QString &kind, const QString &selection,
                                                 const QString &currency,
                                                 const QString &comparison = QString())
    {
        db::Command command{s_connection, QString()};
        query::Request request = hostRequest(kind, QDate(2026, 5, 1), QDate(2026, 5, 31), selection,
                                             currency, {u"Cod Produs"_s});
        request.comparison = comparison;
        auto r = binding::buildReport(request, u"Lunar"_s, command);
        r->run();
        return r;
    }
    static QString exported(report::Report &r, int format, const QString &name)
    {
        const QString path = s_db->file() + u'.' + name;
        exports::exportReport(r, format, path);
        return path;
    }
};

TEST_F(LinesWithoutRate, EachReportKindSaysHowManyOnThePageAndInTheXml)
{
    const struct
    {
        const char16_t *kind, *selection, *currency, *comparison;
        int lines;
    } cases[] = {
        {u"Sumar", u"Avize si Facturi", u"EUR", u"", 6},
        {u"Sumar", u"Avize", u"EUR", u"", 2},
        {u"Detaliat", u"Avize si Facturi", u"EUR", u"", 6},
        // The comparison's columns leave out the lines of both windows.
        {u"Sumar", u"Avize si Facturi", u"EUR", u"aceeasi perioada, anul precedent", 7},
        {u"Sumar", u"Avize si Facturi", u"Lei", u"", 0},
        {u"Detaliat", u"Avize si Facturi", u"Lei", u"", 0},
        {u"Sumar", u"Avize si Facturi", u"Lei", u"aceeasi perioada, anul precedent", 0},
    };
    for (const auto &c : cases) {
        const QString kind = QString::fromUtf16(c.kind);
        const QString selection = QString::fromUtf16(c.selection);
        const QString comparison = QString::fromUtf16(c.comparison);
        SCOPED_TRACE(
            (kind + u' ' + selection + u' ' + QString::fromUtf16(c.currency) + u' ' + comparison)
                .toStdString());
        auto r = build(kind, selection, QString::fromUtf16(c.currency), comparison);
        EXPECT_EQ(r->linesWithoutRate(), std::size_t(c.lines));

        QStringList page;
        for (const report::Item &it : r->layout().pageItems(0))
            page << it.text;
        const QString text = readFile(exported(*r, exports::kFormatText, u"txt"_s));
        const QString xml = readFile(exported(*r, exports::kFormatXml, u"xml"_s));
        if (c.lines == 0) {
            EXPECT_FALSE(page.join(u'\n').contains(u"fara curs"_s));
            EXPECT_FALSE(text.contains(u"fara curs"_s));
            EXPECT_FALSE(xml.contains(u"Linii fara curs"_s));
            continue;
        }
        const QString note =
            u"%1 linii fara curs EUR: valoarea lor nu este inclusa."_s.arg(c.lines);
        EXPECT_TRUE(page.contains(note)) << page.join(u'|').toStdString();
        EXPECT_TRUE(text.contains(note)) << text.toStdString();
        EXPECT_TRUE(
            xml.contains(u"<parametru nume=\"Linii fara curs\" valoare=\"%1\"/>"_s.arg(c.lines)))
            << xml.toStdString();
    }
}

TEST_F(LinesWithoutRate, TheSummaryKeepsItsFiguresAndSaysItInEveryPagedOutputAndTheSheet)
{
    auto r = build(u"Sumar"_s, u"Avize si Facturi"_s, u"EUR"_s);
    const QString note = u"6 linii fara curs EUR: valoarea lor nu este inclusa."_s;
    const QString pdf = run(u"pdftotext"_s, {exported(*r, exports::kFormatPdf, u"pdf"_s), u"-"_s});
    EXPECT_TRUE(pdf.contains(note)) << pdf.toStdString();
    // 19 boxes: 5 + 2 + 3 outgoing, 5 + 3 + 1 internal; value 30,00 from the two valued lines.
    EXPECT_TRUE(pdf.contains(u"19,00"_s)) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(u"30,00"_s)) << pdf.toStdString();
    EXPECT_TRUE(readFile(exported(*r, exports::kFormatHtml, u"html"_s)).contains(note));
    const XlsxBook book(exported(*r, exports::kFormatXlsx, u"xlsx"_s));
    EXPECT_TRUE(book.sheetXml(1).contains(u"Linii fara curs"_s));

    // Laid out as a matrix, the same summary says it on its pages and in its XML.
    const report::Matrix matrix = report::summaryMatrix(*r);
    const QString path = s_db->file() + u".matrix"_s;
    exports::exportMatrix(*r, matrix, report::MatrixFigure::Value, exports::kFormatText, path);
    EXPECT_TRUE(readFile(path).contains(note)) << readFile(path).toStdString();
    exports::exportMatrix(*r, matrix, report::MatrixFigure::Value, exports::kFormatXml, path);
    EXPECT_TRUE(readFile(path).contains(u"<parametru nume=\"Linii fara curs\" valoare=\"6\"/>"_s))
        << readFile(path).toStdString();
}

// The summary's count comes from a query its rows cannot answer again; a saved summary keeps it,
// in either form of the file, so the reopened report says the same on the page and in the XML.
TEST_F(LinesWithoutRate, TheSummarysCountSurvivesSavingAndOpening)
{
    const struct
    {
        const char16_t *currency;
        std::size_t lines;
    } cases[] = {{u"EUR", 6}, {u"Lei", 0}};
    for (const auto &[currency, lines] : cases) {
        SCOPED_TRACE(QString::fromUtf16(currency).toStdString());
        auto r = build(u"Sumar"_s, u"Avize si Facturi"_s, QString::fromUtf16(currency));
        ASSERT_EQ(r->linesWithoutRate(), lines);
        const QString xml = readFile(exported(*r, exports::kFormatXml, u"xml"_s));
        const QString plain = exported(*r, exports::kFormatReportFile, u"rvr"_s);
        const QString packed = exported(*r, exports::kFormatReportFileCompressed, u"rvz"_s);
        r.reset();
        for (const QString &saved : {plain, packed}) {
            auto opened = report::loadSavedReport(saved);
            opened->run();
            EXPECT_EQ(opened->linesWithoutRate(), lines);
            const QString text = readFile(exported(*opened, exports::kFormatText, u"txt"_s));
            EXPECT_EQ(text.contains(u"6 linii fara curs EUR: valoarea lor nu este inclusa."_s),
                      lines == 6)
                << text.toStdString();
            EXPECT_EQ(readFile(exported(*opened, exports::kFormatXml, u"xml"_s)), xml);
        }
    }
}

} // namespace
