// rv-bench-matrix DATABASE [--rounds N]
// Times the demo year's summary of agents by month laid out as a matrix against the plain summary
// of the same levels, each from the click to its first page and then its CSV export, in paired
// rounds; prints the medians, their ratio and the matrix's size beside the summary's.
// rv-bench-matrix DATABASE --memory [csv|xlsx|txt|html]
// The peak resident memory of the demo year's summary of clients by day exported as a matrix
// against the plain summary of the same levels exported the same way, each in a process of its
// own as the batch runs it (the summary, then the export).

#include "BenchReport.h"
#include "Measure.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "export/Formats.h"
#include "report/Layout.h"
#include "report/Matrix.h"
#include "report/MatrixPage.h"
#include "report/Report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One side of the memory comparison, run in a process of its own: the summary of clients by day,
// then its export as the batch writes it, plain or as a matrix; prints the peak in kB.
int peakChild(const QString &database, const QString &what, const QString &format)
try {
    db::Connection connection;
    connection.setConnectionString(u"Driver=SQLite3;Database="_s + database);
    connection.open();
    const QTemporaryDir dir;
    const auto request = bench::request(u"Sumar"_s, {u"Cod Client"_s, u"Data Documentului"_s},
                                        QDate(2026, 1, 1), QDate(2026, 12, 31));
    const int code = format == u"xlsx"_s   ? exports::kFormatXlsx
                     : format == u"txt"_s  ? exports::kFormatText
                     : format == u"html"_s ? exports::kFormatHtml
                                           : exports::kFormatCsv;
    const QString out = dir.filePath(u"out."_s + format);
    auto r = bench::fit(request, connection, 0);
    r->run();
    const long summaryPeak = bench::peakKilobytes();
    std::size_t rows = r->groups(r->groupLevelCount() - 1).size();
    long matrixPeak = summaryPeak;
    if (what == u"matrix"_s) {
        // As the batch makes it: the lines' totals are given back as the matrix reads them.
        const report::Matrix m = report::summaryMatrix(
            *r, report::matrixPeriods(*r, request.fromDate, request.toDate), true);
        matrixPeak = bench::peakKilobytes();
        r->releaseGroups();
        exports::exportMatrix(*r, m, report::MatrixFigure::Value, code, out);
        rows = m.rows().size();
    } else {
        exports::exportReport(*r, code, out);
    }
    std::printf("%ld %zu %lld %ld %ld\n", bench::peakKilobytes(), rows, QFile(out).size(),
                summaryPeak, matrixPeak);
    return 0;
} catch (const db::Error &e) {
    std::fprintf(stderr, "rv-bench-matrix: %s\n", e.what());
    return 1;
}

// Runs both sides of the memory comparison, each in a process of its own, and prints the peaks.
int memory(const QString &database, const QString &format)
{
    struct Side
    {
        QString what;
        long kilobytes = -1;
        qulonglong rows = 0;
        qlonglong bytes = 0;
        long afterSummary = -1; // the peak once the summary has run
        long afterMatrix = -1;  // and once the matrix is made
    } sides[] = {{u"plain"_s}, {u"matrix"_s}};
    std::printf("load average before: %s\n", bench::loadAverage().constData());
    for (Side &side : sides) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {database, u"--peak"_s, side.what, format});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "rv-bench-matrix: the %s run failed: %s\n", qPrintable(side.what),
                         child.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        side.kilobytes = figures.value(0).toLong();
        side.rows = figures.value(1).toULongLong();
        side.bytes = figures.value(2).toLongLong();
        side.afterSummary = figures.value(3).toLong();
        side.afterMatrix = figures.value(4).toLong();
    }
    std::printf("load average after: %s\n", bench::loadAverage().constData());
    std::printf("clients by day, 2026, %s: plain summary %llu lines, %lld bytes, peak %.1f MB; "
                "matrix %llu rows, %lld bytes, peak %.1f MB; ratio %.2f (budget 1.0)\n",
                qPrintable(format), sides[0].rows, sides[0].bytes, sides[0].kilobytes / 1024.0,
                sides[1].rows, sides[1].bytes, sides[1].kilobytes / 1024.0,
                double(sides[1].kilobytes) / double(sides[0].kilobytes));
    std::printf("peaks along the way: plain %.1f MB after the summary; matrix %.1f MB after the "
                "summary, %.1f MB once made\n",
                sides[0].afterSummary / 1024.0, sides[1].afterSummary / 1024.0,
                sides[1].afterMatrix / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(u"--peak"_s); at == 2 && args.size() == 5)
        return peakChild(args.at(1), args.at(3), args.at(4));
    if (const qsizetype at = args.indexOf(u"--memory"_s); at == 2) {
        const QString format = args.value(3, u"csv"_s);
        if (!QStringList{u"csv"_s, u"xlsx"_s, u"txt"_s, u"html"_s}.contains(format)) {
            std::fputs("usage: rv-bench-matrix DATABASE --memory [csv|xlsx|txt|html]\n", stderr);
            return 2;
        }
        return memory(args.at(1), format);
    }
    const qsizetype roundsAt = args.indexOf(u"--rounds"_s);
    const int rounds = roundsAt > 0 ? std::max(1, args.value(roundsAt + 1).toInt()) : 5;
    if (args.size() < 2 || roundsAt == 1) {
        std::fputs("usage: rv-bench-matrix DATABASE [--rounds N | --memory [csv|xlsx|txt|html]]\n",
                   stderr);
        return 2;
    }
    try {
        db::Connection connection;
        connection.setConnectionString(u"Driver=SQLite3;Database="_s + args.at(1));
        connection.open();
        const QTemporaryDir dir;
        const QStringList levels = {u"Cod Agent"_s, u"Data Documentului"_s};
        const auto request =
            bench::request(u"Sumar"_s, levels, QDate(2026, 1, 1), QDate(2026, 12, 31));

        std::size_t summaryLines = 0, matrixRows = 0, matrixColumns = 0;
        const auto plain = [&] {
            QElapsedTimer t;
            t.start();
            auto r = bench::fit(request, connection, 4);
            r->run();
            r->layout().pageItems(0);
            exports::exportReport(*r, exports::kFormatCsv, dir.filePath(u"plain.csv"_s));
            summaryLines = r->groups(r->groupLevelCount() - 1).size();
            return double(t.nsecsElapsed()) / 1e9;
        };
        const auto matrix = [&] {
            QElapsedTimer t;
            t.start();
            auto r = bench::fit(request, connection, 4);
            r->run();
            const report::Matrix m = report::summaryMatrix(
                *r, report::matrixPeriods(*r, request.fromDate, request.toDate));
            // The first page is the plan of the pages and the first page's cells.
            const auto pages = report::planMatrixPages(m, 539, 700, 150, 70, 12);
            double sum = 0;
            for (std::size_t row = pages.front().firstRow; row < pages.front().endRow; ++row)
                for (int c = pages.front().firstColumn; c < pages.front().endColumn; ++c)
                    sum += m.rows()[row].at(c).value;
            exports::exportMatrix(*r, m, report::MatrixFigure::Value, exports::kFormatCsv,
                                  dir.filePath(u"matrix.csv"_s));
            matrixRows = m.rows().size();
            matrixColumns = m.columns().size();
            return double(t.nsecsElapsed()) / 1e9 + (sum == -1 ? 1 : 0);
        };
        const bench::PairedTimes t = bench::pairedRounds(rounds, plain, matrix);
        const std::vector<double> &plainSeconds = t.first, &matrixSeconds = t.second;
        std::printf("agents by month, 2026: %zu summary lines; matrix of %zu rows (totals "
                    "included) by %zu months\n",
                    summaryLines, matrixRows, matrixColumns);
        std::printf("matrix first page and CSV: %.3f s, plain summary %.3f s, ratio %.2f "
                    "(budget 1.1; medians of %d paired rounds)\n",
                    bench::median(matrixSeconds), bench::median(plainSeconds),
                    bench::median(matrixSeconds) / bench::median(plainSeconds), rounds);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "rv-bench-matrix: %s\n", e.what());
        return 1;
    }
    return 0;
}
