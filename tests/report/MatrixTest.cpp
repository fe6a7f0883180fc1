#include "ClientsByMonth.h"
#include "Csv.h"
#include "Fixture.h"

#include "db/Error.h"
#include "export/Formats.h"
#include "report/Matrix.h"
#include "report/Report.h"

#include "ReadBack.h"
#include "Xlsx.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;
using report::Matrix;
using report::MatrixFigures;
using report::MatrixKey;

namespace {

MatrixKey label(const QString &text)
{
    return {text, 0, false};
}
MatrixKey month(int m)
{
    return {{}, QDate(2003, m, 1).toJulianDay(), true};
}

// Summary lines of two product groups and two clients over May to August 2003, by month:
//   group    client  month  value  quantity
//   Grupa A  C1      May     25     10
//   Grupa A  C1      Jun     -5     -2   (returns only)
//   Grupa A  C2      Jun     18      6
//   Grupa B  C1      May     40      4
//   Grupa B  C2      Aug      5      8
// July has no documents for anyone.
std::vector<report::SummaryLine> lines()
{
    auto line = [](const QString &g, const QString &c, int m, double v, double q) {
        return report::SummaryLine{{label(g), label(c), month(m)}, v, q};
    };
    return {line(u"Grupa A"_s, u"C1"_s, 5, 25, 10), line(u"Grupa A"_s, u"C1"_s, 6, -5, -2),
            line(u"Grupa A"_s, u"C2"_s, 6, 18, 6), line(u"Grupa B"_s, u"C1"_s, 5, 40, 4),
            line(u"Grupa B"_s, u"C2"_s, 8, 5, 8)};
}

// Value and quantity of a cell; nullopt for an empty one.
using Cell = std::optional<std::pair<double, double>>;
Cell cell(const MatrixFigures &f)
{
    return f.present ? Cell({f.value, f.quantity}) : std::nullopt;
}
const Cell kEmpty = std::nullopt;
Cell fig(double v, double q)
{
    return std::pair{v, q};
}

struct ExpectedRow
{
    Matrix::RowKind kind;
    QStringList labels;
    std::vector<Cell> cells; // May, June, July, August
    Cell total;
};

void expectRows(const Matrix &m, const std::vector<ExpectedRow> &expected)
{
    ASSERT_EQ(m.rows().size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE(r);
        const Matrix::Row &row = m.rows()[r];
        EXPECT_EQ(row.kind, expected[r].kind);
        QStringList labels;
        for (const MatrixKey &k : row.labels)
            labels << k.text;
        EXPECT_EQ(labels, expected[r].labels);
        for (std::size_t c = 0; c < expected[r].cells.size(); ++c)
            EXPECT_EQ(cell(row.at(int(c))), expected[r].cells[c]) << "column " << c;
        EXPECT_EQ(cell(row.total), expected[r].total);
    }
}

TEST(MatrixFigures, CellsAndTotalsEveryWayInAnyLineOrder)
{
    using K = Matrix::RowKind;
    const std::vector<ExpectedRow> expected = {
        {K::Line, {u"Grupa A"_s, u"C1"_s}, {fig(25, 10), fig(-5, -2), kEmpty, kEmpty}, fig(20, 8)},
        {K::Line, {u"Grupa A"_s, u"C2"_s}, {kEmpty, fig(18, 6), kEmpty, kEmpty}, fig(18, 6)},
        {K::GroupTotal, {u"Grupa A"_s}, {fig(25, 10), fig(13, 4), kEmpty, kEmpty}, fig(38, 14)},
        {K::Line, {u"Grupa B"_s, u"C1"_s}, {fig(40, 4), kEmpty, kEmpty, kEmpty}, fig(40, 4)},
        {K::Line, {u"Grupa B"_s, u"C2"_s}, {kEmpty, kEmpty, kEmpty, fig(5, 8)}, fig(5, 8)},
        {K::GroupTotal, {u"Grupa B"_s}, {fig(40, 4), kEmpty, kEmpty, fig(5, 8)}, fig(45, 12)},
        {K::GrandTotal, {}, {fig(65, 14), fig(13, 4), kEmpty, fig(5, 8)}, fig(83, 26)},
    };
    std::vector<report::SummaryLine> shuffled = lines();
    std::mt19937 random(29);
    for (int round = 0; round < 3; ++round) {
        Matrix m(3, 2);
        // The interval's months stand as columns whether or not anyone sold in them.
        for (int mo = 5; mo <= 8; ++mo)
            m.addColumn(month(mo));
        for (const auto &l : shuffled)
            m.add(l);
        m.finish();
        ASSERT_EQ(m.columns().size(), 4u);
        EXPECT_EQ(m.columns()[2], month(7));
        expectRows(m, expected);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
    }
}

// The across level may be any level: here the clients go across and the groups down, with a
// single down level and so no group totals.
TEST(MatrixFigures, ALevelThatIsNoDateGoesAcross)
{
    using K = Matrix::RowKind;
    Matrix flat(2, 1);
    for (const auto &l : lines())
        flat.add(report::SummaryLine{{l.levels[0], l.levels[1]}, l.value, l.quantity});
    flat.finish();
    ASSERT_EQ(flat.columns().size(), 2u);
    EXPECT_EQ(flat.columns()[1].text, u"C2"_s);
    expectRows(flat, {
                         {K::Line, {u"Grupa A"_s}, {fig(20, 8), fig(18, 6)}, fig(38, 14)},
                         {K::Line, {u"Grupa B"_s}, {fig(40, 4), fig(5, 8)}, fig(45, 12)},
                         {K::GrandTotal, {}, {fig(60, 12), fig(23, 14)}, fig(83, 26)},
                     });
}

// Lines of one row apart from each other, the same key twice, and columns given after the lines
// (one of them also a line's): the keys add up and each column stands once.
//   C2 Jun 4 (q 1), C1 May 10 (q 2), C2 Jun 6 (q 3), C1 May -3 (q -1), C2 May 1 (q 1)
TEST(MatrixFigures, EqualKeysAddUpAndLateColumnsStandOnce)
{
    using K = Matrix::RowKind;
    Matrix m(2, 1);
    const struct
    {
        const char16_t *client;
        int month;
        double value, quantity;
    } given[] = {{u"C2", 6, 4, 1},
                 {u"C1", 5, 10, 2},
                 {u"C2", 6, 6, 3},
                 {u"C1", 5, -3, -1},
                 {u"C2", 5, 1, 1}};
    for (const auto &g : given)
        m.add(report::SummaryLine{
            {label(QString::fromUtf16(g.client)), month(g.month)}, g.value, g.quantity});
    m.addColumn(month(7));
    m.addColumn(month(5));
    m.finish();
    ASSERT_EQ(m.columns().size(), 3u);
    EXPECT_EQ(m.columns()[0], month(5));
    EXPECT_EQ(m.columns()[2], month(7));
    expectRows(m, {
                      {K::Line, {u"C1"_s}, {fig(7, 1), kEmpty, kEmpty}, fig(7, 1)},
                      {K::Line, {u"C2"_s}, {fig(1, 1), fig(10, 4), kEmpty}, fig(11, 5)},
                      {K::GrandTotal, {}, {fig(8, 2), fig(10, 4), kEmpty}, fig(18, 6)},
                  });
}

// The clients by month laid out as a matrix and written in both CSV dialects.
class MatrixExports : public ::testing::Test, protected ClientsByMonth
{
protected:
    void SetUp() override { summary->run(); }
    std::vector<QStringList> csv(report::MatrixFigure figure, int format, QChar separator,
                                 bool releaseTotals = false)
    {
        const report::Matrix m = report::summaryMatrix(
            *summary, report::matrixPeriods(*summary, QDate(2003, 5, 1), QDate(2003, 7, 31)),
            releaseTotals);
        if (releaseTotals) {
            // As the batch does: the lines' totals went as they were read, the groups go before
            // the matrix is written.
            EXPECT_EQ(summary->groups(1).size(), 3u);
            for (const report::Group &line : summary->groups(1))
                EXPECT_TRUE(line.totals.empty());
            summary->releaseGroups();
        }
        const QString path = db.dir() + u"/m.csv"_s;
        exports::exportMatrix(*summary, m, figure, format, path);
        QFile raw(path);
        EXPECT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_EQ(raw.read(3) == "\xEF\xBB\xBF", format == exports::kFormatCsvSpreadsheet);
        CsvText parsed = CsvText::parse(readFile(path), separator);
        EXPECT_TRUE(parsed.wellFormed);
        return parsed.records;
    }
};

// The batch's matrix gives back the lines' totals as it reads them and the groups once made, and
// writes the same file.
TEST_F(MatrixExports, CsvForProgramsHasOneHeaderLinePerRowAndColumnTotals)
{
    for (const bool releaseTotals : {false, true}) {
        SCOPED_TRACE(releaseTotals);
        const auto records =
            csv(report::MatrixFigure::Value, exports::kFormatCsv, u',', releaseTotals);
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0], (QStringList{u"Cod Client"_s, u"Denumire Client"_s, u"2003-05-01"_s,
                                           u"2003-06-01"_s, u"2003-07-01"_s, u"Total"_s}));
        EXPECT_EQ(records[1], (QStringList{u"C1"_s, u"Alfa"_s, u"25"_s, u"-5"_s, {}, u"20"_s}));
        EXPECT_EQ(records[2], (QStringList{u"C2"_s, u"Beta"_s, {}, u"18"_s, {}, u"18"_s}));
        EXPECT_EQ(records[3], (QStringList{u"Total"_s, {}, u"25"_s, u"13"_s, {}, u"38"_s}));
    }
    EXPECT_TRUE(summary->groups(1).empty());
}

TEST_F(MatrixExports, SpreadsheetCsvWithBothFiguresPerPeriod)
{
    const auto records = csv(report::MatrixFigure::Both, exports::kFormatCsvSpreadsheet, u';');
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0],
              (QStringList{u"Cod Client"_s, u"Denumire Client"_s, u"2003-05-01 Cantitatea"_s,
                           u"2003-05-01 Valoarea"_s, u"2003-06-01 Cantitatea"_s,
                           u"2003-06-01 Valoarea"_s, u"2003-07-01 Cantitatea"_s,
                           u"2003-07-01 Valoarea"_s, u"Total Cantitatea"_s, u"Total Valoarea"_s}));
    EXPECT_EQ(records[1], (QStringList{u"C1"_s,
                                       u"Alfa"_s,
                                       u"10,00"_s,
                                       u"25,00"_s,
                                       u"-2,00"_s,
                                       u"-5,00"_s,
                                       {},
                                       {},
                                       u"8,00"_s,
                                       u"20,00"_s}));
    EXPECT_EQ(records[3], (QStringList{u"Total"_s,
                                       {},
                                       u"10,00"_s,
                                       u"25,00"_s,
                                       u"4,00"_s,
                                       u"13,00"_s,
                                       {},
                                       {},
                                       u"14,00"_s,
                                       u"38,00"_s}));
    // With one figure a period is headed by its day alone, as the flat CSV writes a date.
    EXPECT_EQ(csv(report::MatrixFigure::Value, exports::kFormatCsvSpreadsheet, u';')[0],
              (QStringList{u"Cod Client"_s, u"Denumire Client"_s, u"2003-05-01"_s, u"2003-06-01"_s,
                           u"2003-07-01"_s, u"Total"_s}));
}

// The sheet as the page shows it: client code and name, May to July, the total; figures typed as
// numbers with two decimals, the grand total bold, the labels and titles frozen.
TEST_F(MatrixExports, XlsxHoldsTheMatrixTypedWithTotalsBoldAndTitlesFrozen)
{
    const report::Matrix m = report::summaryMatrix(
        *summary, report::matrixPeriods(*summary, QDate(2003, 5, 1), QDate(2003, 7, 31)));
    const QString path = db.dir() + u"/m.xlsx"_s;
    exports::exportMatrix(*summary, m, report::MatrixFigure::Value, exports::kFormatXlsx, path);
    XlsxBook book(path);
    EXPECT_EQ(book.sheetNames, (QStringList{u"Matrice"_s, u"Parametri"_s}));
    const auto cells = book.cells(0);
    const std::vector<std::pair<const char *, QString>> texts = {
        {"A1", u"Cod Client"_s}, {"B1", u"Denumire Client"_s}, {"C1", u"Mai 2003"_s},
        {"E1", u"Iulie 2003"_s}, {"F1", u"Total"_s},           {"A2", u"C1"_s},
        {"B3", u"Beta"_s},       {"A4", u"Total general"_s}};
    for (const auto &[ref, text] : texts) {
        EXPECT_EQ(cells.value(QLatin1String(ref)).value, text) << ref;
        EXPECT_EQ(cells.value(QLatin1String(ref)).type, u"inlineStr"_s) << ref;
    }
    const std::vector<std::tuple<const char *, double, bool>> figures = {
        {"C2", 25, false}, {"D2", -5, false}, {"F2", 20, false}, {"D3", 18, false},
        {"C4", 25, true},  {"D4", 13, true},  {"F4", 38, true}};
    for (const auto &[ref, value, bold] : figures) {
        const XlsxCell c = cells.value(QLatin1String(ref));
        EXPECT_EQ(c.type, u"n"_s) << ref;
        EXPECT_DOUBLE_EQ(c.value.toDouble(), value) << ref;
        EXPECT_EQ(c.format, u"#,##0.00"_s) << ref;
        EXPECT_EQ(c.bold, bold) << ref;
    }
    // Empty cells are left out, not written as 0.
    for (const char *ref : {"C3", "E2", "E4"})
        EXPECT_FALSE(cells.contains(QLatin1String(ref))) << ref;
    EXPECT_TRUE(book.sheetXml(0).contains(
        u"xSplit=\"2\" ySplit=\"1\" topLeftCell=\"C2\" activePane=\"bottomRight\" "
        "state=\"frozen\""_s));
    EXPECT_TRUE(book.sheetXml(1).contains(u"Parametru"_s));
}

// A sheet larger than the blocks it is written in: 6,000 clients, client i selling i + 1 in May
// and 1 in July, the last one with the longest name, which sets its column's width. The grand
// total is 1 + ... + 6,000 = 18,003,000 in May, 6,000 in July, 18,009,000 in all.
TEST_F(MatrixExports, XlsxLargerThanABlockKeepsEveryRowAndMeasuresEveryLabel)
{
    constexpr int kClients = 6000;
    report::Matrix m(2, 1);
    for (int i = 0; i < kClients; ++i) {
        const QString name = i + 1 == kClients ? u"Societatea Comerciala cu Numele Cel Mai Lung"_s
                                               : u"Client %1"_s.arg(i);
        const MatrixKey client = label(u"C%1; "_s.arg(i, 4, 10, QChar(u'0')) + name);
        m.add(report::SummaryLine{{client, month(5)}, double(i + 1), 1});
        m.add(report::SummaryLine{{client, month(7)}, 1, 1});
    }
    m.finish();
    const QString path = db.dir() + u"/mare.xlsx"_s;
    exports::exportMatrix(*summary, m, report::MatrixFigure::Value, exports::kFormatXlsx, path);
    XlsxBook book(path);
    const auto cells = book.cells(0);
    const std::vector<std::pair<const char *, QString>> texts = {
        {"A2", u"C0000"_s},
        {"A3001", u"C2999"_s},
        {"A6001", u"C5999"_s},
        {"B6001", u"Societatea Comerciala cu Numele Cel Mai Lung"_s},
        {"A6002", u"Total general"_s}};
    for (const auto &[ref, text] : texts)
        EXPECT_EQ(cells.value(QLatin1String(ref)).value, text) << ref;
    const std::vector<std::pair<const char *, double>> figures = {
        {"C2", 1},       {"C3001", 3000},     {"C6001", 6000}, {"D6001", 1},
        {"E6001", 6001}, {"C6002", 18003000}, {"D6002", 6000}, {"E6002", 18009000}};
    for (const auto &[ref, value] : figures)
        EXPECT_DOUBLE_EQ(cells.value(QLatin1String(ref)).value.toDouble(), value) << ref;
    // The titles' row, five cells in each client's row, four in the totals' row.
    EXPECT_EQ(cells.size(), 5 + kClients * 5 + 4);
    // 46 characters: (46 * 7 + 5) pixels, stored in 256ths of a character of 7 pixels.
    EXPECT_TRUE(book.sheetXml(0).contains(u"<col min=\"2\" max=\"2\" width=\"46.7109375\""_s));
}

// The cells as records (row values, period, figure) under the flat table's schema: C1 in May and
// June, C2 in June; July and the empty cells give none.
TEST_F(MatrixExports, XmlRecordsValidateAgainstTheSchema)
{
    const report::Matrix m = report::summaryMatrix(
        *summary, report::matrixPeriods(*summary, QDate(2003, 5, 1), QDate(2003, 7, 31)));
    const QString path = db.dir() + u"/m.xml"_s;
    exports::exportMatrix(*summary, m, report::MatrixFigure::Both, exports::kFormatXml, path);
    const QString schema = qEnvironmentVariable("RV_SOURCE_DIR") + u"/reports/RaportTabel.xsd"_s;
    QProcess lint;
    lint.start(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, path});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    const QString rows =
        run(u"xmllint"_s,
            {u"--xpath"_s, u"/*[local-name()='raport']/*[local-name()='randuri']"_s, path});
    EXPECT_EQ(rows.count(u"<r>"_s), 3);
    EXPECT_TRUE(rows.contains(u"<r><t>C1</t><t>Alfa</t><d>2003-05-01</d><n>10</n><n>25</n></r>"_s));
    EXPECT_TRUE(rows.contains(u"<r><t>C1</t><t>Alfa</t><d>2003-06-01</d><n>-2</n><n>-5</n></r>"_s));
    EXPECT_TRUE(rows.contains(u"<r><t>C2</t><t>Beta</t><d>2003-06-01</d><n>6</n><n>18</n></r>"_s));
}

// Only the formats whose table entry carries a matrix take one: the saved report, RTF and an
// unknown code are refused with 0x800478EC before any file is made.
TEST_F(MatrixExports, FormatsThatCarryNoMatrixAreRefused)
{
    const report::Matrix m = report::summaryMatrix(
        *summary, report::matrixPeriods(*summary, QDate(2003, 5, 1), QDate(2003, 7, 31)));
    const QString path = db.dir() + u"/m.out"_s;
    const int formats[] = {exports::kFormatReportFile, exports::kFormatReportFileCompressed,
                           exports::kFormatRtf, 99};
    for (const int format : formats) {
        SCOPED_TRACE(format);
        try {
            exports::exportMatrix(*summary, m, report::MatrixFigure::Value, format, path);
            ADD_FAILURE() << "exported";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.number(), -2147190548L);
            EXPECT_EQ(e.description(),
                      u"Formatul %1 nu este disponibil pentru matrice."_s.arg(format));
        }
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace

namespace {

// Two years by month for three clients, figures in the millions: wider than a page either way, in
// every format that prints it in pages.
TEST(MatrixPages, EveryColumnOnExactlyOnePageAcrossWithTheRowLabelsOnEach)
{
    fixture::Database db;
    db.exec(u"CREATE TABLE S (Cantitatea REAL, Valoarea REAL, DataF TEXT, CodClientG TEXT)"_s);
    for (int m = 0; m < 24; ++m)
        for (const char *client : {"C1  Alfa", "C2  Beta", "C3  Gama"})
            db.exec(u"INSERT INTO S VALUES (1, 1234567.89, '%1', '%2')"_s.arg(
                QDate(2003, 1, 15).addMonths(m).toString(Qt::ISODate), QLatin1String(client)));
    auto connection = db.connect();
    auto summary = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    modulebinding::bindSummary(*summary, *connection, {u"CodClientG"_s, u"DataG"_s}, 4,
                               u"SELECT * FROM S"_s, QDate(2003, 1, 1), QDate(2004, 12, 31));
    // A filtered matrix says so on every page, as the first page of a laid-out report does.
    summary->setRequestParameters({{u"Agent"_s, u"Ion"_s, u"7"_s}});
    summary->run();
    const report::Matrix m = report::summaryMatrix(*summary);
    ASSERT_EQ(m.columns().size(), 24u);
    const QStringList months = {u"Ianuarie"_s,   u"Februarie"_s, u"Martie"_s,    u"Aprilie"_s,
                                u"Mai"_s,        u"Iunie"_s,     u"Iulie"_s,     u"August"_s,
                                u"Septembrie"_s, u"Octombrie"_s, u"Noiembrie"_s, u"Decembrie"_s};
    const struct
    {
        int format;
        const char *name;
    } formats[] = {{exports::kFormatPdf, "pdf"},
                   {exports::kFormatText, "txt"},
                   {exports::kFormatHtml, "html"}};
    for (const auto &f : formats) {
        SCOPED_TRACE(f.name);
        const QString path = db.dir() + u"/m."_s + QLatin1String(f.name);
        exports::exportMatrix(*summary, m, report::MatrixFigure::Value, f.format, path);
        QStringList pages;
        if (f.format == exports::kFormatPdf) {
            // Only what lies on the paper: text past its edge would be cut when printed.
            const QRegularExpressionMatch size =
                QRegularExpression(u"Page size: +([0-9.]+) x ([0-9.]+) pts"_s)
                    .match(run(u"pdfinfo"_s, {path}));
            ASSERT_TRUE(size.hasMatch());
            // Every word inside the page's margins (1 cm), none running off the paper.
            const double pageWidth = size.captured(1).toDouble();
            const QString boxes = run(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s});
            static const QRegularExpression word(u"xMax=\"([0-9.]+)\""_s);
            for (auto it = word.globalMatch(boxes); it.hasNext();)
                EXPECT_LE(it.next().captured(1).toDouble(), pageWidth - 20);
            pages = run(u"pdftotext"_s,
                        {u"-layout"_s, u"-x"_s, u"0"_s, u"-y"_s, u"0"_s, u"-W"_s,
                         QString::number(int(size.captured(1).toDouble())), u"-H"_s,
                         QString::number(int(size.captured(2).toDouble())), path, u"-"_s})
                        .split(u'\f', Qt::SkipEmptyParts);
        } else if (f.format == exports::kFormatText) {
            pages = readFile(path).split(u'\f');
            for (const QString &page : pages)
                for (const QString &line : page.split(u'\n'))
                    EXPECT_LE(line.size(), 132) << line.toStdString();
        } else
            pages = readFile(path).split(u"<section>"_s).mid(1);
        ASSERT_GT(pages.size(), 1);
        for (int year : {2003, 2004})
            for (const QString &month : months) {
                const QString title = month + u' ' + QString::number(year);
                int seen = 0;
                for (const QString &page : pages)
                    seen += int(page.count(title));
                EXPECT_EQ(seen, 1) << title.toStdString();
            }
        int totals = 0;
        for (const QString &page : pages) {
            for (const char *label : {"C1; Alfa", "C2; Beta", "C3; Gama", "Total general"})
                EXPECT_TRUE(page.contains(QLatin1String(label))) << label << page.toStdString();
            EXPECT_TRUE(page.contains(u" din 24"_s)) << page.toStdString();
            // The interval's dates are written with the host's date separator.
            static const QRegularExpression interval(u"Perioada: 01.01.2003 - 31.12.2004"_s);
            EXPECT_TRUE(page.contains(interval)) << page.toStdString();
            EXPECT_TRUE(page.contains(u"Agent: Ion (cod 7)"_s)) << page.toStdString();
            // 1.234.567,89 in every cell, never cut at the page's edge.
            EXPECT_EQ(page.count(u"1.234.567,89"_s),
                      page.count(u" 2003"_s) * 3 + page.count(u" 2004"_s) * 3)
                << page.toStdString();
            totals += int(page.count(u"29.629.629,36"_s)); // a client's two years: 24 cells
        }
        EXPECT_EQ(totals, 3); // once per client, on the last page across
    }
}

} // namespace

namespace {

// Columns a line of the fixture below takes on a terminal: the CJK ideographs two, the rest one.
int columns(const QString &line)
{
    int n = 0;
    for (const QChar c : line)
        n += c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF ? 2 : 1;
    return n;
}

// The column a figure ends at on its line, counted as a terminal counts it; -1 when absent.
int figureEnd(const QString &page, const QString &figure)
{
    for (const QString &line : page.split(u'\n'))
        if (const qsizetype at = line.indexOf(figure); at >= 0)
            return columns(line.left(at + figure.size()));
    return -1;
}

// Names of 3,000 characters, in wide CJK ideographs and in Latin letters, as row labels, as column
// titles (a level of labels across) and in a filter: every line of the text matrix stays within
// 132 terminal columns and the figures of one column stay under each other. In May 2003 the three
// agents sold to the client of the wide name, A1 11, A2 22, A3 33; in June A3 sold 44 to the client
// of the long Latin name.
TEST(MatrixPages, WideAndLongNamesKeepTheTextPageWithinItsColumns)
{
    const QString wide(3000, QChar(0x4E2D));
    const QString latin(3000, u'x');
    fixture::Database db;
    db.exec(u"CREATE TABLE S (Cantitatea REAL, Valoarea REAL, DataF TEXT, CodAgentG TEXT, "
            "CodClientG TEXT)"_s);
    db.exec(u"INSERT INTO S VALUES (1, 11, '2003-05-10', 'A1  %1', 'C1  %1'), "
            "(1, 22, '2003-05-11', 'A2  %2', 'C1  %1'), (1, 33, '2003-05-12', 'A3  Ana', "
            "'C1  %1'), (1, 44, '2003-06-12', 'A3  Ana', 'C2  %2')"_s.arg(wide, latin));
    auto connection = db.connect();
    const struct
    {
        const char *name;
        QStringList levels;
    } cases[] = {{"agents by month", {u"CodAgentG"_s, u"DataG"_s}},
                 {"agents by client", {u"CodAgentG"_s, u"CodClientG"_s}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto summary = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
        modulebinding::bindSummary(*summary, *connection, c.levels, 4, u"SELECT * FROM S"_s,
                                   QDate(2003, 5, 1), QDate(2003, 7, 31));
        summary->setRequestParameters({{u"Client"_s, wide.left(200), u"7"_s}});
        summary->run();
        const report::Matrix m = report::summaryMatrix(*summary);
        const QString path = db.dir() + u"/wide.txt"_s;
        exports::exportMatrix(*summary, m, report::MatrixFigure::Value, exports::kFormatText, path);
        const QStringList pages = readFile(path).split(u'\f');
        for (const QString &page : pages)
            for (const QString &line : page.split(u'\n'))
                EXPECT_LE(columns(line), 132) << line.toStdString();
        // Every agent's May figure is on the first page, right-aligned in the same column.
        const int end = figureEnd(pages.front(), u"33,00"_s);
        EXPECT_GT(end, 0) << pages.front().toStdString();
        EXPECT_EQ(figureEnd(pages.front(), u"11,00"_s), end) << pages.front().toStdString();
        EXPECT_EQ(figureEnd(pages.front(), u"22,00"_s), end) << pages.front().toStdString();
    }
}

} // namespace
