// rv-bench-drill DATABASE [--runs N]
// Drill-through on the demo database: a summary of the year by agent and month is shown, and the
// line of its largest agent is drilled (the report the viewer asks for and its owner builds), each
// time paired with the same detailed request made as the window makes it (agent filter, "Detaliat",
// the summary's levels), run in a viewer of its own; both are timed to their first page painted,
// and the medians are compared. Then Back to the summary is timed from the agent's report and
// from a large drilled report (the report's total: every line of the year), Forward to it, and
// Back to it, deep in its pages, from a document's lines drilled there.

#include "BenchReport.h"
#include "binding/Drill.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "lookup/FilterPanel.h"
#include "module/RaportKorvane.h"
#include "report/Layout.h"
#include "report/Report.h"
#include "viewer/Crw.h"
#include "viewer/PageView.h"
#include "window/RaportFlow.h"
#include "window/RptStoc.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

// The median of each pair's own ratio: the two of a pair ran back to back, under the same load.
double medianOfPairs(const std::vector<double> &drilled, const std::vector<double> &window)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < drilled.size() && i < window.size(); ++i)
        ratios.push_back(drilled[i] / window[i]);
    return median(ratios);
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

// Seconds from an action posted to the event loop, as a key press is, to the page view painted
// after it: whatever the viewer still does in the event loop (summing charts) counts too.
double postedToPainted(report::Crw &crw, const std::function<void()> &action)
{
    struct PaintWatch : QObject
    {
        bool armed = false, painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (armed && event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } watch;
    crw.pageView()->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    qint64 started = 0, acted = 0;
    double cpu = 0;
    QTimer::singleShot(0, &crw, [&] {
        started = t.nsecsElapsed();
        const std::clock_t c0 = std::clock();
        action();
        cpu = double(std::clock() - c0) / CLOCKS_PER_SEC * 1e3;
        acted = t.nsecsElapsed();
        watch.armed = true;
    });
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    if (qEnvironmentVariableIsSet("RV_BENCH_STEPS"))
        std::printf("  posted to acted on %.1f ms, action %.1f ms (processor %.1f ms), then "
                    "painted %.1f ms\n",
                    double(started) / 1e6, double(acted - started) / 1e6, cpu,
                    seconds * 1e3 - double(acted) / 1e6);
    crw.pageView()->removeEventFilter(&watch);
    return seconds;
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
            // Back at once, while the viewer still sums the drilled report's charts.
            backSmall.push_back(postedToPainted(drillViewer, [&] { drillViewer.back(); }));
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
                "request from the window: %zu rows, %.3f s; ratio of the medians %.2f, median of "
                "the pairs' ratios %.2f, of the fastest runs %.2f (goal <= 1.00); statements %s\n",
                drilledRows, d, runs, windowRows, w, d / w, medianOfPairs(drilled, window),
                *std::min_element(drilled.begin(), drilled.end()) /
                    *std::min_element(window.begin(), window.end()),
                drilledSql == windowSql ? "identical" : "DIFFER");
    std::printf("back from the agent's report to the summary at once: median %.1f ms, worst %.1f "
                "ms (goal <= 100 ms)\n",
                median(backSmall) * 1e3,
                *std::max_element(backSmall.begin(), backSmall.end()) * 1e3);

    // A large drilled report: the report's total, every line of the year; Back at once after its
    // first page, then again once the viewer rests, and Forward.
    auto drillTotal = [&] {
        return timedToPage(drillViewer, [&] {
            db::Command command{&connection, QString()};
            auto r = binding::buildDrilledReport(summaryRequest, period, {}, command,
                                                 binding::drillFigure(*summary, -1, 0));
            drillViewer.showDrilled(std::move(r),
                                    binding::drillRequest(summaryRequest, period, {}).trail);
        });
    };
    std::vector<double> largeShown, backLargeAtOnce;
    std::size_t largeRows = 0;
    for (int run = 0; run < std::min(runs, 3); ++run) {
        largeShown.push_back(drillTotal());
        largeRows = drillViewer.report()->rowCount();
        backLargeAtOnce.push_back(postedToPainted(drillViewer, [&] { drillViewer.back(); }));
        settle();
    }
    drillViewer.forward();
    settle();
    drillViewer.nextPage();
    settle();
    std::vector<double> backLarge, forwardLarge;
    for (int run = 0; run < runs; ++run) {
        backLarge.push_back(postedToPainted(drillViewer, [&] { drillViewer.back(); }));
        forwardLarge.push_back(postedToPainted(drillViewer, [&] { drillViewer.forward(); }));
    }
    std::printf("large drilled report (the total): %zu rows, first page %.2f s; back to the "
                "summary at once: median %.1f ms, worst %.1f ms; once the viewer rests: median "
                "%.1f ms, worst %.1f ms (goal <= 100 ms); forward to it again: median %.1f ms, "
                "worst %.1f ms\n",
                largeRows, median(largeShown), median(backLargeAtOnce) * 1e3,
                *std::max_element(backLargeAtOnce.begin(), backLargeAtOnce.end()) * 1e3,
                median(backLarge) * 1e3,
                *std::max_element(backLarge.begin(), backLarge.end()) * 1e3,
                median(forwardLarge) * 1e3,
                *std::max_element(forwardLarge.begin(), forwardLarge.end()) * 1e3);

    // Back to the large report, deep in it: a document's lines drilled from its page 100.
    drillViewer.showPage(100);
    settle();
    const int page = drillViewer.currentPage();
    report::Report *largeReport = drillViewer.report();
    const std::size_t row =
        largeReport->order().at(largeReport->layout().pageStartPosition(page) + 1);
    const QString document = largeReport->value(u"CampDocument"_s, row).toText().trimmed();
    const query::Request documentBase = binding::documentLinesRequest(summaryRequest);
    const binding::DrillPath documentPath = {{u"Document Client"_s, document, {}, -1}};
    std::vector<double> documentShown, backDeep;
    std::size_t documentRows = 0;
    for (int run = 0; run < runs; ++run) {
        documentShown.push_back(timedToPage(drillViewer, [&] {
            db::Command command{&connection, QString()};
            auto r = binding::buildDrilledReport(documentBase, period, documentPath, command);
            drillViewer.showDrilled(std::move(r), document);
        }));
        documentRows = drillViewer.report()->rowCount();
        settle();
        backDeep.push_back(postedToPainted(drillViewer, [&] { drillViewer.back(); }));
    }
    std::printf("document %s from page %d of the large report: %zu lines, first page %.2f s "
                "(median); back to page %d of the large report: median %.1f ms, worst %.1f ms "
                "(goal <= 100 ms)\n",
                document.toUtf8().constData(), page + 1, documentRows, median(documentShown),
                drillViewer.currentPage() + 1, median(backDeep) * 1e3,
                *std::max_element(backDeep.begin(), backDeep.end()) * 1e3);
    drillViewer.setReport(nullptr);
    return 0;
}

// The same pair through the real window: the summary's first agent line drilled in the viewer
// (the window builds the drilled report), against "  Raporteaza" pressed for that agent chosen in
// txtCodAgent with "Detaliat"; each pair starts from the summary shown again.
int measureWindow(const QString &file, int runs)
{
    // The host's call, as on the host's working day at the end of the demo year.
    const QDateTime workingDay(QDate(2026, 12, 12), QTime(10, 0));
    module::RaportKorvane raport;
    raport.Incarca(u"Driver=SQLite3;Database="_s + file, workingDay, QString());
    raport.RptStoc()->setUnloadAction([] {});
    window::RptStoc &w = *raport.RptStoc();
    report::Crw &crw = raport.flow()->CRW();
    bool shown = false;
    QObject::connect(&crw, &report::Crw::pageShown, &crw,
                     [&](int page) { shown = shown || page == 0; });
    auto untilShown = [&](const std::function<void()> &step) {
        shown = false;
        QElapsedTimer t;
        t.start();
        step();
        while (!shown || crw.busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return double(t.nsecsElapsed()) / 1e9;
    };
    auto ask = [&](int kind, const QString &agent, const QString &code) {
        QTest::mouseClick(w.cmdViz, Qt::LeftButton);
        w.cmbTipRaport->setCurrentIndex(kind);
        w.Deladata->setDate(QDate(2026, 1, 1));
        w.Ladata->setDate(QDate(2026, 12, 31));
        w.cmbGrDAta->setCurrentText(u"Lunar"_s);
        w.lstSel->clear();
        w.lstSel->addItems({u"Cod Agent"_s, u"Data Documentului"_s});
        w.txtCodAgent->setText(agent);
        w.filtre().setCodAgentSel(code);
        w.filtre().setDataChanged(lookup::Field::CodAgent, false);
        return untilShown([&] { QTest::mouseClick(w.Raport, Qt::LeftButton); });
    };

    std::vector<double> drilled, window;
    QString trail, agent, code;
    // The summary, then the drill of its first agent's header line on the first page.
    auto drill = [&] {
        ask(1, {}, {});
        report::Report &summary = *raport.flow()->RaportSimplu();
        QPointF line(-1, -1);
        for (const report::Band &b : summary.layout().pageBands(0))
            if (b.type == report::Band::Type::GroupHeader && b.level == 0 && b.index == 0)
                line = QPointF(summary.layout().pageSize().width() / 2, b.y + b.height / 2);
        const binding::DrillPath path = binding::drillPath(summary, 0, 0);
        code = path.at(0).value.section(u';', 0, 0).trimmed();
        agent = path.at(0).value.section(u';', 1).trimmed();
        drilled.push_back(untilShown([&] { crw.drillAt(line); }));
        trail = crw.trail();
    };
    auto asWindow = [&] { window.push_back(ask(0, agent, code)); };
    for (int run = 0; run < runs; ++run) {
        // Alternate which goes first, so the file cache favours neither.
        if (run % 2 && !agent.isEmpty()) {
            asWindow();
            drill();
        } else {
            drill();
            asWindow();
        }
    }
    std::printf("through the window, %s: drill to the first page %.3f s, \"  Raporteaza\" for the "
                "agent %.3f s (medians of %d); ratio of the medians %.2f, median of the pairs' "
                "ratios %.2f (goal <= 1.00)\n",
                trail.toUtf8().constData(), median(drilled), median(window), runs,
                median(drilled) / median(window), medianOfPairs(drilled, window));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addPositionalArgument(u"DATABASE"_s, u"the demo database"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"paired runs (5)"_s, u"N"_s, u"5"_s);
    options.addOption(runsOption);
    options.process(app);
    if (options.positionalArguments().size() != 1)
        options.showHelp(2);
    try {
        const QString file = options.positionalArguments().constFirst();
        const int runs = std::max(1, options.value(runsOption).toInt());
        return measure(file, runs) + measureWindow(file, runs);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "rv-bench-drill: error %ld, %s\n", e.number(),
                     e.description().toUtf8().constData());
        return 1;
    }
}
