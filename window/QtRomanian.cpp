#include "window/QtRomanian.h"

#include <QCoreApplication>
#include <QTranslator>

namespace window {

void installQtRomanian()
{
    static QTranslator *translator = nullptr;
    if (translator || !QCoreApplication::instance())
        return;
    // Qt ships no Romanian texts of its own; the module compiles them in, from qt_ro.ts.
    translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral(":/translations/qt_ro.qm")))
        QCoreApplication::installTranslator(translator);
}

} // namespace window
