#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

namespace report {

class Report;

// The engine's own report file (export codes 1 and 33): the definition, how the request fitted
// it, and every row, so the report opens again without a database. reports/README.md describes
// the layout and its versions.
// Version 2 carries definitions whose columns compare two windows (percent columns and the window
// of each row); a version 1 file, which has none, opens as before. Version 3 always carries the
// definition the report was laid out with (a version 2 file may carry the packaged one instead of
// a site's), and is refused without it. Version 4 carries the count of lines without a rate for
// the report's currency and the matrix a summary is laid out as.
inline constexpr quint32 kSavedReportVersion = 4;
inline constexpr quint32 kOldestSavedReportVersion = 1;

// Opens a saved report: the rows are read when the report is run or viewed, from the file's
// contents checked here once. Throws db::Error naming the file for a file that is empty,
// truncated, damaged, of another version or not a saved report at all.
std::unique_ptr<Report> loadSavedReport(const QString &path);

// Why a report cannot be saved as a file this program would open again.
struct SavedReportRefused
{
    QString why;
};

// Writes the report with its rows as a saved report, packed when compressed; throws
// SavedReportRefused before writing anything when the file could not be opened again.
void writeReportFile(Report &report, QIODevice &file, bool compressed);

} // namespace report
