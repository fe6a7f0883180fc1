// rv-bench-query DATABASE [--runs N] [--only NAME] [--print yes]
// Builds the summary and the detailed statement for a year-long request, runs each through the
// module's connection and the same translated text through the sqlite3 shell, and prints the times.

#include "db/Connection.h"
#include "query/Clauses.h"
#include "query/Statements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

query::Request yearRequest(const QString &kind, const QString &currency, const QStringList &levels)
{
    query::Request r;
    r.reportKind = kind;
    r.fromDate = QDate(2026, 1, 1);
    r.toDate = QDate(2027, 1, 31);
    r.currency = currency;
    r.currencies = {u"Lei"_s, u"EUR"_s, u"USD"_s, u"GBP"_s};
    r.documentSelection = u"Avize si Facturi"_s;
    r.temporaryExports = true;
    r.levels = levels;
    return r;
}

QString build(const query::Request &r)
{
    const auto clauses = query::buildClauses(r);
    return r.reportKind == u"Sumar" ? query::SelectSumar(r, clauses)
                                    : query::SelectDetaliat(r, clauses);
}

// Microseconds to build the statement, averaged over many builds.
double buildMicros(const query::Request &r)
{
    constexpr int kBuilds = 20000;
    QElapsedTimer timer;
    timer.start();
    qsizetype total = 0;
    for (int i = 0; i < kBuilds; ++i)
        total += build(r).size();
    const double micros = double(timer.nsecsElapsed()) / 1000.0 / kBuilds;
    return total > 0 ? micros : 0;
}

// Seconds to build the statement and read every value of every row through the connection.
double moduleSeconds(db::Connection &connection, const query::Request &r, qint64 *rowsOut)
{
    QElapsedTimer timer;
    timer.start();
    const auto rows = connection.run(build(r));
    const int columns = rows->record().count();
    qint64 count = 0;
    while (rows->next()) {
        for (int c = 0; c < columns; ++c)
            (void)rows->value(c);
        ++count;
    }
    *rowsOut = count;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds for the sqlite3 shell to run the same text and write its rows to nowhere.
double shellSeconds(const QString &file, const QString &nativeSql)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    shell.start(u"sqlite3"_s, {u"-readonly"_s, u"-batch"_s, file});
    shell.write(nativeSql.toUtf8() + ";\n");
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (shell.exitCode() != 0)
        throw std::runtime_error("sqlite3: " + shell.readAllStandardError().toStdString());
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: rv-bench-query DATABASE [--runs N] [--only NAME] [--print yes]\n",
                   stderr);
        return 2;
    }
    const QString file = args.at(1);
    int runs = 3;
    QString only;
    bool print = false;
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--runs")
            runs = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == u"--only")
            only = args.at(i + 1);
        else if (args.at(i) == u"--print")
            print = args.at(i + 1) == u"yes";
    }
    try {
        db::Connection connection;
        connection.setConnectionString(u"Driver=SQLite3;Database="_s + file);
        connection.open();

        // Levels without STR/LEN, which only the module's connection provides to SQLite.
        const struct
        {
            const char *name;
            query::Request request;
        } cases[] = {
            {"summary Lei",
             yearRequest(u"Sumar"_s, u"Lei"_s, {u"Grupa Produs"_s, u"Data Documentului"_s})},
            {"summary EUR",
             yearRequest(u"Sumar"_s, u"EUR"_s, {u"Cod Client"_s, u"Data Documentului"_s})},
            {"detailed Lei",
             yearRequest(u"Detaliat"_s, u"Lei"_s, {u"Grupa Produs"_s, u"Data Documentului"_s})},
            {"detailed EUR",
             yearRequest(u"Detaliat"_s, u"EUR"_s, {u"Cod Client"_s, u"Cod Produs"_s})},
        };
        std::printf("%-14s %10s %10s %12s %12s %8s\n", "statement", "rows", "build us", "module s",
                    "sqlite3 s", "ratio");
        for (const auto &c : cases) {
            if (!only.isEmpty() && QString::fromUtf8(c.name) != only)
                continue;
            const QString native = connection.nativeText(build(c.request));
            if (print) {
                std::printf("%s;\n", native.toUtf8().constData());
                continue;
            }
            double module = 1e30, shell = 1e30;
            qint64 rows = 0;
            // Alternate the two sides so that a warm or cold page cache favours neither.
            for (int i = 0; i < runs; ++i) {
                module = std::min(module, moduleSeconds(connection, c.request, &rows));
                shell = std::min(shell, shellSeconds(file, native));
            }
            std::printf("%-14s %10lld %10.1f %12.3f %12.3f %8.3f\n", c.name, rows,
                        buildMicros(c.request), module, shell, module / shell);
            std::fflush(stdout);
        }
    } catch (const db::Error &error) {
        std::fprintf(stderr, "rv-bench-query: %s\n", error.what());
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "rv-bench-query: %s\n", error.what());
        return 1;
    }
    return 0;
}
