// Saved reports: saved, opened again without a database, shown and exported as the original;
// damaged files refused with a message naming the file.

#include "Fixture.h"
#include "ReadBack.h"
#include "ScriptedOutputDialogs.h"

#include "db/Error.h"
#include "report/Export.h"
#include "report/Report.h"
#include "report/SavedReport.h"
#include "viewer/Crw.h"
#include "viewer/ReportOutput.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeView>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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
    report::exportReport(*r, report::kFormatPdf, file(u"original.pdf"_s));
    report::exportReport(*r, report::kFormatCsv, file(u"original.csv"_s));
    report::exportReport(*r, report::kFormatXml, file(u"original.xml"_s));
    report::exportReport(*r, report::kFormatReportFile, file(u"r.rvr"_s));
    report::exportReport(*r, report::kFormatReportFileCompressed, file(u"r.rvz"_s));
    r.reset();
    connection.reset(); // nothing of the database is left to read from

    for (const QString &saved : {file(u"r.rvr"_s), file(u"r.rvz"_s)}) {
        SCOPED_TRACE(saved.toStdString());
        auto opened = report::loadSavedReport(saved);
        report::exportReport(*opened, report::kFormatPdf, file(u"opened.pdf"_s));
        report::exportReport(*opened, report::kFormatCsv, file(u"opened.csv"_s));
        report::exportReport(*opened, report::kFormatXml, file(u"opened.xml"_s));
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
    report::exportReport(*r, report::kFormatCsv, file(u"original.csv"_s));
    for (const int code : {report::kFormatReportFile, report::kFormatReportFileCompressed}) {
        SCOPED_TRACE(code);
        report::exportReport(*r, code, file(u"r.rvr"_s));
        auto opened = report::loadSavedReport(file(u"r.rvr"_s));
        ASSERT_TRUE(QFile::resize(file(u"r.rvr"_s), 40));
        report::exportReport(*opened, report::kFormatCsv, file(u"opened.csv"_s));
        EXPECT_EQ(bytesOf(file(u"opened.csv"_s)), bytesOf(file(u"original.csv"_s)));
    }
}

// The opened report in the viewer: group tree, search, export and print work without a database.
TEST_F(SavedReports, TheViewerShowsASavedReport)
{
    report::exportReport(*original(), report::kFormatReportFile, file(u"r.rvr"_s));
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

    dialogs.exportAnswer = {report::kFormatCsv, file(u"viewer.csv"_s)};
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

// A file of the previous version (the same layout, version 1 in its prefix and its checksum)
// opens and exports as the report it was saved from.
TEST_F(SavedReports, APreviousVersionFileStillOpens)
{
    auto r = original();
    report::exportReport(*r, report::kFormatCsv, file(u"original.csv"_s));
    report::exportReport(*r, report::kFormatReportFile, file(u"nou.rvr"_s));
    QByteArray bytes = bytesOf(file(u"nou.rvr"_s));
    ASSERT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 8), 2u);
    qToLittleEndian(quint32(1), bytes.data() + 8);
    bytes.replace(
        bytes.size() - 32, 32,
        QCryptographicHash::hash(bytes.left(bytes.size() - 32), QCryptographicHash::Sha256));
    writeBytes(file(u"vechi.rvr"_s), bytes);
    auto opened = report::loadSavedReport(file(u"vechi.rvr"_s));
    report::exportReport(*opened, report::kFormatCsv, file(u"opened.csv"_s));
    EXPECT_EQ(bytesOf(file(u"opened.csv"_s)), bytesOf(file(u"original.csv"_s)));
}

// Files that are not a whole saved report of this version are refused, each with a message that
// names the file and says what is wrong.
TEST_F(SavedReports, DamagedFilesAreRefusedByName)
{
    report::exportReport(*original(), report::kFormatReportFile, file(u"bun.rvr"_s));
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
        {"newer version", withVersion(3), "are versiunea 3 a formatului"},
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
