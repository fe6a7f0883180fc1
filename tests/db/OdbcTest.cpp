// The ODBC path through the real driver manager: the SQLite ODBC driver stands in for the server,
// with the module's T-SQL functions loaded into it as an extension.
#include "db/Odbc.h"
#include "binding/ReportBuild.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/SqliteDialect.h"
#include "export/Formats.h"
#include "report/DataStore.h"
#include "report/Report.h"
#include "tests/query/Fixture.h"
#include "tests/query/SalesFixture.h"

#include "SqliteFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kDriver = u"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"_s;

QString odbcString(const QString &file)
{
    return u"Driver=%1;Database=%2;LoadExt=%3"_s.arg(kDriver, file,
                                                     QString::fromUtf8(RV_TSQL_EXTENSION));
}

struct Read
{
    QStringList names;
    std::vector<std::vector<std::optional<std::string>>> rows; // numbers printed with %g
    int blockRows = 0;
};

// Every row of a statement through the ODBC row source, cells as text.
Read readAll(db::Connection &connection, const QString &sql, std::function<bool()> poll = nullptr)
{
    std::unique_ptr<report::RowSource> source =
        report::makeOdbcRowSource(*connection.odbcLink(), connection.nativeText(sql));
    if (poll)
        source->setPoll(std::move(poll));
    Read read;
    read.names = source->columnNames();
    while (source->next()) {
        std::vector<std::optional<std::string>> row;
        for (int c = 0; c < read.names.size(); ++c) {
            const report::Cell cell = source->cell(c);
            if (cell.type == report::Cell::Type::Null)
                row.emplace_back();
            else if (cell.type == report::Cell::Type::Number)
                row.emplace_back(
                    (QStringLiteral("#") + QString::number(cell.number, 'g', 15)).toStdString());
            else
                row.emplace_back(std::string(cell.utf8, std::size_t(cell.length)));
        }
        read.rows.push_back(std::move(row));
    }
    return read;
}

class OdbcRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(kDriver));
        m_fixture.exec(R"sql(
            CREATE TABLE Kinds (Nr INTEGER, Suma REAL, Nume VARCHAR(4000), Zi DATE, Nota TEXT);
            INSERT INTO Kinds VALUES (7, 12.25, 'Ştefan Ţăranu, „Bucureşti”', '2026-05-01', NULL);
            INSERT INTO Kinds VALUES (NULL, NULL, NULL, NULL, 'ăîâșț');
        )sql");
        m_connection.setConnectionString(odbcString(m_fixture.path()));
        m_connection.open();
        ASSERT_NE(m_connection.odbcLink(), nullptr);
    }
    SqliteFixture m_fixture;
    db::Connection m_connection;
};

// Texts come from the driver as UTF-16 and reach the report as UTF-8: runs of ASCII of every
// length between letters of two and three bytes.
TEST_F(OdbcRows, EveryColumnKindAndNulls)
{
    const Read read = readAll(m_connection, u"SELECT Nr, Suma, Nume, Zi, Nota FROM Kinds"_s);
    EXPECT_EQ(read.names, (QStringList{u"Nr"_s, u"Suma"_s, u"Nume"_s, u"Zi"_s, u"Nota"_s}));
    using Row = std::vector<std::optional<std::string>>;
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0],
              (Row{"#7", "#12.25", "Ştefan Ţăranu, „Bucureşti”", "2026-05-01", std::nullopt}));
    EXPECT_EQ(read.rows[1], (Row{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "ăîâșț"}));
}

TEST_F(OdbcRows, LongestTextTheSchemaAllows)
{
    // 4000 UTF-16 units, as SQL Server counts them: a letter outside the basic plane takes two.
    std::string text;
    for (int i = 0; i < 3997; ++i)
        text += "ș";
    text += "a\xF0\x9F\x98\x80";
    // A column of unbounded length gets room for at least 1024 characters; a text that does not
    // fit is an error, never a text cut short.
    m_fixture.exec("INSERT INTO Kinds (Nr, Nume, Nota) VALUES (3, '" + text + "', '" +
                   std::string(1024, 'x') + "'), (4, NULL, '" + std::string(4000, 'x') + "');");
    const Read read = readAll(m_connection, u"SELECT Nume, Nota FROM Kinds WHERE Nr = 3"_s);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0][0], text);
    EXPECT_EQ(read.rows[0][1], std::string(1024, 'x'));
    EXPECT_THROW(readAll(m_connection, u"SELECT Nota FROM Kinds WHERE Nr = 4"_s), db::Error);
}

// Rows counted and summed by hand: 1 + 2 + ... + n = n(n+1)/2, across block boundaries and
// around the ring of buffers more than once.
TEST_F(OdbcRows, ResultsAroundTheBlockSize)
{
    for (const int n : {1024, 1025, 2 * 1024 + 3, 7 * 1024 + 1}) {
        const QString sql = u"WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s "
                            u"WHERE k < %1) SELECT k FROM s"_s.arg(n);
        db::OdbcCursor cursor(*m_connection.odbcLink(), sql);
        cursor.columnNames();
        EXPECT_EQ(cursor.blockRows(), 1024);
        long long rows = 0, sum = 0;
        while (cursor.next()) {
            ++rows;
            sum += static_cast<long long>(cursor.number(0));
        }
        EXPECT_EQ(rows, n);
        EXPECT_EQ(sum, static_cast<long long>(n) * (n + 1) / 2);
    }
}

// A statement that fails after its first blocks fails the read with the engine's error, the same
// number and text as on the embedded engine.
TEST_F(OdbcRows, FailureAfterTheFirstBlocks)
{
    struct Case
    {
        const char *expression;
        long number;
        QString text;
    };
    const Case cases[] = {{"k / (k - 1500)", 8134, u"Divide by zero error encountered."_s},
                          {"CASE WHEN k = 2500 THEN abs(-9223372036854775807 - 1) ELSE k END", 0,
                           u"integer overflow"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        const QString sql =
            u"WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s "
            u"WHERE k < 3000) SELECT %1 AS x FROM s"_s.arg(QString::fromUtf8(c.expression));
        try {
            readAll(m_connection, sql);
            FAIL() << "read to the end";
        } catch (const db::Error &e) {
            if (c.number != 0) {
                EXPECT_EQ(e.number(), c.number);
                EXPECT_EQ(e.description(), c.text);
            } else {
                EXPECT_TRUE(e.description().contains(c.text)) << e.what();
            }
        }
    }
}

TEST_F(OdbcRows, StopWhileTheFirstRowIsComputedCancelsTheStatement)
{
    // Counting to a billion takes minutes; the stop comes after a few polls.
    int polls = 0;
    QElapsedTimer timer;
    timer.start();
    try {
        readAll(m_connection,
                u"WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < "
                u"1000000000) SELECT count(*) AS n FROM s"_s,
                [&] { return ++polls >= 5; });
        FAIL() << "the statement was not cancelled";
    } catch (const db::Error &) {
    }
    EXPECT_GE(polls, 5);
    // The connection serves the next statement.
    EXPECT_EQ(readAll(m_connection, u"SELECT Nr FROM Kinds WHERE Nr = 7"_s).rows.size(), 1u);
}

// A read left after its first row, while the driver has filled every buffer ahead of it, ends
// cleanly and leaves the connection to the next statement.
TEST_F(OdbcRows, ReadLeftHalfWayFreesTheConnection)
{
    const QString sql = u"WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k "
                        u"< 100000) SELECT k FROM s"_s;
    for (int i = 0; i < 3; ++i) {
        db::OdbcCursor cursor(*m_connection.odbcLink(), sql);
        ASSERT_TRUE(cursor.next());
        EXPECT_EQ(cursor.number(0), 1.0);
        if (i == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(readAll(m_connection, u"SELECT Nr FROM Kinds WHERE Nr = 7"_s).rows.size(), 1u);
}

TEST_F(OdbcRows, ReadCutShortByAnotherStatementFailsInsteadOfEnding)
{
    const QString sql = u"WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k "
                        u"< 3000) SELECT k FROM s"_s;
    db::OdbcCursor first(*m_connection.odbcLink(), sql);
    ASSERT_TRUE(first.next());
    db::OdbcCursor second(*m_connection.odbcLink(), sql);
    int rows = 0;
    while (second.next())
        ++rows;
    EXPECT_EQ(rows, 3000);
    EXPECT_THROW(first.next(), db::Error);
}

// The same report read through the embedded engine and through ODBC exports the same bytes.
TEST(OdbcReport, SameCsvAsTheEmbeddedEngine)
{
    HostDatabase database(kSalesFixture);
    struct Kind
    {
        QString kind;
        QString currency;
        QStringList levels;
    };
    const Kind kinds[] = {{u"Detaliat"_s, u"EUR"_s, {u"Cod Produs"_s, u"Data Documentului"_s}},
                          {u"Sumar"_s, u"Lei"_s, {u"Cod Client"_s, u"Cod Produs"_s}}};
    QTemporaryDir out;
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.kind.toStdString());
        query::Request request;
        request.reportKind = k.kind;
        request.fromDate = QDate(2003, 5, 1);
        request.toDate = QDate(2003, 5, 31);
        request.currency = k.currency;
        request.currencies = {u"Lei"_s, u"EUR"_s, u"USD"_s};
        request.documentSelection = u"Avize si Facturi"_s;
        request.temporaryExports = true;
        request.levels = k.levels;
        QByteArray csv[2];
        for (int path = 0; path < 2; ++path) {
            db::Connection connection;
            connection.setConnectionString(path == 0 ? database.connectionString()
                                                     : odbcString(database.file()));
            connection.open();
            ASSERT_EQ(connection.path(), path == 0 ? db::Path::EmbeddedSqlite : db::Path::Odbc);
            db::Command command{&connection, QString()};
            std::unique_ptr<report::Report> report =
                binding::buildReport(request, u"Zilnic"_s, command);
            report->run();
            const QString file = out.filePath(u"%1-%2.csv"_s.arg(k.kind).arg(path));
            exports::exportReport(*report, exports::kFormatCsv, file);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            csv[path] = f.readAll();
        }
        EXPECT_GT(csv[0].count('\n'), 2);
        EXPECT_EQ(csv[0], csv[1]);
    }
}

// A server that takes the connection and never answers: a small listener on the loopback.
class SilentServer
{
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("no listener");
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

TEST(OdbcLogin, ServerThatNeverAnswersTimesOutUnderAnySpellingOfTheKey)
{
    SilentServer server;
    for (const char *key : {"LoginTimeout", "ConnectionTimeout", "login_timeout", "Timeout"}) {
        SCOPED_TRACE(key);
        db::Connection connection;
        connection.setConnectionString(
            u"Driver=FreeTDS;Server=127.0.0.1;Port=%1;Database=Firma;UID=sa;PWD=Secret#42;"
            u"TDS_Version=7.4;%2=2"_s.arg(server.port())
                .arg(QString::fromUtf8(key)));
        QElapsedTimer timer;
        timer.start();
        try {
            connection.open();
            FAIL() << "opened";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.number(), db::kErrConnection);
            EXPECT_FALSE(e.description().isEmpty());
            EXPECT_FALSE(e.description().contains(u"Secret#42"_s));
        }
        // Two seconds asked for, and at most the watchdog's few seconds more.
        EXPECT_LT(timer.elapsed(), 2000 + 6000);
    }
}

// A data source's own Timeout holds when the string names that source and sets none itself.
TEST(OdbcLogin, ADataSourcesTimeoutIsHonoured)
{
    SilentServer server;
    SqliteFixture fixture;
    QFile ini(fixture.dir() + u"/odbc.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(u"[rv-silent]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=%1\nTDS_Version=7.4\n"
              u"Timeout=1\n"_s.arg(server.port())
                  .toUtf8());
    ini.close();
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
    db::Connection connection;
    connection.setConnectionString(u"DSN=rv-silent;UID=sa;PWD=Secret#42"_s);
    QElapsedTimer timer;
    timer.start();
    try {
        connection.open();
        ADD_FAILURE() << "opened";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.number(), db::kErrConnection) << e.description().toStdString();
    }
    // One second asked for, at most the watchdog's few more, and well short of the 15 without it.
    EXPECT_LT(timer.elapsed(), 1000 + 6000);
    qunsetenv("ODBCINI");
}

TEST(OdbcLogin, MissingSqliteFileIsRefusedAndNotCreated)
{
    SqliteFixture fixture;
    const QString absent = fixture.dir() + u"/absent.db"_s;
    // The file named by the string itself, or by a data source of the user's odbc.ini.
    QFile ini(fixture.dir() + u"/odbc.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(u"[rv-absent]\nDriver=%1\nDatabase=%2\n"_s.arg(kDriver, absent).toUtf8());
    ini.close();
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
    for (const QString &string :
         {u"Driver=%1;Database=%2"_s.arg(kDriver, absent),
          u"Driver=%1;Database=file:%2?mode=ro"_s.arg(kDriver, absent), u"DSN=rv-absent"_s}) {
        SCOPED_TRACE(string.toStdString());
        db::Connection connection;
        connection.setConnectionString(string);
        try {
            connection.open();
            ADD_FAILURE() << "opened";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.number(), db::kErrDatabaseFile);
            EXPECT_EQ(e.description(), u"Baza de date absent.db nu exista."_s);
        }
        EXPECT_FALSE(QFile::exists(absent));
    }
    qunsetenv("ODBCINI");
}

// Each way a connection cannot be opened has its own number, none of them the time-out's 3709.
TEST(OdbcLogin, EachCauseOfAFailedConnectionHasItsOwnNumber)
{
    SqliteFixture fixture;
    QFile ini(fixture.dir() + u"/odbc.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[rv-nolib]\nDriver=/nonexistent/libnone.so\n");
    ini.close();
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
    const struct
    {
        QString string;
        long number;
    } cases[] = {
        {u"DSN=rv-no-such-source;UID=sa;PWD=Secret#42"_s, db::kErrDataSourceNotFound},
        {u"Driver=No Such Driver;Server=x;PWD=Secret#42"_s, db::kErrDriverNotLoaded},
        {u"Driver=/nonexistent/libnone.so;PWD=Secret#42"_s, db::kErrDriverNotLoaded},
        {u"DSN=rv-nolib;PWD=Secret#42"_s, db::kErrDriverNotLoaded},
        {u"Driver=SQLite3;Database="_s + fixture.dir() + u"/absent.db"_s, db::kErrDatabaseFile},
        {u"Driver=SQLite3;Database="_s + fixture.dir(), db::kErrDatabaseFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.string.toStdString());
        db::Connection connection;
        connection.setConnectionString(c.string);
        try {
            connection.open();
            ADD_FAILURE() << "opened";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
            EXPECT_FALSE(e.description().contains(u"Secret#42"_s));
        }
    }
    qunsetenv("ODBCINI");
}

} // namespace

int main(int argc, char **argv)
{
    // As the module's own process does, before the fixtures' first SQLite file.
    db::configureSqlite();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
