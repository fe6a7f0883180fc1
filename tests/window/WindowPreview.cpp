// Shows the main window on a small start-up database, for looking at it on a real display.
// Usage: window_preview [--busy] [--report-view] [--grid] [--focus <control>] [--quit-after <ms>]
// [--grab <png>]

#include "StartupDatabase.h"
#include "WindowDriver.h"

#include "db/Connection.h"
#include "window/RptStoc.h"

#include <QGroupBox>
#include <QTemporaryDir>
#include <QTimer>

// Builds a start-up database in a temporary directory, opens a connection to it and loads the main
// window for the current time and code "01". It then applies the command-line options in a fixed
// order. With --grab, the window is saved to an image and the program exits with 0 on success or 1
// on failure, without entering the event loop.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();

    // The directory is deleted when it goes out of scope at the end of main, so it must outlive
    // the open connection.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preview.db"));
    windowtest::buildDatabase(path, windowtest::startupTables());
    db::Connection priza;
    priza.setConnectionString(windowtest::connectionString(path));
    priza.open();

    window::RptStoc window;
    window.setPriza(&priza);
    window.Incarca(QDateTime::currentDateTime(), QStringLiteral("01"));
    window.activateWindow();
    if (args.contains(QStringLiteral("--busy")))
        window.ArataAsteptare();
    if (args.contains(QStringLiteral("--report-view")))
        window.AscundeAsteptare();
    if (args.contains(QStringLiteral("--grid"))) {
        window.fraGrid->move(10, 7);
        window.fraGrid->show();
        window.frmEnable->setEnabled(false);
    }
    const qsizetype focus = args.indexOf(QStringLiteral("--focus"));
    // Index 0 is the program path, so a match only counts after it, and an option missing its
    // value is ignored.
    if (focus > 0 && focus + 1 < args.size())
        windowtest::control(window, args[focus + 1])->setFocus();
    const qsizetype grab = args.indexOf(QStringLiteral("--grab"));
    if (grab > 0 && grab + 1 < args.size()) {
        // Queued events run first so the window is up to date when it is rendered.
        QCoreApplication::processEvents();
        return window.grab().save(args[grab + 1]) ? 0 : 1;
    }
    const qsizetype quit = args.indexOf(QStringLiteral("--quit-after"));
    if (quit > 0 && quit + 1 < args.size())
        QTimer::singleShot(args[quit + 1].toInt(), &app, &QApplication::quit);
    return app.exec();
}
