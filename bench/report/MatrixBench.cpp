// rv-bench-matrix DATABASE [--rounds N]
// Times the demo year's summary of agents by month laid out as a matrix against the plain summary
// of the same levels, each from the click to its first page and then its CSV export, in paired
// rounds; prints the medians, their ratio and the matrix's size beside the summary's.

#include "BenchReport.h"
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
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QByteArray loadAverage()
{
    QFile f(u"/proc/loadavg"_s);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype roundsAt = args.indexOf(u"--rounds"_s);
    const int rounds = roundsAt > 0 ? std::max(1, args.value(roundsAt + 1).toInt()) : 5;
    if (args.size() < 2 || roundsAt == 1) {
        std::fputs("usage: rv-bench-matrix DATABASE [--rounds N]\n", stderr);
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

        std::vector<double> plainSeconds, matrixSeconds;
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
        std::printf("load average before: %s\n", loadAverage().constData());
        for (int round = 0; round < rounds; ++round) {
            // The two take turns, so that a slow spell of the machine falls on both.
            if (round % 2 == 0) {
                plainSeconds.push_back(plain());
                matrixSeconds.push_back(matrix());
            } else {
                matrixSeconds.push_back(matrix());
                plainSeconds.push_back(plain());
            }
        }
        std::printf("load average after: %s\n", loadAverage().constData());
        std::printf("agents by month, 2026: %zu summary lines; matrix of %zu rows (totals "
                    "included) by %zu months\n",
                    summaryLines, matrixRows, matrixColumns);
        std::printf("matrix first page and CSV: %.3f s, plain summary %.3f s, ratio %.2f "
                    "(budget 1.1; medians of %d paired rounds)\n",
                    median(matrixSeconds), median(plainSeconds),
                    median(matrixSeconds) / median(plainSeconds), rounds);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "rv-bench-matrix: %s\n", e.what());
        return 1;
    }
    return 0;
}
