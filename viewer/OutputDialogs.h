#pragma once

#include "export/Formats.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QPrinter;
class QListWidget;
class QLabel;
class QLineEdit;
class QDialogButtonBox;
class QWidget;

namespace report {

// The export the user chose: a format known by its code, and the file it goes to.
struct ExportChoice
{
    int formatCode = 0;
    QString path;
};

// Every modal dialog of printing and export goes through this seam, so tests answer it and no
// dialog ever blocks a test.
class OutputDialogs
{
public:
    virtual ~OutputDialogs() = default;
    // Before a print: the user picks the printer (or a PDF file); false when cancelled.
    virtual bool askPrinter(QPrinter &printer, QWidget *parent) = 0;
    // Printer setup: the choice stays in the printer for the next print; false when cancelled.
    virtual bool printerSetup(QPrinter &printer, QWidget *parent) = 0;
    // Export options: a format from the list and a destination; nothing when cancelled.
    virtual std::optional<ExportChoice>
    askExport(const std::vector<exports::ExportFormatInfo> &formats, const ExportChoice &previous,
              QWidget *parent) = 0;
};

// The real dialogs: the platform's print dialog and the export dialog below.
class StandardOutputDialogs : public OutputDialogs
{
public:
    bool askPrinter(QPrinter &printer, QWidget *parent) override;
    bool printerSetup(QPrinter &printer, QWidget *parent) override;
    std::optional<ExportChoice> askExport(const std::vector<exports::ExportFormatInfo> &formats,
                                          const ExportChoice &previous, QWidget *parent) override;

    // The one every report output uses unless it is given another.
    static StandardOutputDialogs &instance();
};

// Asks for an export format, listed by name, and a destination file.
class ExportDialog : public QDialog
{
    Q_OBJECT
public:
    ExportDialog(const std::vector<exports::ExportFormatInfo> &formats,
                 const ExportChoice &previous, QWidget *parent = nullptr);

    ExportChoice choice() const;
    void setFormat(int code);
    void setPath(const QString &path);
    QListWidget *formatList() const { return m_list; }
    QLineEdit *pathEdit() const { return m_path; }
    QLabel *descriptionLabel() const { return m_description; }

private:
    void formatChanged();
    void browse();
    void updateOk();

    std::vector<exports::ExportFormatInfo> m_formats;
    QListWidget *m_list;
    QLineEdit *m_path;
    QLabel *m_description;
    QDialogButtonBox *m_buttons;
};

// A file name with the suffix of the format, in place of any suffix of another listed format.
QString withFormatSuffix(const QString &path, const exports::ExportFormatInfo &format,
                         const std::vector<exports::ExportFormatInfo> &formats);

} // namespace report
