#include "module/SavedReport.h"

#include "db/Error.h"
#include "module/Batch.h"
#include "module/HostProtocol.h"
#include "report/Export.h"
#include "report/OutputFile.h"
#include "report/Report.h"
#include "report/SavedReport.h"
#include "report/viewer/Crw.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace module {

namespace {

int failed(const db::Error &e)
{
    std::fprintf(stderr, "raport-vanzari: %ld %s\n", e.number(), qPrintable(e.description()));
    return e.number() == kErrBadCall ? 2 : 1;
}

} // namespace

int openSavedReport(const QString &file)
{
    std::unique_ptr<report::Report> saved;
    try {
        saved = report::loadSavedReport(file);
    } catch (const db::Error &e) {
        return failed(e);
    }
    report::Crw viewer;
    viewer.setWindowTitle(u"Rapoarte Vanzari - %1"_s.arg(QFileInfo(file).fileName()));
    viewer.resize(1200, 860);
    // There is no database behind a saved report; refresh reads its rows from the file again.
    viewer.setReport(saved.get());
    viewer.show();
    viewer.view();
    return QApplication::exec();
}

int exportSavedReport(const QStringList &arguments)
{
    report::removeUnfinishedOutputsOnSignals();
    try {
        QString saved;
        QString out;
        QString format;
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const QString &a = arguments[i];
            auto next = [&] {
                if (i + 1 >= arguments.size())
                    throw db::Error(kErrBadCall, u"Argumentul %1 cere o valoare."_s.arg(a));
                return arguments[++i];
            };
            if (a == u"--saved"_s)
                saved = next();
            else if (a == u"--out"_s)
                out = next();
            else if (a == u"--format"_s)
                format = next();
            else
                throw db::Error(kErrBadCall, u"Argument necunoscut langa --saved: %1"_s.arg(a));
        }
        if (saved.isEmpty() || out.isEmpty() || format.isEmpty())
            throw db::Error(kErrBadCall, u"Exportul unui raport salvat cere --saved FISIER "
                                         u"--out FISIER --format %1."_s.arg(exportFormatNames()));
        const int code = exportCodeOf(format);
        if (code == 0)
            throw db::Error(kErrBadCall,
                            u"Format necunoscut: %1 (%2)."_s.arg(format, exportFormatNames()));
        std::unique_ptr<report::Report> r = report::loadSavedReport(saved);
        r->run();
        report::exportReport(*r, code, out);
        return 0;
    } catch (const db::Error &e) {
        return failed(e);
    }
}

} // namespace module
