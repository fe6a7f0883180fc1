// Scheduled exports through the real executable: formats read back, the statement it prints,
// refused requests and malformed request files.

#include "FlowFixture.h"
#include "ReadBack.h"
#include "ScriptedMesaje.h"
#include "ScriptedOutputDialogs.h"
#include "SqliteFixture.h"
#include "lookup/FilterPanel.h"
#include <QCheckBox>
#include <QLineEdit>

#include "module/RaportKorvane.h"
#include "report/viewer/Crw.h"
#include "window/RaportFlow.h"
#include "window/RptStoc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

Result runExport(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(RV_EXECUTABLE), QStringList{u"export"_s} + arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// An export's text as a reader sees it: PDF through pdftotext, XLSX unzipped, the rest as it is.
QString readBack(const QString &path, const QString &format)
{
    if (format == u"pdf"_s)
        return run(u"pdftotext"_s, {path, u"-"_s});
    if (format == u"xlsx"_s)
        return run(u"unzip"_s, {u"-p"_s, path});
    return readFile(path);
}

class Batch : public ::testing::Test
{
protected:
    void SetUp() override { fixture.exec(kFlowFixture); }

    QString writeRequest(const QByteArray &json)
    {
        const QString path = fixture.dir() + u"/request.json"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
        return path;
    }
    QByteArray connectionLine() const { return fixture.connectionString().toUtf8() + '\n'; }

    SqliteFixture fixture;
};

const QByteArray kSummaryByGroup = R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
    "Ladata": "2026-05-31", "lstSel": ["Grupa Produs"]})";

TEST_F(Batch, SummaryCsvHasTheHandWorkedFigures)
{
    const QString out = fixture.dir() + u"/sumar.csv"_s;
    const Result r = runExport(
        {u"--request"_s, writeRequest(kSummaryByGroup), u"--out"_s, out, u"--format"_s, u"csv"_s},
        connectionLine());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].trimmed(), u"Grupa Produs,Cantitatea,Valoarea"_s);
    EXPECT_EQ(lines[1].trimmed(), u"BAUT,4,40"_s);
    EXPECT_EQ(lines[2].trimmed(), u"LACT,7,110"_s);
}

TEST_F(Batch, EveryFormatIsWrittenAndReadsBack)
{
    const QString request = writeRequest(kSummaryByGroup);
    for (const QString &format : {u"pdf"_s, u"xlsx"_s, u"html"_s, u"txt"_s}) {
        const QString out = fixture.dir() + u"/sumar."_s + format;
        const Result r = runExport(
            {u"--request"_s, request, u"--out"_s, out, u"--format"_s, format}, connectionLine());
        ASSERT_EQ(r.exitCode, 0) << format.toStdString() << r.err.toStdString();
        const QString content = readBack(out, format);
        EXPECT_TRUE(content.contains(u"LACT"_s)) << format.toStdString();
        EXPECT_TRUE(content.contains(u"BAUT"_s)) << format.toStdString();
        // 110 lei for the dairy group, written the way each format writes numbers.
        EXPECT_TRUE(content.contains(u"110"_s)) << format.toStdString();
    }
}

// The demo database is made when missing and serves the request like a host's database.
TEST_F(Batch, DemoDatabaseInEveryFormat)
{
    const QString demo = fixture.dir() + u"/demo.db"_s;
    const QString request = writeRequest(
        R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
            "CmbValuta": "EUR", "lstSel": ["Grupa Produs"]})");
    for (const QString &format : {u"csv"_s, u"pdf"_s, u"xlsx"_s, u"html"_s, u"txt"_s}) {
        const QString out = fixture.dir() + u"/demo."_s + format;
        const Result r = runExport(
            {u"--request"_s, request, u"--out"_s, out, u"--format"_s, format, u"--demo"_s, demo});
        ASSERT_EQ(r.exitCode, 0) << format.toStdString() << r.err.toStdString();
        const QString content = readBack(out, format);
        // The demo's dairy group sells every month.
        EXPECT_TRUE(content.contains(u"LACT"_s)) << format.toStdString();
        if (format == u"csv"_s) {
            EXPECT_TRUE(content.startsWith(u"Grupa Produs,Cantitatea,Valoarea"_s));
        }
    }
}

TEST_F(Batch, RefusedRequestsSayWhyAndExitNonZero)
{
    const Result rates = runExport(
        {u"--request"_s, writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-06-01",
                          "Ladata": "2026-06-30", "CmbValuta": "EUR"})"),
         u"--out"_s, fixture.dir() + u"/x.csv"_s, u"--format"_s, u"csv"_s},
        connectionLine());
    EXPECT_EQ(rates.exitCode, 1);
    EXPECT_TRUE(rates.err.contains(u"Atentie, nu este introdus cursul valutar pentru 1 zile,"_s))
        << rates.err.toStdString();
    EXPECT_FALSE(QFile::exists(fixture.dir() + u"/x.csv"_s));

    const Result zero = runExport(
        {u"--request"_s, writeRequest(R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-07-01",
                          "Ladata": "2026-07-31"})"),
         u"--out"_s, fixture.dir() + u"/z.csv"_s, u"--format"_s, u"csv"_s},
        connectionLine());
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_TRUE(zero.err.contains(u"Valoarea cursului valutar = 0 Lei"_s))
        << zero.err.toStdString();
}

TEST_F(Batch, MalformedRequestFilesAreClearErrors)
{
    struct Case
    {
        const char *json;
        const char *named;
        const char *absent = "no error occurred";
    };
    const Case cases[] = {
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "Culoare": 1})",
         "Culoare"},
        {R"({"Deladata": "2026-05-01", "Ladata": "2026-05-31"})", "cmbTipRaport"},
        {R"({"cmbTipRaport": "Lunar", "Deladata": "2026-05-01", "Ladata": "2026-05-31"})",
         "cmbTipRaport"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "31.05.2026"})",
         "Ladata"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "chkLohn": "da"})",
         "chkLohn"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "lstSel": ["Culoare"]})",
         "Culoare"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "txtCodAgent": "Ion"})",
         "txtCodAgent"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "cmbDepozit": [99]})",
         "99"},
        {R"([1, 2])", "JSON"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01")", "JSON"},
        // The first of two equal keys would be dropped without a word.
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "cmbTipRaport": "Detaliat"})",
         "cmbTipRaport"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
             "txtCodAgent": {"text": "Ion", "code": "7", "\u0074ext": "Ana"}})",
         "txtCodAgent.text"},
        // A NUL would cut the statement short on the database side.
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "txtTipProdus": "A\u0000B"})",
         "txtTipProdus", "unrecognized token"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
             "txtCodClient": {"text": "Ion", "code": "M\u00001"}})",
         "txtCodClient"},
    };
    for (const Case &c : cases) {
        const Result r =
            runExport({u"--request"_s, writeRequest(c.json), u"--sql"_s}, connectionLine());
        EXPECT_EQ(r.exitCode, 2) << c.json;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QString::fromUtf8(c.absent))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// SQLite's "database is locked" is number 5 as it always was; a failed run, not a malformed call.
TEST_F(Batch, ALockedDatabaseIsAFailedRunNotAWrongCall)
{
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(fixture.path().toUtf8().constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Result r =
        runExport({u"--request"_s, writeRequest(kSummaryByGroup), u"--sql"_s}, connectionLine());
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"raport-vanzari: 5 "_s)) << r.err.toStdString();
}

// The statement printed for review is the one the window's request hands to the report.
TEST_F(Batch, SqlIsWhatTheWindowBuilds)
{
    const Result printed = runExport(
        {u"--request"_s, writeRequest(R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-05-01",
             "Ladata": "2026-05-31", "CmbValuta": "EUR", "cmbSelectie": "Facturi", "chkLohn": true,
             "lstSel": ["Cod Client", "Grupa Produs"], "cmbDepozit": [12, 3],
             "txtCodAgent": {"text": "Ion Pop", "code": "7"}})"),
         u"--sql"_s},
        connectionLine());
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();

    ScriptedMesaje mesaje;
    ScriptedOutputDialogs dialogs;
    module::RaportKorvane module(&mesaje, &dialogs);
    module.Incarca(fixture.connectionString(), QDateTime(QDate(2026, 5, 20), QTime(9, 0)), {});
    window::RptStoc &w = *module.RptStoc();
    w.setUnloadAction([] {});
    w.Deladata->setDate(QDate(2026, 5, 1));
    w.Ladata->setDate(QDate(2026, 5, 31));
    w.CmbValuta->setCurrentText(u"EUR"_s);
    w.cmbSelectie->setCurrentText(u"Facturi"_s);
    w.chkLohn->setChecked(true);
    w.lstSel->clear();
    w.lstSel->addItems({u"Cod Client"_s, u"Grupa Produs"_s});
    for (int i = 0; i < w.cmbDepozit->count(); ++i)
        w.cmbDepozit->item(i)->setCheckState(Qt::Checked);
    w.txtCodAgent->setText(u"Ion Pop"_s);
    w.filtre().setCodAgentSel(u"7"_s);
    w.filtre().setDataChanged(lookup::Field::CodAgent, false);
    QTest::mouseClick(w.Raport, Qt::LeftButton);
    ASSERT_TRUE(mesaje.calls.isEmpty()) << mesaje.calls[0].text.toStdString();
    EXPECT_EQ(printed.out.trimmed(), module.flow()->ComandaRaport().commandText.trimmed());
    EXPECT_TRUE(printed.out.contains(u"Depozite.[Depozit] in  (3, 12)"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !module.flow()->CRW().busy(); }, 30000));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
