// rv-bench-drill DATABASE [--runs N]
// Drill-through on the demo database: a summary of the year by agent and month is shown, and the
// line of its largest agent is drilled (the report the viewer asks for and its owner builds), each
// time paired with the same detailed request made as the window makes it (agent filter, "Detaliat",
// the summary's levels), run in a viewer of its own; both are timed to their first page painted,
// and the medians are compared. Then Back to the summary is timed from the agent's report and
// from a large drilled report (the report's total: every line of the year), and Forward to it.

#include "BenchReport.h"
#include "binding/Drill.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "report/Report.h"
#include "viewer/Crw.h"
#include "viewer/PageView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The options the window sets on every report it shows.
constexpr std::pair<int, bool> kOptions[] = {{365, true},  {263, true},  {254, true}, {364, true},
                                             {259, false}, {262, true},  {258, true}, {253, true},
                                             {370, false}, {261, false}, {260, true}, {367, false},
                                             {264, false}, {255, true},  {340, true}, {257, true}};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void waitIdle(report::Crw &crw)
{
    while (crw.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds from the start of a step to the viewer's page painted once the step's load has ended.
double timedToPage(report::Crw &crw, const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    waitIdle(crw);
    crw.pageView()->repaint();
    return double(t.nsecsElapsed()) / 1e9;
}

void prepare(report::Crw &crw)
{
    crw.resize(1280, 900);
    for (const auto &[number, value] : kOptions)
        crw.setDisplayOption(number, value);
    crw.setDrillEnabled(true);
    crw.show();
    settle();
}

int measure(const QString &file, int runs)
{
    db::Connection connection;
    connection.setConnectionString(u"Driver=SQLite3;Database="_s + file);
    connection.open();
    const QString period = binding::periodText(4);
    const query::Request summaryRequest =
        bench::request(u"Sumar"_s, {u"Cod Agent"_s, u"Data Documentului"_s}, QDate(2026, 1, 1),
                       QDate(2026, 12, 31));

    report::Crw drillViewer;
    report::Crw windowViewer;
    prepare(drillViewer);
    prepare(windowViewer);

    std::unique_ptr<report::Report> summary = bench::fit(summaryRequest, connection, 4);
    const double summaryShown = timedToPage(drillViewer, [&] {
        drillViewer.setReport(summary.get());
        drillViewer.view();
    });

    // The agent with the largest value: the most lines to read.
    const int value = summary->totalIndex(u"CampValoare"_s);
    const std::vector<report::Group> &agents = summary->groups(0);
    std::uint32_t agent = 0;
    for (std::uint32_t g = 0; g < agents.size(); ++g)
        if (agents[g].totals[std::size_t(value)] > agents[agent].totals[std::size_t(value)])
            agent = g;
    const binding::DrillPath path = binding::drillPath(*summary, 0, agent);
    const QString figure = binding::drillFigure(*summary, 0, agent);
    const binding::DrillRequest narrowed = binding::drillRequest(summaryRequest, period, path);
    std::printf("summary of 2026 by agent and month: %zu lines, first page %.2f s; drilling %s "
                "(%s lei)\n",
                summary->rowCount(), summaryShown, narrowed.trail.toUtf8().constData(),
                figure.toUtf8().constData());

    // The window's own request for that agent: its filter field chosen, the report detailed.
    query::Request windowRequest = summaryRequest;
    windowRequest.reportKind = u"Detaliat"_s;
    windowRequest.codAgentSel = narrowed.request.codAgentSel;
    windowRequest.agentText = narrowed.request.agentText;

    std::vector<double> drilled, window, backSmall;
    std::size_t drilledRows = 0, windowRows = 0;
    QString drilledSql, windowSql;
    for (int run = 0; run < runs; ++run) {
        // Alternate which goes first, so the file cache favours neither.
        auto drill = [&] {
            drilled.push_back(timedToPage(drillViewer, [&] {
                db::Command command{&connection, QString()};
                auto r = binding::buildDrilledReport(summaryRequest, period, path, command, figure);
                drilledSql = command.commandText;
                drillViewer.showDrilled(std::move(r), narrowed.trail);
            }));
            drilledRows = drillViewer.report()->rowCount();
            backSmall.push_back(timedToPage(drillViewer, [&] { drillViewer.back(); }));
        };
        std::unique_ptr<report::Report> windowReport;
        auto asWindow = [&] {
            window.push_back(timedToPage(windowViewer, [&] {
                QString sql;
                windowReport = bench::fit(windowRequest, connection, 4, &sql);
                windowSql = sql;
                windowViewer.setReport(windowReport.get());
                windowViewer.view();
            }));
            windowRows = windowReport->rowCount();
        };
        if (run % 2) {
            asWindow();
            drill();
        } else {
            drill();
            asWindow();
        }
        windowViewer.setReport(nullptr);
    }
    const double d = median(drilled), w = median(window);
    std::printf("drill to the agent's year: %zu rows, first page %.3f s (median of %d); the same "
                "request from the window: %zu rows, %.3f s; ratio %.2f (goal <= 1.00); "
                "statements %s\n",
                drilledRows, d, runs, windowRows, w, d / w,
                drilledSql == windowSql ? "identical" : "DIFFER");
    std::printf("back from the agent's report to the summary: median %.1f ms, worst %.1f ms\n",
                median(backSmall) * 1e3,
                *std::max_element(backSmall.begin(), backSmall.end()) * 1e3);

    // A large drilled report: the report's total, every line of the year.
    const double large = timedToPage(drillViewer, [&] {
        db::Command command{&connection, QString()};
        auto r = binding::buildDrilledReport(summaryRequest, period, {}, command,
                                             binding::drillFigure(*summary, -1, 0));
        drillViewer.showDrilled(std::move(r),
                                binding::drillRequest(summaryRequest, period, {}).trail);
    });
    const std::size_t largeRows = drillViewer.report()->rowCount();
    // Whatever the viewer sums ahead after the first page is done before Back is timed.
    settle();
    drillViewer.nextPage();
    settle();
    std::vector<double> backLarge, forwardLarge;
    for (int run = 0; run < runs; ++run) {
        backLarge.push_back(timedToPage(drillViewer, [&] { drillViewer.back(); }));
        forwardLarge.push_back(timedToPage(drillViewer, [&] { drillViewer.forward(); }));
    }
    std::printf("large drilled report (the total): %zu rows, first page %.2f s; back to the "
                "summary: median %.1f ms, worst %.1f ms (goal <= 100 ms); forward to it again: "
                "median %.1f ms, worst %.1f ms\n",
                largeRows, large, median(backLarge) * 1e3,
                *std::max_element(backLarge.begin(), backLarge.end()) * 1e3,
                median(forwardLarge) * 1e3,
                *std::max_element(forwardLarge.begin(), forwardLarge.end()) * 1e3);
    drillViewer.setReport(nullptr);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: rv-bench-drill DATABASE [--runs N]\n", stderr);
        return 2;
    }
    const int at = int(args.indexOf(u"--runs"_s));
    const int runs = at > 0 ? std::max(1, args.value(at + 1).toInt()) : 5;
    try {
        return measure(args.at(1), runs);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "error %ld: %s\n", e.number(), e.description().toUtf8().constData());
        return 1;
    }
}
