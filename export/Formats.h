#pragma once

#include "report/Matrix.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace report {
class Report;
}

namespace exports {

using report::Report;

// Export formats by code. 1 and 33 are the engine's own report files (the definition with its
// data); RTF is known by its code but cannot be produced, so the dialog does not offer it.
enum ExportFormat : int {
    kFormatReportFile = 1,
    kFormatText = 2,
    kFormatCsv = 3,
    kFormatHtml = 4,
    kFormatPdf = 5,
    kFormatXlsx = 6,
    kFormatRtf = 7,
    kFormatXml = 8,
    // CSV for a spreadsheet set to Romanian; kFormatCsv stays the one for programs.
    kFormatCsvSpreadsheet = 9,
    kFormatReportFileCompressed = 33,
};

// Lines of a text page: A4's 297 mm at a line printer's six lines an inch is 70 lines, less half
// an inch of margin at the top and at the bottom.
inline constexpr int kTextPageLines = 64;

struct ExportFormatInfo
{
    int code;
    QString name;
    QString suffix;
    bool available;
    // One line on what the format is for, shown where the user picks it.
    QString description;
    // The name `raport-vanzari export --format` takes, empty where the batch does not write it,
    // and its place in the batch's list of names (the order its help has always given).
    QString batchName;
    int batchPlace = 0;
    // Whether a summary laid out as a matrix is written as the matrix.
    bool carriesMatrix = false;
};

// Every format known by code, and those that can be produced, which the export dialog offers.
const std::vector<ExportFormatInfo> &exportFormats();
std::vector<ExportFormatInfo> offeredExportFormats();

// The format of a code, or of a batch name; null when there is none.
const ExportFormatInfo *exportFormat(int code);
const ExportFormatInfo *batchExportFormat(const QString &batchName);
// The batch's format names, in the batch's order.
QStringList batchExportFormatNames();

// The writing itself is in rv_export; the table above is all of rv_export_formats.

// Writes the report to a file in the format (a summary with a matrix layout as its matrix, where
// the format carries one); throws db::Error 0x800478EC for a listed format
// that cannot be produced, and db::Error with the system's text when the file cannot be written.
// The file is written beside the path and takes its place only once complete, so a failed export
// leaves the file that was there untouched.
void exportReport(Report &report, int formatCode, const QString &path);
// The same; beforeCommit runs once everything is written and may throw to abandon the file.
void exportReport(Report &report, int formatCode, const QString &path,
                  const std::function<void()> &beforeCommit);

// Writes a run summary laid out as a matrix in one of the formats that carry it (the two CSV
// dialects, PDF, XLSX, text, HTML and XML); throws db::Error 0x800478EC for the others and as
// exportReport does when the file cannot be written.
void exportMatrix(Report &summary, const report::Matrix &matrix, report::MatrixFigure figure,
                  int formatCode, const QString &path);

} // namespace exports
