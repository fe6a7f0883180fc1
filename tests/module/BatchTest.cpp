// Scheduled exports through the real executable: formats read back, the statement it prints,
// refused requests and malformed request files.

#include "FlowFixture.h"
#include "ReadBack.h"
#include "ScriptedMesaje.h"
#include "ScriptedOutputDialogs.h"
#include "SqliteFixture.h"
#include "Xlsx.h"
#include "lookup/FilterPanel.h"
#include <QCheckBox>
#include <QLineEdit>

#include "module/RaportKorvane.h"
#include "viewer/Crw.h"
#include "window/RaportFlow.h"
#include "window/RptStoc.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "demo/DemoDatabase.h"

#include <csignal>
#include <map>
#include <signal.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Result = ProgramRun;

// Runs the executable as "export" followed by the given arguments, with input written to its
// standard input. The connection string goes there as the first line, and a request read from "-"
// follows it. The child gets XDG_RUNTIME_DIR with no value. LC_ALL is added only when a locale is
// named, so every other run keeps the locale the test runner has. The result carries the exit code
// and both output streams for the checks that follow.
Result runExport(const QStringList &arguments, const QByteArray &input = {},
                 const QString &localeName = {})
{
    // As under cron or su: no session, so no runtime folder.
    QList<QPair<QString, QString>> environment = {{u"XDG_RUNTIME_DIR"_s, QString()}};
    // An empty name means "keep the inherited locale", not "set an empty one". Only
    // TheIntervalFollowsTheLocale passes a name.
    if (!localeName.isEmpty())
        environment.append({u"LC_ALL"_s, localeName});
    // "export" is put in front here, so callers pass only the options, such as --request, --out,
    // --format, --sql or --demo.
    return runProgram(QStringLiteral(RV_EXECUTABLE), QStringList{u"export"_s} + arguments, input,
                      environment);
}

// An export's text as a reader sees it: PDF through pdftotext, XLSX unzipped, the rest as it is.
QString readBack(const QString &path, const QString &format)
{
    // pdftotext with "-" as its output writes the page text to standard output. Words and figures
    // can then be searched for as in a text file, though line breaks and spacing follow the PDF's
    // layout.
    if (format == u"pdf"_s)
        return run(u"pdftotext"_s, {path, u"-"_s});
    // unzip -p prints every member of the workbook one after the other. A label or figure is found
    // in whichever XML part holds it, shared strings or sheet cells alike, without parsing the
    // workbook.
    if (format == u"xlsx"_s)
        return run(u"unzip"_s, {u"-p"_s, path});
    // CSV, HTML, TXT and XML are searched byte for byte as written, so HTML markup and CSV quoting
    // stay in the text.
    return readFile(path);
}

// Each test gets a fresh SqliteFixture, because gtest builds a new fixture object per test.
// Changes one test makes to the database, such as the view in
// StatementsPastTheTimeLimitAreStopped, never reach another.
class Batch : public ::testing::Test
{
protected:
    // Loads the flow data before the test body runs. The hand-worked figures in the tests below
    // (BAUT 40, LACT 110 in May, LACT 40 in June) come from these rows.
    void SetUp() override { fixture.exec(kFlowFixture); }

    // Every call writes the same request.json. A later call replaces the earlier request, so a
    // test that needs two requests must finish with the first one before it writes the second. If
    // the open fails, the failure is recorded but the path is still returned, and the run that
    // follows reports its own error.
    QString writeRequest(const QByteArray &json)
    {
        const QString path = fixture.dir() + u"/request.json"_s;
        QFile file(path);
        // Truncate matters because the same file is reused. Without it, a short request written
        // after a long one would keep the long one's tail and stop being valid JSON.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
        return path;
    }
    // The connection string plus a newline is the whole first line of standard input. A request
    // given as "-" is appended after it, as in ANamedPeriodRunsAsItsDatesOnTheWorkingDate.
    QByteArray connectionLine() const { return fixture.connectionString().toUtf8() + '\n'; }

    SqliteFixture fixture;
};

// May 2026, summed by product group alone. Several tests reuse it and expect two lines: BAUT with
// 4 pieces worth 40, and LACT with 7 pieces worth 110.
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
    // Splitting on '\n' with SkipEmptyParts drops the empty piece after the last line ending.
    // trimmed() below removes the '\r' of the CRLF endings the CSV is written with.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // A header plus one line per group, so a total line or an extra group would fail here before
    // any value is compared.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].trimmed(), u"Grupa Produs,Cantitatea,Valoarea"_s);
    EXPECT_EQ(lines[1].trimmed(), u"BAUT,4,40"_s);
    EXPECT_EQ(lines[2].trimmed(), u"LACT,7,110"_s);
}

// The comparison runs from a request too, in every format; its columns name both windows.
TEST_F(Batch, AComparisonIsExportedInEveryFormat)
{
    const QString request = writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
        "Ladata": "2026-05-31", "lstSel": ["Grupa Produs"], "cmbComparatie": "perioada precedenta"})");
    // XML is among the formats here but not in EveryFormatIsWrittenAndReadsBack. readBack treats
    // it as plain text.
    for (const QString &format : {u"csv"_s, u"pdf"_s, u"xlsx"_s, u"html"_s, u"txt"_s, u"xml"_s}) {
        const QString out = fixture.dir() + u"/comparat."_s + format;
        const Result r = runExport(
            {u"--request"_s, request, u"--out"_s, out, u"--format"_s, format}, connectionLine());
        ASSERT_EQ(r.exitCode, 0) << format.toStdString() << r.err.toStdString();
        const QString content = readBack(out, format);
        // May's comparison window is April, 1 to 30. The column headings must carry that interval
        // in the dotted form in every format, including inside the PDF text and the XLSX parts.
        EXPECT_TRUE(content.contains(u"01.04.2026 - 30.04.2026"_s))
            << format.toStdString() << content.left(2000).toStdString();
    }
}

TEST_F(Batch, EveryFormatIsWrittenAndReadsBack)
{
    const QString request = writeRequest(kSummaryByGroup);
    // CSV is left out because SummaryCsvHasTheHandWorkedFigures checks it cell by cell.
    for (const QString &format : {u"pdf"_s, u"xlsx"_s, u"html"_s, u"txt"_s}) {
        const QString out = fixture.dir() + u"/sumar."_s + format;
        const Result r = runExport(
            {u"--request"_s, request, u"--out"_s, out, u"--format"_s, format}, connectionLine());
        ASSERT_EQ(r.exitCode, 0) << format.toStdString() << r.err.toStdString();
        // A run with nothing wrong says nothing, as a scheduled run must.
        EXPECT_EQ(r.err, QString()) << format.toStdString();
        const QString content = readBack(out, format);
        EXPECT_TRUE(content.contains(u"LACT"_s)) << format.toStdString();
        EXPECT_TRUE(content.contains(u"BAUT"_s)) << format.toStdString();
        // 110 lei for the dairy group, written the way each format writes numbers.
        EXPECT_TRUE(content.contains(u"110"_s)) << format.toStdString();
    }
}

// The printed interval separates its dates as the locale the module runs in does; a machine with
// no locale of its own reads as a Romanian one.
TEST_F(Batch, TheIntervalFollowsTheLocale)
{
    // Each case pairs an LC_ALL value with the interval text the TXT export must contain for May
    // 2026.
    const struct
    {
        const char *locale;
        const char *interval;
    } cases[] = {
        {"C", "01.05.2026 - 31.05.2026"},
        {"ro_RO.UTF-8", "01.05.2026 - 31.05.2026"},
        {"en_US.UTF-8", "01/05/2026 - 31/05/2026"},
    };
    const QString request = writeRequest(kSummaryByGroup);
    // All three cases write the same interval.txt. Each run replaces the file, so every check
    // reads the output of its own run only.
    for (const auto &c : cases) {
        // Adds the locale to any failure message inside the loop, so a failure shows which of the
        // three cases it came from.
        SCOPED_TRACE(c.locale);
        const QString out = fixture.dir() + u"/interval.txt"_s;
        const Result r =
            runExport({u"--request"_s, request, u"--out"_s, out, u"--format"_s, u"txt"_s},
                      connectionLine(), QString::fromLatin1(c.locale));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(readBack(out, u"txt"_s).contains(QString::fromLatin1(c.interval)));
    }
}

// The XLSX carries the request on its Parametri sheet: values with the codes behind them.
TEST_F(Batch, XlsxSaysWhatTheRequestWas)
{
    // One request sets several filters at once, so a single workbook shows how each kind of key is
    // echoed. A plain choice, a numeric category, a list of levels, a list of depots and a
    // text-with-code agent all appear.
    const QString out = fixture.dir() + u"/cerere.xlsx"_s;
    const Result r = runExport({u"--request"_s,
                                writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
             "Ladata": "2026-05-31", "cmbGrDAta": "Lunar", "cmbCategorie": 4,
             "lstSel": ["Grupa Produs", "Data Documentului"], "cmbDepozit": [3],
             "txtCodAgent": {"text": "Ion Pop", "code": "7"}})"),
                                u"--out"_s, out, u"--format"_s, u"xlsx"_s},
                               connectionLine());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const XlsxBook book(out);
    // The export's own sheet comes first and the request sheet second. No other sheet may appear.
    ASSERT_EQ(book.sheetNames, (QStringList{u"Sumar"_s, u"Parametri"_s}));
    const auto cells = book.cells(1);
    QMap<QString, QStringList> lines; // label: value and code
    // Reading starts at row 2 and stops at the first row with no label in column A. Missing B or C
    // cells read as empty values, because QMap::value returns a default.
    for (int row = 2; cells.contains(u"A%1"_s.arg(row)); ++row)
        lines[cells[u"A%1"_s.arg(row)].value] =
            QStringList{cells.value(u"B%1"_s.arg(row)).value, cells.value(u"C%1"_s.arg(row)).value};
    // Keys that are plain choices carry an empty code in column C.
    EXPECT_EQ(lines[u"Tip raport"_s], (QStringList{u"Sumar"_s, QString()}));
    EXPECT_EQ(lines[u"Interval"_s], (QStringList{u"01.05.2026 - 31.05.2026"_s, QString()}));
    EXPECT_EQ(lines[u"Valuta"_s], (QStringList{u"Lei"_s, QString()}));
    // The grouping levels are joined with " / " in the order lstSel lists them.
    EXPECT_EQ(lines[u"Grupare"_s], (QStringList{u"Grupa Produs / Data Documentului"_s, QString()}));
    EXPECT_EQ(lines[u"Perioada de grupare a datei"_s], (QStringList{u"Lunar"_s, QString()}));
    EXPECT_EQ(lines[u"Categorie produs"_s], (QStringList{u"Produse Finite"_s, u"3"_s}));
    EXPECT_EQ(lines[u"Agent"_s], (QStringList{u"Ion Pop"_s, u"7"_s}));
    // A depot is shown as its code and name, with the code repeated in column C.
    EXPECT_EQ(lines[u"Depozite"_s], (QStringList{u"3 - Central"_s, u"3"_s}));
    // operator[] returns an empty list for a label that is absent, and an empty list does not
    // equal two empty strings. So this passes only if the Client row exists with both cells empty.
    EXPECT_EQ(lines[u"Client"_s], (QStringList{QString(), QString()}));
}

// A report saved by the batch export is exported again without a database and without reading
// standard input, and opened in the viewer; a damaged one is refused by name.
TEST_F(Batch, SavedReportsExportAndOpenWithoutADatabase)
{
    const QString saved = fixture.dir() + u"/sumar.rvr"_s;
    // The "raport" format writes a saved report file, and the steps below reopen it with no
    // connection line at all.
    const Result made = runExport({u"--request"_s, writeRequest(kSummaryByGroup), u"--out"_s, saved,
                                   u"--format"_s, u"raport"_s},
                                  connectionLine());
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    // The offscreen platform lets the viewer start without a display. Standard input is left open,
    // so a run that waited to read it would hang until the 60-second limits below expire.
    auto start = [&](const QStringList &arguments, QProcess &p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(RV_EXECUTABLE), arguments); // standard input stays open
        EXPECT_TRUE(p.waitForStarted());
    };
    const QString csv = fixture.dir() + u"/din-salvat.csv"_s;
    QProcess exported;
    start({u"export"_s, u"--saved"_s, saved, u"--out"_s, csv, u"--format"_s, u"csv"_s}, exported);
    ASSERT_TRUE(exported.waitForFinished(60000)) << "it waits for standard input";
    ASSERT_EQ(exported.exitCode(), 0) << exported.readAllStandardError().toStdString();
    // The saved report gives the same three CSV lines as the direct run in
    // SummaryCsvHasTheHandWorkedFigures, split here on the CRLF endings.
    EXPECT_EQ(
        readFile(csv).split(u"\r\n"_s, Qt::SkipEmptyParts),
        (QStringList{u"Grupa Produs,Cantitatea,Valoarea"_s, u"BAUT,4,40"_s, u"LACT,7,110"_s}));

    QProcess viewer;
    start({u"open"_s, saved}, viewer);
    // The viewer counts as opened if it is still running after 1.5 seconds. A refusal would have
    // ended it sooner, and its error output is printed if it did end. It is then killed and
    // reaped, so no process outlives the test.
    EXPECT_FALSE(viewer.waitForFinished(1500)) << viewer.readAllStandardError().toStdString();
    viewer.kill();
    viewer.waitForFinished();

    const QString damaged = fixture.dir() + u"/rau.rvr"_s;
    {
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Writing only the first half of the bytes gives a file that starts like a valid report
        // but ends early. Both "export --saved" and "open" must then refuse it with exit code 1
        // and the message naming the file path.
        out.write(f.read(f.size() / 2));
    }
    for (const QStringList &call :
         {QStringList{u"export"_s, u"--saved"_s, damaged, u"--out"_s, csv, u"--format"_s, u"pdf"_s},
          QStringList{u"open"_s, damaged}}) {
        SCOPED_TRACE(call.join(u' ').toStdString());
        QProcess p;
        start(call, p);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                        .contains(u"Raportul salvat %1 este trunchiat"_s.arg(damaged)));
    }
}

// The demo database is made when missing and serves the request like a host's database.
TEST_F(Batch, DemoDatabaseInEveryFormat)
{
    // The file does not exist yet. The first run in the loop creates it, and the later formats
    // reuse it.
    const QString demo = fixture.dir() + u"/demo.db"_s;
    const QString request = writeRequest(
        R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
            "CmbValuta": "EUR", "lstSel": ["Grupa Produs"]})");
    for (const QString &format : {u"csv"_s, u"pdf"_s, u"xlsx"_s, u"html"_s, u"txt"_s}) {
        const QString out = fixture.dir() + u"/demo."_s + format;
        // No input is passed, so there is no connection line. --demo alone must supply the
        // database.
        const Result r = runExport(
            {u"--request"_s, request, u"--out"_s, out, u"--format"_s, format, u"--demo"_s, demo});
        ASSERT_EQ(r.exitCode, 0) << format.toStdString() << r.err.toStdString();
        const QString content = readBack(out, format);
        // The demo's dairy group sells every month.
        EXPECT_TRUE(content.contains(u"LACT"_s)) << format.toStdString();
        // Only the CSV has a fixed header line to compare. The other formats are read back through
        // tools whose layout varies.
        if (format == u"csv"_s) {
            EXPECT_TRUE(content.startsWith(u"Grupa Produs,Cantitatea,Valoarea"_s));
        }
    }
}

TEST_F(Batch, RefusedRequestsSayWhyAndExitNonZero)
{
    // June in EUR is refused, while May in EUR runs in DemoDatabaseInEveryFormat. The check is
    // that the message names a count of days and the refusal's own number, with exit code 1 and no
    // file left.
    const Result rates = runExport(
        {u"--request"_s, writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-06-01",
                          "Ladata": "2026-06-30", "CmbValuta": "EUR"})"),
         u"--out"_s, fixture.dir() + u"/x.csv"_s, u"--format"_s, u"csv"_s},
        connectionLine());
    EXPECT_EQ(rates.exitCode, 1);
    EXPECT_TRUE(rates.err.contains(u"Atentie, nu este introdus cursul valutar pentru 1 zile,"_s))
        << rates.err.toStdString();
    // Each refusal carries its own number (0x80040220 and 0x80040221 as signed 32-bit numbers).
    EXPECT_TRUE(rates.err.startsWith(u"raport-vanzari: -2147220960 "_s)) << rates.err.toStdString();
    EXPECT_FALSE(QFile::exists(fixture.dir() + u"/x.csv"_s));

    // A detailed July report is refused with a different number than the June one (-2147220959
    // against -2147220960). Each refusal is identified by its own number.
    const Result zero = runExport(
        {u"--request"_s, writeRequest(R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-07-01",
                          "Ladata": "2026-07-31"})"),
         u"--out"_s, fixture.dir() + u"/z.csv"_s, u"--format"_s, u"csv"_s},
        connectionLine());
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_TRUE(zero.err.contains(u"Valoarea cursului valutar = 0 Lei"_s))
        << zero.err.toStdString();
    EXPECT_TRUE(zero.err.startsWith(u"raport-vanzari: -2147220959 "_s)) << zero.err.toStdString();

    // No connection string on standard input: a wrong call with a number of its own (0x80040205),
    // not the host line's.
    const Result noConnection =
        runExport({u"--request"_s, writeRequest(kSummaryByGroup), u"--out"_s,
                   fixture.dir() + u"/n.csv"_s, u"--format"_s, u"csv"_s},
                  QByteArray("\n"));
    // Exit code 2, a wrong call, differs from the 1 of the refusals above. Across these tests 0
    // means success, 1 a failed run, 2 a wrong call and 3 a timeout.
    EXPECT_EQ(noConnection.exitCode, 2);
    EXPECT_TRUE(noConnection.err.startsWith(u"raport-vanzari: -2147220987 "_s))
        << noConnection.err.toStdString();
}

// By product group and month, May and June: BAUT sold 40 in May (document 2); LACT 100 - 20 (the
// return) + 30 (the internal document) = 110 in May and 40 in June (document 4).
TEST_F(Batch, AMatrixRequestWritesGroupsDownAndMonthsAcross)
{
    // Data Documentului comes first in lstSel, yet the CSV below puts product groups down the rows
    // and month starts across the columns.
    const QString request = writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
        "Ladata": "2026-06-30", "cmbGrDAta": "Lunar", "lstSel": ["Data Documentului",
        "Grupa Produs"], "chkMatrice": true})");
    const QString out = fixture.dir() + u"/matrice.csv"_s;
    const Result r = runExport({u"--request"_s, request, u"--out"_s, out, u"--format"_s, u"csv"_s},
                               connectionLine());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Worked figures: BAUT has 40 in May and nothing in June, so its June cell is empty and its
    // row total is 40. LACT has 110 + 40 = 150. The column totals are 40 + 110 = 150 for May and
    // 40 for June. The grand total is 150 + 40 = 190.
    EXPECT_EQ(readFile(out), u"Grupa Produs,2026-05-01,2026-06-01,Total\r\n"
                             u"BAUT,40,,40\r\n"
                             u"LACT,110,40,150\r\n"
                             u"Total,150,40,190\r\n"_s);
}

// The matrix above saved as a report file: exported from the file, it is the run's own CSV.
TEST_F(Batch, AMatrixSavedAsAReportExportsAsTheRunDid)
{
    const QString request = writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
        "Ladata": "2026-06-30", "cmbGrDAta": "Lunar", "lstSel": ["Data Documentului",
        "Grupa Produs"], "chkMatrice": true})");
    const QString run = fixture.dir() + u"/rulat.csv"_s;
    const QString saved = fixture.dir() + u"/matrice.rvr"_s;
    const QString fromFile = fixture.dir() + u"/din-fisier.csv"_s;
    // The same request runs twice, once as CSV and once as a saved report. Exporting the saved
    // report must then give the CSV byte for byte.
    for (const auto &[out, format] : {std::pair{run, u"csv"_s}, std::pair{saved, u"raport"_s}}) {
        const Result r = runExport(
            {u"--request"_s, request, u"--out"_s, out, u"--format"_s, format}, connectionLine());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    const Result exported =
        runExport({u"--saved"_s, saved, u"--out"_s, fromFile, u"--format"_s, u"csv"_s});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    QFile a(run), b(fromFile);
    // The && stops at the first file that fails to open, and either failure ends the test.
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = b.readAll();
    // Compared as raw bytes, so the CRLF endings and the empty BAUT June cell must match too, not
    // just the visible text.
    EXPECT_EQ(bytes, a.readAll());
    EXPECT_EQ(bytes, "Grupa Produs,2026-05-01,2026-06-01,Total\r\n"
                     "BAUT,40,,40\r\n"
                     "LACT,110,40,150\r\n"
                     "Total,150,40,190\r\n");
}

// The matrix above drilled from the batch: a cell, a row total, a column total and the grand
// total each write the detailed lines behind them, whose values add up to the figure.
TEST_F(Batch, AMatrixDrillsFromACellARowTotalOrAColumnTotal)
{
    const QString request = writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
        "Ladata": "2026-06-30", "cmbGrDAta": "Lunar", "lstSel": ["Data Documentului",
        "Grupa Produs"], "chkMatrice": true})");
    // Each case is a set of --drill options and the total its detailed lines must add to. The
    // totals are: the BAUT May cell 40, the LACT row total 150, the June column total 40, and the
    // May column total 150, given in the dotted date form.
    const struct
    {
        QStringList drills;
        double value;
    } cases[] = {
        {{u"Data Documentului=2026-05-01"_s, u"Grupa Produs=BAUT"_s}, 40},
        {{u"Grupa Produs=LACT"_s}, 150},
        {{u"Data Documentului=2026-06-01"_s}, 40},
        {{u"Data Documentului=01.05.2026"_s}, 150},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drills.join(u" "_s).toStdString());
        const QString out = fixture.dir() + u"/drill.csv"_s;
        QStringList arguments = {u"--request"_s, request, u"--out"_s, out, u"--format"_s, u"csv"_s};
        for (const QString &d : c.drills)
            arguments << u"--drill"_s << d;
        const Result r = runExport(arguments, connectionLine());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = readFile(out).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        // The position of the "Valoare" column is taken from the header, so the sum does not
        // depend on the column order.
        const qsizetype value = lines[0].trimmed().split(u',').indexOf(u"Valoare"_s);
        ASSERT_GE(value, 0) << lines[0].toStdString();
        double sum = 0;
        for (qsizetype i = 1; i < lines.size(); ++i)
            sum += lines[i].trimmed().split(u',').value(value).toDouble();
        EXPECT_DOUBLE_EQ(sum, c.value);
    }
    // July is not one of the matrix's columns, so drilling into it is a wrong call (exit 2), not
    // an empty export.
    const Result none =
        runExport({u"--request"_s, request, u"--drill"_s, u"Data Documentului=2026-07-01"_s,
                   u"--out"_s, fixture.dir() + u"/none.csv"_s, u"--format"_s, u"csv"_s},
                  connectionLine());
    EXPECT_EQ(none.exitCode, 2) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains(u"nicio coloana a matricei"_s)) << none.err.toStdString();
}

TEST_F(Batch, AMatrixIsRefusedWhereItCannotBeMadeNamingTheKey)
{
    // Each case is a matrix request that cannot be built, with the part of the message that must
    // name the key responsible. Every one must be a wrong call that leaves no file.
    const struct
    {
        QByteArray request;
        QString format;
        QString says;
    } cases[] = {
        {R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
            "chkMatrice": true})",
         u"csv"_s, u"\"chkMatrice\" nu poate fi bifat cand \"cmbTipRaport\" este \"Detaliat\""_s},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
            "chkMatrice": true, "cmbComparatie": "perioada precedenta"})",
         u"csv"_s, u"\"chkMatrice\" nu poate fi bifat cand \"cmbComparatie\""_s},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
            "chkMatrice": true, "lstSel": []})",
         u"csv"_s, u"\"chkMatrice\" cere cel putin un nivel in \"lstSel\""_s},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
            "chkMatrice": true, "cmbCifraMatrice": "Pret"})",
         u"csv"_s, u"\"cmbCifraMatrice\" nu poate avea valoarea \"Pret\""_s},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
            "chkMatrice": "da"})",
         u"csv"_s, u"\"chkMatrice\" trebuie sa fie true sau false"_s},
    };
    for (const auto &c : cases) {
        const QString out = fixture.dir() + u"/refuzat."_s + c.format;
        const Result r = runExport(
            {u"--request"_s, writeRequest(c.request), u"--out"_s, out, u"--format"_s, c.format},
            connectionLine());
        EXPECT_EQ(r.exitCode, 2) << c.says.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

// A statement that runs past --timeout stops the run with its own number and exit code, and
// leaves no file; the lines here come through a view that counts for minutes.
TEST_F(Batch, StatementsPastTheTimeLimitAreStopped)
{
    // Renames the real lines table and puts in its place a view that joins every line with a
    // recursive count up to two billion. Since max(x) is positive, the join keeps every line
    // unchanged and only delays the result, so --timeout is what stops the run.
    fixture.exec("ALTER TABLE Linii_IESIRI RENAME TO LiniiLente;"
                 "CREATE VIEW Linii_IESIRI AS SELECT L.* FROM LiniiLente L JOIN (WITH RECURSIVE "
                 "c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
                 "SELECT max(x) AS m FROM c) s ON s.m > 0;");
    const QString out = fixture.dir() + u"/lent.csv"_s;
    const Result r = runExport({u"--request"_s, writeRequest(kSummaryByGroup), u"--out"_s, out,
                                u"--format"_s, u"csv"_s, u"--timeout"_s, u"1"_s},
                               connectionLine());
    // Exit code 3 is kept for a statement stopped by the time limit, apart from the 1 of other
    // failed runs.
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    // 0x80040224 as a signed 32-bit number.
    EXPECT_TRUE(r.err.startsWith(u"raport-vanzari: -2147220956 "_s)) << r.err.toStdString();
    // The message states the limit that was given, here 1 second.
    EXPECT_TRUE(r.err.contains(u"1 secunde"_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // A limit the statements keep changes nothing.
    fixture.exec("DROP VIEW Linii_IESIRI; ALTER TABLE LiniiLente RENAME TO Linii_IESIRI;");
    const Result quick = runExport({u"--request"_s, writeRequest(kSummaryByGroup), u"--out"_s, out,
                                    u"--format"_s, u"csv"_s, u"--timeout"_s, u"600"_s},
                                   connectionLine());
    EXPECT_EQ(quick.exitCode, 0) << quick.err.toStdString();
    EXPECT_EQ(quick.err, QString());
    // This run writes the same lent.csv that the stopped run must not have left, so the file
    // checked here is the quick run's own.
    EXPECT_TRUE(QFile::exists(out));

    // Zero, a negative number, a non-number and 86401 are each refused as a wrong call (exit 2)
    // that names the option.
    for (const QString &bad : {u"0"_s, u"-5"_s, u"x"_s, u"86401"_s}) {
        const Result refused = runExport({u"--request"_s, writeRequest(kSummaryByGroup), u"--out"_s,
                                          out, u"--format"_s, u"csv"_s, u"--timeout"_s, bad},
                                         connectionLine());
        EXPECT_EQ(refused.exitCode, 2) << bad.toStdString();
        EXPECT_TRUE(refused.err.contains(u"--timeout"_s)) << refused.err.toStdString();
    }
}

TEST_F(Batch, MalformedRequestFilesAreClearErrors)
{
    // "absent" is text the message must not contain. By default it is "no error occurred", which
    // shows the refusal carries a real reason. The NUL case replaces it with "unrecognized token",
    // so the value must be refused before any statement reaches the database.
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
        {R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "cmbComparatie": "perioada precedenta"})",
         "cmbComparatie"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "cmbComparatie": "anul trecut"})",
         "cmbComparatie"},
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
    // A long value is named by its beginning and its length, not repeated whole.
    const QByteArray longKind = R"({"cmbTipRaport": ")" + QByteArray(100000, 'x') +
                                R"(", "Deladata": "2026-05-01", "Ladata": "2026-05-31"})";
    // A key of 100000 characters, unknown to the request. Like the long report kind above, it must
    // be named by its start and its length.
    const QByteArray longKey = R"({"cmbTipRaport": "Sumar", ")" + QByteArray(100000, 'k') +
                               R"(": 1, "Deladata": "2026-05-01", "Ladata": "2026-05-31"})";
    // A second group of cases. The long values above need QByteArray storage, and Case keeps only
    // a pointer into that storage.
    const Case more[] = {
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
             "txtCodAgent": {"text": "Ion", "code": "7 OR 1=1"}})",
         "txtCodAgent.code"},
        {R"({"cmbTipRaport": "Sumar", "Deladata": "-2026-05-01", "Ladata": "2026-05-31"})",
         "\"Deladata\" trebuie sa fie o data"},
        {longKind.constData(), "(100000 caractere)"},
        {longKey.constData(), "(100000 caractere)"},
        // A NUL in an unknown key is written out, so the message goes on past it.
        {R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31", "Cu\u0000loare": 1})",
         "Cheie necunoscuta in cerere: \"Cu\\u0000loare\"."},
        // The parser's fault in Romanian.
        {R"({"cmbTipRaport": "Sumar", "Deladata": nu})", "valoare nepermisa"},
    };
    // Both groups go into one list and run through the same checks.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(more), std::end(more));
    for (const Case &c : all) {
        // --sql with no --out means a request that is accepted only prints its statement. On a
        // refusal, standard output must stay empty.
        const Result r =
            runExport({u"--request"_s, writeRequest(c.json), u"--sql"_s}, connectionLine());
        // This length limit is what catches a message that repeats the 100000-character values in
        // full.
        EXPECT_LT(r.err.size(), 2000) << "the message repeats a whole value";
        EXPECT_EQ(r.exitCode, 2) << c.json;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QString::fromUtf8(c.absent))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// An interval that ends before it starts would run and find nothing; the request is refused as a
// wrong one, naming both keys, before the database is asked anything and before a file is made.
TEST_F(Batch, AnIntervalThatEndsBeforeItStartsIsRefused)
{
    // End before start, in a single month: 31 May to 1 May.
    const QString out = fixture.dir() + u"/invers.csv"_s;
    const Result r = runExport(
        {u"--request"_s,
         writeRequest(
             R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-31", "Ladata": "2026-05-01"})"),
         u"--out"_s, out, u"--format"_s, u"csv"_s},
        connectionLine());
    EXPECT_EQ(r.exitCode, 2);
    // Both keys are named together with the value each was given, so the message shows which date
    // is on which side.
    for (const QString &named : {u"\"Deladata\" (2026-05-31)"_s, u"\"Ladata\" (2026-05-01)"_s})
        EXPECT_TRUE(r.err.contains(named)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // One day, the same at both ends, is an interval like any other.
    const Result oneDay = runExport(
        {u"--request"_s,
         writeRequest(
             R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-04", "Ladata": "2026-05-04"})"),
         u"--sql"_s},
        connectionLine());
    // Equal ends, 4 May to 4 May, are accepted. Only an end strictly before the start is refused.
    EXPECT_EQ(oneDay.exitCode, 0) << oneDay.err.toStdString();
}

// SQLite's "database is locked" is number 5 as it always was; a failed run, not a malformed call.
TEST_F(Batch, ALockedDatabaseIsAFailedRunNotAWrongCall)
{
    // A second connection opened directly on the fixture's database file. BEGIN EXCLUSIVE holds
    // its lock while the export runs.
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(fixture.path().toUtf8().constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Result r =
        runExport({u"--request"_s, writeRequest(kSummaryByGroup), u"--sql"_s}, connectionLine());
    // The lock is released and the connection closed before the results are checked, so the lock
    // does not outlast the run.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // SQLite's own result code 5 appears as the message's number, with exit code 1 and not the 2
    // of a wrong call.
    EXPECT_TRUE(r.err.contains(u"raport-vanzari: 5 "_s)) << r.err.toStdString();
}

// The statement printed for review is the one the window's request hands to the report.
TEST_F(Batch, SqlIsWhatTheWindowBuilds)
{
    // A detailed request that sets most kinds of filter. Its printed statement is compared below
    // with the one the window builds from the same choices made by hand.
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
    // Loads the window on the fixture's database with a working date of 20 May 2026, 9:00.
    module.Incarca(fixture.connectionString(), QDateTime(QDate(2026, 5, 20), QTime(9, 0)), {});
    window::RptStoc &w = *module.RptStoc();
    // An empty unload action, so the window's unload step does nothing during the test.
    w.setUnloadAction([] {});
    w.Deladata->setDate(QDate(2026, 5, 1));
    w.Ladata->setDate(QDate(2026, 5, 31));
    w.CmbValuta->setCurrentText(u"EUR"_s);
    w.cmbSelectie->setCurrentText(u"Facturi"_s);
    w.chkLohn->setChecked(true);
    w.lstSel->clear();
    w.lstSel->addItems({u"Cod Client"_s, u"Grupa Produs"_s});
    // Every depot in the window's list is checked, while the request names 12 and 3. The two
    // statements agree only if the list holds exactly those depots.
    for (int i = 0; i < w.cmbDepozit->count(); ++i)
        w.cmbDepozit->item(i)->setCheckState(Qt::Checked);
    w.txtCodAgent->setText(u"Ion Pop"_s);
    // The agent's code 7 is set on the filters next to its shown text, as the request's {"text",
    // "code"} pair gives both.
    w.filtre().setCodAgentSel(u"7"_s);
    w.filtre().setDataChanged(lookup::Field::CodAgent, false);
    QTest::mouseClick(w.Raport, Qt::LeftButton);
    // gtest evaluates what is streamed into a failing assertion only when it fails, so calls[0] is
    // read only when the list is not empty.
    ASSERT_TRUE(mesaje.calls.isEmpty()) << mesaje.calls[0].text.toStdString();
    EXPECT_EQ(printed.out.trimmed(), module.flow()->ComandaRaport().commandText.trimmed());
    // The request lists depots as [12, 3], but the statement has them in ascending order, (3, 12).
    EXPECT_TRUE(printed.out.contains(u"Depozite.[Depozit] in  (3, 12)"_s));
    // Waits until the report viewer is no longer busy before the module and window are destroyed
    // at the end of the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !module.flow()->CRW().busy(); }, 30000));
}

// The detailed lines behind the summary's LACT line (see SummaryCsvHasTheHandWorkedFigures): 100
// and -20 from the delivery notes, 30 from the internal document, 110 in all.
TEST_F(Batch, DrillWritesTheLinesBehindOneSummaryLine)
{
    const QString out = fixture.dir() + u"/lact.csv"_s;
    const QString request = writeRequest(kSummaryByGroup);
    // Drilling into LACT returns the detailed lines behind that one summary line instead of the
    // summary itself.
    const Result r = runExport({u"--request"_s, request, u"--drill"_s, u"Grupa Produs=LACT"_s,
                                u"--out"_s, out, u"--format"_s, u"csv"_s},
                               connectionLine());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = readFile(out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    const QStringList header = lines[0].trimmed().split(u',');
    const qsizetype value = header.indexOf(u"Valoare"_s);
    const qsizetype group = header.indexOf(u"Grupa Produs"_s);
    ASSERT_GE(value, 0) << lines[0].toStdString();
    ASSERT_GE(group, 0) << lines[0].toStdString();
    double sum = 0;
    QStringList values;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].trimmed().split(u',');
        // Each line must carry LACT in its group column, so no line of another group is mixed in.
        EXPECT_EQ(cells.value(group), u"LACT"_s) << lines[i].toStdString();
        sum += cells.value(value).toDouble();
        values << cells.value(value);
    }
    values.sort();
    // The sort is by text, not by number: "-20" comes before "100", which comes before "30".
    EXPECT_EQ(values, (QStringList{u"-20"_s, u"100"_s, u"30"_s}));
    EXPECT_DOUBLE_EQ(sum, 110);

    // --sql prints the drill's own statement: the detailed one, narrowed to the group.
    const Result sql =
        runExport({u"--request"_s, request, u"--drill"_s, u"Grupa Produs=LACT"_s, u"--sql"_s},
                  connectionLine());
    ASSERT_EQ(sql.exitCode, 0) << sql.err.toStdString();
    // The printed statement is the detailed one, narrowed by the group's condition and selecting a
    // column named ValoareCurs.
    EXPECT_TRUE(sql.out.contains(u"GrupeProdus.[Grupa Produs]= 'LACT'"_s)) << sql.out.toStdString();
    EXPECT_TRUE(sql.out.contains(u"as ValoareCurs"_s, Qt::CaseInsensitive));
}

// June 2026 beside the whole month before it, May: LACT has 40 in June (document 4) and 110 in
// May (100, -20 and 30, as above); the drill opens the lines of the window whose figure it names.
TEST_F(Batch, DrillOfAComparisonOpensTheLinesOfTheWindowItNames)
{
    // June 2026 against the previous period. Its comparison window is May, as
    // SqlOfAComparisonPrintsTheStatementOfEachWindow shows.
    const QString request = writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-06-01",
        "Ladata": "2026-06-30", "lstSel": ["Grupa Produs"], "cmbComparatie": "perioada precedenta"})");
    const struct
    {
        const char *window;
        QStringList values;
    } cases[] = {
        {"Fereastra=comparatie", {u"-20"_s, u"100"_s, u"30"_s}},
        {"Fereastra=raport", {u"40"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        const QString out = fixture.dir() + u"/lact.csv"_s;
        const Result r =
            runExport({u"--request"_s, request, u"--drill"_s, u"Grupa Produs=LACT"_s, u"--drill"_s,
                       QString::fromLatin1(c.window), u"--out"_s, out, u"--format"_s, u"csv"_s},
                      connectionLine());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = readFile(out).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        const qsizetype value = lines[0].trimmed().split(u',').indexOf(u"Valoare"_s);
        ASSERT_GE(value, 0) << lines[0].toStdString();
        QStringList values;
        for (qsizetype i = 1; i < lines.size(); ++i)
            values << lines[i].trimmed().split(u',').value(value);
        values.sort();
        EXPECT_EQ(values, c.values);
    }
    // The drill's statement reads the comparison window; a summary without one refuses it.
    const Result sql =
        runExport({u"--request"_s, request, u"--drill"_s, u"Fereastra=comparatie"_s, u"--sql"_s},
                  connectionLine());
    ASSERT_EQ(sql.exitCode, 0) << sql.err.toStdString();
    // The comparison window's statement reads May, 1 to 31, while the request's own dates are
    // June's.
    EXPECT_TRUE(sql.out.contains(u"Between '2026-05-01' AND '2026-05-31'"_s))
        << sql.out.toStdString();
    const Result plain = runExport({u"--request"_s, writeRequest(kSummaryByGroup), u"--drill"_s,
                                    u"Fereastra=comparatie"_s, u"--sql"_s},
                                   connectionLine());
    // Without cmbComparatie there is no comparison window, so Fereastra=comparatie is refused as a
    // wrong call that names that key.
    EXPECT_EQ(plain.exitCode, 2);
    EXPECT_TRUE(plain.err.contains(u"cmbComparatie"_s)) << plain.err.toStdString();
}

// A document of the comparison window, drilled to its lines through the month beside which it
// stands: June 2026 by month and document beside May, where document 1 (4 May) holds one line, 10
// pieces of P1 at 10.
TEST_F(Batch, ADocumentOfTheComparisonWindowDrillsToItsLines)
{
    const QString request = writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-06-01",
        "Ladata": "2026-06-30", "lstSel": ["Data Documentului", "Document Client"],
        "cmbGrDAta": "Lunar", "cmbComparatie": "perioada precedenta"})");
    const QString out = fixture.dir() + u"/document.csv"_s;
    // The month is given as June's key, 2026-06-01, although the line found is dated 4 May. In the
    // comparison window, the month slot of June stands for the month before it.
    const Result r = runExport({u"--request"_s, request, u"--drill"_s, u"Fereastra=comparatie"_s,
                                u"--drill"_s, u"Data Documentului=2026-06-01"_s, u"--drill"_s,
                                u"Document Client=1"_s, u"--out"_s, out, u"--format"_s, u"csv"_s},
                               connectionLine());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = readFile(out).split(u'\n', Qt::SkipEmptyParts);
    // Exactly a header and one line, so document 1 holds a single line in that window.
    ASSERT_EQ(lines.size(), 2) << readFile(out).toStdString();
    const QStringList names = lines[0].trimmed().split(u',');
    const QStringList values = lines[1].trimmed().split(u',');
    EXPECT_EQ(values.value(names.indexOf(u"Document"_s)), u"1"_s);
    EXPECT_EQ(values.value(names.indexOf(u"DataF"_s)), u"2026-05-04"_s);
    // Worked: 10 pieces of P1 at 10 each give the value 100.
    EXPECT_EQ(values.value(names.indexOf(u"Valoare"_s)), u"100"_s);
}

// Each window's statement is printed as the plain summary of that window prints it.
TEST_F(Batch, SqlOfAComparisonPrintsTheStatementOfEachWindow)
{
    // Runs one request with --sql and returns the statement it prints. A failed run is recorded
    // but still returns whatever it printed.
    const auto sqlOf = [&](const QByteArray &json) {
        const Result r =
            runExport({u"--request"_s, writeRequest(json), u"--sql"_s}, connectionLine());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out;
    };
    const QString both =
        sqlOf(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-06-01", "Ladata": "2026-06-30",
        "lstSel": ["Grupa Produs"], "cmbComparatie": "perioada precedenta"})");
    const QString june = sqlOf(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-06-01",
        "Ladata": "2026-06-30", "lstSel": ["Grupa Produs"]})");
    const QString may = sqlOf(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
        "Ladata": "2026-05-31", "lstSel": ["Grupa Produs"]})");
    // A whole month is compared with the whole month before it.
    EXPECT_EQ(both.toStdString(), (u"-- perioada raportului: 01.06.2026 - 30.06.2026\n"_s + june +
                                   u"-- perioada de comparatie: 01.05.2026 - 31.05.2026\n"_s + may)
                                      .toStdString());
}

// A named period stands for its dates on the working date: the statement is the one its dates
// give as fixed dates, wherever the request comes from.
TEST_F(Batch, ANamedPeriodRunsAsItsDatesOnTheWorkingDate)
{
    // Extra arguments such as --data-program are appended after --sql.
    const auto sqlOf = [&](const QByteArray &json, const QStringList &more = {}) {
        return runExport(QStringList{u"--request"_s, writeRequest(json), u"--sql"_s} + more,
                         connectionLine());
    };
    const struct
    {
        const char *period;
        const char *workingDate;
        const char *from, *to;
    } cases[] = {
        {"ieri", "2026-06-01", "2026-05-31", "2026-05-31"},
        {"luna trecuta", "2026-06-01", "2026-05-01", "2026-05-31"},
        {"saptamana trecuta", "2026-05-13", "2026-05-04", "2026-05-10"},
        {"anul curent pana ieri", "2027-01-01", "2026-01-01", "2026-12-31"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.period);
        // The period name is spliced into the JSON text, so each case sends only Perioada and
        // never Deladata or Ladata.
        const Result named =
            sqlOf(R"({"cmbTipRaport": "Sumar", "lstSel": ["Grupa Produs"], "Perioada": ")" +
                      QByteArray(c.period) + R"("})",
                  {u"--data-program"_s, QString::fromLatin1(c.workingDate)});
        const Result fixed =
            sqlOf(R"({"cmbTipRaport": "Sumar", "lstSel": ["Grupa Produs"], )"
                  R"("Deladata": ")" +
                  QByteArray(c.from) + R"(", "Ladata": ")" + QByteArray(c.to) + R"("})");
        ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
        EXPECT_TRUE(named.out.contains(
            u"Between '%1' AND '%2'"_s.arg(QString::fromLatin1(c.from), QString::fromLatin1(c.to))))
            << named.out.toStdString();
        // The whole statement must equal the fixed-date one, not just its Between clause, so a
        // named period changes nothing but how the dates are chosen.
        EXPECT_EQ(named.out.toStdString(), fixed.out.toStdString());
    }

    // The request on standard input after the connection string, and through a pipe.
    const QByteArray yesterday = R"({"cmbTipRaport": "Sumar", "Perioada": "ieri"})";
    // "-" as the request path reads the JSON from standard input after the connection line, which
    // is why the two are concatenated here.
    const Result fromInput =
        runExport({u"--request"_s, u"-"_s, u"--sql"_s, u"--data-program"_s, u"2026-05-05"_s},
                  connectionLine() + yesterday);
    EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err.toStdString();
    EXPECT_TRUE(fromInput.out.contains(u"Between '2026-05-04' AND '2026-05-04'"_s))
        << fromInput.out.toStdString();
    // bash runs "$0", the executable, with --request given a process-substitution path. The
    // request is then read from a pipe, not a regular file. exec hands the exit code straight
    // back. The JSON is passed as "$1", so it is never parsed as shell text.
    const Result piped = runProgram(
        u"bash"_s,
        {u"-c"_s,
         u"exec \"$0\" export --request <(printf %s \"$1\") --sql --data-program 2026-05-05"_s,
         QStringLiteral(RV_EXECUTABLE), QString::fromUtf8(yesterday)},
        connectionLine(), {{u"XDG_RUNTIME_DIR"_s, QString()}});
    EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    // The pipe and standard input must give the same statement for the same request and working
    // date.
    EXPECT_EQ(piped.out.toStdString(), fromInput.out.toStdString());
}

// The administrator's guide's scheduled requests, each run on the days its schedule runs it, the
// first of a month and of a year among them, read the period the guide says.
TEST_F(Batch, TheGuidesScheduledRequestsReadThePeriodTheySay)
{
    // RV_SOURCE_DIR must point at the source tree. Without it the path becomes
    // "/doc/administrare.md", and the marker check below fails.
    const QString guide =
        readFile(qEnvironmentVariable("RV_SOURCE_DIR") + u"/doc/administrare.md"_s);
    const qsizetype marker = guide.indexOf(u"<!-- cereri programate verificate"_s);
    ASSERT_GE(marker, 0) << "no scheduled requests in doc/administrare.md";
    // Each ```json block after the marker, by the /etc/raport/NAME.json named before it.
    std::map<QString, QByteArray> requests;
    QString name;
    bool inJson = false;
    // Reading starts at the marker and stops at the first line beginning with '#'. The marker
    // begins with "<!--", so it does not stop itself.
    for (const QString &line : guide.mid(marker).split(u'\n')) {
        if (line.startsWith(u"#"_s))
            break;
        // Inside a ```json block, each line is appended to the request of the name last seen. Two
        // blocks under one name would be joined into one text.
        if (inJson && line == u"```"_s)
            inJson = false;
        else if (inJson)
            requests[name] += line.toUtf8() + '\n';
        else if (line == u"```json"_s)
            inJson = true;
        else if (const qsizetype at = line.indexOf(u"`/etc/raport/"_s); at >= 0)
            name = line.mid(at + 13, line.indexOf(u".json`"_s, at) - at - 13);
    }
    const struct
    {
        const char *request;
        const char *workingDate;
        const char *from, *to;
        const char *compared; // the comparison window, when the request has one
    } cases[] = {
        {"zi", "2026-06-01", "2026-05-31", "2026-05-31", nullptr},
        {"zi", "2027-01-01", "2026-12-31", "2026-12-31", nullptr},
        {"saptamana", "2026-06-08", "2026-06-01", "2026-06-07", nullptr},
        {"saptamana", "2027-01-04", "2026-12-28", "2027-01-03", nullptr},
        {"luna", "2026-06-01", "2026-05-01", "2026-05-31", "01.04.2026 - 30.04.2026"},
        {"luna", "2027-01-01", "2026-12-01", "2026-12-31", "01.11.2026 - 30.11.2026"},
    };
    // Exactly three requests, zi, saptamana and luna, so a block added to the guide without a case
    // here also fails.
    EXPECT_EQ(requests.size(), 3u);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.request) + " on " + c.workingDate);
        const auto request = requests.find(QString::fromLatin1(c.request));
        ASSERT_NE(request, requests.end());
        const Result r = runExport({u"--request"_s, writeRequest(request->second), u"--sql"_s,
                                    u"--data-program"_s, QString::fromLatin1(c.workingDate)},
                                   connectionLine());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(
            u"Between '%1' AND '%2'"_s.arg(QString::fromLatin1(c.from), QString::fromLatin1(c.to))))
            << r.out.toStdString();
        // Only luna has a comparison window. For the others, only the reported dates are checked.
        if (c.compared) {
            EXPECT_TRUE(
                r.out.contains(u"-- perioada de comparatie: "_s + QString::fromLatin1(c.compared)))
                << r.out.toStdString();
        }
    }
}

TEST_F(Batch, WrongNamedPeriodsAreRefusedNamingTheKeyOrTheDates)
{
    const struct
    {
        QByteArray json;
        const char *workingDate;
        const char *named;
    } cases[] = {
        {R"({"cmbTipRaport": "Sumar", "Perioada": "ieri", "Deladata": "2026-05-01"})", "2026-05-05",
         "\"Perioada\" nu se da impreuna cu \"Deladata\""},
        {R"({"cmbTipRaport": "Sumar", "Perioada": "luna viitoare"})", "2026-05-05", "Perioada"},
        {R"({"cmbTipRaport": "Sumar", "Perioada": 3})", "2026-05-05", "Perioada"},
        // The database allows 2026 and January 2027 alone.
        {R"({"cmbTipRaport": "Sumar", "Perioada": "luna trecuta"})", "2026-01-15",
         "2025-12-01 - 2025-12-31"},
        {R"({"cmbTipRaport": "Sumar", "Perioada": "ieri"})", "2027-02-02",
         "2027-02-01 - 2027-02-01"},
    };
    for (const auto &c : cases) {
        const Result r = runExport({u"--request"_s, writeRequest(c.json), u"--sql"_s,
                                    u"--data-program"_s, QString::fromLatin1(c.workingDate)},
                                   connectionLine());
        EXPECT_EQ(r.exitCode, 2) << c.json.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // 30 February is not a date, so --data-program is refused as a wrong call that names the
    // option.
    const Result badDate = runExport({u"--request"_s, writeRequest(kSummaryByGroup), u"--sql"_s,
                                      u"--data-program"_s, u"2026-02-30"_s},
                                     connectionLine());
    EXPECT_EQ(badDate.exitCode, 2);
    EXPECT_TRUE(badDate.err.contains(u"--data-program"_s)) << badDate.err.toStdString();
}

TEST_F(Batch, DrillRefusesWhatNoSummaryLineHasNamingIt)
{
    const QString request = writeRequest(kSummaryByGroup);
    const QString out = fixture.dir() + u"/refuzat.csv"_s;
    // A refused argument is 0x80040206, values no line has 0x80040207: neither is the request
    // file's number.
    const QString refused = u"raport-vanzari: -2147220986 "_s;
    const QString noLine = u"raport-vanzari: -2147220985 "_s;
    const struct
    {
        QStringList drills;
        QString named;
        QString number;
    } cases[] = {
        {{u"Cod Agent=7"_s}, u"Cod Agent"_s, refused},      // a level not in lstSel
        {{u"Grupa Produs=PAINE"_s}, u"PAINE"_s, noLine},    // a value no line has
        {{u"Grupa Produs"_s}, u"NIVEL=VALOARE"_s, refused}, // no "="
        {{u"Grupa Produs=LACT"_s, u"Grupa Produs=BAUT"_s}, u"de doua ori"_s, refused},
        // A value of 100 KB is named by its beginning and its length only.
        {{u"Grupa Produs="_s + QString(100000, u'x')}, u"(100000 caractere)"_s, noLine},
        {{QString(100000, u'n') + u"=LACT"_s}, u"(100000 caractere)"_s, refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drills.join(u" | "_s).toStdString());
        QStringList arguments = {u"--request"_s, request};
        for (const QString &d : c.drills)
            arguments << u"--drill"_s << d;
        const Result r = runExport(
            arguments + QStringList{u"--out"_s, out, u"--format"_s, u"csv"_s}, connectionLine());
        // Every refusal here is exit code 2. The prefix checked next is what tells the two kinds
        // apart.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.named)) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(c.number)) << r.err.toStdString();
        EXPECT_LT(r.err.size(), 2000) << "the message repeats a whole value";
        EXPECT_FALSE(QFile::exists(out));
    }
    // A date of 100 KB that is no date is named by its beginning and its length.
    const Result badDate = runExport(
        {u"--request"_s, writeRequest(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
             "Ladata": "2026-05-31", "lstSel": ["Data Documentului"]})"),
         u"--drill"_s, u"Data Documentului="_s + QString(100000, u'7'), u"--sql"_s},
        connectionLine());
    EXPECT_EQ(badDate.exitCode, 2);
    // A value made of 100000 sevens is not a date. Only its start and length may be quoted before
    // "nu este o data".
    EXPECT_TRUE(badDate.err.contains(u"(100000 caractere)\" nu este o data"_s))
        << badDate.err.left(300).toStdString();
    EXPECT_LT(badDate.err.size(), 2000);
    // A detailed request has no summary lines to drill.
    const Result detailed = runExport(
        {u"--request"_s, writeRequest(R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-05-01",
             "Ladata": "2026-05-31", "lstSel": ["Grupa Produs"]})"),
         u"--drill"_s, u"Grupa Produs=LACT"_s, u"--sql"_s},
        connectionLine());
    // A detailed report has no summary lines, so any drill is refused and the message names the
    // summary kind, "Sumar".
    EXPECT_EQ(detailed.exitCode, 2);
    EXPECT_TRUE(detailed.err.contains(u"Sumar"_s)) << detailed.err.toStdString();
}

// A detailed report of the whole demo year: several megabytes in every format, and a PDF that
// takes seconds to write.
const QByteArray kWholeYear = R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-01-01",
    "Ladata": "2026-12-31", "lstSel": ["Grupa Produs"]})";

// Runs the whole-year detailed export, several megabytes, against one demo database. It is built
// once for the whole suite, because generating it for each test would repeat that work.
class Failures : public Batch
{
protected:
    static void SetUpTestSuite()
    {
        // The directory and its demo.db live until TearDownTestSuite deletes them, and
        // QTemporaryDir removes the directory on destruction.
        demoDir = new QTemporaryDir;
        demo::generate(demoDir->filePath(u"demo.db"_s));
    }
    static void TearDownTestSuite()
    {
        delete demoDir;
        demoDir = nullptr;
    }
    // Arguments for a run on the shared demo database. No connection line is needed, because
    // --demo supplies the database.
    static QStringList wholeYear(const QString &request, const QString &out, const QString &format)
    {
        return {u"--request"_s, request, u"--out"_s,  out,
                u"--format"_s,  format,  u"--demo"_s, demoDir->filePath(u"demo.db"_s)};
    }
    static QStringList unfinished(const QString &dir)
    {
        // Lists the files left with the ".incomplet" suffix, hidden ones included. These are the
        // files an export writes before it finishes.
        return QDir(dir).entryList({u"*.incomplet"_s}, QDir::Files | QDir::Hidden);
    }
    static QTemporaryDir *demoDir;
};
QTemporaryDir *Failures::demoDir = nullptr;

TEST_F(Failures, AWriteThatFailsIsAnErrorWithTheSystemsReason)
{
    struct Case
    {
        QString out;
        const char *reason;
    };
    // /dev/full accepts the open but fails every write with ENOSPC. A path inside a missing folder
    // fails with ENOENT. Each of the five formats must report the reason under number 3001.
    const Case cases[] = {
        {u"/dev/full"_s, "nu mai este loc pe disc (ENOSPC)"},
        {fixture.dir() + u"/nu-exista/r"_s, "fisierul sau dosarul nu exista (ENOENT)"},
    };
    const QString request = writeRequest(kSummaryByGroup);
    for (const Case &c : cases)
        for (const QString &format : {u"csv"_s, u"pdf"_s, u"xlsx"_s, u"html"_s, u"txt"_s}) {
            SCOPED_TRACE((c.out + u' ' + format).toStdString());
            const Result r =
                runExport({u"--request"_s, request, u"--out"_s, c.out, u"--format"_s, format},
                          connectionLine());
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(
                r.err.contains(u"raport-vanzari: 3001 Fisierul %1 nu poate fi scris: %2"_s.arg(
                    c.out, QLatin1String(c.reason))))
                << r.err.toStdString();
        }
}

// A 64 kB file system fills up while the report is written: the export fails, and the file
// written there before is left whole.
TEST_F(Failures, DiskFullKeepsTheEarlierFile)
{
    // Probes whether a user and mount namespace can be made and a tmpfs mounted in it. The mount
    // lives only in the throwaway namespace. Where that is not allowed, the test is skipped
    // instead of failing.
    QProcess probe;
    probe.start(u"unshare"_s, {u"-rm"_s, u"sh"_s, u"-c"_s,
                               u"mount -t tmpfs -o size=64k tmpfs \"$0\""_s, fixture.dir()});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        GTEST_SKIP() << "no small file system can be mounted here (unshare -rm and mount "
                        "tmpfs are not allowed): "
                     << probe.readAllStandardError().toStdString();
    const QString request = writeRequest(kWholeYear);
    // The mount point is inside the fixture folder, so the request file and the demo database stay
    // outside the small file system.
    const QString mount = fixture.dir() + u"/plin"_s;
    QDir().mkpath(mount);
    for (const QString &format : {u"csv"_s, u"pdf"_s, u"xlsx"_s, u"txt"_s, u"html"_s}) {
        SCOPED_TRACE(format.toStdString());
        const QString out = mount + u"/raport."_s + format;
        QStringList exportCall{QStringLiteral(RV_EXECUTABLE), u"export"_s};
        exportCall << wholeYear(request, out, format);
        // In a mount namespace of its own: the earlier file, the export, then what is left.
        const QString script = u"mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 99; "
                               "printf 'raport bun' > \"$2\"; shift 2; \"$@\"; echo \"cod=$?\"; "
                               "cat \"$0\"; echo; ls -A \"$(dirname \"$0\")\""_s;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p.setProcessEnvironment(env);
        p.start(u"unshare"_s,
                QStringList{u"-rm"_s, u"sh"_s, u"-c"_s, script, out, mount, out} + exportCall);
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3) << err.toStdString();
        EXPECT_EQ(lines[0], u"cod=1"_s);
        EXPECT_TRUE(err.contains(u"nu mai este loc pe disc (ENOSPC)"_s)) << err.toStdString();
        EXPECT_EQ(lines[1], u"raport bun"_s);
        // The listing holds only the report's own name, so no ".incomplet" file is left behind
        // after the failed write.
        EXPECT_EQ(lines.mid(2), QStringList{u"raport."_s + format}); // nothing unfinished left
    }
}

// The real executable is stopped while it writes a long PDF.
TEST_F(Failures, AnExportKilledMidwayLeavesTheEarlierFile)
{
    const QString request = writeRequest(kWholeYear);
    // SIGTERM and SIGINT can be caught, and SIGKILL cannot. All three must leave the earlier file
    // whole.
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        const QString out = fixture.dir() + u"/anual.pdf"_s;
        {
            QFile good(out);
            ASSERT_TRUE(good.open(QIODevice::WriteOnly | QIODevice::Truncate));
            good.write("raport bun");
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(RV_EXECUTABLE),
                QStringList{u"export"_s} + wholeYear(request, out, u"pdf"_s));
        ASSERT_TRUE(p.waitForStarted());
        // Stopped once it is writing: its unfinished file has grown past its first pages.
        QElapsedTimer clock;
        clock.start();
        // The export counts as writing once its unfinished file, in the same folder as the output,
        // has passed 50000 bytes. The loop checks every 20 ms, for at most 60 seconds, and stops
        // early if the process ends.
        auto writing = [&] {
            const QStringList files = unfinished(fixture.dir());
            return !files.isEmpty() && QFileInfo(fixture.dir() + u'/' + files[0]).size() > 50000;
        };
        while (!writing() && p.state() == QProcess::Running && clock.elapsed() < 60000)
            QThread::msleep(20);
        ASSERT_EQ(p.state(), QProcess::Running) << "the export ended before it could be stopped";
        ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
        ASSERT_TRUE(p.waitForFinished(30000));
        // Even for SIGTERM and SIGINT, the run must end as killed by that same signal, with that
        // signal as its code.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.exitCode(), signal);
        // The output is never touched while the export runs, so the earlier contents survive a
        // stop at any point.
        EXPECT_EQ(readFile(out), u"raport bun"_s);
        // Only the signals that can be caught must clean up the unfinished file. After SIGKILL it
        // may remain.
        if (signal != SIGKILL) {
            EXPECT_TRUE(unfinished(fixture.dir()).isEmpty())
                << unfinished(fixture.dir()).join(u' ').toStdString();
        }
        // Removes whatever SIGKILL left, so the next signal's checks start with no unfinished
        // file.
        for (const QString &stray : unfinished(fixture.dir()))
            QFile::remove(fixture.dir() + u'/' + stray);
    }
}

} // namespace
