/*
 * Runs the built executable the way its host does. It writes one compact JSON line carrying Bconn,
 * DataProgram and Nsoc to standard input, closes input, and parses the first line of standard
 * output as the answer. callModule then waits half a second: a process still alive is recorded as
 * keeping its window and is killed, while a finished one has its exit code kept. SqliteFixture
 * supplies the connection string, and makeStartupTables creates what a good call needs. The last
 * test starts the executable with --demo instead and watches for the database file.
 */
#include "SqliteFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Outcome of one call. answer stays an empty object when nothing or no JSON was read, and exitCode
// stays -1 when the process had to be killed.
struct ModuleRun
{
    QJsonObject answer;
    bool stillRunning = false;
    int exitCode = -1;
};

// Starts the module, writes the host's line and reads its one-line answer.
ModuleRun callModule(const QByteArray &line)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM set to offscreen lets the module open its window with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(RV_EXECUTABLE));
    EXPECT_TRUE(process.waitForStarted());
    process.write(line + '\n');
    // Closing input gives end-of-file after the single call line.
    process.closeWriteChannel();
    ModuleRun run;
    // The bytesAvailable test keeps an answer that is already buffered even when the wait itself
    // returns false.
    if (process.waitForReadyRead(30000) || process.bytesAvailable() > 0) {
        QByteArray answer = process.readLine();
        // Keeps reading, waiting up to 5 s per further chunk, until the line ends. This joins an
        // answer that arrived in pieces.
        while (!answer.endsWith('\n') && process.waitForReadyRead(5000))
            answer += process.readLine();
        // Text that is not valid JSON parses to an empty object, so every "ok" check then falls
        // back to its default.
        run.answer = QJsonDocument::fromJson(answer).object();
    }
    // A module that survives 500 ms after answering counts as running; it is killed and its exit
    // code is not read.
    run.stillRunning = !process.waitForFinished(500);
    if (run.stillRunning) {
        process.kill();
        process.waitForFinished();
    } else {
        run.exitCode = process.exitCode();
    }
    return run;
}

// Compact JSON keeps the call on a single line with no embedded newline. The default date carries
// a time, and the company code defaults to empty.
QByteArray hostLine(const QString &bconn,
                    const QString &date = QStringLiteral("2026-05-20T10:00:00"),
                    const QString &soc = QString())
{
    QJsonObject call;
    call.insert(QStringLiteral("Bconn"), bconn);
    call.insert(QStringLiteral("DataProgram"), date);
    call.insert(QStringLiteral("Nsoc"), soc);
    return QJsonDocument(call).toJson(QJsonDocument::Compact);
}

void makeStartupTables(const SqliteFixture &fixture)
{
    // A year table holding 2026, an empty exchange-rate table, and one warehouse.
    fixture.exec("CREATE TABLE An (An INTEGER); INSERT INTO An VALUES (2026);"
                 "CREATE TABLE [Curs Valutar] (Id INTEGER, Data TEXT, EUR REAL, Validat INT);"
                 "CREATE TABLE Depozite (Depozit INTEGER, [Denumire Depozit] TEXT);"
                 "INSERT INTO Depozite VALUES (1, 'Central');");
}

TEST(Executable, AGoodCallAnswersOkAndKeepsTheWindow)
{
    SqliteFixture fixture;
    makeStartupTables(fixture);
    const ModuleRun run = callModule(hostLine(fixture.connectionString()));
    EXPECT_TRUE(run.answer.value(QLatin1String("ok")).toBool()) << run.answer.size();
    EXPECT_TRUE(run.stillRunning);
}

TEST(Executable, ABadConnectionAnswersTheErrorWithoutThePassword)
{
    // Port 9 on the local host is expected to refuse the connection, so the answer carries a
    // connection error.
    const ModuleRun run = callModule(hostLine(QStringLiteral(
        "Driver=FreeTDS;Server=127.0.0.1;Port=9;Database=F;UID=sa;PWD=Parola#77;TDS_Version=7.4")));
    // The default of true makes a missing "ok" fail this check as well.
    EXPECT_FALSE(run.answer.value(QLatin1String("ok")).toBool(true));
    EXPECT_NE(run.answer.value(QLatin1String("number")).toInt(), 0);
    EXPECT_FALSE(run.answer.value(QLatin1String("description"))
                     .toString()
                     .contains(QStringLiteral("Parola#77")));
    EXPECT_FALSE(run.stillRunning);
    // A connection failure ends the process with exit code 1, which differs from the 2 given for
    // malformed calls and refused company codes below.
    EXPECT_EQ(run.exitCode, 1);

    // The answer is the same whatever the password: none of its letters are starred out of it.
    auto description = [](const char *password) {
        return callModule(hostLine(QStringLiteral("Driver=FreeTDS;Server=127.0.0.1;Port=9;"
                                                  "Database=F;UID=sa;PWD=%1;TDS_Version=7.4")
                                       .arg(QString::fromUtf8(password))))
            .answer.value(QLatin1String("description"))
            .toString();
    };
    // The eight-character answer is compared with those for a four-letter and a one-letter
    // password. If the description echoed or masked the password, its length or letters would show
    // up as a difference.
    const QString plain = description("Qz7#none");
    for (const char *password : {"able", "x"})
        EXPECT_EQ(description(password), plain) << password;
}

TEST(Executable, StartUpErrorsReachTheHost)
{
    SqliteFixture noYear;
    // There is no year table, so start-up fails, and the description has to name the missing table
    // "An".
    noYear.exec("CREATE TABLE Depozite (Depozit INTEGER, [Denumire Depozit] TEXT);");
    const ModuleRun missingTable = callModule(hostLine(noYear.connectionString()));
    EXPECT_FALSE(missingTable.answer.value(QLatin1String("ok")).toBool(true));
    EXPECT_TRUE(missingTable.answer.value(QLatin1String("description"))
                    .toString()
                    .contains(QStringLiteral("An")));
    EXPECT_EQ(missingTable.exitCode, 1);

    SqliteFixture fixture;
    makeStartupTables(fixture);
    // A plain prefix would make "Firma01[TipuriProduse]" of a list's table: refused at start-up
    // as surely as a code that changes a statement, each named in the answer.
    for (const QString &code : {QStringLiteral("x;DELETE"), QStringLiteral("Firma01")}) {
        const ModuleRun badCompany =
            callModule(hostLine(fixture.connectionString(), QStringLiteral("2026-05-20"), code));
        // The module's own number for a refused company code, 0x80040204 as a signed 32-bit
        // number.
        EXPECT_EQ(badCompany.answer.value(QLatin1String("number")).toInteger(), -2147220988);
        EXPECT_TRUE(badCompany.answer.value(QLatin1String("description"))
                        .toString()
                        .contains(u'"' + code + u'"'))
            << code.toStdString();
        EXPECT_EQ(badCompany.exitCode, 2);
    }
}

TEST(Executable, MalformedInputIsAnsweredNotCrashed)
{
    // The inputs are text that is not JSON, a call missing two keys, an unparseable date, and an
    // empty line.
    for (const QByteArray &line :
         {QByteArray("hello"), QByteArray("{\"Bconn\": \"x\"}"),
          QByteArray("{\"Bconn\":\"x\",\"DataProgram\":\"mai\",\"Nsoc\":\"\"}"), QByteArray()}) {
        const ModuleRun run = callModule(line);
        EXPECT_FALSE(run.answer.value(QLatin1String("ok")).toBool(true)) << line.constData();
        EXPECT_FALSE(run.answer.value(QLatin1String("description")).toString().isEmpty());
        // A malformed call, not a failed run.
        EXPECT_EQ(run.exitCode, 2) << line.constData();
    }
}

TEST(Executable, DemoMakesItsDatabaseWhenMissing)
{
    SqliteFixture place;
    const QString file = place.dir() + QStringLiteral("/demo.db");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(RV_EXECUTABLE), {QStringLiteral("--demo"), file});
    ASSERT_TRUE(process.waitForStarted());
    // Polls for the file for up to 600 × 100 ms = 60 s. waitForFinished(100) works as a pause that
    // returns early if the process exits.
    for (int i = 0; i < 600 && !QFile::exists(file); ++i)
        process.waitForFinished(100);
    EXPECT_TRUE(QFile::exists(file));
    // The demo is expected still to be running after creating its database; if it exited, its
    // standard error is shown.
    EXPECT_FALSE(process.waitForFinished(1000)) << process.readAllStandardError().constData();
    process.kill();
    process.waitForFinished();
}

} // namespace
