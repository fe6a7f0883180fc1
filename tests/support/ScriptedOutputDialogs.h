#pragma once

#include "viewer/OutputDialogs.h"

#include <QPrinter>

#include <functional>
#include <optional>

// Answers the print, printer-setup and export dialogs from the test and counts every question.
class ScriptedOutputDialogs : public report::OutputDialogs
{
public:
    int printerAsked = 0;
    int setupAsked = 0;
    int exportAsked = 0;
    bool accept = true;
    // What an accepted print or printer dialog does to the printer.
    std::function<void(QPrinter &)> choosePrinter;
    report::ExportChoice exportAnswer;

    bool askPrinter(QPrinter &printer, QWidget *) override
    {
        ++printerAsked;
        if (accept && choosePrinter)
            choosePrinter(printer);
        return accept;
    }
    bool printerSetup(QPrinter &printer, QWidget *) override
    {
        ++setupAsked;
        if (accept && choosePrinter)
            choosePrinter(printer);
        return accept;
    }
    std::optional<report::ExportChoice> askExport(const std::vector<exports::ExportFormatInfo> &,
                                                  const report::ExportChoice &, QWidget *) override
    {
        ++exportAsked;
        if (!accept)
            return std::nullopt;
        return exportAnswer;
    }
};
