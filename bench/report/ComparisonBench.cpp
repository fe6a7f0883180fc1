// rv-bench-comparison DATABASE [--rounds N]
// Times a summary of a year beside the same summary of the year before against the plain summary
// of the same year, each from the click to its first page, in paired rounds; prints the medians
// and their ratio. DATABASE holds both years (bench/support/demo-db.sh, demo_db_two_years).

#include "BenchReport.h"
#include "Measure.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "report/Layout.h"
#include "report/Report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype roundsAt = args.indexOf(u"--rounds"_s);
    const int rounds = roundsAt > 0 ? std::max(1, args.value(roundsAt + 1).toInt()) : 5;
    if (args.size() < 2 || roundsAt == 1) {
        std::fputs("usage: rv-bench-comparison DATABASE [--rounds N]\n", stderr);
        return 2;
    }
    try {
        db::Connection connection;
        connection.setConnectionString(u"Driver=SQLite3;Database="_s + args.at(1));
        connection.open();
        const QStringList levels = {u"Grupa Produs"_s, u"Data Documentului"_s};
        const auto plain =
            bench::request(u"Sumar"_s, levels, QDate(2026, 1, 1), QDate(2026, 12, 31));
        auto compared = plain;
        compared.comparison = u"aceeasi perioada, anul precedent"_s;

        // Rows of each window once, so that a window without lines is seen.
        auto counted = bench::fit(compared, connection, 4);
        counted->run();
        const auto total = [&](const QString &source) {
            return counted->grandTotals()[std::size_t(counted->totalIndex(source))];
        };
        std::printf("comparison of 2026 with 2025: %zu summary rows, value %.0f against %.0f\n",
                    counted->rowCount(), total(u"CampValoare"_s), total(u"CampValoareComp"_s));
        counted.reset();

        std::vector<double> plainProcessor, comparedProcessor;
        const auto time = [&](const query::Request &req) {
            const double processor = bench::processorSeconds();
            QElapsedTimer t;
            t.start();
            auto r = bench::fit(req, connection, 4);
            r->run();
            r->layout().pageItems(0);
            const double wall = double(t.nsecsElapsed()) / 1e9;
            (req.comparison.isEmpty() ? plainProcessor : comparedProcessor)
                .push_back(bench::processorSeconds() - processor);
            return wall;
        };
        const bench::PairedTimes t = bench::pairedRounds(
            rounds, [&] { return time(plain); }, [&] { return time(compared); });
        const std::vector<double> &plainSeconds = t.first, &comparedSeconds = t.second;
        std::printf("comparison summary first page: %.3f s, plain summary %.3f s, ratio %.2f "
                    "(budget 1.3; medians of %d paired rounds)\n",
                    bench::median(comparedSeconds), bench::median(plainSeconds),
                    bench::median(comparedSeconds) / bench::median(plainSeconds), rounds);
        // Both windows on one processor's worth of time would take twice the plain summary's.
        std::printf("processor time: comparison %.3f s, plain summary %.3f s; the comparison's "
                    "wall time is %.2f of its processor time\n",
                    bench::median(comparedProcessor), bench::median(plainProcessor),
                    bench::median(comparedSeconds) / bench::median(comparedProcessor));
    } catch (const db::Error &e) {
        std::fprintf(stderr, "rv-bench-comparison: %s\n", e.what());
        return 1;
    }
    return 0;
}
