#include "module/SavedReport.h"

#include "db/Error.h"
#include "export/Formats.h"
#include "export/OutputFile.h"
#include "module/Batch.h"
#include "module/CommandLine.h"
#include "module/HostProtocol.h"
#include "report/Report.h"
#include "report/SavedReport.h"
#include "viewer/Crw.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace module {

namespace {

int failed(const db::Error &e)
{
    std::fprintf(stderr, "raport-vanzari: %ld %s\n", e.number(), qPrintable(e.description()));
    return exitCodeOf(e.number());
}

// A file whose claims pass every check and still ask for more memory than there is.
db::Error tooBig(const QString &file)
{
    return db::Error(kErrOutOfMemory,
                     u"Raportul salvat %1 este deteriorat: cere mai multa memorie decat este "
                     u"disponibila."_s.arg(file));
}

} // namespace

int openSavedReport(const QString &file)
{
    std::unique_ptr<report::Report> saved;
    try {
        saved = report::loadSavedReport(file);
    } catch (const db::Error &e) {
        return failed(e);
    } catch (const std::bad_alloc &) {
        return failed(tooBig(file));
    }
    report::Crw viewer;
    viewer.setWindowTitle(u"Rapoarte Vanzari - %1"_s.arg(QFileInfo(file).fileName()));
    viewer.resize(1200, 860);
    // There is no database behind a saved report; refresh reads its rows from the file again.
    viewer.setReport(saved.get());
    viewer.setDrillEnabled(false, kSavedReportDrill);
    viewer.show();
    viewer.view();
    return QApplication::exec();
}

int exportSavedReport(const BatchOptions &options)
{
    exports::removeUnfinishedOutputsOnSignals();
    try {
        std::unique_ptr<report::Report> r = report::loadSavedReport(options.savedFile);
        r->run();
        // A summary saved as a matrix exports as the matrix it was run as; saved again, it keeps
        // its rows and the layout.
        exports::exportReport(*r, exportCodeOf(options.format), options.out);
        return 0;
    } catch (const db::Error &e) {
        return failed(e);
    } catch (const std::bad_alloc &) {
        return failed(tooBig(options.savedFile));
    }
}

} // namespace module
