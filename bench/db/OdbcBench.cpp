// rv-bench-odbc DATABASE
// Times the report's rows read through ODBC (the SQLite ODBC driver standing in for the server,
// with the module's T-SQL functions loaded as an extension) against the embedded engine and the
// sqlite3 shell on the same statement: both reports to their first page, and the detailed and
// summary CSV exports, each from a fresh run of the statement. Each figure is the best of a few
// runs (--runs N, 3 unless told), so that a neighbour's burst on a shared machine does not count.

#include "BenchReport.h"
#include "SqliteShell.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Odbc.h"
#include "export/Formats.h"
#include "report/Layout.h"
#include "report/Report.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kDriver = u"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"_s;
const QString kExtension = QString::fromUtf8(RV_TSQL_EXTENSION);

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

struct Timing
{
    double firstPage = 0;
    double csv = 0; // a fresh run of the statement to the written file
    std::size_t rows = 0;
};

Timing measureOnce(db::Connection &connection, const query::Request &req, const QString &csvFile)
{
    Timing timing;
    QElapsedTimer t;
    t.start();
    {
        auto r = bench::fit(req, connection, 4);
        r->run();
        r->layout().layoutUntil(0);
        r->layout().pageItems(0);
        timing.firstPage = seconds(t);
        timing.rows = r->rowCount();
    }
    t.restart();
    auto r = bench::fit(req, connection, 4);
    r->run();
    exports::exportReport(*r, exports::kFormatCsv, csvFile);
    timing.csv = seconds(t);
    return timing;
}

void keepBest(Timing &best, const Timing &t)
{
    best.firstPage = std::min(best.firstPage, t.firstPage);
    best.csv = std::min(best.csv, t.csv);
    best.rows = t.rows;
}

struct Fetch
{
    double seconds = 1e9;
    std::size_t rows = 0;
    int blockRows = 0;
};

// Every row of the statement read through the block cursor with nothing done to them; the best
// of the runs.
Fetch fetchAlone(db::Connection &odbc, const QString &sql, int runs)
{
    Fetch best;
    for (int i = 0; i < runs; ++i) {
        db::OdbcCursor cursor(*odbc.odbcLink(), odbc.nativeText(sql));
        QElapsedTimer t;
        t.start();
        cursor.columnNames();
        std::size_t rows = 0;
        while (cursor.next())
            ++rows;
        best = {std::min(best.seconds, seconds(t)), rows, cursor.blockRows()};
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: rv-bench-odbc DATABASE\n", stderr);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString tmp = QDir::tempPath() + u"/rv-bench-odbc"_s;
    QDir().mkpath(tmp);
    try {
        db::Connection embedded;
        embedded.setConnectionString(u"Driver=SQLite3;Database="_s + file);
        embedded.open();
        // StepAPI=1: the driver steps the statement a row at a time instead of reading the whole
        // result into memory before the first row.
        db::Connection odbc;
        odbc.setConnectionString(u"Driver=%1;Database=file:%2?mode=ro;LoadExt=%3;StepAPI=1"_s.arg(
            kDriver, file, kExtension));
        odbc.open();

        const QDate from(2026, 1, 1), to(2026, 12, 31);
        struct Case
        {
            const char *name;
            query::Request req;
        } cases[] = {
            {"detailed",
             bench::request(u"Detaliat"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, to)},
            {"summary",
             bench::request(u"Sumar"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, to)},
        };
        const QStringList arguments = app.arguments();
        const bool fetchOnly = arguments.contains(u"--fetch-only"_s);
        const qsizetype runsAt = arguments.indexOf(u"--runs"_s);
        const int runs = runsAt > 0 ? std::max(1, arguments.value(runsAt + 1).toInt()) : 3;
        for (const Case &c : cases) {
            QString sql;
            bench::fit(c.req, embedded, 4, &sql);
            const QString native = embedded.nativeText(sql);
            if (fetchOnly) {
                const Fetch f = fetchAlone(odbc, sql, runs);
                std::printf("%s fetch alone: %zu rows in %.3f s = %.0f rows/s, %d rows a block\n",
                            c.name, f.rows, f.seconds, f.rows / f.seconds, f.blockRows);
                continue;
            }
            double shellRun = 1e9, shellCsv = 1e9;
            for (int i = 0; i < runs; ++i) {
                shellRun = std::min(shellRun, bench::sqliteShellSeconds(file, native, {}, {}));
                shellCsv =
                    std::min(shellCsv, bench::sqliteShellSeconds(
                                           file, native, {u"-csv"_s, u"-header"_s},
                                           tmp + u"/sqlite3-%1.csv"_s.arg(QLatin1String(c.name))));
            }
            // The two paths take turns, so that a slow spell of the machine falls on both.
            Timing e{1e9, 1e9, 0}, o{1e9, 1e9, 0};
            for (int i = 0; i < runs; ++i) {
                keepBest(e, measureOnce(embedded, c.req,
                                        tmp + u"/embedded-%1.csv"_s.arg(QLatin1String(c.name))));
                keepBest(o, measureOnce(odbc, c.req,
                                        tmp + u"/odbc-%1.csv"_s.arg(QLatin1String(c.name))));
            }
            std::printf("%s, %zu rows: first page  odbc %.3f s, embedded %.3f s, sqlite3 %.3f s; "
                        "odbc/embedded %.2f, odbc/sqlite3 %.2f\n",
                        c.name, o.rows, o.firstPage, e.firstPage, shellRun,
                        o.firstPage / e.firstPage, o.firstPage / shellRun);
            std::printf("%s csv: odbc %.3f s, embedded %.3f s, sqlite3 -csv %.3f s; "
                        "odbc/embedded %.2f%s, odbc/sqlite3 %.2f\n",
                        c.name, o.csv, e.csv, shellCsv, o.csv / e.csv,
                        c.name == cases[0].name ? " (budget 1.5)" : "", o.csv / shellCsv);
            if (c.name == cases[0].name) {
                const Fetch f = fetchAlone(odbc, sql, runs);
                std::printf("detailed fetch alone: %zu rows in %.3f s = %.0f rows/s, %d rows a "
                            "block; through the report to its first page: %.0f rows/s\n",
                            f.rows, f.seconds, f.rows / f.seconds, f.blockRows,
                            o.rows / o.firstPage);
            }
        }
    } catch (const db::Error &e) {
        std::fprintf(stderr, "rv-bench-odbc: %ld %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
    return 0;
}
