// Not a test: opens every standard dialog the module shows (print, printer setup, the properties
// and options behind them, the file dialog of the export, message boxes) with a translator that
// records what Qt asks it to translate, and prints each text as "context<TAB>source", so that the
// Romanian translation of Qt's texts can be kept complete.
// qt_texts [OUTPUT_FILE]
// qt_texts --romanian FOLDER   (the module's translation installed: a picture of each dialog)

#include "viewer/OutputDialogs.h"
#include "window/QtRomanian.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace {

class RecordingTranslator : public QTranslator
{
public:
    mutable QSet<QString> seen;
    mutable QStringList order;

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int) const override
    {
        if (!context || !sourceText || !*sourceText)
            return {};
        QString key = QString::fromUtf8(context) + u'\t' + QString::fromUtf8(sourceText);
        if (disambiguation && *disambiguation)
            key += u'\t' + QString::fromUtf8(disambiguation);
        if (!seen.contains(key)) {
            seen.insert(key);
            order << key;
        }
        return {};
    }
    bool isEmpty() const override { return false; }
};

QString g_pictures;
int g_picture = 0;

// Shows a dialog without blocking, presses every button that opens more of it, and closes it.
void drive(QDialog &dialog)
{
    dialog.show();
    QTest::qWait(50);
    if (!g_pictures.isEmpty())
        dialog.grab().save(g_pictures + QStringLiteral("/dialog-%1.png").arg(++g_picture));
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        const QString text = button->text();
        if (!button->isVisible() || !button->isEnabled())
            continue;
        if (text.contains(QStringLiteral("Properties")) ||
            text.contains(QStringLiteral("Options")) || text.contains(QStringLiteral("Proprie")) ||
            text.contains(QStringLiteral("Opt"))) {
            QTimer::singleShot(100, [] {
                if (QWidget *modal = QApplication::activeModalWidget())
                    if (auto *d = qobject_cast<QDialog *>(modal))
                        d->reject();
            });
            button->click();
            QTest::qWait(150);
        }
    }
    dialog.reject();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RecordingTranslator recorder;
    const QStringList args = QApplication::arguments();
    if (args.size() > 2 && args[1] == QStringLiteral("--romanian")) {
        g_pictures = args[2];
        window::installQtRomanian();
    } else {
        QApplication::installTranslator(&recorder);
    }

    QPrinter printer;
    printer.setOutputFileName(QStringLiteral("/tmp/qt_texts.pdf"));
    {
        QPrintDialog print(&printer);
        print.setOptions(QAbstractPrintDialog::PrintToFile |
                         QAbstractPrintDialog::PrintShowPageSize);
        drive(print);
        // Printing into a file that exists asks first.
        QFile existing(printer.outputFileName());
        existing.open(QIODevice::WriteOnly);
        existing.close();
        print.show();
        QTimer::singleShot(200, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->reject();
        });
        QMetaObject::invokeMethod(&print, "accept");
        QTest::qWait(300);
        print.reject();
    }
    {
        QPageSetupDialog setup(&printer);
        drive(setup);
    }
    {
        QFileDialog files(nullptr, QStringLiteral("Destinatia exportului"), QDir::tempPath(),
                          QStringLiteral("PDF (*.pdf);;Toate fisierele (*)"));
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        drive(files);
        // Saving over a file that exists asks first.
        QFile existing(QDir::temp().filePath(QStringLiteral("qt_texts.pdf")));
        existing.open(QIODevice::WriteOnly);
        existing.close();
        files.show();
        files.selectFile(existing.fileName());
        QTimer::singleShot(200, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->reject();
        });
        QMetaObject::invokeMethod(&files, "accept");
        QTest::qWait(300);
        files.reject();
        files.setAcceptMode(QFileDialog::AcceptOpen);
        drive(files);
    }
    {
        report::ExportDialog exporter({}, {});
        drive(exporter);
    }
    for (const auto buttons :
         {QMessageBox::Yes | QMessageBox::No, QMessageBox::StandardButtons(QMessageBox::Ok)}) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"), buttons);
        drive(box);
    }

    QFile out;
    if (!g_pictures.isEmpty())
        return 0;
    if (argc > 1) {
        out.setFileName(QString::fromLocal8Bit(argv[1]));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
            return 1;
    } else if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Text)) {
        return 1;
    }
    QTextStream stream(&out);
    for (const QString &line : recorder.order)
        stream << line << u'\n';
    return 0;
}
