#pragma once

#include "viewer/OutputDialogs.h"

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace report {

class Report;

// Printing and export of one report instance, kept beside it: the printer chosen in printer
// setup and the export chosen in the export options both last until the next print or export.
//
// "No printer can be used" means: the printer is a real one that is not installed, or, with no
// printer installed, it writes PDF and no output file was chosen. Both raise error 5 before any
// page is drawn, as does a painter that cannot start on the device.
class ReportOutput
{
public:
    explicit ReportOutput(OutputDialogs *dialogs = nullptr);
    ~ReportOutput();
    ReportOutput(const ReportOutput &) = delete;
    ReportOutput &operator=(const ReportOutput &) = delete;

    void setDialogs(OutputDialogs *dialogs);
    OutputDialogs &dialogs() const { return *m_dialogs; }

    // Prints the pages the printer dialog chose (all, the current page, from-to; every page
    // without prompt); with prompt the dialog comes first and a cancel prints nothing (returns
    // false). currentPage is the 1-based page the viewer shows. Throws db::Error 5 when no
    // printer can be used.
    bool print(Report &report, bool prompt, QWidget *parent = nullptr, int currentPage = 1);
    // Shows the printer dialog over the window and keeps the choice, its paper size and
    // orientation included, for the prints that follow; false when cancelled.
    bool printerSetup(QWidget *window);
    QPrinter &printer();

    // Asks for the format and destination and remembers them; returns the chosen format code,
    // or 0 when the user cancelled (the pending choice is then dropped).
    int exportOptions(QWidget *parent = nullptr);
    int exportFormat() const { return m_export ? m_export->formatCode : 0; }
    std::optional<ExportChoice> exportChoice() const { return m_export; }
    void setExportChoice(const ExportChoice &choice) { m_export = choice; }
    // Writes the report in the chosen format; with prompt the options are asked first. Returns
    // false when there is nothing to write (cancelled). Throws the engine's errors: 0x800478EC
    // for a listed format it cannot produce, and the system's text when the file fails.
    bool exportReport(Report &report, bool prompt, QWidget *parent = nullptr);

private:
    OutputDialogs *m_dialogs;
    std::unique_ptr<QPrinter> m_printer;
    bool m_paperChosen = false; // printer setup chose the paper: prints keep it
    std::optional<ExportChoice> m_export;
};

// True when the printer can start: an installed printer, or a file it writes to.
bool printerUsable(const QPrinter &printer);

} // namespace report
