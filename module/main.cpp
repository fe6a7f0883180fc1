// raport-vanzari: started by the host with its call on standard input, on the demo database, or for
// a scheduled export; raport-vanzari --help lists the ways.

#include "db/Error.h"
#include "db/SqliteDialect.h"
#include "module/Batch.h"
#include "module/CommandLine.h"
#include "module/HostProtocol.h"
#include "module/RaportKorvane.h"
#include "module/SavedReport.h"
#include "report/Definition.h"
#include "window/QtRomanian.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

// The message of module::kErrNoDisplay, after its number.
const char kNoDisplay[] = "raport-vanzari: -2147220976 Nu exista un ecran pe care sa se deschida "
                          "fereastra (DISPLAY nu este setat).\n";
static_assert(module::kErrNoDisplay == -2147220976);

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

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// A definition is read from the user's own folder, then from the site's copy in /etc (which dpkg
// keeps across upgrades), then from the packaged copy in the share folder, and last from the copy
// built into the program.
void useInstalledDefinitions()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty())
        folders << config + QStringLiteral("/raport-vanzari/reports");
    folders << QDir::cleanPath(programFolder + QStringLiteral("/" RV_SYSCONF_FROM_BIN "/reports"))
            << QDir::cleanPath(programFolder + QStringLiteral("/" RV_DATA_FROM_BIN "/reports"));
    report::setDefinitionFolders(folders);
}

int runDemo(int argc, char **argv, const QString &demoFile)
{
    if (!hasDisplay()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("raport-vanzari"));
    useInstalledDefinitions();
    QString file;
    try {
        file = module::ensureDemoDatabase(demoFile);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "raport-vanzari: %ld %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
    module::RaportKorvane module;
    try {
        module.Incarca(QStringLiteral("Driver=SQLite3;Database=") + file,
                       QDateTime::currentDateTime(), QString());
    } catch (const db::Error &e) {
        std::fprintf(stderr, "raport-vanzari: %ld %s\n", e.number(), qPrintable(e.description()));
        return module::exitCodeOf(e.number());
    }
    return app.exec();
}

int runExport(int argc, char **argv, const module::BatchOptions &options)
{
    // Scheduled exports run without a screen: the reports are drawn offscreen.
    if (!hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("raport-vanzari"));
    useInstalledDefinitions();
    return module::runBatch(options);
}

int runOpen(int argc, char **argv, const QString &file)
{
    if (!hasDisplay()) {
        std::fputs(kNoDisplay, stderr);
        return module::exitCodeOf(module::kErrNoDisplay);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("raport-vanzari"));
    useInstalledDefinitions();
    window::installQtRomanian();
    return module::openSavedReport(file);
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
        return module::exitCodeOf(e.number());
    }
    if (!hasDisplay()) {
        answer(module::answerError(module::kErrNoDisplay,
                                   QStringLiteral("Nu exista un ecran pe care sa se deschida "
                                                  "fereastra (DISPLAY nu este setat).")));
        return module::exitCodeOf(module::kErrNoDisplay);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("raport-vanzari"));
    useInstalledDefinitions();
    module::RaportKorvane module;
    try {
        module.Incarca(call.Bconn, call.DataProgram, call.Nsoc);
    } catch (const db::Error &e) {
        answer(module::answerError(e.number(), e.description()));
        return module::exitCodeOf(e.number());
    }
    answer(module::answerOk());
    return app.exec();
}

QtMessageHandler g_qtMessages = nullptr;

// Qt notes on every start without a session (cron, su) that it falls back to a runtime folder of
// its own; nothing is wrong then, and a scheduled run must stay silent unless it fails.
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    g_qtMessages(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    g_qtMessages = qInstallMessageHandler(quietMessages);
    db::configureSqlite();
    // A machine with no locale of its own (C, POSIX) shows dates and months as a Romanian reads
    // them; any other locale is the user's choice and stays.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    module::CommandLine call = module::parseCommandLine(arguments);
    // A name that is not UTF-8 would come back as another name: the file written or read would
    // not be the one asked for.
    for (int i = 1; i < argc && call.action != module::Action::Wrong; ++i)
        if (arguments.at(i).toLocal8Bit() != QByteArray(argv[i])) {
            call.action = module::Action::Wrong;
            call.error = QStringLiteral("Argumentul %1 (\"%2\") nu este text UTF-8 valid.")
                             .arg(i)
                             .arg(arguments.at(i));
        }
    switch (call.action) {
    case module::Action::Help:
        print(stdout, module::helpText(call.command));
        return 0;
    case module::Action::Version:
        print(stdout, module::versionText() + u'\n');
        return 0;
    case module::Action::Wrong:
        print(stderr, QStringLiteral("raport-vanzari: %1 ").arg(module::kErrBadCall) + call.error +
                          u'\n' + module::usageText(call.command) +
                          QStringLiteral("Ajutor: raport-vanzari %1--help\n")
                              .arg(call.command.isEmpty() ? QString() : call.command + u' '));
        return module::exitCodeOf(module::kErrBadCall);
    case module::Action::Demo:
        return runDemo(argc, argv, call.demoFile);
    case module::Action::Export:
        return runExport(argc, argv, call.batch);
    case module::Action::Open:
        return runOpen(argc, argv, call.openFile);
    case module::Action::Host:
        break;
    }
    return runForHost(argc, argv);
}
