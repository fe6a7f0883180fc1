// raport-vanzari: started by the host with its call on standard input, or on the demo database.

#include "db/Error.h"
#include "module/Batch.h"
#include "module/HostProtocol.h"
#include "module/RaportKorvane.h"
#include "module/SavedReport.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void answer(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

int usage()
{
    std::fputs("usage: raport-vanzari               (the host's call as one JSON line on stdin)\n"
               "       raport-vanzari --demo [FILE] (the demo database, made when missing)\n"
               "       raport-vanzari export --request FILE.json\n"
               "           (--out FILE --format pdf|xlsx|csv|html|txt|xml|raport | --sql)\n"
               "           [--demo [DBFILE]]\n"
               "           (the connection string is read as one line on stdin unless --demo)\n"
               "       raport-vanzari export --saved FILE --out FILE --format FORMAT\n"
               "       raport-vanzari open FILE     (a saved report, without a database)\n",
               stderr);
    return 2;
}

int runDemo(int argc, char **argv)
{
    if (!hasDisplay()) {
        std::fputs("raport-vanzari: no display to open the window on (DISPLAY is not set).\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("raport-vanzari"));
    const QStringList args = QApplication::arguments();
    QString file;
    try {
        file = module::ensureDemoDatabase(args.size() > 2 ? args.at(2) : QString());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "raport-vanzari: the demo database could not be made: %s\n", e.what());
        return 1;
    }
    module::RaportKorvane module;
    try {
        module.Incarca(QStringLiteral("Driver=SQLite3;Database=") + file,
                       QDateTime::currentDateTime(), QString());
    } catch (const db::Error &e) {
        std::fprintf(stderr, "raport-vanzari: %ld %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
    return app.exec();
}

int runExport(int argc, char **argv)
{
    // Scheduled exports run without a screen: the reports are drawn offscreen.
    if (!hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("raport-vanzari"));
    return module::runBatch(QApplication::arguments().mid(2));
}

int runOpen(int argc, char **argv)
{
    if (argc != 3)
        return usage();
    if (!hasDisplay()) {
        std::fputs("raport-vanzari: no display to open the window on (DISPLAY is not set).\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("raport-vanzari"));
    return module::openSavedReport(QApplication::arguments().at(2));
}

int runForHost(int argc, char **argv)
{
    std::string line;
    std::getline(std::cin, line);
    module::HostCall call;
    try {
        call = module::parseHostCall(QByteArray::fromStdString(line));
    } catch (const db::Error &e) {
        answer(module::answerError(e.number(), e.description()));
        return 1;
    }
    if (!hasDisplay()) {
        answer(module::answerError(module::kErrBadCall,
                                   QStringLiteral("Nu exista un ecran pe care sa se deschida "
                                                  "fereastra (DISPLAY nu este setat).")));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("raport-vanzari"));
    module::RaportKorvane module;
    try {
        module.Incarca(call.Bconn, call.DataProgram, call.Nsoc);
    } catch (const db::Error &e) {
        answer(module::answerError(e.number(), e.description()));
        return 1;
    }
    answer(module::answerOk());
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--demo")
        return runDemo(argc, argv);
    if (first == "export")
        return runExport(argc, argv);
    if (first == "open")
        return runOpen(argc, argv);
    if (first == "--help" || first == "-h" || !first.empty())
        return usage();
    return runForHost(argc, argv);
}
