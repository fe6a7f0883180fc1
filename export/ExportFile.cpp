/*
 * Looks an export format up by code in the format table, checks that it can be produced, runs the
 * report if needed and hands it to one writer per format. Every writer writes into an OutputFile
 * that takes the path's place only on commit. A summary with a matrix layout goes through the
 * matrix writers when its format entry carries a matrix; every other case goes through the switch.
 * The optional callback runs after all writing and before commit, so a throw from it stops the
 * commit. exportMatrix takes a matrix the caller built and checks only that the code's entry
 * carries one.
 */
#include "export/Formats.h"

#include "db/Error.h"
#include "export/Csv.h"
#include "export/HtmlExport.h"
#include "export/OutputFile.h"
#include "export/PdfFile.h"
#include "export/ProgramCsv.h"
#include "export/SpreadsheetCsv.h"
#include "export/TextExport.h"
#include "export/XlsxExport.h"
#include "export/XmlExport.h"
#include "report/MatrixPage.h"
#include "report/Report.h"
#include "report/SavedReport.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace report;

namespace exports {

namespace {

// The engine's own report file, written to the output file; a report it would not open again is
// refused with the output file's name.
void writeSavedReport(Report &report, OutputFile &file, bool compressed)
{
    // Only a refusal to write the saved report is caught, and its reason goes to the output file's
    // fail; any other exception passes through unchanged.
    try {
        writeReportFile(report, file.device(), compressed);
    } catch (const SavedReportRefused &refused) {
        file.fail(refused.why);
    }
}

// The matrix in a format that carries one, into its open file.
void writeMatrix(Report &summary, const Matrix &matrix, MatrixFigure figure, int formatCode,
                 OutputFile &file)
{
    // Both callers pass only codes whose entry carries a matrix; of those, only the spreadsheet
    // CSV has no branch of its own, so the final else writes that dialect and the plain CSV branch
    // passes false. levelExportName counts levels from 1, so across level 0 is looked up as 1, and
    // an unnamed level falls back to DataG, the name the flat table gives the date level.
    if (formatCode == kFormatXml) {
        const int across = matrix.acrossLevel();
        const QString named = summary.levelExportName(across + 1);
        writeMatrixXml(summary, matrix, figure, matrixRowHeads(summary, matrix),
                       !named.isEmpty() ? named : u"DataG"_s, file);
    } else if (formatCode == kFormatText) {
        writeMatrixText(summary, matrix, figure, file);
    } else if (formatCode == kFormatHtml) {
        writeMatrixHtml(summary, matrix, figure, file);
    } else if (formatCode == kFormatXlsx) {
        // XLSX gets its column titles built here, one per matrix key in column order, each
        // formatted with the matrix's period.
        QStringList titles;
        const Period period = matrixPeriod(summary, matrix);
        for (const MatrixKey &key : matrix.columns())
            titles << matrixColumnTitle(key, period);
        writeMatrixXlsx(summary, matrix, figure, matrixRowHeads(summary, matrix), titles, file);
    } else if (formatCode == kFormatPdf)
        writeMatrixPdf(summary, matrix, figure, file);
    else if (formatCode == kFormatCsv)
        writeMatrixCsv(summary, matrix, figure, false, file);
    else
        writeMatrixCsv(summary, matrix, figure, true, file);
}

} // namespace

// An empty callback, which both beforeCommit checks below skip.
void exportReport(Report &report, int formatCode, const QString &path)
{
    exportReport(report, formatCode, path, {});
}

void exportReport(Report &report, int formatCode, const QString &path,
                  const std::function<void()> &beforeCommit)
{
    const auto &formats = exportFormats();
    const auto it = std::find_if(formats.begin(), formats.end(),
                                 [&](const auto &f) { return f.code == formatCode; });
    // An unknown code and a listed but unavailable one (RTF in the table) raise different errors.
    if (it == formats.end())
        throw db::Error(db::kErrInvalidArgument,
                        u"Format de export necunoscut: %1"_s.arg(formatCode));
    if (!it->available)
        throw db::Error(kErrFormatNotAvailable, u"Formatul %1 nu este disponibil."_s.arg(it->name));
    if (!report.isReady())
        report.run();
    OutputFile file(path);
    // A summary shown as a matrix is written as its matrix where the format carries one; the
    // saved report keeps the summary's rows with the layout.
    if (const auto &layout = report.matrixLayout(); layout && it->carriesMatrix) {
        // The saved report formats have carriesMatrix false, so they keep the summary rows and are
        // written by the switch below.
        writeMatrix(report, summaryMatrix(report, layout->columns), layout->figure, formatCode,
                    file);
        if (beforeCommit)
            beforeCommit();
        file.commit();
        return;
    }
    switch (formatCode) {
    case kFormatCsv:
        exportCsv(report, file);
        break;
    case kFormatCsvSpreadsheet:
        exportSpreadsheetCsv(report, file);
        break;
    case kFormatXlsx:
        writeXlsx(report, file);
        break;
    case kFormatPdf:
        writePdf(report, file);
        break;
    case kFormatHtml:
        exportHtml(report, file);
        break;
    case kFormatText:
        exportText(report, file, kTextPageLines);
        break;
    case kFormatXml:
        writeXml(report, file);
        break;
    case kFormatReportFile:
        writeSavedReport(report, file, false);
        break;
    case kFormatReportFileCompressed:
        writeSavedReport(report, file, true);
        break;
    // Reached only by a code that is listed and available yet has no writer case here.
    default:
        throw db::Error(kErrFormatNotAvailable, u"Formatul %1 nu este disponibil."_s.arg(it->name));
    }
    if (beforeCommit)
        beforeCommit();
    file.commit();
}

void exportMatrix(Report &summary, const Matrix &matrix, MatrixFigure figure, int formatCode,
                  const QString &path)
{
    // Only the matrix flag is checked, not availability; an unknown code gets the same error as a
    // non-matrix one, with the number where the name would be.
    const ExportFormatInfo *format = exportFormat(formatCode);
    if (!format || !format->carriesMatrix)
        throw db::Error(kErrFormatNotAvailable,
                        u"Formatul %1 nu este disponibil pentru matrice."_s.arg(formatCode));
    OutputFile file(path);
    writeMatrix(summary, matrix, figure, formatCode, file);
    file.commit();
}

} // namespace exports
