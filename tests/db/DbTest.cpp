/*
 * Tests the database layer against a temporary SQLite file and, for the ODBC cases, through the
 * platform's driver manager. The suites check four areas: the rewriting of T-SQL into SQLite SQL
 * (concatenation, bracketed names, N-prefixed literals, nolock hints, division), the STR and LEN
 * helpers, recordsets opened on statements or bare table names with a filter and a model over
 * them, and connection strings. For connection strings they check engine choice, password masking
 * in error text, the login timeout's bounds and the refusal of unusable embedded files.
 * SqliteConnection tests get a fresh file and an open connection from SetUp, while the other tests
 * build their own fixture and connection.
 */
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/RecordsetModel.h"
#include "db/Secrets.h"
#include "db/SqliteDialect.h"

#include "SqliteFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QSqlQuery>
#include <QVariant>

namespace {

// One rewrite case; name becomes the test's suffix through the instantiation's name generator, so
// each must be unique and made only of letters, digits and underscores.
struct TranslationCase
{
    const char *name;
    // The expected text is compared exactly, whitespace included: removing a nolock hint keeps the
    // blanks around it, so "[Curs Valutar] with(nolock) RIGHT" becomes "[Curs Valutar]  RIGHT"
    // with two blanks.
    const char *tsql;
    const char *sqlite;
};

class Translation : public ::testing::TestWithParam<TranslationCase>
{};

TEST_P(Translation, RewritesOnlyOutsideLiteralsAndNames)
{
    const TranslationCase &c = GetParam();
    EXPECT_EQ(db::translateToSqlite(QString::fromUtf8(c.tsql)).toStdString(), c.sqlite);
}

// A '+' turns into '||' only within a chain that holds a string literal, and a comma ends the
// chain. Division by a column, call, CASE, group or zero becomes tsql_divide(dividend,divisor),
// taking the whole multiplicative term on its left as the dividend. Division by a nonzero number
// stays as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, Translation,
    ::testing::Values(
        TranslationCase{"literal_right", "SELECT a + 'x' FROM t", "SELECT a || 'x' FROM t"},
        TranslationCase{"literal_left", "SELECT 'x'+a FROM t", "SELECT 'x'||a FROM t"},
        TranslationCase{"numbers_stay", "SELECT a + 1, b+c FROM t", "SELECT a + 1, b+c FROM t"},
        TranslationCase{"plus_inside_literal", "SELECT 'a+b' + c, 'd + e' FROM t",
                        "SELECT 'a+b' || c, 'd + e' FROM t"},
        TranslationCase{"quote_inside_literal", "SELECT 'it''s' + a FROM t",
                        "SELECT 'it''s' || a FROM t"},
        TranslationCase{"bracketed_name", "SELECT [a+b] + 1, [x y].[z+] + '-' FROM [t+u]",
                        "SELECT [a+b] + 1, [x y].[z+] || '-' FROM [t+u]"},
        TranslationCase{"chain", "SELECT a + b + '  ' + c.[d e] FROM t",
                        "SELECT a || b || '  ' || c.[d e] FROM t"},
        TranslationCase{
            "call_then_literal",
            "(STR([C].[Agent],LEN([C].[Agent]),0) + '; ' + Agenti.[Denumire Agent]) As X",
            "(STR([C].[Agent],LEN([C].[Agent]),0) || '; ' || Agenti.[Denumire Agent]) As X"},
        TranslationCase{"parenthesised_concatenation", "SELECT a + (b + 'x') FROM t",
                        "SELECT a || (b || 'x') FROM t"},
        TranslationCase{"chain_ends_at_comma", "SELECT a + 'x', b + c FROM t",
                        "SELECT a || 'x', b + c FROM t"},
        TranslationCase{"unicode_literals_lose_their_prefix",
                        "SELECT a FROM t WHERE x Like N'Ștef%' AND y = n'O''ă' + 'N' AND IN'z'",
                        "SELECT a FROM t WHERE x Like 'Ștef%' AND y = 'O''ă' || 'N' AND IN'z'"},
        TranslationCase{"nolock_any_case",
                        "FROM [Curs Valutar] with(nolock) RIGHT JOIN C WITH ( NOLOCK ) ON x",
                        "FROM [Curs Valutar]  RIGHT JOIN C  ON x"},
        TranslationCase{"escaped_bracket", "SELECT [Curs Valutar].[E]]R] FROM t",
                        "SELECT [Curs Valutar].\"E]R\" FROM t"},
        TranslationCase{"nolock_in_literal", "SELECT 'with(nolock)' FROM t",
                        "SELECT 'with(nolock)' FROM t"},
        TranslationCase{"division_by_column", "SELECT a/b, 'x/y' FROM t",
                        "SELECT tsql_divide(a,b), 'x/y' FROM t"},
        TranslationCase{"division_by_nonzero_number_stays", "SELECT a/100, b / 1.5, c/0 FROM t",
                        "SELECT a/100, b / 1.5, tsql_divide(c,0) FROM t"},
        TranslationCase{"dividend_is_the_whole_term",
                        "SELECT x - (-1)*[L].[Pret]*(1-d/100)/C.[Bucati La Bax]*f FROM t",
                        "SELECT x - tsql_divide((-1)*[L].[Pret]*(1-d/100),C.[Bucati La Bax])*f "
                        "FROM t"},
        TranslationCase{"left_associative", "SELECT a/b/c FROM t",
                        "SELECT tsql_divide(tsql_divide(a,b),c) FROM t"},
        TranslationCase{"divisor_case_call_or_group",
                        "SELECT x/ CASE WHEN y=1 THEN z END + 1, p/LEN(q), r/(s-1) FROM t",
                        "SELECT tsql_divide(x, CASE WHEN y=1 THEN z END) + 1, "
                        "tsql_divide(p,LEN(q)), tsql_divide(r,(s-1)) FROM t"},
        TranslationCase{"quotient_after_literal", "SELECT 'a' + x/y FROM t",
                        "SELECT 'a' || tsql_divide(x,y) FROM t"}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// A long chain whose literal stands at its far end turns every '+' of it, however long.
TEST(TranslationChains, LongChainsTurnWhole)
{
    // With terms = 2 the input is "SELECT a0 + a1 + 'x' FROM t" and the expected text is "SELECT
    // a0 || a1 || 'x' FROM t". The literal sits after every column, so it must reach back to a0.
    for (const int terms : {2, 8000}) {
        QString tsql = QStringLiteral("SELECT a0");
        QString expected = tsql;
        for (int i = 1; i < terms; ++i) {
            tsql += QStringLiteral(" + a%1").arg(i);
            expected += QStringLiteral(" || a%1").arg(i);
        }
        tsql += QStringLiteral(" + 'x' FROM t");
        expected += QStringLiteral(" || 'x' FROM t");
        // Streaming terms names which of the two sizes failed.
        EXPECT_EQ(db::translateToSqlite(tsql), expected) << terms;
    }
}

// One STR call: the result is exactly length characters wide, right-aligned with blanks, rounded
// to decimals places when the width allows.
struct StrCase
{
    double value;
    int length;
    int decimals;
    const char *expected;
};

// Results as T-SQL documents them for STR(float, length, decimal).
TEST(TsqlFunctions, StrMatchesTsql)
{
    // Traced: 123.45 in width 2 cannot show the three integer digits, so it gives "**". 1234.5678
    // in width 6 keeps one decimal, "1234.6", because two would not fit. -2.5 rounds away from
    // zero to -3 and is padded to "  -3".
    const StrCase cases[] = {{123.45, 6, 1, " 123.5"},
                             {123.45, 2, 2, "**"},
                             {123.0, 8, 3, " 123.000"},
                             {3.147, 5, 2, " 3.15"},
                             {12, 2, 0, "12"},
                             {123.45, 10, 0, "       123"},
                             {1234.5678, 7, 2, "1234.57"},
                             {1234.5678, 6, 2, "1234.6"},
                             {-2.5, 4, 0, "  -3"},
                             {7, 1, 0, "7"},
                             {99.6, 2, 0, "**"}};
    for (const StrCase &c : cases)
        EXPECT_EQ(db::tsqlStr(c.value, c.length, c.decimals).toStdString(), c.expected)
            << c.value << ", " << c.length << ", " << c.decimals;
}

TEST(TsqlFunctions, LenIgnoresTrailingBlanksOnly)
{
    // Only blanks at the end are dropped, a null string counts 0, and the count is in characters,
    // so the three-letter "ăîș" is 3 and not its UTF-8 byte count.
    EXPECT_EQ(db::tsqlLen(QStringLiteral("abc  ")), 3);
    EXPECT_EQ(db::tsqlLen(QStringLiteral("  abc")), 5);
    EXPECT_EQ(db::tsqlLen(QString()), 0);
    EXPECT_EQ(db::tsqlLen(QStringLiteral("ăîș")), 3);
}

// Each test gets its own database file: Depozite has two rows, [Curs Valutar] has columns but no
// rows, and Gol is the empty target of the write attempt.
class SqliteConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables are created before the connection opens, on the fixture's own handle.
        fixture.exec("CREATE TABLE Depozite (Depozit INTEGER, [Denumire Depozit] TEXT);"
                     "INSERT INTO Depozite VALUES (3, 'Central'), (12, 'Magazin Brașov');"
                     "CREATE TABLE [Curs Valutar] (Id INTEGER, Data TEXT, EUR REAL, Validat INT);"
                     "CREATE TABLE Gol (a TEXT);");
        connection.setConnectionString(fixture.connectionString());
        connection.open();
    }

    // Declared before connection, so the fixture is built first and destroyed last, outliving the
    // connection that reads its file.
    SqliteFixture fixture;
    db::Connection connection;
};

TEST_F(SqliteConnection, RunsTsqlWithStrLenAndConcatenation)
{
    db::Recordset rs;
    // len(3) is 1 and len(12) is 2, so str gives "3" and "12" with no padding. The ' - ' literal
    // makes the whole chain a concatenation.
    rs.open(QStringLiteral(" SELECT str(Depozite.Depozit,len(Depozite.Depozit),0) + ' - ' + "
                           "Depozite.[Denumire Depozit] FROM Depozite"),
            connection);
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("3 - Central"));
    rs.moveNext();
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("12 - Magazin Brașov"));
    rs.moveNext();
    // Past the last row eof is true, and reading a value there throws db::Error instead of
    // returning an empty value.
    EXPECT_TRUE(rs.eof());
    EXPECT_THROW(rs.value(0), db::Error);
}

TEST_F(SqliteConnection, IsReadOnly)
{
    EXPECT_EQ(connection.path(), db::Path::EmbeddedSqlite);
    // The embedded path is opened read-only, so a write fails with db::Error.
    EXPECT_THROW(connection.run(QStringLiteral("INSERT INTO Gol VALUES ('x')")), db::Error);
}

TEST_F(SqliteConnection, TableNameOpensColumnsInOrder)
{
    db::Recordset rs;
    // A bare bracketed table name opens the whole table with its columns in declared order. On an
    // empty table bof and eof are both true at once.
    rs.open(QStringLiteral("[Curs Valutar]"), connection);
    EXPECT_EQ(rs.fieldNames(), (QStringList{QStringLiteral("Id"), QStringLiteral("Data"),
                                            QStringLiteral("EUR"), QStringLiteral("Validat")}));
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 0);
}

TEST_F(SqliteConnection, FailingStatementRaisesDatabaseText)
{
    try {
        // The description carries the database's own text, which names the missing table.
        connection.run(QStringLiteral("SELECT * FROM NuExista"));
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("NuExista"))) << e.what();
    }
}

// A statement's error never carries the connection string's password, whether the statement ran
// alone or filled a recordset (a lookup); here SQLite echoes the table's name, which holds it.
TEST(ConnectionString, StatementErrorsLeaveThePasswordOut)
{
    SqliteFixture fixture;
    fixture.exec("CREATE TABLE t (a TEXT);");
    db::Connection connection;
    // The password is added as one more key, and the statement names a table spelled like that key
    // and value, so the database's error echoes it back.
    connection.setConnectionString(fixture.connectionString() + QStringLiteral(";PWD=Geheim#9"));
    connection.open();
    const QString statement = QStringLiteral("SELECT * FROM [PWD=Geheim#9]");
    // The error is reported in SQL Server's wording with number 208, and the password's value is
    // starred.
    const QString expected = QStringLiteral("Invalid object name 'PWD=***'.");
    try {
        connection.run(statement);
        // ADD_FAILURE, unlike FAIL, lets the test go on to the recordset path below.
        ADD_FAILURE() << "no error";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.number(), 208);
        EXPECT_EQ(e.description(), expected);
    }
    try {
        // A recordset filling from the same statement must mask its error the same way.
        db::Recordset rs;
        rs.open(statement, connection);
        ADD_FAILURE() << "no error";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.description(), expected);
    }
}

TEST(Recordset, FilterLikeOnOneColumn)
{
    SqliteFixture fixture;
    // 'lapte' is lowercase so that a pattern's case can be shown not to matter.
    fixture.exec("CREATE TABLE G ([Grupa Produs] TEXT, Descriere TEXT);"
                 "INSERT INTO G VALUES ('LACT', 'Lactate'), ('LEG', 'Legume'), ('lapte', 'x'),"
                 "('PAINE', 'Paine');");
    db::Connection connection;
    connection.setConnectionString(fixture.connectionString());
    connection.open();
    db::Recordset rs;
    // ORDER BY 1 with SQLite's binary ordering puts uppercase first: LACT, LEG, PAINE, lapte.
    rs.open(QStringLiteral("SELECT * FROM G ORDER BY 1"), connection);
    db::RecordsetModel model;
    model.setRecordset(&rs);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Grupa Produs"));

    // The filter narrows the open recordset in place. The model only follows after refresh, and
    // the current row becomes the first match, LACT.
    rs.setFilter(QStringLiteral("[Grupa Produs] Like 'la%'"));
    model.refresh();
    EXPECT_EQ(rs.recordCount(), 2); // LACT and lapte: Like ignores case
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("LACT"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("lapte"));

    // '%ine' matches only Paine's description. 'LEG' without a wildcard is a whole-value match,
    // and a pattern with no match leaves the recordset at eof.
    rs.setFilter(QStringLiteral("[Descriere] Like '%ine'"));
    EXPECT_EQ(rs.recordCount(), 1);
    rs.setFilter(QStringLiteral("[Grupa Produs] Like 'LEG'"));
    EXPECT_EQ(rs.recordCount(), 1);
    rs.setFilter(QStringLiteral("[Grupa Produs] Like 'ZZ%'"));
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(rs.eof());

    // An unbalanced quote and an unknown column are both refused with db::Error, and clearFilter
    // brings back all four rows.
    EXPECT_THROW(rs.setFilter(QStringLiteral("[Grupa Produs] Like 'a'b%'")), db::Error);
    EXPECT_THROW(rs.setFilter(QStringLiteral("[Nimic] Like 'a%'")), db::Error);
    rs.clearFilter();
    EXPECT_EQ(rs.recordCount(), 4);
}

TEST(ConnectionString, PicksTheEngineFromTheDriverKey)
{
    // Only a Driver key naming SQLite3, in any case and possibly braced, gives the file, with
    // blanks around keys and values trimmed. "SQLite", another driver or a missing Database key
    // give an empty string.
    EXPECT_EQ(db::embeddedSqliteFile(QStringLiteral("Driver=SQLite3;Database=/tmp/a.db")),
              QStringLiteral("/tmp/a.db"));
    EXPECT_EQ(db::embeddedSqliteFile(QStringLiteral("DRIVER={sqlite3}; DATABASE = /tmp/b c.db ;")),
              QStringLiteral("/tmp/b c.db"));
    EXPECT_EQ(db::embeddedSqliteFile(QStringLiteral("Driver=SQLite;Database=/tmp/a.db")),
              QString());
    EXPECT_EQ(db::embeddedSqliteFile(QStringLiteral("Driver=FreeTDS;Server=h;Database=x")),
              QString());
    EXPECT_EQ(db::embeddedSqliteFile(QStringLiteral("Driver=SQLite3")), QString());
}

struct Masking
{
    const char *connectionString;
    const char *driverText;
    const char *shown;
};

// The message a driver gives is left as it is, whatever the password, except for the value after
// a password key; starring every occurrence of the password's text would spell it out instead.
TEST(ConnectionString, SecretsLeaveTheDriversTextAndTakeOutPasswordValues)
{
    // This message holds "Server", "able" and "FreeTDS", which the first cases use as passwords,
    // so starring each occurrence of the password would mark those words.
    const char *unavailable = "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is "
                              "unavailable or does not exist";
    // Only the value after PWD, Password or PASSWD, in any case, is starred, and blanks around '='
    // are dropped ("Password = {p;q} " shows as "Password=*** "). A braced value runs to its
    // single closing brace, "}}" standing for one brace.
    const Masking cases[] = {
        {"Driver=FreeTDS;UID=sa;PWD=Server", unavailable, unavailable},
        {"Driver=FreeTDS;UID=sa;PWD=able", unavailable, unavailable},
        {"Driver=FreeTDS;UID=sa;pwd=x", unavailable, unavailable},
        {"Driver=FreeTDS;UID=sa;PWD=FreeTDS", unavailable, unavailable},
        // The whole string echoed back, braced values, a brace inside one, any spelling.
        {"Driver=FreeTDS;UID=sa;PWD=Secret#42;Database=x",
         "Bad string 'Driver=FreeTDS;UID=sa;PWD=Secret#42;Database=x'",
         "Bad string 'Driver=FreeTDS;UID=sa;PWD=***;Database=x'"},
        {"Driver=FreeTDS;UID=sa;PWD={a;b c};Database=x",
         "Driver=FreeTDS;UID=sa;PWD={a;b c};Database=x",
         "Driver=FreeTDS;UID=sa;PWD=***;Database=x"},
        {"Driver=FreeTDS;PWD={a}};b};Database=x", "[drv] PWD={a}};b};Database=x",
         "[drv] PWD=***;Database=x"},
        {"Driver=FreeTDS; Password = {p;q} ;UID=sa",
         "conn: Driver=FreeTDS; Password = {p;q} ;UID=sa",
         "conn: Driver=FreeTDS; Password=*** ;UID=sa"},
        {"Driver=FreeTDS;PASSWD=zz;UID=sa", "login PASSWD=zz failed", "login PASSWD=*** failed"},
        // A braced value that the driver hands back without its braces.
        {"Driver=FreeTDS;PWD={a;b};UID=sa", "echo PWD=a;b;UID=sa", "echo PWD=***;UID=sa"},
        // Both values of a key given twice.
        {"PWD=a;Driver=FreeTDS;PWD=TopSecret9", "echo PWD=a;Driver=FreeTDS;PWD=TopSecret9 failed",
         "echo PWD=***;Driver=FreeTDS;PWD=*** failed"},
        // A key that merely ends in the letters of one, and a string without a password.
        {"Driver=FreeTDS;OldPWD=k", "OldPWD=k", "OldPWD=k"},
        {"Driver=FreeTDS;UID=sa", unavailable, unavailable},
    };
    for (const Masking &c : cases) {
        SCOPED_TRACE(c.driverText);
        EXPECT_EQ(db::Secrets(QString::fromUtf8(c.connectionString))
                      .removedFrom(QString::fromUtf8(c.driverText)),
                  QString::fromUtf8(c.shown));
    }
    // withoutSecrets stars the connection string itself, keeping every password key in its own
    // spelling.
    EXPECT_EQ(db::withoutSecrets(QStringLiteral("Driver=FreeTDS;UID=sa;PWD={a;b};Database=x")),
              QStringLiteral("Driver=FreeTDS;UID=sa;PWD=***;Database=x"));
    EXPECT_EQ(db::withoutSecrets(QStringLiteral("Driver=FreeTDS;PWD=a;pwd={b;c};Password=d")),
              QStringLiteral("Driver=FreeTDS;PWD=***;pwd=***;Password=***"));
}

// Any usual spelling of the key counts; 0 and words do not; a value past an hour, however long,
// is held to an hour, so the wait and its watchdog never overflow into a wrong message.
TEST(ConnectionString, LoginTimeoutIsTheStringsOwnHeldToAnHour)
{
    // The default is 15 seconds. "connect_timeout=0;LoginTimeout=9" gives 9: the 0 is not taken
    // and a later spelling is. The 23-digit value, beyond any int, still comes out as 3600.
    const struct
    {
        const char *text;
        int seconds;
    } cases[] = {
        {"Driver=FreeTDS;Server=h", 15},
        {"Driver=FreeTDS;Timeout=30", 30},
        {"Driver=FreeTDS;Login Timeout= 7 ", 7},
        {"Driver=FreeTDS;connect_timeout=0;LoginTimeout=9", 9},
        {"Driver=FreeTDS;Timeout=abc", 15},
        {"Driver=FreeTDS;Timeout=-5", 15},
        {"Driver=FreeTDS;Timeout=3600", 3600},
        {"Driver=FreeTDS;Timeout=3601", 3600},
        {"Driver=FreeTDS;Timeout=2147483647", 3600},
        {"Driver=FreeTDS;ConnectionTimeout=99999999999999999999999", 3600},
    };
    // Checking the constant keeps the cap and these expected 3600s in step.
    EXPECT_EQ(db::kLongestLoginTimeoutSeconds, 3600);
    for (const auto &c : cases)
        EXPECT_EQ(db::loginTimeoutSeconds(QString::fromLatin1(c.text)), c.seconds) << c.text;
}

// A pipe named as the embedded database would hang the open: it is refused at once.
TEST(ConnectionString, AnEmbeddedDatabaseThatIsNoFileIsRefused)
{
    SqliteFixture fixture;
    const QString fifo = fixture.dir() + QStringLiteral("/pipe.db");
    // A named pipe in the fixture's folder; ASSERT stops the test if it cannot be made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    db::Connection connection;
    connection.setConnectionString(QStringLiteral("Driver=SQLite3;Database=") + fifo);
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("nu este un fisier obisnuit")))
            << e.what();
    }
}

TEST(ConnectionString, MissingEmbeddedFileIsAnErrorAndNotCreated)
{
    SqliteFixture fixture;
    db::Connection connection;
    connection.setConnectionString(QStringLiteral("Driver=SQLite3;Database=") + fixture.dir() +
                                   QStringLiteral("/absent.db"));
    // Opening checks that the file exists, and the check below confirms no empty database was left
    // in its place.
    EXPECT_THROW(connection.open(), db::Error);
    EXPECT_FALSE(QFile::exists(fixture.dir() + QStringLiteral("/absent.db")));
}

// The ODBC path, through the SQLite ODBC driver named by its library file.
TEST(Odbc, RunsTranslatedStatementsThroughTheDriverManager)
{
    SqliteFixture fixture;
    fixture.exec("CREATE TABLE Magazine (Magazin TEXT, [Denumire Magazin] TEXT);"
                 "INSERT INTO Magazine VALUES ('C01', 'Alimentara Bucur');");
    // The driver is named by the absolute path of its library, and the test fails at once if that
    // library is missing.
    const char *driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(driver)));
    db::Connection connection;
    // The Database value is a SQLite URI with mode=ro, so the ODBC path also opens the file
    // read-only.
    connection.setConnectionString(QStringLiteral("Driver=%1;Database=file:%2?mode=ro")
                                       .arg(QString::fromLatin1(driver), fixture.path()));
    connection.open();
    EXPECT_EQ(connection.path(), db::Path::Odbc);
    // The path is ODBC but the dialect is SQLite, so the '+' with a literal and the with(nolock)
    // hint are still rewritten, and the two blanks of the literal survive.
    EXPECT_EQ(connection.dialect(), db::Dialect::Sqlite);
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT Magazin + '  ' + [Denumire Magazin] AS X FROM Magazine "
                           "with(nolock)"),
            connection);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("C01  Alimentara Bucur"));
}

TEST(Odbc, DataSourceNameFromOdbcIni)
{
    SqliteFixture fixture;
    fixture.exec("CREATE TABLE An (An INTEGER); INSERT INTO An VALUES (2026);");
    QFile ini(fixture.dir() + QStringLiteral("/odbc.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The ini file defines the data source RvDemo, and ODBCINI points the driver manager at it.
    ini.write(
        QStringLiteral("[RvDemo]\nDriver=SQLite3\nDatabase=%1\n").arg(fixture.path()).toUtf8());
    ini.close();
    qputenv("ODBCINI", ini.fileName().toUtf8());
    db::Connection connection;
    connection.setConnectionString(QStringLiteral("DSN=RvDemo"));
    connection.open();
    EXPECT_EQ(connection.execute(QStringLiteral("SELECT An FROM An")).value(0).toInt(), 2026);
    qunsetenv("ODBCINI");
}

// What a driver says of a refused login is the same whatever the password, so it tells nothing of
// it: a password that is a word of the message leaves the message whole.
TEST(Odbc, UnreachableServerSaysTheSameWhateverThePassword)
{
    // Builds a connection to a loopback server that the test expects to refuse, and returns the
    // error's description, or "opened" if it connects.
    auto description = [](const char *password) {
        db::Connection connection;
        connection.setConnectionString(
            QStringLiteral("Driver=FreeTDS;Server=127.0.0.1;Port=9;Database=Firma;UID=sa;PWD=%1;"
                           "TDS_Version=7.4")
                .arg(QString::fromUtf8(password)));
        try {
            connection.open();
        } catch (const db::Error &e) {
            return e.description();
        }
        return QStringLiteral("opened");
    };
    const QString plain = description("Qz7#none");
    // A password absent from the message must leave the driver's text untouched, with no stars.
    // Each later password, whether a word of the message, a single letter, the driver's name or a
    // braced value, must give exactly this text.
    EXPECT_FALSE(plain.contains(QStringLiteral("***"))) << plain.toStdString();
    for (const char *password : {"Server", "able", "x", "e", "FreeTDS", "{a;b}"}) {
        SCOPED_TRACE(password);
        EXPECT_EQ(description(password), plain);
    }
}

TEST(Odbc, UnreachableServerFailsWithoutThePassword)
{
    db::Connection connection;
    connection.setConnectionString(
        QStringLiteral("Driver=FreeTDS;Server=127.0.0.1;Port=9;Database=Firma;UID=sa;PWD=Secret#42;"
                       "TDS_Version=7.4"));
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::Error &e) {
        // Both the description and what() are checked, and the description must not be empty, so
        // masking has not blanked the message.
        EXPECT_FALSE(e.description().contains(QStringLiteral("Secret#42")));
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("Secret#42")));
        EXPECT_FALSE(e.description().isEmpty());
    }
}

} // namespace
