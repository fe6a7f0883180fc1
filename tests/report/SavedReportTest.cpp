// Saved reports: saved, opened again without a database, shown and exported as the original;
// damaged files refused with a message naming the file.

#include "ClientsByMonth.h"
#include "Csv.h"
#include "Fixture.h"
#include "ReadBack.h"
#include "ScriptedOutputDialogs.h"

#include "db/Error.h"
#include "export/Formats.h"
#include "report/Matrix.h"
#include "report/Report.h"
#include "report/SavedReport.h"
#include "viewer/Crw.h"
#include "viewer/ReportOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using report::MatrixKey;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The file with its checksum made to match, as anyone who changes one can do.
QByteArray resealed(QByteArray bytes)
{
    bytes.replace(
        bytes.size() - 32, 32,
        QCryptographicHash::hash(bytes.left(bytes.size() - 32), QCryptographicHash::Sha256));
    return bytes;
}

QJsonObject headerOf(const QByteArray &file)
{
    const auto size = qsizetype(qFromLittleEndian<quint64>(file.constData() + 16));
    return QJsonDocument::fromJson(file.mid(32, size)).object();
}

// A sealed file of the version with the header given and the payload of `file` or the one
// given.
QByteArray withHeader(const QByteArray &file, const QJsonObject &header, quint32 version,
                      std::optional<QByteArray> payload = {}, bool compressed = false)
{
    const auto size = qsizetype(qFromLittleEndian<quint64>(file.constData() + 16));
    const QByteArray rows = payload ? *payload : file.mid(32 + size, file.size() - 64 - size);
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    QByteArray out = file.left(32);
    qToLittleEndian(version, out.data() + 8);
    qToLittleEndian(quint32(compressed ? 1 : 0), out.data() + 12);
    qToLittleEndian(quint64(json.size()), out.data() + 16);
    qToLittleEndian(quint64(rows.size()), out.data() + 24);
    return resealed(out + json + rows + QByteArray(32, '\0'));
}

class SavedReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.detail();
        connection = db.connect();
    }
    // Clients, then months, with the request's parameters, as the module fits it.
    std::unique_ptr<report::Report> original()
    {
        auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
        fixture::bindDetailed(*r, *connection, {u"CodClientG"_s, u"DataG"_s}, 4);
        r->setRequestParameters({{u"Client"_s, u"Alfa SRL"_s, u"C1"_s}});
        r->setPrintDate(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
        r->run();
        return r;
    }
    QString file(const QString &name) const { return db.dir() + u'/' + name; }
    QString pdfText(const QString &path) const
    {
        return run(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    }

    fixture::Database db;
    std::unique_ptr<db::Connection> connection;
};

// Save in both forms, open without the database, export PDF, CSV and XLSX: the same as the
// original's exports.
TEST_F(SavedReports, RoundTripGivesTheOriginalsExports)
{
    auto r = original();
    exports::exportReport(*r, exports::kFormatPdf, file(u"original.pdf"_s));
    exports::exportReport(*r, exports::kFormatCsv, file(u"original.csv"_s));
    exports::exportReport(*r, exports::kFormatXml, file(u"original.xml"_s));
    exports::exportReport(*r, exports::kFormatReportFile, file(u"r.rvr"_s));
    exports::exportReport(*r, exports::kFormatReportFileCompressed, file(u"r.rvz"_s));
    r.reset();
    connection.reset(); // nothing of the database is left to read from

    for (const QString &saved : {file(u"r.rvr"_s), file(u"r.rvz"_s)}) {
        SCOPED_TRACE(saved.toStdString());
        auto opened = report::loadSavedReport(saved);
        exports::exportReport(*opened, exports::kFormatPdf, file(u"opened.pdf"_s));
        exports::exportReport(*opened, exports::kFormatCsv, file(u"opened.csv"_s));
        exports::exportReport(*opened, exports::kFormatXml, file(u"opened.xml"_s));
        EXPECT_EQ(pdfText(file(u"opened.pdf"_s)), pdfText(file(u"original.pdf"_s)));
        EXPECT_EQ(bytesOf(file(u"opened.csv"_s)), bytesOf(file(u"original.csv"_s)));
        EXPECT_EQ(bytesOf(file(u"opened.xml"_s)), bytesOf(file(u"original.xml"_s)));
        // The figures themselves, by hand: five lines worth 83, C1; Alfa 60.
        const QString text = pdfText(file(u"opened.pdf"_s));
        EXPECT_TRUE(text.contains(u"83,00"_s));
        EXPECT_TRUE(text.contains(u"60,00"_s));
        EXPECT_TRUE(text.contains(u"12.12.2026"_s)) << "the print date of the original";
        EXPECT_EQ(opened->requestParameters().size(), 1u);
    }
    EXPECT_LT(QFile(file(u"r.rvz"_s)).size(), QFile(file(u"r.rvr"_s)).size());
}

// A saved file cut or rewritten in place once the report is open cannot reach its rows: they
// export as they were when the file was opened.
TEST_F(SavedReports, AFileCutWhileOpenLeavesTheReportWhole)
{
    auto r = original();
    exports::exportReport(*r, exports::kFormatCsv, file(u"original.csv"_s));
    for (const int code : {exports::kFormatReportFile, exports::kFormatReportFileCompressed}) {
        SCOPED_TRACE(code);
        exports::exportReport(*r, code, file(u"r.rvr"_s));
        auto opened = report::loadSavedReport(file(u"r.rvr"_s));
        ASSERT_TRUE(QFile::resize(file(u"r.rvr"_s), 40));
        exports::exportReport(*opened, exports::kFormatCsv, file(u"opened.csv"_s));
        EXPECT_EQ(bytesOf(file(u"opened.csv"_s)), bytesOf(file(u"original.csv"_s)));
    }
}

// The opened report in the viewer: group tree, search, export and print work without a database.
TEST_F(SavedReports, TheViewerShowsASavedReport)
{
    exports::exportReport(*original(), exports::kFormatReportFile, file(u"r.rvr"_s));
    connection.reset();
    auto opened = report::loadSavedReport(file(u"r.rvr"_s));

    ScriptedOutputDialogs dialogs;
    report::ReportOutput output(&dialogs);
    report::Crw crw;
    crw.setOutput(&output);
    crw.resize(900, 700);
    crw.show();
    crw.setReport(opened.get());
    crw.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened->isReady() && !crw.busy(); }, 30000));

    const QAbstractItemModel *tree = crw.groupTree()->model();
    ASSERT_EQ(tree->rowCount(), 2);
    EXPECT_EQ(tree->index(0, 0).data().toString(), u"C1; Alfa"_s);
    EXPECT_EQ(tree->rowCount(tree->index(1, 0)), 2); // C2; Beta: June 2003 and January 2004

    bool found = false;
    QObject::connect(&crw, &report::Crw::searchFinished, [&](bool f) { found = f; });
    crw.find(u"C2; Beta"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crw.busy(); }, 30000));
    EXPECT_TRUE(found);
    EXPECT_GE(crw.currentHit().page, 0);

    dialogs.exportAnswer = {exports::kFormatCsv, file(u"viewer.csv"_s)};
    crw.pressExport();
    EXPECT_EQ(dialogs.exportAsked, 1);
    EXPECT_TRUE(readFile(file(u"viewer.csv"_s)).contains(u"C2,Beta,2004-01-01,D4"_s));

    dialogs.choosePrinter = [&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file(u"tiparit.pdf"_s));
    };
    crw.pressPrint();
    EXPECT_EQ(dialogs.printerAsked, 1);
    EXPECT_TRUE(pdfText(file(u"tiparit.pdf"_s)).contains(u"TOTAL GENERAL"_s));
}

// Files of the previous versions (the same layout, version 1 or 2 in their prefix and checksum)
// open and export as the report they were saved from; a version 2 file without the definition's
// text opens with the packaged one of its name.
TEST_F(SavedReports, PreviousVersionFilesStillOpen)
{
    auto r = original();
    exports::exportReport(*r, exports::kFormatCsv, file(u"original.csv"_s));
    exports::exportReport(*r, exports::kFormatReportFile, file(u"nou.rvr"_s));
    const QByteArray current = bytesOf(file(u"nou.rvr"_s));
    ASSERT_EQ(qFromLittleEndian<quint32>(current.constData() + 8), 4u);
    for (const quint32 version : {1u, 2u, 3u}) {
        SCOPED_TRACE(version);
        QByteArray bytes = current;
        qToLittleEndian(version, bytes.data() + 8);
        writeBytes(file(u"vechi.rvr"_s), resealed(bytes));
        auto opened = report::loadSavedReport(file(u"vechi.rvr"_s));
        exports::exportReport(*opened, exports::kFormatCsv, file(u"opened.csv"_s));
        EXPECT_EQ(bytesOf(file(u"opened.csv"_s)), bytesOf(file(u"original.csv"_s)));
    }
    QJsonObject header = headerOf(current);
    header.remove(u"definitionText"_s);
    for (const quint32 version : {2u, 3u}) {
        SCOPED_TRACE(version);
        writeBytes(file(u"farad.rvr"_s), withHeader(current, header, version));
        try {
            auto opened = report::loadSavedReport(file(u"farad.rvr"_s));
            EXPECT_EQ(version, 2u);
            EXPECT_EQ(opened->title(), u"RAPORT DETALIAT AL VANZARILOR"_s);
        } catch (const db::Error &e) {
            EXPECT_EQ(version, 3u);
            EXPECT_TRUE(e.description().contains(u"lipseste \"definitionText\""_s)) << e.what();
        }
    }
}

// The figures of the summary fixture laid out as a matrix, in the spreadsheet CSV, both figures:
//   client    May 2003        June 2003     July 2003   total
//   C1 Alfa   25 (q 10)       -5 (q -2)     -           20 (q 8)
//   C2 Beta   -               18 (q 6)      -           18 (q 6)
//   total     25 (q 10)       13 (q 4)      -           38 (q 14)
const std::vector<QStringList> kClientsByMonth = {
    {u"C1"_s,
     u"Alfa"_s,
     u"10,00"_s,
     u"25,00"_s,
     u"-2,00"_s,
     u"-5,00"_s,
     {},
     {},
     u"8,00"_s,
     u"20,00"_s},
    {u"C2"_s, u"Beta"_s, {}, {}, u"6,00"_s, u"18,00"_s, {}, {}, u"6,00"_s, u"18,00"_s},
    {u"Total"_s, {}, u"10,00"_s, u"25,00"_s, u"4,00"_s, u"13,00"_s, {}, {}, u"14,00"_s, u"38,00"_s},
};

std::vector<MatrixKey> monthsMayToJuly()
{
    return {{{}, QDate(2003, 5, 1).toJulianDay(), true},
            {{}, QDate(2003, 6, 1).toJulianDay(), true},
            {{}, QDate(2003, 7, 1).toJulianDay(), true}};
}

// The matrix's records after the heading, from the spreadsheet CSV of both figures.
std::vector<QStringList> matrixRecords(report::Report &r, const QString &path)
{
    const auto &layout = r.matrixLayout();
    if (!layout)
        return {};
    exports::exportMatrix(r, report::summaryMatrix(r, layout->columns), layout->figure,
                          exports::kFormatCsvSpreadsheet, path);
    std::vector<QStringList> records = CsvText::parse(readFile(path), u';').records;
    if (!records.empty())
        records.erase(records.begin());
    return records;
}

class SavedMatrix : public ::testing::Test, protected ClientsByMonth
{
protected:
    void SetUp() override
    {
        summary->setRequestParameters({{u"Valuta"_s, u"EUR"_s, {}}});
        summary->setMatrixLayout(
            report::Report::MatrixLayout{report::MatrixFigure::Both, monthsMayToJuly()});
        // Two lines the summary's sums no longer show, as the module's count would find them.
        summary->setLinesWithoutRateCount([] { return std::size_t(2); });
        summary->run();
    }
    QString file(const QString &name) const { return db.dir() + u'/' + name; }
};

// A matrix and the count of lines without a rate come back from either form of the file, and
// again from a file saved from the reopened report: the same layout, cells, note and parameters.
TEST_F(SavedMatrix, TheLayoutAndTheCountOfLinesWithoutARateComeBack)
{
    ASSERT_EQ(matrixRecords(*summary, file(u"original.csv"_s)), kClientsByMonth);
    exports::exportReport(*summary, exports::kFormatXml, file(u"original.xml"_s));
    exports::exportReport(*summary, exports::kFormatReportFile, file(u"m.rvr"_s));
    exports::exportReport(*summary, exports::kFormatReportFileCompressed, file(u"m.rvz"_s));
    summary.reset();
    connection.reset();

    for (const QString &saved : {file(u"m.rvr"_s), file(u"m.rvz"_s), file(u"din-nou.rvr"_s)}) {
        SCOPED_TRACE(saved.toStdString());
        auto opened = report::loadSavedReport(saved);
        opened->run();
        ASSERT_TRUE(opened->matrixLayout().has_value());
        EXPECT_EQ(opened->matrixLayout()->figure, report::MatrixFigure::Both);
        EXPECT_EQ(opened->matrixLayout()->columns, monthsMayToJuly());
        EXPECT_EQ(matrixRecords(*opened, file(u"opened.csv"_s)), kClientsByMonth);
        EXPECT_EQ(opened->linesWithoutRateNote(),
                  u"2 linii fara curs EUR: valoarea lor nu este inclusa."_s);
        exports::exportReport(*opened, exports::kFormatXml, file(u"opened.xml"_s));
        EXPECT_EQ(bytesOf(file(u"opened.xml"_s)), bytesOf(file(u"original.xml"_s)));
        if (saved.endsWith(u"m.rvz"_s))
            exports::exportReport(*opened, exports::kFormatReportFile, file(u"din-nou.rvr"_s));
    }
    EXPECT_TRUE(readFile(file(u"original.xml"_s))
                    .contains(u"<parametru nume=\"Linii fara curs\" valoare=\"2\"/>"_s));
}

// A version 3 file written by the previous release (clients by month, May to July 2003) opens
// with its figures, as a summary of lines whose count of lines without a rate it never had.
TEST(SavedReportVersions, AVersion3FileStillOpensWithItsFigures)
{
    const QString path = QStringLiteral(RV_SAVED_REPORTS "/clienti-luni-v3.rvr");
    ASSERT_EQ(qFromLittleEndian<quint32>(bytesOf(path).constData() + 8), 3u);
    auto opened = report::loadSavedReport(path);
    opened->run();
    EXPECT_FALSE(opened->matrixLayout().has_value());
    EXPECT_EQ(opened->linesWithoutRate(), 0u);
    QTemporaryDir dir;
    opened->setMatrixLayout(
        report::Report::MatrixLayout{report::MatrixFigure::Both, monthsMayToJuly()});
    EXPECT_EQ(matrixRecords(*opened, dir.filePath(u"m.csv"_s)), kClientsByMonth);
}

// A matrix or a count that no report could have is refused by name; a matrix at its bound opens.
TEST_F(SavedMatrix, AMatrixOrCountNoReportCouldHaveIsRefused)
{
    exports::exportReport(*summary, exports::kFormatReportFile, file(u"bun.rvr"_s));
    const QByteArray good = bytesOf(file(u"bun.rvr"_s));
    const QJsonObject header = headerOf(good);
    ASSERT_EQ(header[u"linesWithoutRate"_s].toInteger(), 2);

    auto withMatrix = [&](const QJsonValue &matrix) {
        QJsonObject h = header;
        h[u"matrix"_s] = matrix;
        return withHeader(good, h, 4);
    };
    auto periods = [](int count) {
        QJsonArray columns;
        for (int i = 0; i < count; ++i)
            columns.append(
                QJsonObject{{u"period"_s, QDate(2003, 1, 1).addDays(i).toString(Qt::ISODate)}});
        return columns;
    };
    auto matrixOf = [](const QString &figure, const QJsonArray &columns) {
        return QJsonObject{{u"figure"_s, figure}, {u"columns"_s, columns}};
    };
    QJsonObject negative = header;
    negative[u"linesWithoutRate"_s] = -1;

    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *says;
    };
    const Case cases[] = {
        {"8,001 columns", withMatrix(matrixOf(u"Valoare"_s, periods(8001))),
         "matricea are 8001 coloane, cel mult 8000"},
        {"a figure of no matrix", withMatrix(matrixOf(u"Pret"_s, periods(1))),
         "cifra matricei \"Pret\" nu exista"},
        {"the 30th of February",
         withMatrix(matrixOf(u"Valoare"_s, {QJsonObject{{u"period"_s, u"2003-02-30"_s}}})),
         "perioada \"2003-02-30\" a matricei nu este o data"},
        {"periods and labels",
         withMatrix(matrixOf(u"Valoare"_s, periods(2) + QJsonObject{{u"label"_s, u"C1"_s}})),
         "amesteca perioade si etichete"},
        {"a column both period and label",
         withMatrix(matrixOf(u"Valoare"_s,
                             {QJsonObject{{u"period"_s, u"2003-05-01"_s}, {u"label"_s, u"C1"_s}}})),
         "fie \"period\", fie \"label\""},
        {"labels across the months",
         withMatrix(matrixOf(u"Valoare"_s, {QJsonObject{{u"label"_s, u"C1"_s}}})),
         "matricea are etichete pe coloane, dar pe coloane merg perioade"},
        {"a matrix that is no object", withMatrix(u"da"_s), "lipseste \"matrix\""},
        {"a negative count", withHeader(good, negative, 4),
         "\"linesWithoutRate\" nu este un numar intreg pozitiv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file(u"rau.rvr"_s), c.bytes);
        try {
            report::loadSavedReport(file(u"rau.rvr"_s));
            ADD_FAILURE() << "opened";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.description().startsWith(
                u"Raportul salvat %1 este deteriorat: "_s.arg(file(u"rau.rvr"_s))))
                << e.what();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.says))) << e.what();
        }
    }

    writeBytes(file(u"lat.rvr"_s), withMatrix(matrixOf(u"Cantitate"_s, periods(8000))));
    auto wide = report::loadSavedReport(file(u"lat.rvr"_s));
    ASSERT_TRUE(wide->matrixLayout().has_value());
    EXPECT_EQ(wide->matrixLayout()->columns.size(), 8000u);
    EXPECT_EQ(wide->matrixLayout()->figure, report::MatrixFigure::Quantity);

    // Nor is a file written that could not be opened again.
    std::vector<MatrixKey> tooMany;
    for (int i = 0; i < 8001; ++i)
        tooMany.push_back({{}, QDate(2003, 1, 1).toJulianDay() + i, true});
    summary->setMatrixLayout(report::Report::MatrixLayout{report::MatrixFigure::Value, tooMany});
    EXPECT_THROW(exports::exportReport(*summary, exports::kFormatReportFile, file(u"prea.rvr"_s)),
                 db::Error);
}

// A report laid out with a site's definition (its own title) carries that definition: it opens
// with the site's title where no such definition is, and saves again with it; so does one whose
// definition has a name of the site's own.
TEST_F(SavedReports, ASavedReportCarriesTheDefinitionItWasLaidOutWith)
{
    QFile builtIn(u":/reports/CRRaportVanzariUnbound.json"_s);
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    const QByteArray packaged = builtIn.readAll();
    const QByteArray firms =
        QByteArray(packaged).replace("RAPORT DETALIAT AL VANZARILOR", "VANZARI FIRMA EXEMPLU SRL");
    ASSERT_NE(firms, packaged);
    const QString site = file(u"site"_s);
    ASSERT_TRUE(QDir().mkpath(site));
    writeBytes(site + u"/CRRaportVanzariUnbound.json"_s, firms);
    writeBytes(site + u"/RaportFirma.json"_s,
               QByteArray(firms).replace("\"CRRaportVanzariUnbound\"", "\"RaportFirma\""));

    for (const QString &name : {u"CRRaportVanzariUnbound"_s, u"RaportFirma"_s}) {
        SCOPED_TRACE(name.toStdString());
        report::setDefinitionFolders({site});
        auto r = report::Report::load(name);
        ASSERT_EQ(r->title(), u"VANZARI FIRMA EXEMPLU SRL"_s);
        fixture::bindDetailed(*r, *connection, {u"CodClientG"_s}, 4);
        r->run();
        exports::exportReport(*r, exports::kFormatReportFileCompressed, file(u"firma.rvz"_s));
        report::setDefinitionFolders({});

        auto opened = report::loadSavedReport(file(u"firma.rvz"_s));
        EXPECT_EQ(opened->title(), u"VANZARI FIRMA EXEMPLU SRL"_s);
        opened->run();
        exports::exportReport(*opened, exports::kFormatReportFile, file(u"din-nou.rvr"_s));
        exports::exportReport(*opened, exports::kFormatPdf, file(u"firma.pdf"_s));
        EXPECT_TRUE(pdfText(file(u"firma.pdf"_s)).contains(u"VANZARI FIRMA EXEMPLU SRL"_s));
        auto again = report::loadSavedReport(file(u"din-nou.rvr"_s));
        EXPECT_EQ(again->title(), u"VANZARI FIRMA EXEMPLU SRL"_s);
        EXPECT_EQ(headerOf(bytesOf(file(u"din-nou.rvr"_s)))[u"definitionText"_s].toString(),
                  QString::fromUtf8(name == u"RaportFirma"_s
                                        ? QByteArray(firms).replace("\"CRRaportVanzariUnbound\"",
                                                                    "\"RaportFirma\"")
                                        : firms));
    }
}

// What a file may unpack to is bounded whatever its compression, and checked before the memory
// is taken; a row naming a text the file lacks is refused when the file is opened, so that the
// viewer never shows empty totals under the error.
TEST_F(SavedReports, FilesPastTheCeilingOrNamingMissingTextsAreRefusedAtOnce)
{
    exports::exportReport(*original(), exports::kFormatReportFile, file(u"bun.rvr"_s));
    const QByteArray good = bytesOf(file(u"bun.rvr"_s));
    const QJsonObject header = headerOf(good);
    const qint64 rows = header[u"rows"_s].toInteger();
    ASSERT_EQ(rows, 5);
    qsizetype rowBytes = 0;
    for (const QJsonValue &c : header[u"columns"_s].toArray()) {
        const QString kind = c[u"kind"_s].toString();
        rowBytes += kind == u"number" ? 8 : kind == u"empty" ? 0 : 4;
    }
    const qsizetype payloadAt = 32 + qsizetype(qFromLittleEndian<quint64>(good.constData() + 16));
    const QByteArray payload = good.mid(payloadAt, good.size() - 32 - payloadAt);

    QJsonObject manyRows = header;
    manyRows[u"rows"_s] = 4'000'001;
    // The rows' cells all 0xEE: every text cell names text 4,008,636,142, which is not there.
    QByteArray strayTexts = payload;
    strayTexts.replace(payload.size() - rows * rowBytes, rows * rowBytes,
                       QByteArray(rows * rowBytes, char(0xEE)));
    // A compressed payload declaring 330 MB: refused on the declaration, never inflated.
    const quint32 declared = 330u << 20;
    QByteArray packed(4 + declared / 1000, '\0');
    qToBigEndian(declared, packed.data());

    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *says;
    };
    const Case cases[] = {
        {"four million rows and one", withHeader(good, manyRows, 3),
         "are 4000001 randuri, cel mult 4000000"},
        {"a row naming a missing text", withHeader(good, header, 3, strayTexts),
         "randul 1 numeste un text care lipseste"},
        {"a stream declaring 330 MB", withHeader(good, header, 3, packed, true),
         "datele s-ar dezarhiva in 330 MB, cel mult 320 MB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file(u"mare.rvr"_s), c.bytes);
        try {
            report::loadSavedReport(file(u"mare.rvr"_s));
            ADD_FAILURE() << "opened";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.description().startsWith(
                u"Raportul salvat %1 este deteriorat: "_s.arg(file(u"mare.rvr"_s))))
                << e.what();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.says))) << e.what();
        }
    }

    // 330 MB of rows stored plainly: a sparse file of that length, refused before it is read.
    QByteArray prefix = good.left(32);
    const quint64 plain = quint64(330) << 20;
    qToLittleEndian(plain, prefix.data() + 24);
    const quint64 headerSize = qFromLittleEndian<quint64>(good.constData() + 16);
    {
        QFile f(file(u"rar.rvr"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(prefix + good.mid(32, qsizetype(headerSize)));
        ASSERT_TRUE(f.resize(qint64(32 + headerSize + plain + 32)));
    }
    try {
        report::loadSavedReport(file(u"rar.rvr"_s));
        ADD_FAILURE() << "opened";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.description().contains(u"datele au 330 MB, cel mult 320 MB"_s)) << e.what();
    }
}

// Files that are not a whole saved report of this version are refused, each with a message that
// names the file and says what is wrong.
TEST_F(SavedReports, DamagedFilesAreRefusedByName)
{
    exports::exportReport(*original(), exports::kFormatReportFile, file(u"bun.rvr"_s));
    const QByteArray good = bytesOf(file(u"bun.rvr"_s));
    ASSERT_GT(good.size(), 200);
    const qsizetype headerEnd = 32 + qsizetype(qFromLittleEndian<quint64>(good.constData() + 16));

    auto withVersion = [&](quint32 version) {
        QByteArray b = good;
        qToLittleEndian(version, b.data() + 8);
        return b;
    };
    auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x20);
        return b;
    };
    QByteArray random(4096, Qt::Uninitialized);
    QRandomGenerator generator(11);
    generator.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    // A damaged header whose checksum was made to match: the content is checked too.
    QByteArray resealed = good;
    resealed.replace(resealed.indexOf("CampGrup1"), 9, "CampGrupX");
    resealed.replace(
        resealed.size() - 32, 32,
        QCryptographicHash::hash(resealed.left(resealed.size() - 32), QCryptographicHash::Sha256));

    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *says;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "este gol"},
        {"cut in the magic", good.left(5), "nu este un raport salvat"},
        {"cut in the prefix", good.left(20), "este trunchiat"},
        {"cut in the header", good.left(headerEnd - 40), "este trunchiat"},
        {"cut in the rows", good.left(good.size() - 100), "este trunchiat"},
        {"cut before the last byte", good.left(good.size() - 1), "este trunchiat"},
        {"a byte more", good + 'x', "octeti in plus"},
        {"wrong magic", QByteArray("PK\x03\x04") + good.mid(4), "nu este un raport salvat"},
        {"newer version", withVersion(5), "are versiunea 5 a formatului"},
        {"version zero", withVersion(0), "are versiunea 0 a formatului"},
        {"random bytes", random, "nu este un raport salvat"},
        {"a byte changed in the header", flipped(headerEnd - 30), "suma de control"},
        {"a byte changed in the rows", flipped(good.size() - 60), "suma de control"},
        {"a sealed header naming no level", resealed, "este deteriorat"},
        {"a JSON report file", QByteArray(R"({"report": "CRRaportVanzariUnbound"})"),
         "nu este un raport salvat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(u"rau.rvr"_s);
        writeBytes(path, c.bytes);
        try {
            report::loadSavedReport(path);
            ADD_FAILURE() << "opened";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.description().startsWith(u"Raportul salvat %1 "_s.arg(path)))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.says)))
                << e.description().toStdString();
        }
    }
    for (const QString &path : {file(u"lipsa.rvr"_s), db.dir()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(report::loadSavedReport(path), db::Error);
    }
}

} // namespace
