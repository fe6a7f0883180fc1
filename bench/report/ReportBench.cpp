// rv-bench-report DATABASE [--look FOLDER] [--pdf-pages N] [--whole-run [RUNS]]
// Fits both reports to a year-long request on the demo database as the module does, and times
// loading, grouping and the first page against the sqlite3 shell running the same statement, the
// memory a row takes, CSV against `sqlite3 -csv`, PDF pages a second and the XLSX of every line.
// With --look it also writes pages of both reports as PNG images to look at; with --whole-run it
// times only the whole detailed CSV run against the shell, RUNS pairs of them (5 unless given).

#include "BenchReport.h"
#include "Measure.h"
#include "SqliteShell.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "export/Formats.h"
#include "query/Clauses.h"
#include "query/Statements.h"
#include "report/Layout.h"
#include "report/Render.h"
#include "report/Report.h"
#include "report/SavedReport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::fit;
using bench::request;

// Converts a timer's elapsed nanoseconds to seconds; 1 500 000 000 ns gives 1.5.
double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Reads the number that follows key in /proc/self/status, which the kernel gives in kB. A line
// "VmRSS:    81234 kB" with key "VmRSS:" gives 81234. It returns 0 when the file cannot be opened
// or no line has the key, so a difference of two reads is then 0.
long statusKb(const char *key)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

// Writes chosen pages of four fitted reports as PNG images, plus each whole report as a PDF, into
// folder, creating it first. Nothing is timed here.
void look(db::Connection &connection, const QString &folder, QDate from, QDate to)
{
    QDir().mkpath(folder);
    struct Case
    {
        const char *name;
        query::Request req;
        // Passed to fit, which hands binding::periodText(period) to the report build.
        long period;
    } cases[] = {
        {"detaliat",
         request(u"Detaliat"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from,
                 from.addDays(20)),
         1},
        {"detaliat-client", request(u"Detaliat"_s, {u"Tip Client"_s}, from, from.addDays(6)), 4},
        {"sumar", request(u"Sumar"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, to), 4},
        {"sumar-fara-nivele", request(u"Sumar"_s, {}, from, to), 4},
    };
    for (auto &c : cases) {
        auto r = fit(c.req, connection, c.period);
        r->run();
        report::Layout &layout = r->layout();
        const int pages = layout.pageCount();
        std::printf("look %s: %d pages\n", c.name, pages);
        // Renders the first two and the last three pages. Indices out of range are skipped. With 2
        // pages the list is 0, 1, -1, 0, 1: -1 is dropped, and pages 1 and 2 are written twice to
        // the same files.
        for (int p : {0, 1, pages - 3, pages - 2, pages - 1}) {
            if (p < 0 || p >= pages)
                continue;
            // Fixed before every render so the pages carry the same print date whichever day the
            // bench runs.
            r->setPrintDate(QDateTime(QDate(2027, 2, 1), QTime(9, 30)));
            report::renderPage(*r, p, 110)
                .save(u"%1/%2-%3.png"_s.arg(folder, QString::fromLatin1(c.name)).arg(p + 1));
        }
        exports::exportReport(*r, exports::kFormatPdf,
                              u"%1/%2.pdf"_s.arg(folder, QString::fromLatin1(c.name)));
    }
}

// The detailed CSV as a user runs it, the whole process from start to file, against the sqlite3
// shell writing the same statement sorted as the report's grouping needs; paired runs, medians.
void wholeRun(const QString &file, const QString &detailedSql, const QString &tmp, int runs)
{
    // The module's export command reads this JSON file through --request. Its keys are the
    // window's field names.
    const QString request = tmp + u"/an-detaliat.json"_s;
    QFile f(request);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-01-01", "Ladata": "2027-01-31",
        "cmbGrDAta": "Lunar", "lstSel": ["Grupa Produs", "Data Documentului"]})");
    f.close();
    // Groups by product group, then by month, and inside a month by date and document.
    const QString sorted = detailedSql + u" ORDER BY GrupaProdusG, DataF, Document"_s;
    // The statement stays beside the outputs, to time the shell by hand.
    QFile statement(tmp + u"/sqlite3-sorted.sql"_s);
    // The statement file is only kept for reference. If it cannot be opened, the timings still
    // run.
    if (statement.open(QIODevice::WriteOnly))
        statement.write(sorted.toUtf8() + ";\n");
    statement.close();
    // RV_BENCH_EXECUTABLE names another build of the module, to time one against the other.
    const QString executable = qEnvironmentVariableIsEmpty("RV_BENCH_EXECUTABLE")
                                   ? QStringLiteral(RV_EXECUTABLE)
                                   : qEnvironmentVariable("RV_BENCH_EXECUTABLE");
    // Each vector gets one time per run, and only their medians are printed.
    std::vector<double> module, shell, unsortedShell, xlsx;
    // One whole export as a user starts it, in seconds.
    auto exportSeconds = [&](const QString &format) {
        QProcess p;
        // The child's errors show on this process's stderr. Its standard output stays with
        // QProcess and is never read.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        p.start(executable,
                {u"export"_s, u"--request"_s, request, u"--out"_s,
                 tmp + u"/an-detaliat."_s + format, u"--format"_s, format, u"--demo"_s, file});
        // Waits with no timeout. The time covers the child's start, its whole export and its exit.
        p.waitForFinished(-1);
        return seconds(t);
    };
    // Every run does the same four steps in the same order: the module's CSV, the shell sorted,
    // the shell unsorted, then the module's XLSX.
    for (int run = 0; run < runs; ++run) {
        module.push_back(exportSeconds(u"csv"_s));
        shell.push_back(bench::sqliteShellSeconds(file, sorted, {u"-csv"_s, u"-header"_s},
                                                  tmp + u"/sqlite3-sorted.csv"_s));
        unsortedShell.push_back(bench::sqliteShellSeconds(
            file, detailedSql, {u"-csv"_s, u"-header"_s}, tmp + u"/sqlite3.csv"_s));
        xlsx.push_back(exportSeconds(u"xlsx"_s));
    }
    // The budgets are only printed beside the ratios. Nothing here fails when a ratio exceeds its
    // budget.
    std::printf("csv, whole process: %.3f s, sqlite3 -csv sorted %.3f s, ratio %.2f (budget 1.1); "
                "unsorted %.3f s, ratio %.2f\n",
                bench::median(module), bench::median(shell),
                bench::median(module) / bench::median(shell), bench::median(unsortedShell),
                bench::median(module) / bench::median(unsortedShell));
    std::printf("xlsx, whole process: %.3f s, against the csv's whole process %.2f (budget 3)\n",
                bench::median(xlsx), bench::median(xlsx) / bench::median(module));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Options are found anywhere after the database. A value is the argument right after its flag.
    // If the flag comes last, args.value returns an empty string.
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: rv-bench-report DATABASE [--look FOLDER] [--pdf-pages N] [--whole-run "
                   "[RUNS]]\n",
                   stderr);
        // Exit code 2 marks a usage error, 1 a database error.
        return 2;
    }
    const QString file = args.at(1);
    // "--look" given last leaves the folder empty, so look mode is not entered.
    const QString lookFolder =
        args.contains(u"--look"_s) ? args.value(args.indexOf(u"--look"_s) + 1) : QString();
    // Caps how many pages go to the PDF. It defaults to 1000 when the flag is absent.
    const int pdfPages = args.contains(u"--pdf-pages"_s)
                             ? args.value(args.indexOf(u"--pdf-pages"_s) + 1).toInt()
                             : 1000;
    // The span every request in this run uses, so the shell and the module read the same rows.
    const QDate from(2026, 1, 1), to(2027, 1, 31);
    const QString tmp = QDir::tempPath() + u"/rv-bench-report"_s;
    QDir().mkpath(tmp);
    // Only db::Error is caught and turned into exit code 1. Other exceptions leave main uncaught.
    try {
        db::Connection connection;
        connection.setConnectionString(u"Driver=SQLite3;Database="_s + file);
        connection.open();
        if (!lookFolder.isEmpty()) {
            look(connection, lookFolder, from, to);
            return 0;
        }

        const auto detailedReq =
            request(u"Detaliat"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, to);
        // The detailed statement, in the text the connection itself runs, so the shell is timed on
        // exactly the same SQL.
        const QString detailedSql = connection.nativeText(
            query::SelectDetaliat(detailedReq, query::buildClauses(detailedReq)));
        if (args.contains(u"--whole-run"_s)) {
            // A missing, non-numeric or non-positive count reads as 0, and the call below then
            // uses 5 runs.
            const int runs = args.value(args.indexOf(u"--whole-run"_s) + 1).toInt();
            wholeRun(file, detailedSql, tmp, runs > 0 ? runs : 5);
            return 0;
        }
        // No options and no output file, so the shell's rows go to the null device, as nothing is
        // written for the module's first page either.
        const double shellDetailed = bench::sqliteShellSeconds(file, detailedSql, {}, {});

        // Resident size read before fitting, so the growth below covers the rows loaded, grouped
        // and laid out to page 1.
        const long rssBefore = statusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        auto r = fit(detailedReq, connection, 4);
        r->run();
        // The three marks share one timer and are cumulative; the printed phases are their
        // differences. Marks of 0.8, 0.9 and 1.2 s print 0.8, 0.1 and 0.3 s.
        const double loaded = seconds(t);
        r->layout().layoutUntil(0);
        const double firstLaidOut = seconds(t);
        const auto items = r->layout().pageItems(0);
        const double firstPage = seconds(t);
        std::printf("detailed phases: rows read and grouped %.3f s, page 1 laid out %.3f s, page 1 "
                    "drawn with "
                    "every page counted %.3f s\n",
                    loaded, firstLaidOut - loaded, firstPage - firstLaidOut);
        const long rssAfter = statusKb("VmRSS:");
        // Held as a double for the per-row divisions below.
        const double rows = double(r->rowCount());
        if (args.contains(u"--first-only"_s))
            return 0;
        const bool pdfOnly = args.contains(u"--pdf-only"_s);
        std::printf("detailed: %.0f rows, %zu items on page 1\n", rows, items.size());
        std::printf("detailed first page: %.3f s, sqlite3 %.3f s, ratio %.2f (budget 2)\n",
                    firstPage, shellDetailed, firstPage / shellDetailed);
        // The order column is printed as the constant 4.0 bytes a row, not measured. Process
        // growth is the kB difference times 1024 over rows: 20 000 kB over 200 000 rows gives
        // 102.4.
        std::printf("detailed memory: store %.1f bytes/row, order %.1f bytes/row, process growth "
                    "%.1f bytes/row "
                    "(budget 150)\n",
                    r->store().bytesUsed() / rows, 4.0, (rssAfter - rssBefore) * 1024.0 / rows);

        // Stays 0 under --pdf-only. That path returns before the XLSX ratios that divide by it.
        double csv = 0;
        if (!pdfOnly) {
            t.restart();
            exports::exportReport(*r, exports::kFormatCsv, tmp + u"/detaliat.csv"_s);
            csv = seconds(t);
            const double shellCsv = bench::sqliteShellSeconds(
                file, detailedSql, {u"-csv"_s, u"-header"_s}, tmp + u"/sqlite3.csv"_s);
            std::printf("csv: %.3f s, sqlite3 -csv %.3f s, ratio %.2f (budget 1.5)\n", csv,
                        shellCsv, csv / shellCsv);
            t.restart();
            exports::exportReport(*r, exports::kFormatCsvSpreadsheet,
                                  tmp + u"/detaliat-excel.csv"_s);
            const double spreadsheet = seconds(t);
            std::printf("spreadsheet csv: %.3f s, against the programs' csv %.2f (budget 1.1)\n",
                        spreadsheet, spreadsheet / csv);
            // The whole-process comparison is repeated with 3 paired runs as part of the full
            // benchmark.
            wholeRun(file, detailedSql, tmp, 3);
        }

        t.restart();
        // Timed on its own and printed as the time to lay out all pages.
        const int pages = r->layout().pageCount();
        const double layoutAll = seconds(t);
        {
            // The writer lives in its own block, so it is destroyed before the time is read and
            // closing the PDF counts in it.
            QPdfWriter writer(tmp + u"/detaliat.pdf"_s);
            writer.setResolution(72);
            t.restart();
            // Pages are numbered from 1 here, as the range 1..min(pages, pdfPages).
            report::printReport(*r, writer, 1, std::min(pages, pdfPages));
        }
        const double pdf = seconds(t);
        t.restart();
        std::size_t itemCount = 0;
        // The same pages counted from 0, so the PDF's cost can be set against building the page
        // items alone.
        for (int p = 0; p < std::min(pages, pdfPages); ++p)
            itemCount += r->layout().pageItems(p).size();
        std::printf("page items alone: %zu items of %d pages in %.3f s\n", itemCount,
                    std::min(pages, pdfPages), seconds(t));
        std::printf("pdf: %d of %d pages in %.3f s = %.0f pages/s (budget 200); all pages laid out "
                    "in %.3f s\n",
                    std::min(pages, pdfPages), pages, pdf, std::min(pages, pdfPages) / pdf,
                    layoutAll);

        if (pdfOnly)
            return 0;
        // VmHWM is the peak resident size. Reading it before and after shows whether the XLSX
        // export raises the process's peak.
        const long peakBefore = statusKb("VmHWM:");
        const long rssXlsx = statusKb("VmRSS:");
        t.restart();
        exports::exportReport(*r, exports::kFormatXlsx, tmp + u"/detaliat.xlsx"_s);
        const double xlsx = seconds(t);
        std::printf(
            "xlsx: %.0f lines in %.3f s, memory growth %ld kB (peak before %ld kB, after %ld kB)\n",
            rows, xlsx, statusKb("VmRSS:") - rssXlsx, peakBefore, statusKb("VmHWM:"));
        // The request's time is its rows read and grouped plus the export.
        std::printf("xlsx against csv of the same request: %.2f (budget 3); exports alone %.2f\n",
                    (loaded + xlsx) / (loaded + csv), xlsx / csv);

        // The report saved with its rows, and opened again: rows read, grouped, page 1 laid out.
        for (const int code : {exports::kFormatReportFile, exports::kFormatReportFileCompressed}) {
            // Each format code gets its own extension, so both files sit side by side in tmp.
            const QString saved = tmp + (code == exports::kFormatReportFile ? u"/detaliat.rvr"_s
                                                                            : u"/detaliat.rvz"_s);
            t.restart();
            exports::exportReport(*r, code, saved);
            const double save = seconds(t);
            t.restart();
            // The open time covers loading the file, running the report and building page 1's
            // items, as a user reaching the first page would.
            auto opened = report::loadSavedReport(saved);
            opened->run();
            opened->layout().pageItems(0);
            const double open = seconds(t);
            std::printf("saved report (code %d): %.1f MB (%.0f bytes a line), saved in %.3f s, "
                        "opened to page 1 in %.3f s\n",
                        code, double(QFileInfo(saved).size()) / 1e6,
                        double(QFileInfo(saved).size()) / rows, save, open);
        }
        // The detailed report is released before the summary is fitted, so both reports never
        // share the process's memory.
        r.reset();

        const auto summaryReq =
            request(u"Sumar"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, to);
        const QString summarySql =
            connection.nativeText(query::SelectSumar(summaryReq, query::buildClauses(summaryReq)));
        // The summary statement timed in the shell with its rows discarded, to compare with the
        // module's first page.
        const double shellSummary = bench::sqliteShellSeconds(file, summarySql, {}, {});
        t.restart();
        auto s = fit(summaryReq, connection, 4);
        s->run();
        s->layout().pageItems(0);
        // Covers fitting, running and page 1's items, the same span as the detailed first page
        // above.
        const double summary = seconds(t);
        std::printf("summary first page: %.3f s, sqlite3 %.3f s, ratio %.2f (budget 1.25)\n",
                    summary, shellSummary, summary / shellSummary);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "rv-bench-report: %s\n", e.what());
        return 1;
    }
    return 0;
}
