// rv-bench-viewer DATABASE [--look FOLDER]
// Shows both reports of a year-long request on the demo database in the viewer and times: view
// to the first page painted (against the sqlite3 shell running the same statement), paging
// forward and back, a search whose only hit is on the last page, and the longest gap between two
// repaints of the viewer while rows load. With --look it takes screenshots of a short request
// instead: first page, a group jump, a search hit and the export dialog.

#include "BenchReport.h"
#include "SqliteShell.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "export/Formats.h"
#include "query/Clauses.h"
#include "query/Statements.h"
#include "report/Layout.h"
#include "report/Report.h"
#include "viewer/Crw.h"
#include "viewer/OutputDialogs.h"
#include "viewer/PageView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using bench::fit;
using bench::request;

// Records when any widget of the viewer is painted.
class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *root) : m_root(root) { m_clock.start(); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            (watched == m_root || m_root->isAncestorOf(static_cast<QWidget *>(watched))))
            m_paints.push_back(m_clock.nsecsElapsed());
        return false;
    }
    qint64 now() const { return m_clock.nsecsElapsed(); }
    // The longest time without a repaint between two moments.
    double longestGapMs(qint64 from, qint64 to) const
    {
        qint64 last = from, gap = 0;
        for (qint64 t : m_paints)
            if (t >= from && t <= to) {
                gap = std::max(gap, t - last);
                last = t;
            }
        return double(std::max(gap, to - last)) / 1e6;
    }
    int paintsBetween(qint64 from, qint64 to) const
    {
        return int(std::count_if(m_paints.begin(), m_paints.end(),
                                 [&](qint64 t) { return t >= from && t <= to; }));
    }

private:
    QWidget *m_root;
    QElapsedTimer m_clock;
    std::vector<qint64> m_paints;
};

void waitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct Shown
{
    double firstPage;
    double longestGapMs;
    int paints;
    double firstRowsMs; // view to the first slice of rows read (the statement's first step)
    double lastStepMs;  // last slice read to the first page painted (grouping and layout)
};

// View to the first page painted, with the repaint gaps while it loads.
Shown viewAndWait(report::Crw &crw, report::Report &r, PaintClock &clock)
{
    bool finished = false;
    qint64 painted = 0;
    qint64 firstRows = 0, lastRows = 0;
    auto c1 = QObject::connect(&crw, &report::Crw::loadingFinished, [&](long) { finished = true; });
    auto c2 = QObject::connect(&r, &report::Report::rowsRead, [&](qulonglong) {
        lastRows = clock.now();
        if (!firstRows)
            firstRows = lastRows;
    });
    crw.setReport(&r);
    const qint64 start = clock.now();
    crw.view();
    waitFor([&] { return finished; });
    // The page view is painted from the event loop after the load ends.
    crw.pageView()->repaint();
    painted = clock.now();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return {double(painted - start) / 1e9, clock.longestGapMs(start, painted),
            clock.paintsBetween(start, painted), double(firstRows - start) / 1e6,
            double(painted - lastRows) / 1e6};
}

int measure(const QString &file)
{
    db::Connection connection;
    connection.setConnectionString(u"Driver=SQLite3;Database="_s + file);
    connection.open();
    const QDate from(2026, 1, 1), to(2027, 1, 31);

    report::Crw crw;
    crw.resize(1280, 900);
    crw.show();
    settle();
    PaintClock clock(&crw);
    qApp->installEventFilter(&clock);

    for (const QString &kind : {u"Sumar"_s, u"Detaliat"_s}) {
        const auto req = request(kind, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, to);
        QString sql;
        auto r = fit(req, connection, 4, &sql);
        const double shell = bench::sqliteShellSeconds(file, connection.nativeText(sql));
        const Shown shown = viewAndWait(crw, *r, clock);
        std::printf("%s: %zu rows; view to first page painted %.2f s (sqlite3 shell %.2f s, ratio "
                    "%.2f); %d repaints while loading, longest gap between repaints %.0f ms; "
                    "first rows after %.0f ms, grouping and first page %.0f ms\n",
                    kind.toUtf8().constData(), r->rowCount(), shown.firstPage, shell,
                    shown.firstPage / shell, shown.paints, shown.longestGapMs, shown.firstRowsMs,
                    shown.lastStepMs);
        if (kind != u"Detaliat")
            continue;

        // Right after the first page the viewer sums the charts over every row, letting the
        // event loop run meanwhile; paging is timed once that is done.
        // Nothing repaints meanwhile, so a timer's ticks show how long the event loop waits.
        QElapsedTimer t;
        t.start();
        qint64 lastTick = 0, tickGap = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = t.nsecsElapsed();
            tickGap = std::max(tickGap, now - lastTick);
            lastTick = now;
        });
        ticker.start();
        settle();
        ticker.stop();
        tickGap = std::max(tickGap, t.nsecsElapsed() - lastTick);
        std::printf("charts summed ahead after the first page: %.0f ms, longest wait of a 5 ms "
                    "timer %.0f ms\n",
                    double(t.nsecsElapsed()) / 1e6, double(tickGap) / 1e6);
        double worst = 0;
        t.restart();
        const int steps = 30;
        for (int i = 0; i < steps; ++i) {
            QElapsedTimer one;
            one.start();
            crw.nextPage();
            settle();
            worst = std::max(worst, double(one.nsecsElapsed()) / 1e6);
        }
        const double forward = double(t.nsecsElapsed()) / 1e6 / steps;
        t.restart();
        for (int i = 0; i < steps; ++i) {
            QElapsedTimer one;
            one.start();
            crw.previousPage();
            settle();
            worst = std::max(worst, double(one.nsecsElapsed()) / 1e6);
        }
        const double back = double(t.nsecsElapsed()) / 1e6 / steps;
        t.restart();
        crw.lastPage();
        settle();
        const double last = double(t.nsecsElapsed()) / 1e9;
        const int pages = crw.knownPageCount();
        t.restart();
        crw.firstPage();
        settle();
        const double first = double(t.nsecsElapsed()) / 1e6;
        std::printf("paging: next %.1f ms a page, previous %.1f ms, worst %.1f ms; last page "
                    "(all %d pages laid out) %.2f s; back to the first %.1f ms\n",
                    forward, back, worst, pages, last, first);

        // The page footer of the last page is the one place its text occurs.
        const QString needle = u"Pagina %1 din %1"_s.arg(pages);
        bool done = false, found = false;
        auto c = QObject::connect(&crw, &report::Crw::searchFinished, [&](bool f) {
            done = true;
            found = f;
        });
        const qint64 start = clock.now();
        crw.find(needle);
        waitFor([&] { return done; });
        const qint64 end = clock.now();
        QObject::disconnect(c);
        std::printf("search \"%s\" from page 1: %s on page %d in %.2f s, longest gap between "
                    "repaints %.0f ms\n",
                    needle.toUtf8().constData(), found ? "found" : "NOT FOUND",
                    crw.currentHit().page + 1, double(end - start) / 1e9,
                    clock.longestGapMs(start, end));

        // The text of the last line (its last cell that is no figure), sought from page
        // 1 with a fresh search, then find next from that hit; and a text found nowhere, which
        // reads the whole report.
        QString lineText;
        int linePage = pages - 1;
        for (; lineText.isEmpty() && linePage >= 0; --linePage) {
            const std::vector<report::Item> items = r->layout().pageItems(linePage);
            for (const report::Band &b : r->layout().pageBands(linePage))
                if (b.type == report::Band::Type::Detail)
                    for (const report::Item &it : items)
                        if (it.kind == report::Item::Kind::Text && it.rect.center().y() >= b.y &&
                            it.rect.center().y() < b.y + b.height &&
                            std::any_of(it.text.begin(), it.text.end(),
                                        [](QChar ch) { return ch.isLetter(); }))
                            lineText = it.text;
        }
        auto timedFind = [&](const QString &text) {
            bool finished = false, hit = false;
            auto conn = QObject::connect(&crw, &report::Crw::searchFinished, [&](bool f) {
                finished = true;
                hit = f;
            });
            const qint64 begin = clock.now();
            crw.find(text);
            waitFor([&] { return finished; });
            const qint64 stop = clock.now();
            QObject::disconnect(conn);
            std::printf("  \"%s\": %s on page %d in %.3f s, longest gap between repaints %.0f "
                        "ms\n",
                        text.toUtf8().constData(), hit ? "found" : "NOT FOUND",
                        hit ? crw.currentHit().page + 1 : 0, double(stop - begin) / 1e9,
                        clock.longestGapMs(begin, stop));
        };
        if (!lineText.isEmpty()) {
            std::printf("search for the text of the last line (page %d), from page 1, then find "
                        "next twice:\n",
                        linePage + 2);
            crw.firstPage();
            settle();
            crw.find(u"~"_s); // a different text, so the next search starts afresh
            waitFor([&] { return !crw.busy(); });
            crw.firstPage();
            settle();
            for (int i = 0; i < 3; ++i)
                timedFind(lineText);
        }
        std::printf("search for a text found nowhere, from page 1:\n");
        crw.firstPage();
        settle();
        timedFind(u"NuExistaNicaieri"_s);
        // Digits alone may stand in any figure, so every column of every line is read.
        crw.firstPage();
        settle();
        timedFind(u"987654321"_s);
        crw.setReport(nullptr);
    }
    qApp->removeEventFilter(&clock);
    return 0;
}

// Saves what the screen shows (under a real X server) or the widget itself (offscreen).
void shoot(QWidget &w, const QString &path)
{
    settle();
    QImage image;
    if (QGuiApplication::platformName() == u"xcb" && w.screen())
        image = w.screen()->grabWindow(0).toImage();
    else
        image = w.grab().toImage();
    image.save(path);
    std::printf("%s\n", path.toUtf8().constData());
}

int look(const QString &file, const QString &folder)
{
    QDir().mkpath(folder);
    db::Connection connection;
    connection.setConnectionString(u"Driver=SQLite3;Database="_s + file);
    connection.open();
    const QDate from(2026, 1, 1);
    report::Crw crw;
    crw.setWindowTitle(u"Rapoart Vanzari"_s);
    crw.setGeometry(0, 0, 1280, 1000);
    crw.show();
    crw.activateWindow();
    // The options the module sets on every report.
    const std::pair<int, bool> options[] = {{365, true},  {263, true},  {254, true}, {364, true},
                                            {259, false}, {262, true},  {258, true}, {253, true},
                                            {370, false}, {261, false}, {260, true}, {367, false},
                                            {264, false}, {255, true},  {340, true}, {257, true}};
    for (const auto &[number, value] : options)
        crw.setDisplayOption(number, value);
    PaintClock clock(&crw);

    QString sql;
    auto detailed = fit(
        request(u"Detaliat"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, from.addDays(20)),
        connection, 1, &sql);
    viewAndWait(crw, *detailed, clock);
    shoot(crw, folder + u"/detaliat-prima-pagina.png"_s);
    crw.groupTree()->show();
    crw.groupTree()->expandToDepth(0);
    crw.jumpToGroup(0, std::uint32_t(detailed->groups(0).size() / 2));
    shoot(crw, folder + u"/detaliat-salt-grup.png"_s);
    bool done = false;
    QObject::connect(&crw, &report::Crw::searchFinished, [&](bool) { done = true; });
    const QString needle = detailed->groupLabel(0, detailed->groups(0).back());
    crw.find(needle);
    waitFor([&] { return done; });
    shoot(crw, folder + u"/detaliat-cautare.png"_s);

    report::ExportDialog dialog(exports::exportFormats(),
                                {exports::kFormatXlsx, QDir::home().filePath(u"vanzari.xlsx"_s)},
                                &crw);
    dialog.show();
    dialog.activateWindow();
    shoot(dialog, folder + u"/dialog-export.png"_s);
    dialog.hide();

    auto summary = fit(
        request(u"Sumar"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, from.addDays(90)),
        connection, 4, &sql);
    viewAndWait(crw, *summary, clock);
    shoot(crw, folder + u"/sumar-prima-pagina.png"_s);
    crw.setZoom(report::Crw::Zoom::FitPage);
    shoot(crw, folder + u"/sumar-pagina-intreaga.png"_s);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: rv-bench-viewer DATABASE [--look FOLDER]\n", stderr);
        return 2;
    }
    try {
        if (args.contains(u"--look"_s))
            return look(args.at(1), args.value(args.indexOf(u"--look"_s) + 1));
        return measure(args.at(1));
    } catch (const db::Error &e) {
        std::fprintf(stderr, "error %ld: %s\n", e.number(), e.description().toUtf8().constData());
        return 1;
    }
}
