/*
 * Implements the printing and export dialog seam with Qt's print dialog and an export dialog of
 * its own. The print and setup dialogs both edit the caller's QPrinter in place and only report
 * acceptance. The export dialog lists the formats by name, keeps each format's code in the list
 * item, and rewrites the destination's suffix whenever the selected format changes. Its Ok button
 * stays enabled only while a format is selected and the trimmed destination is not empty; choice()
 * reads the result once the dialog is accepted.
 */
#include "viewer/OutputDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// With no printer installed the dialog offers only a PDF file; without a file name set first it
// would pick one the painter cannot open, so the user's home folder gets a sensible default.
void prepareFileOutput(QPrinter &printer)
{
    if (QPrinterInfo::availablePrinters().isEmpty() && printer.outputFileName().isEmpty())
        printer.setOutputFileName(QDir::home().filePath(u"raport.pdf"_s));
}

} // namespace

bool StandardOutputDialogs::askPrinter(QPrinter &printer, QWidget *parent)
{
    prepareFileOutput(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"Tipareste"_s);
    // All pages, the page shown or a range of pages.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage);
    return dialog.exec() == QDialog::Accepted;
}

bool StandardOutputDialogs::printerSetup(QPrinter &printer, QWidget *parent)
{
    prepareFileOutput(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"Seteaza imprimanta"_s);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // Setup only keeps the choice for the next print: its button must not promise a print.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(u"&Aplica"_s);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<ExportChoice>
StandardOutputDialogs::askExport(const std::vector<exports::ExportFormatInfo> &formats,
                                 const ExportChoice &previous, QWidget *parent)
{
    ExportDialog dialog(formats, previous, parent);
    // A cancelled dialog yields no choice, so the caller can tell cancelling apart from an empty
    // selection.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

StandardOutputDialogs &StandardOutputDialogs::instance()
{
    // A function-local static, built on first use and shared by every caller after that.
    static StandardOutputDialogs dialogs;
    return dialogs;
}

QString withFormatSuffix(const QString &path, const exports::ExportFormatInfo &format,
                         const std::vector<exports::ExportFormatInfo> &formats)
{
    // An empty path stays empty, so updateOk keeps Ok disabled instead of offering a bare suffix.
    if (path.isEmpty())
        return path;
    QString base = path;
    const QString suffix = QFileInfo(path).suffix();
    // Only a suffix belonging to a listed format is replaced, compared case-insensitively. With
    // pdf and xlsx listed and xlsx chosen, "raport.PDF" becomes "raport.xlsx", while "notes.v2"
    // becomes "notes.v2.xlsx" and "raport" becomes "raport.xlsx".
    for (const auto &f : formats)
        if (!suffix.isEmpty() && f.suffix.compare(suffix, Qt::CaseInsensitive) == 0) {
            // The extra character removed is the dot in front of the suffix.
            base.chop(suffix.size() + 1);
            break;
        }
    return base + u'.' + format.suffix;
}

ExportDialog::ExportDialog(const std::vector<exports::ExportFormatInfo> &formats,
                           const ExportChoice &previous, QWidget *parent)
    : QDialog(parent), m_formats(formats), m_list(new QListWidget(this)),
      m_path(new QLineEdit(this)), m_description(new QLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(u"ExportDialog"_s);
    setWindowTitle(u"Exporta raportul"_s);
    m_list->setObjectName(u"lstFormat"_s);
    m_path->setObjectName(u"txtDestinatie"_s);
    for (const auto &f : m_formats) {
        auto *item = new QListWidgetItem(f.name, m_list);
        // The format's code is kept on the item, so setFormat and choice map between list rows and
        // codes without indexing m_formats.
        item->setData(Qt::UserRole, f.code);
        item->setToolTip(f.description.isEmpty() ? u"*."_s + f.suffix
                                                 : f.description + u" (*."_s + f.suffix + u')');
    }
    auto *browse = new QPushButton(u"Alege..."_s, this);
    browse->setObjectName(u"cmdAlege"_s);
    m_buttons->button(QDialogButtonBox::Ok)->setText(u"Exporta"_s);
    m_buttons->button(QDialogButtonBox::Cancel)->setText(u"Renunta"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Formatul:"_s, this));
    layout->addWidget(m_list);
    m_description->setObjectName(u"lblDescriere"_s);
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::PlainText);
    layout->addWidget(m_description);
    layout->addWidget(new QLabel(u"Destinatia:"_s, this));
    auto *row = new QHBoxLayout;
    row->addWidget(m_path, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addWidget(m_buttons);
    resize(460, 360);

    connect(m_list, &QListWidget::currentRowChanged, this, &ExportDialog::formatChanged);
    connect(m_path, &QLineEdit::textChanged, this, &ExportDialog::updateOk);
    connect(browse, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The path must be set before the format, because selecting a row calls formatChanged, which
    // appends the suffix; the default "raport" becomes "raport.pdf" that way.
    m_path->setText(previous.path.isEmpty() ? QDir::home().filePath(u"raport"_s) : previous.path);
    // A zero code, meaning no earlier choice, falls back to PDF. A code missing from the list
    // selects no row, and Ok stays disabled.
    setFormat(previous.formatCode ? previous.formatCode : exports::kFormatPdf);
    // This is called directly because setFormat may change no row and so emit no signal.
    updateOk();
}

void ExportDialog::setFormat(int code)
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toInt() == code) {
            m_list->setCurrentRow(i);
            return;
        }
}

void ExportDialog::setPath(const QString &path)
{
    m_path->setText(path);
}

ExportChoice ExportDialog::choice() const
{
    const int row = m_list->currentRow();
    // A code of 0 stands for no row selected.
    return {row >= 0 ? m_list->item(row)->data(Qt::UserRole).toInt() : 0, m_path->text().trimmed()};
}

void ExportDialog::formatChanged()
{
    const int row = m_list->currentRow();
    if (row >= 0 && row < int(m_formats.size())) {
        m_path->setText(
            withFormatSuffix(m_path->text().trimmed(), m_formats[std::size_t(row)], m_formats));
        m_description->setText(m_formats[std::size_t(row)].description);
    }
    updateOk();
}

void ExportDialog::browse()
{
    const int row = m_list->currentRow();
    QString filter;
    // With no format selected the filter stays empty and the file dialog shows every file.
    if (row >= 0 && row < int(m_formats.size()))
        filter = u"%1 (*.%2)"_s.arg(m_formats[std::size_t(row)].name,
                                    m_formats[std::size_t(row)].suffix);
    const QString path =
        QFileDialog::getSaveFileName(this, u"Destinatia exportului"_s, m_path->text(), filter);
    // A cancelled file dialog returns an empty name, and the typed path is kept.
    if (!path.isEmpty())
        m_path->setText(path);
}

void ExportDialog::updateOk()
{
    m_buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(m_list->currentRow() >= 0 && !m_path->text().trimmed().isEmpty());
}

} // namespace report
