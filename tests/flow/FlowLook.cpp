// Not a test: drives the real window through a whole request on a demo database and saves a
// picture at each step (filter view, lookup grid, wait banner, report view), for looking at it.
// flow_look DEMO.db OUTPUT_FOLDER [--design-size]

#include "demo/DemoDatabase.h"
#include "lookup/FilterPanel.h"
#include "module/RaportKorvane.h"
#include "viewer/Crw.h"
#include "window/RaportFlow.h"
#include "window/RptStoc.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3)
        return 2;
    const QString database = args[1];
    const QString folder = args[2];
    if (!QFileInfo::exists(database))
        demo::generate(database);

    module::RaportKorvane module;
    module.Incarca(u"Driver=SQLite3;Database="_s + database,
                   QDateTime(QDate(2026, 5, 20), QTime(10, 0)), QString());
    window::RptStoc &w = *module.RptStoc();
    w.setUnloadAction([] {});
    // At its design size the window shows what a user with a small screen meets.
    if (args.contains(u"--design-size"_s))
        w.showNormal();
    else
        w.showMaximized();
    // Without a window manager nobody maximises the window: it takes the screen itself.
    if (!args.contains(u"--design-size"_s) && w.screen() &&
        w.frameGeometry().size() != w.screen()->availableGeometry().size())
        w.setGeometry(w.screen()->availableGeometry());
    w.activateWindow();
    QTest::qWait(300);
    auto save = [&](const char *name) {
        QTest::qWait(150);
        w.grab().save(folder + u'/' + QString::fromLatin1(name) + u".png"_s);
    };
    save("1-filtre");

    w.txtGrupaProdus->setFocus();
    w.txtGrupaProdus->setText(u"L"_s);
    QTest::keyClick(w.windowHandle(), Qt::Key_Return);
    save("2-grila");
    QTest::keyClick(w.windowHandle(), Qt::Key_Return);
    // Every product of the group, a long list, then left with Escape.
    w.txtCodProdus->setFocus();
    QTest::keyClick(w.windowHandle(), Qt::Key_Return);
    save("2-grila-produse");
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);

    w.lstSel->clear();
    w.lstSel->addItems({u"Grupa Produs"_s, u"Data Documentului"_s});
    w.cmbGrDAta->setCurrentText(u"Lunar"_s);
    w.cmbTipRaport->setCurrentIndex(0);
    w.Deladata->setDate(QDate(2026, 5, 1));
    w.Ladata->setDate(QDate(2026, 5, 31));
    // The banner is up while the rows load: the picture is taken as loading starts.
    QObject::connect(&module.flow()->CRW(), &report::Crw::loadingStarted, &w,
                     [&] { w.grab().save(folder + u"/3-asteptare.png"_s); });
    QTest::mouseClick(w.Raport, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !module.flow()->CRW().busy(); }, 120000))
        return 1;
    save("4-raport");
    return 0;
}
