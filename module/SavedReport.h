#pragma once

#include <QString>

namespace module {

// raport-vanzari open FILE: shows a report saved by the viewer or the batch export (export codes
// 1 and 33) in the same viewer, without a database; search, group tree, print and every export
// work on it. Needs a QApplication; returns the process exit code (1 when the file is refused,
// with the reason on standard error).
int openSavedReport(const QString &file);

struct BatchOptions;

// raport-vanzari export --saved FILE --out FILE --format pdf|xlsx|csv|html|txt|xml|raport:
// exports a saved report without a database and without reading standard input. Returns 0 done,
// 1 refused or failed.
int exportSavedReport(const BatchOptions &options);

// Why a saved report's figures open no document lines: the tooltip of its page.
inline const QString kSavedReportDrill =
    QStringLiteral("Raport salvat, fara baza de date: liniile din spatele cifrelor nu se pot "
                   "deschide. Cereti raportul din fereastra pentru detaliere.");

} // namespace module
