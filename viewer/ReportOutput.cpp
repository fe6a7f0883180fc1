/*
 * Runs printing and export for one report. print() resets the printer to all pages and lets the
 * dialogs narrow the range if asked. It then checks that the printer can start and runs the report
 * if it is not ready. The chosen range becomes from/to page numbers, and either the matrix sheet
 * or the plain report is painted. PDF output goes through an OutputFile committed after the writer
 * closes. The printer, the paper flag and the export choice persist between calls, so printerSetup
 * and exportOptions shape later calls.
 */
#include "viewer/ReportOutput.h"

#include "db/Error.h"
#include "export/Formats.h"
#include "export/OutputFile.h"
#include "report/MatrixPaint.h"
#include "report/Render.h"
#include "report/Report.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace report {

// A null dialogs pointer falls back to the standard dialogs, so m_dialogs is never null.
ReportOutput::ReportOutput(OutputDialogs *dialogs)
    : m_dialogs(dialogs ? dialogs : &StandardOutputDialogs::instance())
{}

ReportOutput::~ReportOutput() = default;

void ReportOutput::setDialogs(OutputDialogs *dialogs)
{
    m_dialogs = dialogs ? dialogs : &StandardOutputDialogs::instance();
}

QPrinter &ReportOutput::printer()
{
    // Created on first use and then reused, so choices made in printer setup carry to every later
    // print.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

bool printerUsable(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty() &&
           !QPrinterInfo::printerInfo(printer.printerName()).isNull();
}

bool ReportOutput::print(Report &report, bool prompt, QWidget *parent, int currentPage)
{
    QPrinter &p = printer();
    // Each print starts from every page; the dialog may narrow it.
    p.setPrintRange(QPrinter::AllPages);
    // Cleared so that a range from an earlier print cannot leak into this one.
    p.setFromTo(0, 0);
    if (prompt && !m_dialogs->askPrinter(p, parent))
        return false;
    if (!printerUsable(p))
        throw db::Error(kErrPrint, u"Nu exista nicio imprimanta care poate fi folosita."_s);
    if (!report.isReady())
        report.run();
    // 0/0 means every page. Example: CurrentPage with currentPage 0 prints page 1 only, and a
    // PageRange of 3 to 2 becomes 3 to 3.
    int from = 0, to = 0;
    if (p.printRange() == QPrinter::CurrentPage) {
        from = to = std::max(1, currentPage);
    } else if (p.printRange() == QPrinter::PageRange && p.fromPage() > 0) {
        from = p.fromPage();
        to = std::max(p.fromPage(), p.toPage());
    }
    const auto paint = [&](QPagedPaintDevice &device) {
        if (const auto &layout = report.matrixLayout()) {
            // A summary shown as a matrix prints its matrix pages, on A4 as its PDF file does.
            const Matrix matrix = summaryMatrix(report, layout->columns);
            printMatrix(layoutMatrixSheet(report, matrix, layout->figure), matrix, device, from,
                        to);
            return;
        }
        // m_paperChosen lets printReport keep the paper picked in printer setup.
        printReport(report, device, from, to, m_paperChosen);
    };
    if (p.outputFormat() != QPrinter::PdfFormat) {
        paint(p);
        return true;
    }
    // Printed to a file, the pages are an export like any other: written beside the target under
    // the same rule on links and put in its place only once complete.
    exports::OutputFile file(p.outputFileName());
    {
        // Scoped so the writer finishes the PDF before commit puts the file in place; a throw from
        // paint skips commit.
        QPdfWriter writer(&file.device());
        writer.setResolution(p.resolution());
        writer.setPageLayout(p.pageLayout());
        writer.setCreator(u"raport-vanzari"_s);
        paint(writer);
    }
    file.commit();
    return true;
}

bool ReportOutput::printerSetup(QWidget *window)
{
    const bool chosen = m_dialogs->printerSetup(printer(), window);
    // Once a setup is accepted the flag stays set; a later cancel does not clear it.
    m_paperChosen = m_paperChosen || chosen;
    return chosen;
}

int ReportOutput::exportOptions(QWidget *parent)
{
    // The previous choice seeds the dialog, or a default ExportChoice when there is none.
    const auto choice = m_dialogs->askExport(exports::offeredExportFormats(),
                                             m_export.value_or(ExportChoice{}), parent);
    // A cancel stores an empty optional, dropping the earlier choice.
    m_export = choice;
    return choice ? choice->formatCode : 0;
}

bool ReportOutput::exportReport(Report &report, bool prompt, QWidget *parent)
{
    if (prompt && exportOptions(parent) == 0)
        return false;
    // Without prompt the stored choice is used; no choice or an empty path writes nothing.
    if (!m_export || m_export->path.isEmpty())
        return false;
    exports::exportReport(report, m_export->formatCode, m_export->path);
    return true;
}

} // namespace report
