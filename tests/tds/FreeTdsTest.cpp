// FreeTDS, the ODBC driver every office reaches SQL Server with, end to end against the TDS
// listener: the module's batch exports, its lists, a stop in the viewer, a refused login and a
// connection that asks for encryption the server does not offer.

#include "CodePage.h"
#include "ListenerProcess.h"
#include "ReadBack.h"
#include "ScriptedMesaje.h"

#include "binding/ReportBuild.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "demo/DemoDatabase.h"
#include "lookup/FilterPanel.h"
#include "lookup/LookupSql.h"
#include "query/Request.h"
#include "report/Report.h"
#include "viewer/Crw.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;
using tdstest::ListenerProcess;

namespace {

class FreeTds : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        demo::Options options;
        options.lines = 20000;
        demo::generate(s_dir->filePath(u"demo.db"_s), options);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (!tdstest::freeTdsPresent())
            GTEST_SKIP() << "FreeTDS's ODBC driver (tdsodbc) is not installed";
    }

    static QString demoFile() { return s_dir->filePath(u"demo.db"_s); }
    static QString embedded() { return u"Driver=SQLite3;Database="_s + demoFile(); }

    QString writeRequest(const QByteArray &json)
    {
        const QString path = m_out.filePath(u"request-%1.json"_s.arg(++m_requests));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        return path;
    }

    // The batch export of a request with the connection string on standard input, as cron runs it.
    ProgramRun exportCsv(const QString &connection, const QString &request, const QStringList &more,
                         const QString &out)
    {
        return runProgram(QStringLiteral(RV_EXECUTABLE),
                          QStringList{u"export"_s, u"--request"_s, request, u"--out"_s, out,
                                      u"--format"_s, u"csv"_s} +
                              more,
                          connection.toUtf8() + '\n', {{u"XDG_RUNTIME_DIR"_s, QString()}});
    }

    // One value of the demo database, read straight from the file.
    static QString demoValue(const char *sql)
    {
        sqlite3 *handle = nullptr;
        sqlite3_stmt *stmt = nullptr;
        QString value;
        if (sqlite3_open_v2(demoFile().toUtf8().constData(), &handle, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
        return value;
    }

    static QTemporaryDir *s_dir;
    QTemporaryDir m_out;
    int m_requests = 0;
};

QTemporaryDir *FreeTds::s_dir = nullptr;

QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every row of a statement, cells as the recordset shows them.
std::vector<QStringList> rowsOf(db::Connection &connection, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, connection);
    std::vector<QStringList> rows;
    for (int i = 0; i < rs.recordCount(); ++i) {
        QStringList row;
        for (int c = 0; c < rs.fieldCount(); ++c)
            row << rs.visibleValue(i, c).toString();
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// Texts with Romanian letters, nvarchar and varchar columns, decimal(18,4) figures, float sums,
// datetime columns, bit flags: the same bytes through FreeTDS as from the embedded engine.
TEST_F(FreeTds, ExportsWriteTheSameCsvAsTheEmbeddedPath)
{
    ListenerProcess listener(demoFile());
    struct Case
    {
        const char *name;
        QByteArray request;
        QStringList more;
        // What the export must hold for the case to mean something: Romanian letters, or
        // figures with the four decimals of the host's decimal(18,4) columns.
        const char *mustMatch;
    };
    const Case cases[] = {
        {"summary by agent and group",
         R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
             "lstSel": ["Cod Agent", "Grupa Produs"]})",
         {},
         "[ăâîșțĂÂÎȘȚ]"},
        {"detailed",
         R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-05-01", "Ladata": "2026-06-30"})",
         {},
         ",[0-9]+\\.[0-9]{4},"},
        {"summary in EUR by client",
         R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
             "CmbValuta": "EUR", "lstSel": ["Cod Client"]})",
         {},
         "[ăâîșțĂÂÎȘȚ]"},
        {"comparison with the period before",
         R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
             "lstSel": ["Grupa Produs"], "cmbComparatie": "perioada precedenta"})",
         {},
         "LACT"},
        {"drill into one group",
         R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
             "lstSel": ["Grupa Produs"]})",
         {u"--drill"_s, u"Grupa Produs=ALCO"_s},
         ",[0-9]+\\.[0-9]{4},"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString request = writeRequest(c.request);
        const QString viaSqlite = m_out.filePath(u"embedded.csv"_s);
        const QString viaTds = m_out.filePath(u"freetds.csv"_s);
        const ProgramRun a = exportCsv(embedded(), request, c.more, viaSqlite);
        ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
        const ProgramRun b = exportCsv(listener.connectionString(), request, c.more, viaTds);
        ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
        const QByteArray expected = readAllOf(viaSqlite);
        EXPECT_GT(expected.count('\n'), 3);
        EXPECT_EQ(readAllOf(viaTds), expected);
        EXPECT_TRUE(QString::fromUtf8(expected).contains(
            QRegularExpression(QString::fromUtf8(c.mustMatch))));
    }
    // The statements reached the listener, not a file behind the driver's back.
    EXPECT_TRUE(listener.log().contains(u"batch: SELECT"_s));
}

// Every list of the window, with nothing typed, gives the same rows through FreeTDS.
TEST_F(FreeTds, ListsOpenThroughFreeTds)
{
    ListenerProcess listener(demoFile());
    db::Connection sqlite, tds;
    sqlite.setConnectionString(embedded());
    sqlite.open();
    tds.setConnectionString(listener.connectionString());
    tds.open();
    ASSERT_EQ(tds.dialect(), db::Dialect::SqlServer);
    for (int f = 0; f < lookup::kFieldCount; ++f) {
        const auto field = lookup::Field(f);
        SCOPED_TRACE(lookup::fieldName(field).toStdString());
        const QString sql = lookup::lookupStatement(field, {});
        const auto expected = rowsOf(sqlite, sql);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(rowsOf(tds, sql), expected);
    }
}

// A name typed with letters code page 1252 lacks finds its row through FreeTDS as it does on the
// embedded engine, for every list that searches by name.
TEST_F(FreeTds, SearchesWithRomanianLettersFindTheirRows)
{
    ListenerProcess listener(demoFile());
    db::Connection sqlite, tds;
    sqlite.setConnectionString(embedded());
    sqlite.open();
    tds.setConnectionString(listener.connectionString());
    tds.open();
    struct Case
    {
        lookup::Field field;
        const char *name;
    };
    const Case cases[] = {
        {lookup::Field::Producator,
         "SELECT Denumire FROM CPP WHERE Denumire GLOB '*[ășțȘȚ]*' ORDER BY 1"},
        {lookup::Field::CodProdus,
         "SELECT [Denumire Produs] FROM CoduriProdus WHERE [Denumire Produs] GLOB '*[ășțȘȚ]*' "
         "ORDER BY 1"},
        {lookup::Field::CodClient,
         "SELECT [Denumire Magazin] FROM Magazine WHERE Inactiv = 0 AND [Denumire Magazin] GLOB "
         "'*[ășțȘȚ]*' ORDER BY 1"},
        {lookup::Field::CodAgent,
         "SELECT [Denumire Agent] FROM Agenti WHERE Inactiv = 0 AND [Denumire Agent] GLOB "
         "'*[ășțȘȚ]*' ORDER BY 1"},
    };
    for (const Case &c : cases) {
        const QString name = demoValue(c.name);
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(name.isEmpty());
        lookup::FilterValues values;
        values.text(c.field) = name;
        const QString sql = lookup::lookupStatement(c.field, values);
        const auto expected = rowsOf(sqlite, sql);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(rowsOf(tds, sql), expected);
    }
}

// The listener converts a plain literal through the database's code page, as SQL Server does,
// and keeps an N'…' literal as typed; varchar columns come back in that code page.
TEST_F(FreeTds, PlainLiteralsLoseTheLettersTheCodePageLacks)
{
    struct Case
    {
        QString codePage;
        QString plain;
    };
    for (const Case &c : {Case{u"1252"_s, u"?tef?nescu M?d?lina â"_s},
                          Case{u"1250"_s, u"?tefănescu Mădălina â"_s}}) {
        SCOPED_TRACE(c.codePage.toStdString());
        ListenerProcess listener(demoFile(), {u"--code-page"_s, c.codePage});
        db::Connection tds;
        tds.setConnectionString(listener.connectionString());
        tds.open();
        const auto rows = rowsOf(tds, u"SELECT 'Ștefănescu Mădălina â' AS a, "
                                      u"N'Ștefănescu Mădălina â' AS b"_s);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], (QStringList{c.plain, u"Ștefănescu Mădălina â"_s}));
    }
}

// A missing table and a refused right reach the module with SQL Server's numbers and texts.
TEST_F(FreeTds, MissingTableAndRefusedRightCarryTheServersNumbers)
{
    ListenerProcess listener(demoFile(), {u"--deny"_s, u"Tip Client"_s});
    db::Connection tds;
    tds.setConnectionString(listener.connectionString());
    tds.open();
    struct Case
    {
        QString sql;
        long number;
        QString text;
    };
    const Case cases[] = {
        {lookup::lookupStatement(lookup::Field::TipClient, {}), 229,
         u"The SELECT permission was denied on the object 'Tip Client', database 'rapoarte', "
         u"schema 'dbo'."_s},
        {u"SELECT * FROM TipuriClienti"_s, 208, u"Invalid object name 'TipuriClienti'."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        try {
            rowsOf(tds, c.sql);
            ADD_FAILURE() << "no error";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_TRUE(e.description().contains(c.text)) << e.what();
        }
    }
    // The connection goes on serving after both.
    EXPECT_FALSE(rowsOf(tds, lookup::lookupStatement(lookup::Field::CatClient, {})).empty());
}

// A list whose statement fails shows the server's error, number and text, and keeps "Nu s-au
// gasit inregistrari !!" for an empty result: a forgotten GRANT must not look like empty data.
TEST_F(FreeTds, AListShowsAMissingTableOrARefusedRight)
{
    ListenerProcess listener(demoFile(), {u"--deny"_s, u"Tip Client"_s});
    struct Host : lookup::Host
    {
        db::Connection database;
        QString soc;
        ScriptedMesaje mesaje;
        db::Connection &connection() override { return database; }
        QString companyPrefix() override { return soc; }
        window::Mesaje &messages() override { return mesaje; }
        void confirmExit() override {}
        void unloadWindow() override {}
    } host;
    host.database.setConnectionString(listener.connectionString());
    host.database.open();
    // The controls the panel attaches to, named as the window names them.
    QWidget root;
    auto *frame = new QWidget(&root);
    frame->setObjectName(u"frmEnable"_s);
    for (int f = 0; f < lookup::kFieldCount; ++f)
        (new QLineEdit(frame))->setObjectName(lookup::fieldName(lookup::Field(f)));
    (new QComboBox(frame))->setObjectName(u"cmbCategorie"_s);
    auto *gridFrame = new QGroupBox(&root);
    gridFrame->setObjectName(u"fraGrid"_s);
    (new QTableView(gridFrame))->setObjectName(u"Grid"_s);
    lookup::FilterPanel panel(&root, host);

    struct Case
    {
        lookup::Field field;
        QString soc;
        QString number;
        QString text;
    };
    const Case cases[] = {
        {lookup::Field::TipClient, QString(), u"229"_s,
         u"The SELECT permission was denied on the object 'Tip Client'"_s},
        {lookup::Field::Producator, u"Nosuch"_s, u"208"_s, u"Invalid object name 'NosuchCPP'."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        host.soc = c.soc;
        host.mesaje.calls.clear();
        EXPECT_FALSE(panel.runLookup(c.field));
        ASSERT_EQ(host.mesaje.calls.size(), 1);
        const QString shown = host.mesaje.calls.front().text;
        EXPECT_TRUE(shown.contains(c.number)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.text)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(tdstest::kPassword));
    }
}

TEST_F(FreeTds, WrongPasswordGivesTheServersMessageWithoutThePassword)
{
    ListenerProcess listener(demoFile());
    const QString request = writeRequest(
        R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31"})");
    const QString wrong = u"Gresita#1"_s;
    const ProgramRun r =
        exportCsv(listener.connectionString(wrong), request, {}, m_out.filePath(u"x.csv"_s));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"18456"_s)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"Login failed for user 'raport'."_s)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(wrong)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(m_out.filePath(u"x.csv"_s)));
    EXPECT_TRUE(listener.log().contains(u"login refused: raport"_s));
}

TEST_F(FreeTds, EncryptionTheServerDoesNotOfferIsRefusedClearly)
{
    ListenerProcess listener(demoFile());
    const QString request = writeRequest(
        R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31"})");
    const ProgramRun r =
        exportCsv(listener.connectionString(tdstest::kPassword, u";Encryption=require"_s), request,
                  {}, m_out.filePath(u"x.csv"_s));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"Serverul nu a acceptat conexiunea criptata pe care o cere "
                               u"sirul de conectare (Encryption=require)"_s))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(tdstest::kPassword)) << r.err.toStdString();
    EXPECT_TRUE(listener.log().contains(u"prelogin: the client asks for encryption"_s));
    EXPECT_FALSE(listener.log().contains(u"\nlogin: raport"_s));
}

// A listener that requires encryption it cannot give refuses the login; the module says the
// connection failed, with the number it gives a connection that cannot be used.
TEST_F(FreeTds, AServerThatRequiresEncryptionIsNotLoggedInto)
{
    ListenerProcess listener(demoFile(), {u"--require-encryption"_s});
    const QString request = writeRequest(
        R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31"})");
    const ProgramRun r =
        exportCsv(listener.connectionString(), request, {}, m_out.filePath(u"x.csv"_s));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"Adaptive Server connection failed"_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(m_out.filePath(u"x.csv"_s)));
    EXPECT_TRUE(listener.log().contains(u"refused: encryption required"_s));
    EXPECT_FALSE(listener.log().contains(u"\nlogin: raport"_s));
}

// A statement past the export's time limit ends the run with its own code and number, long before
// the server would have answered, and leaves no file; closing the connection is what stops the
// statement on the server.
TEST_F(FreeTds, StatementTimeLimitEndsADelayedStatement)
{
    ListenerProcess listener(demoFile(),
                             {u"--delay-ms"_s, u"60000"_s, u"--delay-match"_s, u"Linii_IESIRI"_s});
    const QString request = writeRequest(
        R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31"})");
    QElapsedTimer timer;
    timer.start();
    const ProgramRun r = exportCsv(listener.connectionString(), request, {u"--timeout"_s, u"2"_s},
                                   m_out.filePath(u"x.csv"_s));
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains(u"-2147220956"_s)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(tdstest::kPassword));
    EXPECT_FALSE(QFile::exists(m_out.filePath(u"x.csv"_s)));
    EXPECT_TRUE(listener.log().contains(u"Linii_IESIRI"_s));
}

// The viewer's stop reaches the server as an attention, half-way through the rows of a long
// detailed report and while the server is still computing its first row; the report keeps the
// rows it has and the connection serves the next statement.
TEST_F(FreeTds, StopInTheViewerCancelsALongDetailedReport)
{
    struct Case
    {
        const char *name;
        QStringList listenerOptions;
        bool rowsFirst; // the stop waits for the first rows, else it comes while none has come
    };
    const Case cases[] = {
        {"half-way through the rows", {}, true},
        {"while the server computes",
         {u"--delay-ms"_s, u"60000"_s, u"--delay-match"_s, u"Linii_IESIRI"_s},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListenerProcess listener(demoFile(), c.listenerOptions);
        db::Connection tds;
        tds.setConnectionString(listener.connectionString());
        tds.open();
        query::Request request;
        request.reportKind = u"Detaliat"_s;
        request.fromDate = QDate(2026, 1, 1);
        request.toDate = QDate(2027, 1, 31);
        request.currency = u"Lei"_s;
        request.currencies = {u"Lei"_s, u"EUR"_s, u"USD"_s, u"GBP"_s};
        request.documentSelection = u"Avize si Facturi"_s;
        request.levels = {u"Cod Client"_s};
        db::Command command{&tds, QString()};
        std::unique_ptr<report::Report> r = binding::buildReport(request, u"Zilnic"_s, command);

        ScriptedMesaje messages;
        report::Crw crw;
        crw.resize(1000, 800);
        crw.setMessages(&messages);
        crw.show();
        crw.setReport(r.get());
        QElapsedTimer timer;
        timer.start();
        crw.view();
        QTimer press;
        press.setInterval(c.rowsFirst ? 0 : 500);
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (c.rowsFirst && r->rowCount() == 0)
                return;
            press.stop();
            crw.action(u"cmdStop"_s)->trigger();
        });
        press.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !press.isActive(); }, 60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !crw.busy(); }, 30000));
        EXPECT_TRUE(r->wasStopped());
        if (c.rowsFirst) {
            EXPECT_GT(r->rowCount(), 0u);
            EXPECT_LT(r->rowCount(), 15000u);
        } else {
            EXPECT_EQ(r->rowCount(), 0u);
            EXPECT_LT(timer.elapsed(), 30000);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return listener.log().contains(u"attention"_s); }, 10000))
            << listener.log().right(2000).toStdString();
        EXPECT_EQ(rowsOf(tds, u"SELECT An FROM An"_s), (std::vector<QStringList>{{u"2026"_s}}));
    }
}

// How the listener reads a batch's literals: only a plain literal goes through the code page, and
// quotes inside names, comments and doubled quotes do not start or end one.
TEST(TdsLiterals, OnlyPlainLiteralsGoThroughTheCodePage)
{
    const tds::CodePage cp1252(1252);
    struct Case
    {
        QString sql;
        QString expected;
    };
    const Case cases[] = {
        {u"SELECT 'Ștefan', N'Ștefan', n'ț'"_s, u"SELECT '?tefan', 'Ștefan', 'ț'"_s},
        {u"WHERE [Denumire Magazin] Like 'Mădă%'"_s, u"WHERE [Denumire Magazin] Like 'M?d?%'"_s},
        // A name ending in N before a quote is not a prefix; é and â are in code page 1252.
        {u"SELECT TVAN'ș' , 'é â'"_s, u"SELECT TVAN'?' , 'é â'"_s},
        {u"SELECT 'it''s ș', [a'ș], \"b'ș\""_s, u"SELECT 'it''s ?', [a'ș], \"b'ș\""_s},
        {u"SELECT 1 -- 'ș\n, 'ș' /* 'ț' */"_s, u"SELECT 1 -- 'ș\n, '?' /* 'ț' */"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tds::convertLiterals(c.sql, cp1252), c.expected) << c.sql.toStdString();
    const tds::CodePage cp1250(1250);
    EXPECT_EQ(tds::convertLiterals(u"'Ștefănescu ş'"_s, cp1250), u"'?tefănescu ş'"_s);
    EXPECT_EQ(cp1250.encode(u"ăș"_s), QByteArray("\xE3?"));
}
