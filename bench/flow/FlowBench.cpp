// rv-bench-flow DATABASE
// From the click on "  Raporteaza" to the first page of the report shown, through the real window,
// against the sqlite3 shell running the same statement in the same run.

#include "SqliteShell.h"
#include "db/Connection.h"
#include "module/RaportKorvane.h"
#include "viewer/Crw.h"
#include "window/RaportFlow.h"
#include "window/RptStoc.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

// Times each case through the real report window, from the click on Raport until page 0 has been
// shown and the viewer is idle, after setting kind, year, monthly grouping and levels on the
// window's widgets. The flow's statement then runs in the sqlite3 shell, and a ratio above the
// case's budget prints OVER.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: rv-bench-flow DATABASE\n", stderr);
        return 2;
    }
    const QString database = QString::fromLocal8Bit(argv[1]);
    module::RaportKorvane raport;
    raport.Incarca(u"Driver=SQLite3;Database="_s + database,
                   QDateTime(QDate(2026, 12, 12), QTime(10, 0)), QString());
    window::RptStoc &w = *raport.RptStoc();
    w.setUnloadAction([] {});
    report::Crw &crw = raport.flow()->CRW();

    struct Case
    {
        const char *name;
        // The index given to cmbTipRaport, so it has to follow that combo's item order.
        int kind; // 0 Detaliat, 1 Sumar
        QStringList levels;
        // Highest allowed ratio of window time to shell time: 2.5 s against 2.0 s gives 1.25,
        // still within the summary's budget.
        double budget;
    };
    const Case cases[] = {
        {"summary, year, group and month", 1, {u"Grupa Produs"_s, u"Data Documentului"_s}, 1.25},
        {"detailed, year, group and month", 0, {u"Grupa Produs"_s, u"Data Documentului"_s}, 2.0},
    };
    for (const Case &c : cases) {
        QTest::mouseClick(w.cmdViz, Qt::LeftButton);
        w.cmbTipRaport->setCurrentIndex(c.kind);
        w.Deladata->setDate(QDate(2026, 1, 1));
        w.Ladata->setDate(QDate(2026, 12, 31));
        w.cmbGrDAta->setCurrentText(u"Lunar"_s);
        w.lstSel->clear();
        w.lstSel->addItems(c.levels);

        bool shown = false;
        const auto connection = QObject::connect(&crw, &report::Crw::pageShown, &crw,
                                                 [&](int page) { shown = shown || page == 0; });
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(w.Raport, Qt::LeftButton);
        // Waiting for busy to clear as well keeps work still running after page 0 appears inside
        // the timed span.
        while (!shown || crw.busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // Disconnected while shown still exists, since the lambda holds it by reference and it
        // ends with this iteration.
        QObject::disconnect(connection);

        // The statement the flow built, made native so that the shell runs the same text.
        const QString statement = w.Priza->nativeText(raport.flow()->ComandaRaport().commandText);
        const double shell = bench::sqliteShellSeconds(database, statement);
        const double ratio = seconds / shell;
        std::printf(
            "%-34s click to first page %7.2f s, sqlite3 %7.2f s, ratio %.2f (budget %.2f)%s\n",
            c.name, seconds, shell, ratio, c.budget, ratio <= c.budget ? "" : "  OVER");
    }
    return 0;
}
