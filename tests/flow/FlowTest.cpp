// Whole report requests through the real window, on a small database with hand-worked figures.

#include "Csv.h"
#include "FlowFixture.h"
#include "ScriptedMesaje.h"
#include "ScriptedOutputDialogs.h"
#include "SqliteFixture.h"
#include "Xlsx.h"

#include "db/Connection.h"
#include "export/Formats.h"
#include "lookup/FilterPanel.h"
#include "mesaje/Mesaje.h"
#include "module/RaportKorvane.h"
#include "report/Layout.h"
#include "report/Render.h"
#include "report/Report.h"
#include "report/SavedReport.h"
#include "viewer/Crw.h"
#include "viewer/OutputDialogs.h"
#include "viewer/PageView.h"
#include "window/RaportFlow.h"
#include "window/RptStoc.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QList<QStringList> readCsv(const QString &path)
{
    const CsvText csv = CsvText::read(path);
    EXPECT_TRUE(csv.wellFormed) << path.toStdString();
    return QList<QStringList>(csv.records.begin(), csv.records.end());
}

class Flow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture.exec(kFlowFixture);
        module = std::make_unique<module::RaportKorvane>(&mesaje, &dialogs);
        module->Incarca(fixture.connectionString(), QDateTime(QDate(2026, 5, 20), QTime(9, 0)),
                        QString());
        w().setUnloadAction([] {});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
        w().ckkExport->setChecked(true); // the viewer offers export
        w().Deladata->setDate(QDate(2026, 5, 1));
        w().Ladata->setDate(QDate(2026, 5, 31));
    }

    window::RptStoc &w() { return *module->RptStoc(); }
    window::RaportFlow &flow() { return *module->flow(); }
    report::Crw &crw() { return flow().CRW(); }

    void chooseLevels(const QStringList &levels)
    {
        w().lstSel->clear();
        w().lstSel->addItems(levels);
    }

    // Presses Raport and waits until the viewer has loaded the report.
    void request()
    {
        QTest::mouseClick(w().Raport, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !crw().busy(); }, 30000));
        QTest::qWait(10);
    }

    // Exports the shown report as CSV through the viewer's export button and reads it back.
    QList<QStringList> exportCsv()
    {
        const QString path = fixture.dir() + u"/out.csv"_s;
        QFile::remove(path);
        dialogs.exportAnswer = {3, path};
        crw().pressExport();
        return readCsv(path);
    }

    // Requests the summary by client and returns it, with the first page's text that starts with
    // "C2" (client C2's line) in c2Line and the report's title in title.
    report::Report *summaryByClient(QRectF &c2Line, QRectF &title)
    {
        chooseLevels({u"Cod Client"_s});
        w().cmbTipRaport->setCurrentIndex(1); // Sumar
        request();
        report::Report *summary = flow().RaportSimplu();
        if (summary)
            for (const report::Item &it : summary->layout().pageItems(0)) {
                if (it.kind == report::Item::Kind::Text && it.text.startsWith(u"C2"_s))
                    c2Line = it.rect;
                if (it.kind == report::Item::Kind::Text &&
                    it.text == u"RAPORT SUMAR AL VANZARILOR"_s)
                    title = it.rect;
            }
        return summary;
    }

    // Requests June 2026 by product group beside May and returns the summary, with the
    // height of LACT's line on its first page in lactY.
    report::Report *juneBesideMay(double &lactY)
    {
        chooseLevels({u"Grupa Produs"_s});
        w().cmbTipRaport->setCurrentIndex(1);
        w().Deladata->setDate(QDate(2026, 6, 1));
        w().Ladata->setDate(QDate(2026, 6, 30));
        w().cmbComparatie->setCurrentText(u"perioada precedenta"_s);
        request();
        report::Report *summary = flow().RaportSimplu();
        lactY = -1;
        if (summary)
            for (const report::Item &it : summary->layout().pageItems(0))
                if (it.text == u"LACT"_s)
                    lactY = it.rect.center().y();
        return summary;
    }

    SqliteFixture fixture;
    ScriptedMesaje mesaje;
    ScriptedOutputDialogs dialogs;
    std::unique_ptr<module::RaportKorvane> module;
};

double number(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return v;
}

TEST_F(Flow, SummaryGroupsInTheOrderOfTheChosenList)
{
    chooseLevels({u"Grupa Produs"_s, u"Cod Client"_s});
    w().cmbTipRaport->setCurrentIndex(1);
    request();
    ASSERT_NE(flow().RaportSimplu(), nullptr);
    EXPECT_EQ(flow().RaportComplet(), nullptr);
    EXPECT_FALSE(w().frmEnable->isVisible());
    EXPECT_FALSE(w().fraMesaj->isVisible());
    EXPECT_TRUE(w().RaportAfisat);
    EXPECT_TRUE(mesaje.calls.isEmpty());

    const QList<QStringList> rows = exportCsv();
    ASSERT_EQ(rows.size(), 3);
    // Group first, client second, as lstSel has them; the client's code and name apart.
    EXPECT_EQ(rows[1][0], u"BAUT"_s);
    EXPECT_EQ(rows[1].mid(1, 2), (QStringList{u"C2"_s, u"Client Doi"_s}));
    EXPECT_DOUBLE_EQ(number(rows[1][3]), 4);  // 20 pieces, 5 a box
    EXPECT_DOUBLE_EQ(number(rows[1][4]), 40); // 20 x 4 less 50%
    EXPECT_EQ(rows[2][0], u"LACT"_s);
    EXPECT_EQ(rows[2].mid(1, 2), (QStringList{u"C1"_s, u"Client Unu"_s}));
    EXPECT_DOUBLE_EQ(number(rows[2][3]), 7);   // 5 - 1 returned + 3 internal
    EXPECT_DOUBLE_EQ(number(rows[2][4]), 110); // 100 - 20 + 30
}

// June 2026 beside May: LACT has 40 in June and 110 in May. A double click on the May
// value opens May's lines, one on the June value June's; from the keyboard, Enter on the selected
// line opens June's and Shift+Enter May's.
TEST_F(Flow, DrillingAComparisonFigureOpensTheLinesOfItsWindow)
{
    double lactY = -1;
    report::Report *summary = juneBesideMay(lactY);
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(mesaje.calls.isEmpty()) << mesaje.calls[0].text.toStdString();
    ASSERT_GE(lactY, 0);
    const std::vector<double> x = summary->layout().columnX();
    // Columns: group, three of boxes and a percent, then value, its comparison, difference.
    const struct
    {
        int column;
        double total;
    } cases[] = {{6, 110}, {5, 40}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        crw().drillAt(QPointF((x[c.column] + x[c.column + 1]) / 2, lactY));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return crw().report() != summary && !crw().busy(); }, 30000));
        report::Report *drilled = crw().report();
        ASSERT_TRUE(drilled->isReady());
        EXPECT_NEAR(drilled->grandTotals()[std::size_t(drilled->totalIndex(u"Valoare"_s))], c.total,
                    1e-9);
        crw().back();
        ASSERT_EQ(crw().report(), summary);
    }
    report::PageView *view = crw().pageView();
    const QRectF lactLine(QPointF(x.front(), lactY - 1), QPointF(x.back(), lactY + 1));
    for (const auto &[modifier, total] :
         {std::pair{Qt::NoModifier, 40.0}, std::pair{Qt::ShiftModifier, 110.0}}) {
        SCOPED_TRACE(total);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->toWidget(lactLine).center());
        ASSERT_EQ(crw().report(), summary);
        QTest::keyClick(view, Qt::Key_Return, modifier);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return crw().report() != summary && !crw().busy(); }, 30000));
        const report::Report &drilled = *crw().report();
        EXPECT_NEAR(drilled.grandTotals()[std::size_t(drilled.totalIndex(u"Valoare"_s))], total,
                    1e-9);
        crw().back();
        ASSERT_EQ(crw().report(), summary);
    }
}

TEST_F(Flow, SummaryInEuroAndForDeliveryNotesAlone)
{
    chooseLevels({u"Grupa Produs"_s});
    w().cmbTipRaport->setCurrentIndex(1);
    w().CmbValuta->setCurrentText(u"EUR"_s);
    request();
    QList<QStringList> rows = exportCsv();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_DOUBLE_EQ(number(rows[1][1]), 4);
    EXPECT_DOUBLE_EQ(number(rows[1][2]), 10); // 40 lei at 4 lei a euro
    EXPECT_DOUBLE_EQ(number(rows[2][1]), 7);
    // 100/5 - 20/4; the internal document in lei names no listed currency, so its value drops.
    EXPECT_DOUBLE_EQ(number(rows[2][2]), 15);

    w().cmbVizual->setEnabled(true);
    QTest::mouseClick(w().cmdViz, Qt::LeftButton);
    w().CmbValuta->setCurrentText(u"Lei"_s);
    w().cmbSelectie->setCurrentText(u"Avize"_s);
    request();
    rows = exportCsv();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0], u"LACT"_s);
    EXPECT_DOUBLE_EQ(number(rows[1][1]), 4);  // 5 - 1
    EXPECT_DOUBLE_EQ(number(rows[1][2]), 80); // 100 - 20
}

TEST_F(Flow, SummaryWithoutLevelsIsOneLineOfTotals)
{
    chooseLevels({});
    w().cmbTipRaport->setCurrentIndex(1);
    request();
    const QList<QStringList> rows = exportCsv();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[1].size(), 2);
    EXPECT_DOUBLE_EQ(number(rows[1][0]), 11);
    EXPECT_DOUBLE_EQ(number(rows[1][1]), 150);
}

TEST_F(Flow, DetailedGroupsDatesByMonth)
{
    chooseLevels({u"Data Documentului"_s});
    w().cmbTipRaport->setCurrentIndex(0);
    w().cmbGrDAta->setCurrentText(u"Lunar"_s);
    w().Ladata->setDate(QDate(2026, 6, 30));
    request();
    ASSERT_NE(flow().RaportComplet(), nullptr);
    EXPECT_EQ(flow().RaportComplet()->area(3).groupCondition(), 4);
    const QList<QStringList> rows = exportCsv();
    ASSERT_EQ(rows.size(), 6); // four lines in May, one in June
    const int valueColumn = int(rows[0].indexOf(u"Valoare"_s));
    ASSERT_GE(valueColumn, 0);
    std::map<QString, double> byMonth;
    for (qsizetype i = 1; i < rows.size(); ++i)
        byMonth[rows[i][0]] += number(rows[i][valueColumn]);
    EXPECT_DOUBLE_EQ(byMonth[u"2026-05-01"_s], 150); // 100 + 40 - 20 + 30
    EXPECT_DOUBLE_EQ(byMonth[u"2026-06-01"_s], 40);
}

TEST_F(Flow, DetailedGroupsInTheOrderOfTheChosenList)
{
    chooseLevels({u"Grupa Produs"_s, u"Cod Client"_s});
    w().cmbTipRaport->setCurrentIndex(0);
    request();
    const QList<QStringList> rows = exportCsv();
    ASSERT_EQ(rows.size(), 5); // three outgoing lines and one internal line in May
    EXPECT_EQ(rows[0].mid(0, 3),
              (QStringList{u"Grupa Produs"_s, u"Cod Client"_s, u"Denumire Client"_s}));
    // The client's code and name apart, though the detailed labels join them with "; ".
    EXPECT_EQ(rows[1].mid(0, 3), (QStringList{u"BAUT"_s, u"C2"_s, u"Client Doi"_s}));
    for (qsizetype i = 2; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].mid(0, 3), (QStringList{u"LACT"_s, u"C1"_s, u"Client Unu"_s}));
    // The group's lines keep their detail: two deliveries, a return and an internal document.
    const int valueColumn = int(rows[0].indexOf(u"Valoare"_s));
    double lact = 0;
    for (qsizetype i = 2; i < rows.size(); ++i)
        lact += number(rows[i][valueColumn]);
    EXPECT_DOUBLE_EQ(lact, 110);
}

// The user's path: a pattern typed into a filter field, Enter, a row chosen in the lookup grid,
// then the report narrowed to it.
TEST_F(Flow, AValueChosenFromALookupNarrowsTheReport)
{
    chooseLevels({u"Cod Client"_s});
    w().cmbTipRaport->setCurrentIndex(1);
    w().txtCodClient->setFocus();
    QTest::keyClicks(w().txtCodClient, u"Client/"_s);
    QTest::keyClick(w().windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(w().fraGrid->isVisible());
    // The clients come ordered by name: "Client Doi" first, the row the grid starts on.
    QTest::keyClick(w().windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(w().fraGrid->isVisible());
    EXPECT_EQ(w().txtCodClient->text(), u"Client Doi"_s);
    EXPECT_EQ(w().filtre().CodClientSel(), u"C2"_s);

    request();
    ASSERT_TRUE(mesaje.calls.isEmpty()) << mesaje.calls[0].text.toStdString();
    const QList<QStringList> rows = exportCsv();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].mid(0, 2), (QStringList{u"C2"_s, u"Client Doi"_s}));
    EXPECT_DOUBLE_EQ(number(rows[1][2]), 4);
    EXPECT_DOUBLE_EQ(number(rows[1][3]), 40);
}

TEST_F(Flow, StaleFiltersAreNamedAndStopTheRequest)
{
    w().txtTipProdus->setText(u"MARF"_s);
    QTest::mouseClick(w().Raport, Qt::LeftButton);
    ASSERT_EQ(mesaje.calls.size(), 1);
    EXPECT_EQ(mesaje.calls[0].text,
              u" Urmatoarele filtrari au fost modificate ulterior selectiei:\r\n - Tip Produs\r\n"
              u" Pentru a putea continua repetati selectiile! "_s);
    EXPECT_EQ(mesaje.calls[0].icon, 64);
    EXPECT_EQ(mesaje.calls[0].title, u"ATENTIE!"_s);
    EXPECT_TRUE(w().Raport->isEnabled());

    w().txtProducator->setText(u"Prod"_s); // empties the product type
    w().txtCodClient->setText(u"Cli"_s);
    w().txtCodAgent->setText(u"Ion"_s);
    QTest::mouseClick(w().Raport, Qt::LeftButton);
    ASSERT_EQ(mesaje.calls.size(), 2);
    EXPECT_TRUE(
        mesaje.calls[1].text.contains(u"\r\n - Producator, Denumire Client, Denumire Agent\r\n"_s))
        << mesaje.calls[1].text.toStdString();
    EXPECT_EQ(flow().RaportSimplu(), nullptr);
    EXPECT_EQ(flow().RaportComplet(), nullptr);
}

TEST_F(Flow, MissingRateRefusesTheRequest)
{
    w().CmbValuta->setCurrentText(u"EUR"_s);
    w().Deladata->setDate(QDate(2026, 6, 1));
    w().Ladata->setDate(QDate(2026, 6, 30));
    QTest::mouseClick(w().Raport, Qt::LeftButton);
    ASSERT_EQ(mesaje.calls.size(), 1);
    EXPECT_TRUE(mesaje.calls[0].text.startsWith(
        u"Atentie, nu este introdus cursul valutar pentru 1 zile,\r\nincepand cu data de 01-"_s));
    EXPECT_EQ(mesaje.calls[0].title, u"Curs valutar incomplet introdus"_s);
    EXPECT_EQ(mesaje.calls[0].icon, 16);
    EXPECT_EQ(mesaje.calls[0].buttons, 0);
    EXPECT_EQ(mesaje.calls[0].x, 0);
    EXPECT_EQ(mesaje.calls[0].y, 0);
    EXPECT_EQ(QApplication::focusWidget(), w().CmbValuta);
    EXPECT_TRUE(w().Raport->isEnabled());
    EXPECT_FALSE(w().fraMesaj->isVisible());
}

TEST_F(Flow, AnErrorInsideTheRequestLeavesTheWindowBusy)
{
    w().txtCodAgent->setText(u"Ion"_s);
    w().filtre().setCodAgentSel(u"x7"_s); // an agent code that is not a number
    w().filtre().setDataChanged(lookup::Field::CodAgent, false);
    QTest::mouseClick(w().Raport, Qt::LeftButton);
    ASSERT_EQ(mesaje.calls.size(), 1);
    EXPECT_TRUE(mesaje.calls[0].text.startsWith(u"3001Cod"_s))
        << mesaje.calls[0].text.toStdString();
    EXPECT_EQ(mesaje.calls[0].icon, 16);
    EXPECT_EQ(mesaje.calls[0].title, u"Rapoart Vanzari"_s);
    EXPECT_FALSE(w().Raport->isEnabled());
    EXPECT_FALSE(w().cmdExit->isEnabled());
    EXPECT_FALSE(w().cmbVizual->isEnabled());
    EXPECT_FALSE(w().frmEnable->isEnabled());
    EXPECT_TRUE(w().cmdViz->isEnabled());
    EXPECT_TRUE(w().Command1->isEnabled());
    EXPECT_TRUE(w().fraMesaj->isVisible());
}

TEST_F(Flow, DivisionByZeroBringsTheFiltersBack)
{
    chooseLevels({u"Grupa Produs"_s});
    w().cmbTipRaport->setCurrentIndex(0);
    w().Deladata->setDate(QDate(2026, 7, 1));
    w().Ladata->setDate(QDate(2026, 7, 31));
    request();
    ASSERT_EQ(mesaje.calls.size(), 1);
    EXPECT_EQ(mesaje.calls[0].text,
              u"Valoarea cursului valutar = 0 Lei. Modificati cursul valutar!"_s);
    EXPECT_EQ(mesaje.calls[0].title, u"Eroare"_s);
    EXPECT_EQ(mesaje.calls[0].x, 3000);
    EXPECT_EQ(mesaje.calls[0].y, 3000);
    EXPECT_TRUE(w().EroareRaport);
    EXPECT_TRUE(w().frmEnable->isVisible());
    EXPECT_TRUE(w().Raport->isEnabled());
    EXPECT_FALSE(w().fraMesaj->isVisible());
}

TEST_F(Flow, ExportCodesAndFailures)
{
    chooseLevels({u"Grupa Produs"_s});
    w().cmbTipRaport->setCurrentIndex(1);
    request();
    const QString path = fixture.dir() + u"/r.out"_s;
    // Cancelled options export nothing and say nothing.
    dialogs.accept = false;
    crw().pressExport();
    dialogs.accept = true;
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(mesaje.calls.isEmpty());

    dialogs.exportAnswer = {7, path}; // listed, cannot be produced
    crw().pressExport();
    ASSERT_EQ(mesaje.calls.size(), 1);
    EXPECT_EQ(mesaje.calls[0].text,
              u"Aceasta optiune nu este disponibila.\r\nIncercati un alt format!"_s);
    EXPECT_EQ(mesaje.calls[0].icon, 64);
    EXPECT_EQ(mesaje.calls[0].title, u"ATENTIE!"_s);

    // A folder that does not exist, or refuses a new file, is named with what to do instead.
    QTemporaryDir readOnly;
    QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Modes do not hold for root, for whom a sysfs folder still refuses a new file.
    const QString refusing = ::geteuid() == 0 ? u"/sys"_s : readOnly.path();
    for (const QString &folder : {u"/nu/exista/dosarul"_s, refusing}) {
        dialogs.exportAnswer = {3, folder + u"/r.csv"_s};
        crw().pressExport();
        ASSERT_EQ(mesaje.calls.size(), 2);
        EXPECT_EQ(mesaje.calls[1].text,
                  u"Exportul nu poate fi scris in dosarul %1: nu aveti drept de scriere acolo sau "
                  u"dosarul nu exista.\r\nAlegeti un alt dosar (de exemplu dosarul personal) si "
                  u"exportati din nou."_s.arg(folder));
        EXPECT_EQ(mesaje.calls[1].icon, 16);
        EXPECT_EQ(mesaje.calls[1].title, u"EROARE!"_s);
        mesaje.calls.removeLast();
    }
    QFile::setPermissions(readOnly.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Any other failure keeps the general message with the system's reason.
    ASSERT_TRUE(QDir(fixture.dir()).mkdir(u"r.csv"_s)); // a folder where the file should go
    dialogs.exportAnswer = {3, fixture.dir() + u"/r.csv"_s};
    crw().pressExport();
    ASSERT_EQ(mesaje.calls.size(), 2);
    EXPECT_TRUE(
        mesaje.calls[1].text.startsWith(u"Export esuat. Contactati departamentul tehnic!\r\n"_s))
        << mesaje.calls[1].text.toStdString();
}

// The report with its rows, chosen in the window's export dialog, is written as the batch's
// --format raport writes it, and opens again without the database with the same figures.
TEST_F(Flow, SavingTheReportFromTheExportDialogWritesAFileThatOpens)
{
    chooseLevels({u"Grupa Produs"_s});
    w().cmbTipRaport->setCurrentIndex(1);
    request();
    for (int code : {1, 33}) {
        SCOPED_TRACE(code);
        const QString saved = fixture.dir() + u"/salvat"_s + QString::number(code) + u".rvr"_s;
        dialogs.exportAnswer = {code, saved};
        crw().pressExport();
        EXPECT_TRUE(mesaje.calls.isEmpty());
        ASSERT_TRUE(QFile::exists(saved));

        // What `open` does with the file: load it and show it in a viewer of its own.
        std::unique_ptr<report::Report> opened = report::loadSavedReport(saved);
        report::Crw viewer;
        viewer.setReport(opened.get());
        viewer.show();
        viewer.view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.busy(); }, 30000));
        EXPECT_TRUE(viewer.pageView()->hasPage());
        const QString csv = fixture.dir() + u"/salvat.csv"_s;
        exports::exportReport(*opened, exports::kFormatCsv, csv);
        const QList<QStringList> rows = readCsv(csv);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[1][0], u"BAUT"_s);
        EXPECT_DOUBLE_EQ(number(rows[1][1]), 4);
        EXPECT_DOUBLE_EQ(number(rows[1][2]), 40);
        EXPECT_EQ(rows[2][0], u"LACT"_s);
        EXPECT_DOUBLE_EQ(number(rows[2][1]), 7);
        EXPECT_DOUBLE_EQ(number(rows[2][2]), 110);
    }
}

// An interval that ends before it starts runs nothing: the message names both dates and the
// focus goes to the start date; the window stays as it was.
TEST_F(Flow, AnIntervalThatEndsBeforeItStartsIsRefused)
{
    w().Deladata->setDate(QDate(2026, 5, 31));
    w().Ladata->setDate(QDate(2026, 5, 1));
    w().Raport->setFocus();
    QTest::keyClick(w().windowHandle(), Qt::Key_Return);
    ASSERT_EQ(mesaje.calls.size(), 1);
    EXPECT_EQ(mesaje.calls[0].text,
              u"Intervalul se termina inainte sa inceapa: data de inceput 31.05.2026 este dupa "
              u"data de sfarsit 01.05.2026.\r\nAlegeti o data de inceput cel mult egala cu data "
              u"de sfarsit."_s);
    EXPECT_EQ(mesaje.calls[0].icon, 64);
    EXPECT_EQ(mesaje.calls[0].title, u"ATENTIE!"_s);
    EXPECT_EQ(QApplication::focusWidget(), w().Deladata);
    EXPECT_EQ(flow().RaportSimplu(), nullptr);
    EXPECT_EQ(flow().RaportComplet(), nullptr);
    EXPECT_TRUE(w().Raport->isEnabled());
    EXPECT_FALSE(w().fraMesaj->isVisible());
    EXPECT_FALSE(w().RaportAfisat);

    // A date typed and not yet read is read first; one that cannot be read stops the request on
    // its field, without a message box.
    w().Deladata->setDate(QDate(2026, 5, 1));
    w().Ladata->setFocus();
    for (const char c : std::string("31xyz26"))
        QTest::keyClick(w().windowHandle(), c);
    QTest::mouseClick(w().Raport, Qt::LeftButton);
    EXPECT_EQ(mesaje.calls.size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w().Ladata);
    EXPECT_FALSE(w().Ladata->refusal().isEmpty());
    EXPECT_EQ(flow().RaportComplet(), nullptr);
    EXPECT_FALSE(w().RaportAfisat);
}

// After a run the viewer holds the focus: its keys work at once, and Tab stays among its tools.
TEST_F(Flow, TheViewerHasTheFocusAfterARun)
{
    w().cmbTipRaport->setCurrentIndex(1);
    w().Raport->setFocus();
    QTest::keyClick(w().windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !crw().busy() && !w().frmEnable->isVisible(); }, 30000));
    ASSERT_TRUE(crw().isAncestorOf(QApplication::focusWidget()))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "none");
    QTest::keyClick(w().windowHandle(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"txtCauta"_s);
    QTest::keyClick(w().windowHandle(), Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"cmbZoom"_s);
    QTest::keyClick(w().windowHandle(), Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(dialogs.exportAsked, 1);
    QTest::keyClick(w().windowHandle(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dialogs.printerAsked, 1);

    // Tab runs from the viewer over the top strip and back into the viewer, the page among its
    // stops (Enter there drills the selected line); Shift+Tab runs the ring the other way,
    // passing the page by. Neither is caught between the strip's two buttons.
    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_Tab, Qt::NoModifier}, std::pair{Qt::Key_Backtab, Qt::ShiftModifier}}) {
        QStringList seen;
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(w().windowHandle(), key, modifiers);
            seen << QApplication::focusWidget()->objectName();
        }
        const QString ring = seen.join(u' ');
        EXPECT_TRUE(ring.contains(key == Qt::Key_Tab ? u"cmdViz Command1 PageScroll"_s
                                                     : u"Command1 cmdViz PageScroll"_s))
            << ring.toStdString();
        EXPECT_GE(seen.count(u"PageScroll"_s), 2) << ring.toStdString();
        if (key == Qt::Key_Tab) {
            EXPECT_GE(seen.count(u"PageView"_s), 2) << ring.toStdString();
        }
    }
}

// Rows of a long detailed report load from the event loop; Alt+O or Escape pressed meanwhile
// stops the load (Escape does not ask to leave), the rows read are shown and the window is given
// back.
TEST_F(Flow, AltOAndEscapeStopALongLoad)
{
    constexpr int kLines = 200000;
    fixture.exec("INSERT INTO Linii_IESIRI WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                 "FROM n WHERE x < " +
                 std::to_string(kLines) + ") SELECT 1, 'P2', 1, 1, 0, 21 FROM n;");
    chooseLevels({u"Grupa Produs"_s});
    w().cmbTipRaport->setCurrentIndex(0);
    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_O, Qt::AltModifier}, std::pair{Qt::Key_Escape, Qt::NoModifier}}) {
        SCOPED_TRACE(key);
        if (!w().frmEnable->isVisible())
            QTest::mouseClick(w().cmdViz, Qt::LeftButton);
        // Pressed while the engine works on the statement and lets the event loop run, as a user's
        // keys come then; the keys of a combination are delivered one by one, so the load must not
        // be able to end between them.
        QTimer press;
        press.setInterval(0);
        bool busyAtPress = false;
        QObject::connect(&press, &QTimer::timeout, [&, key = key, modifiers = modifiers] {
            report::Report *working = flow().RaportComplet();
            if (!crw().busy() || !working || !working->isFetching())
                return;
            press.stop();
            busyAtPress = true;
            QTest::keyClick(w().windowHandle(), key, modifiers);
        });
        press.start();
        w().Raport->setFocus();
        QTest::keyClick(w().windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !press.isActive() && !crw().busy(); }, 60000));
        report::Report *loading = flow().RaportComplet();
        ASSERT_NE(loading, nullptr);
        EXPECT_TRUE(busyAtPress);
        EXPECT_TRUE(loading->wasStopped());
        EXPECT_LT(loading->rowCount(), std::size_t(kLines));
        EXPECT_TRUE(mesaje.calls.isEmpty()) << mesaje.calls[0].text.toStdString();
        EXPECT_TRUE(w().Raport->isEnabled());
        EXPECT_FALSE(w().fraMesaj->isVisible());
        EXPECT_TRUE(crw().pageView()->hasPage());
    }
}

// The whole path of an accountant driven by key events alone, from the window's first focus to
// the files: a summary, an interval typed without the month's dot, an agent picked in its lookup,
// the grouping narrowed in the chosen list, the run, paging, a search, pages printed to PDF, an
// XLSX export and the report saved and opened again. Only the dialogs' seams are answered.
TEST_F(Flow, KeyboardOnlyFromTheFiltersToTheFiles)
{
    auto keys = [this](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses) {
        for (const auto &[key, modifiers] : presses)
            QTest::keyClick(w().windowHandle(), key, modifiers);
    };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { keys({{k, m}}); };
    auto type = [this](const char *text) {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(w().windowHandle(), *c);
    };
    auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    ASSERT_EQ(focused(), u"cmbTipRaport"_s);

    // May as the pickers show it in the locale the test runs in, typed without a dot.
    QString may = QLocale().monthName(5, QLocale::ShortFormat);
    may.remove(u'.');
    key(Qt::Key_Down); // "Sumar"
    key(Qt::Key_Tab);
    type(qPrintable(u"1"_s + may + u"26"_s));
    key(Qt::Key_Tab);
    type(qPrintable(u"31"_s + may + u"26"_s));
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), u"cmbGrDAta"_s);
    EXPECT_EQ(w().Deladata->date(), QDate(2026, 5, 1));
    EXPECT_EQ(w().Ladata->date(), QDate(2026, 5, 31));
    for (int i = 0; i < 11; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), u"txtCodAgent"_s);
    type("Ion/");
    key(Qt::Key_Return);
    ASSERT_TRUE(w().fraGrid->isVisible());
    key(Qt::Key_Return);
    EXPECT_EQ(w().txtCodAgent->text(), u"Ion Pop"_s);
    ASSERT_EQ(focused(), u"CmbValuta"_s);
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), u"lstSel"_s);
    // Only the product group is kept: each Space takes the field in the place of the last one.
    keys({{Qt::Key_Down, {}},
          {Qt::Key_Space, {}},
          {Qt::Key_Down, {}},
          {Qt::Key_Space, {}},
          {Qt::Key_Space, {}},
          {Qt::Key_Space, {}}});
    ASSERT_EQ(w().lstSel->count(), 1);
    EXPECT_EQ(w().lstSel->item(0)->text(), u"Grupa Produs"_s);
    // A summary passes the comparison on the way, left at "fara", and the matrix left unticked.
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), u"cmbComparatie"_s);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), u"chkMatrice"_s);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), u"Raport"_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !crw().busy() && !w().frmEnable->isVisible(); }, 30000));
    ASSERT_TRUE(mesaje.calls.isEmpty()) << mesaje.calls[0].text.toStdString();
    ASSERT_TRUE(crw().isAncestorOf(QApplication::focusWidget())) << focused().toStdString();

    const int pages = flow().RaportSimplu()->layout().pageCount();
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(crw().currentPage(), pages - 1);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(crw().currentPage(), 0);

    key(Qt::Key_F, Qt::ControlModifier);
    type("LACT");
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crw().busy(); }, 10000));
    EXPECT_TRUE(crw().currentHit().text.contains(u"LACT"_s))
        << crw().currentHit().text.toStdString();

    // The print dialog is answered with the first page to a PDF file.
    const QString pdf = fixture.dir() + u"/pagini.pdf"_s;
    dialogs.choosePrinter = [pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(1, 1);
    };
    key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(run(u"pdfinfo"_s, {pdf}).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
    const QString printed = run(u"pdftotext"_s, {pdf, u"-"_s});
    EXPECT_TRUE(printed.contains(u"BAUT"_s) && printed.contains(u"LACT"_s))
        << printed.toStdString();

    // Export: XLSX, then the report with its rows; both through the viewer's Alt+E.
    const QString xlsx = fixture.dir() + u"/vanzari.xlsx"_s;
    dialogs.exportAnswer = {exports::kFormatXlsx, xlsx};
    key(Qt::Key_E, Qt::AltModifier);
    const QMap<QString, XlsxCell> cells = XlsxBook(xlsx).cells(0);
    EXPECT_EQ(cells.value(u"A2"_s).value, u"BAUT"_s);
    EXPECT_DOUBLE_EQ(cells.value(u"B2"_s).value.toDouble(), 4);
    EXPECT_DOUBLE_EQ(cells.value(u"C2"_s).value.toDouble(), 40);
    EXPECT_EQ(cells.value(u"A3"_s).value, u"LACT"_s);
    EXPECT_DOUBLE_EQ(cells.value(u"B3"_s).value.toDouble(), 7);
    EXPECT_DOUBLE_EQ(cells.value(u"C3"_s).value.toDouble(), 110);

    const QString saved = fixture.dir() + u"/vanzari.rvr"_s;
    dialogs.exportAnswer = {exports::kFormatReportFile, saved};
    key(Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(dialogs.exportAsked, 2);
    EXPECT_TRUE(mesaje.calls.isEmpty());
    std::unique_ptr<report::Report> opened = report::loadSavedReport(saved);
    const QString csv = fixture.dir() + u"/redeschis.csv"_s;
    exports::exportReport(*opened, exports::kFormatCsv, csv);
    const QList<QStringList> rows = readCsv(csv);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].mid(0, 1), QStringList{u"BAUT"_s});
    EXPECT_DOUBLE_EQ(number(rows[1][2]), 40);
    EXPECT_EQ(rows[2].mid(0, 1), QStringList{u"LACT"_s});
    EXPECT_DOUBLE_EQ(number(rows[2][2]), 110);
}

TEST_F(Flow, PrintWithoutAPrinterLeadsToPrinterSetup)
{
    w().cmbTipRaport->setCurrentIndex(1);
    request();
    crw().pressPrint(); // the dialog is answered but names no printer and no file
    EXPECT_EQ(dialogs.printerAsked, 1);
    EXPECT_EQ(dialogs.setupAsked, 1);

    const QString pdf = fixture.dir() + u"/r.pdf"_s;
    dialogs.choosePrinter = [pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    crw().pressPrint();
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(Flow, PrinterSetupOnlyWhenAReportRestsInTheViewer)
{
    QTest::mouseClick(w().Command1, Qt::LeftButton); // no report yet
    EXPECT_EQ(dialogs.setupAsked, 0);

    w().cmbTipRaport->setCurrentIndex(1);
    QTest::mouseClick(w().Raport, Qt::LeftButton);
    flow().Command1Click(); // the viewer is still loading
    EXPECT_EQ(dialogs.setupAsked, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crw().busy(); }, 30000));

    w().fraGrid->show();
    QTest::mouseClick(w().Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.setupAsked, 0);
    w().fraGrid->hide();
    QTest::mouseClick(w().Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.setupAsked, 1);
}

TEST_F(Flow, AClickShowsTheLastValueUnderIt)
{
    chooseLevels({u"Grupa Produs"_s});
    w().cmbTipRaport->setCurrentIndex(0);
    request();
    report::Report &shown = *flow().RaportComplet();
    const std::vector<report::Item> items = shown.layout().pageItems(0);
    const auto product = std::find_if(items.begin(), items.end(), [](const report::Item &item) {
        return item.kind == report::Item::Kind::Text && item.text == u"P2"_s;
    });
    ASSERT_NE(product, items.end());
    crw().clickAt(product->rect.center());
    ASSERT_EQ(mesaje.calls.size(), 1);
    EXPECT_EQ(mesaje.calls[0].text, u"P2"_s);
    EXPECT_EQ(mesaje.calls[0].icon, 64);
    EXPECT_EQ(mesaje.calls[0].title, u"Rapoart Vanzari"_s);
}

// As a user does it, with the mouse and the keys on the page: a click selects a line and says
// nothing (the window shows the value of a double click, and a message would swallow the double
// click's second click), Enter on the selected line or a double click on it opens the lines
// behind it with no message on the way, and a double click where nothing drills (the report's
// title) shows the value under it.
TEST_F(Flow, AClickSelectsAndEnterOrADoubleClickDrills)
{
    QRectF line, title;
    report::Report *summary = summaryByClient(line, title);
    ASSERT_NE(summary, nullptr);
    ASSERT_FALSE(line.isEmpty());
    ASSERT_FALSE(title.isEmpty());
    report::PageView *view = crw().pageView();
    auto at = [view](const QRectF &r) { return view->toWidget(r).center(); };

    // C2 has one line in May: document 2, 20 x 4 = 80 lei, half of it off.
    auto drilledValue = [&]() -> double {
        if (!QTest::qWaitFor([&] { return crw().report() != summary && !crw().busy(); }, 30000))
            return -1;
        const report::Report &r = *crw().report();
        return r.grandTotals()[std::size_t(r.totalIndex(u"Valoare"_s))];
    };
    QTest::mouseClick(view, Qt::LeftButton, {}, at(line));
    EXPECT_TRUE(mesaje.calls.empty());
    EXPECT_EQ(crw().report(), summary);
    EXPECT_FALSE(view->highlight().isEmpty());
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_NEAR(drilledValue(), 40, 1e-9);
    crw().back();
    ASSERT_EQ(crw().report(), summary);

    QTest::mouseDClick(view, Qt::LeftButton, {}, at(line));
    EXPECT_NEAR(drilledValue(), 40, 1e-9);
    EXPECT_TRUE(mesaje.calls.empty());
    crw().back();
    ASSERT_EQ(crw().report(), summary);

    QTest::mouseDClick(view, Qt::LeftButton, {}, at(title));
    EXPECT_EQ(crw().report(), summary);
    ASSERT_EQ(mesaje.calls.size(), 1);
    EXPECT_EQ(mesaje.calls[0].text, u"RAPORT SUMAR AL VANZARILOR"_s);
}

// Export and print act on the report the viewer shows: after a drill, the drilled lines.
TEST_F(Flow, ADrilledReportIsTheOneExportedAndPrinted)
{
    QRectF line, title;
    report::Report *summary = summaryByClient(line, title);
    ASSERT_NE(summary, nullptr);
    ASSERT_FALSE(line.isEmpty());
    crw().drillAt(line.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crw().busy(); }, 30000));
    ASSERT_NE(crw().report(), summary);

    // C2 has one line in May: document 2, 20 x 4 = 80 lei, half of it off.
    const QList<QStringList> rows = exportCsv();
    ASSERT_EQ(rows.size(), 2);
    const int valueColumn = int(rows[0].indexOf(u"Valoare"_s));
    ASSERT_GE(valueColumn, 0);
    EXPECT_DOUBLE_EQ(number(rows[1][valueColumn]), 40);

    const QString pdf = fixture.dir() + u"/drilled.pdf"_s;
    dialogs.choosePrinter = [pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    crw().pressPrint();
    const QString printed = run(u"pdftotext"_s, {pdf, u"-"_s});
    EXPECT_TRUE(printed.contains(u"Detaliere 40,00 Lei din Sumar"_s)) << printed.toStdString();
}

// Where a chart drawn on a page shows one of its categories, found on the drawn page itself: the
// n-th bar from the left, a point inside a slice at an angle (clockwise from twelve o'clock), or
// the rightmost point of a line.
struct ChartPick
{
    enum class How { Bar, Slice, LastPoint };
    How how;
    int bar = 0;
    double degrees = 0;
};

QPointF pickOnChart(report::Report &r, int page, const report::Item &chart, ChartPick pick)
{
    constexpr double kDpi = 288;
    const double scale = kDpi / 72;
    const QImage image = report::renderPage(r, page, kDpi);
    const QRect box = QRectF(chart.rect.topLeft() * scale, chart.rect.bottomRight() * scale)
                          .toAlignedRect()
                          .adjusted(3, 3, -3, -3);
    auto isColour = [&](int x, int y, QColor wanted) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - wanted.red()) < 12 && std::abs(c.green() - wanted.green()) < 12 &&
               std::abs(c.blue() - wanted.blue()) < 12;
    };
    // Any colour, dark or light, as opposed to the white ground and the grey texts and lines.
    auto coloured = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) >
               30;
    };
    QPointF found(-1, -1);
    if (pick.how == ChartPick::How::Bar) {
        // Runs of columns holding the bars' blue, left to right.
        const QColor blue(47, 94, 150);
        int run = -1;
        bool inside = false;
        for (int x = box.left(); x <= box.right() && found.x() < 0; ++x) {
            int hit = -1;
            for (int y = box.top(); y <= box.bottom() && hit < 0; ++y)
                if (isColour(x, y, blue))
                    hit = y;
            if (hit >= 0 && !inside)
                ++run;
            inside = hit >= 0;
            if (inside && run == pick.bar)
                found = QPointF(x + 2, hit + 2); // a little inside the bar's top left corner
        }
    } else if (pick.how == ChartPick::How::Slice) {
        // The pie is nearly all of the coloured pixels (its labels' arms are thin): their
        // centroid is its centre and their area gives its radius.
        QPointF sum;
        double count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (coloured(x, y)) {
                    sum += QPointF(x, y);
                    ++count;
                }
        if (count == 0) {
            ADD_FAILURE() << "no pie drawn";
            return {};
        }
        const QPointF centre = sum / count;
        const double radius = std::sqrt(count / std::numbers::pi);
        const double a = pick.degrees * std::numbers::pi / 180;
        found = centre + QPointF(std::sin(a), -std::cos(a)) * radius * 0.6;
    } else {
        const QColor red(178, 60, 40);
        for (int x = box.right(); x >= box.left() && found.x() < 0; --x)
            for (int y = box.top(); y <= box.bottom() && found.x() < 0; ++y)
                if (isColour(x, y, red))
                    found = QPointF(x - 2, y + 2);
    }
    EXPECT_GE(found.x(), 0) << chart.chart->title.toStdString();
    return found / scale;
}

// A bar, a slice or a point of a chart drills to its own category's lines: a first level group,
// a month, or a group's period; the drilled total is the category's figure, worked out by hand.
TEST_F(Flow, ABarSliceOrPointOfAChartDrillsToItsOwnLines)
{
    // May and June: LACT 110 in May (100 - 20 + 30) and 40 in June, BAUT 40 in May; the groups'
    // charts need a second level.
    chooseLevels({u"Grupa Produs"_s, u"Cod Client"_s});
    w().cmbTipRaport->setCurrentIndex(0);
    w().Ladata->setDate(QDate(2026, 6, 30));
    request();
    report::Report *detailed = flow().RaportComplet();
    ASSERT_NE(detailed, nullptr);
    ASSERT_EQ(crw().report(), detailed);

    struct Case
    {
        const char *chart; // the start of the chart's title
        ChartPick pick;
        double value;
        QString trail;
    };
    const Case cases[] = {
        {"Valoare pe grupa", {ChartPick::How::Bar, 1}, 150, u"Detaliat › grupa LACT"_s},
        {"Valoare pe grupa", {ChartPick::How::Bar, 0}, 40, u"Detaliat › grupa BAUT"_s},
        // BAUT's slice is 40 / 190 of the pie from twelve o'clock on, LACT's the rest.
        {"Ponderea valorii", {ChartPick::How::Slice, 0, 225}, 150, u"Detaliat › grupa LACT"_s},
        {"Ponderea valorii", {ChartPick::How::Slice, 0, 30}, 40, u"Detaliat › grupa BAUT"_s},
        {"Valoare pe luni", {ChartPick::How::Bar, 0}, 150, {}},
        {"Valoare pe luni", {ChartPick::How::Bar, 1}, 40, {}},
        // LACT's evolution: its June point holds document 4 alone.
        {"Valoare pe perioade - LACT", {ChartPick::How::LastPoint}, 40, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chart);
        int page = -1;
        report::Item chart;
        for (int p = 0; p < detailed->layout().pageCount() && page < 0; ++p)
            for (const report::Item &it : detailed->layout().pageItems(p))
                if (it.kind == report::Item::Kind::Chart && it.chart &&
                    it.chart->title.startsWith(QString::fromUtf8(c.chart))) {
                    page = p;
                    chart = it;
                    break;
                }
        ASSERT_GE(page, 0);
        crw().showPage(page);
        crw().drillAt(pickOnChart(*detailed, page, chart, c.pick));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !crw().busy(); }, 30000));
        ASSERT_NE(crw().report(), detailed) << "nothing drilled";
        const report::Report &drilled = *crw().report();
        EXPECT_NEAR(drilled.grandTotals()[std::size_t(drilled.totalIndex(u"Valoare"_s))], c.value,
                    0.005);
        if (!c.trail.isEmpty()) {
            EXPECT_EQ(crw().trail(), c.trail);
        }
        crw().back();
        ASSERT_EQ(crw().report(), detailed);
    }
    EXPECT_TRUE(mesaje.calls.empty());
}

// The lines drilled from a comparison figure are the comparison window's: a bar of their own
// chart drills inside that window too. June 2026 beside May; May's LACT lines hold 110,
// June's 40.
TEST_F(Flow, AChartOfLinesDrilledFromAComparisonFigureDrillsInsideItsWindow)
{
    double lactY = -1;
    report::Report *summary = juneBesideMay(lactY);
    ASSERT_NE(summary, nullptr);
    ASSERT_GE(lactY, 0);
    const std::vector<double> x = summary->layout().columnX();
    // The comparison window's value.
    crw().drillAt(QPointF((x[6] + x[7]) / 2, lactY));
    ASSERT_TRUE(QTest::qWaitFor([&] { return crw().report() != summary && !crw().busy(); }, 30000));
    report::Report *may = crw().report();
    auto value = [](const report::Report &r) {
        return r.grandTotals()[std::size_t(r.totalIndex(u"Valoare"_s))];
    };
    ASSERT_NEAR(value(*may), 110, 1e-9);

    int page = -1;
    report::Item chart;
    for (int p = 0; p < may->layout().pageCount() && page < 0; ++p)
        for (const report::Item &it : may->layout().pageItems(p))
            if (it.kind == report::Item::Kind::Chart && it.chart &&
                it.chart->title == u"Valoare pe perioade - LACT"_s) {
                page = p;
                chart = it;
                break;
            }
    ASSERT_GE(page, 0);
    crw().showPage(page);
    crw().drillAt(pickOnChart(*may, page, chart, {ChartPick::How::LastPoint}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return crw().report() != may && !crw().busy(); }, 30000));
    const report::Report &point = *crw().report();
    // May's last day: document 3 returns 20, the internal document 101 adds 30.
    EXPECT_NEAR(value(point), 10, 1e-9);
    EXPECT_EQ(crw().trail(),
              u"Sumar › comparatie 01.05.2026 - 31.05.2026 › grupa LACT › 05.05.2026"_s);
    EXPECT_TRUE(mesaje.calls.empty());
}

// A document of the lines drilled from a comparison figure opens with the comparison window's
// dates: May's LACT lines, then the lines of the document on the first of them (document 1: 10
// pieces at 10, 100; the returned note 3: -20; the internal document 101: 30).
TEST_F(Flow, ADocumentDrilledFromTheComparisonWindowsLinesOpens)
{
    double lactY = -1;
    report::Report *summary = juneBesideMay(lactY);
    ASSERT_NE(summary, nullptr);
    ASSERT_GE(lactY, 0);
    const std::vector<double> x = summary->layout().columnX();
    crw().drillAt(QPointF((x[6] + x[7]) / 2, lactY));
    ASSERT_TRUE(QTest::qWaitFor([&] { return crw().report() != summary && !crw().busy(); }, 30000));
    report::Report *may = crw().report();
    double rowY = -1;
    QString number;
    for (const report::Band &b : may->layout().pageBands(0))
        if (b.type == report::Band::Type::Detail && rowY < 0) {
            rowY = b.y + b.height / 2;
            number = may->value(u"CampDocument"_s, may->order().at(b.index)).toText().trimmed();
        }
    ASSERT_GE(rowY, 0);
    const std::map<QString, double> values = {{u"1"_s, 100}, {u"3"_s, -20}, {u"101"_s, 30}};
    ASSERT_TRUE(values.count(number)) << number.toStdString();
    crw().showPage(0);
    crw().drillAt(QPointF(may->layout().pageSize().width() / 2, rowY));
    ASSERT_TRUE(QTest::qWaitFor([&] { return crw().report() != may && !crw().busy(); }, 30000));
    const report::Report &document = *crw().report();
    ASSERT_TRUE(document.isReady());
    EXPECT_TRUE(mesaje.calls.empty()) << mesaje.calls[0].text.toStdString();
    EXPECT_EQ(document.rowCount(), 1u);
    EXPECT_NEAR(document.grandTotals()[std::size_t(document.totalIndex(u"Valoare"_s))],
                values.at(number), 1e-9);
}

// In the empty viewer printing and export do nothing, so their tools are shown disabled, in a
// palette where disabled reads differently from enabled.
TEST_F(Flow, EmptyViewerOffersNeitherPrintNorExport)
{
    for (const QString &name : {u"cmdPrint"_s, u"cmdExport"_s}) {
        QAction *tool = crw().action(name);
        ASSERT_NE(tool, nullptr);
        EXPECT_FALSE(tool->isEnabled()) << name.toStdString();
        tool->trigger();
    }
    EXPECT_EQ(dialogs.printerAsked, 0);
    EXPECT_EQ(dialogs.exportAsked, 0);
    const QPalette palette = crw().palette();
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText),
              palette.color(QPalette::Active, QPalette::ButtonText));
    request();
    EXPECT_TRUE(crw().action(u"cmdPrint"_s)->isEnabled());
    EXPECT_TRUE(crw().action(u"cmdExport"_s)->isEnabled());
}

// Every tool of the viewer is on screen, inside its tool bar, clear of the window's two buttons
// on the top strip and never in an overflow menu: on two rows at the window's design size, on
// one row on a wide screen. The window is saved as a picture at each size.
TEST_F(Flow, EveryViewerToolShowsAtTheDesignSizeAndWide)
{
    chooseLevels({u"Cod Client"_s});
    request();
    struct Case
    {
        const char *name;
        QSize size;
        int rows;
    };
    const Case cases[] = {{"design", QSize(12060 / 15, 10215 / 15), 2},
                          {"wide", QSize(1280, 1000), 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w().showNormal();
        w().resize(c.size);
        QTest::qWait(50);
        const QImage shot = w().grab().toImage();
        shot.save(fixture.dir() + u"/viewer-"_s + QString::fromLatin1(c.name) + u".png"_s);
        const QRect command1 = w().Command1->geometry();
        const QRect cmdViz = w().cmdViz->geometry();
        std::set<int> rowTops;
        QStringList tools;
        for (QToolBar *bar : crw().findChildren<QToolBar *>()) {
            const auto *overflow = bar->findChild<QWidget *>(u"qt_toolbar_ext_button"_s);
            EXPECT_TRUE(!overflow || !overflow->isVisible()) << bar->objectName().toStdString();
            rowTops.insert(bar->mapTo(&w(), QPoint()).y());
            for (QAction *a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                QWidget *tool = bar->widgetForAction(a);
                ASSERT_NE(tool, nullptr) << a->objectName().toStdString();
                tools << a->objectName();
                const QRect inWindow(tool->mapTo(&w(), QPoint()), tool->size());
                EXPECT_TRUE(tool->isVisible()) << a->objectName().toStdString();
                EXPECT_TRUE(bar->rect().contains(tool->geometry()))
                    << a->objectName().toStdString();
                EXPECT_TRUE(w().rect().contains(inWindow)) << a->objectName().toStdString();
                EXPECT_FALSE(inWindow.intersects(command1) || inWindow.intersects(cmdViz))
                    << a->objectName().toStdString();
                // Nothing of the window lies over the tool.
                QWidget *top = w().childAt(inWindow.center());
                EXPECT_TRUE(top == tool || tool->isAncestorOf(top))
                    << a->objectName().toStdString();
            }
        }
        // back, forward, print, export, refresh, tree, zoom, stop; first, previous, page, "din N",
        // next, last, search box, find next
        EXPECT_EQ(tools.size(), 16) << tools.join(u' ').toStdString();
        EXPECT_EQ(int(rowTops.size()), c.rows);

        const auto *page = crw().findChild<QLineEdit *>(u"txtPagina"_s);
        const int frame = 2 * page->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
        EXPECT_GE(page->width() - frame, page->fontMetrics().horizontalAdvance(u"000000"_s));
        const auto *search = crw().findChild<QLineEdit *>(u"txtCauta"_s);
        EXPECT_GE(search->width() - frame - search->fontMetrics().height(),
                  15 * search->fontMetrics().averageCharWidth());
    }
}

// The dialogs behind the message and print seams speak Romanian once the module has started:
// each real dialog is answered from the event loop after its buttons are read.
TEST_F(Flow, StandardDialogsSpeakRomanian)
{
    QStringList seen;
    auto answer = [&seen](QDialogButtonBox::StandardButton press) {
        QTimer::singleShot(0, [&seen, press] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            auto *buttons = modal->findChild<QDialogButtonBox *>();
            ASSERT_NE(buttons, nullptr);
            for (QAbstractButton *b : buttons->buttons())
                seen << b->text();
            buttons->button(press)->click();
        });
    };

    window::MesajeBox box(&w());
    answer(QDialogButtonBox::No);
    EXPECT_EQ(box.AfiseazaMesaj(u"Doriti sa parasiti modulul ?"_s, window::kIconQuestion,
                                window::kButtonsYesNo, u"Rapoart Vanzari"_s, 0, 0),
              window::kAnswerNo);
    seen.sort();
    EXPECT_EQ(seen, QStringList({u"&Da"_s, u"&Nu"_s}));

    // Enter gives the answer under it: "Da", or "Nu" where the question asks for it.
    for (const auto &[buttons, expected] :
         {std::pair{window::kButtonsYesNo, window::kAnswerYes},
          std::pair{window::kButtonsYesNo | window::kDefaultSecondButton, window::kAnswerNo}}) {
        QTimer::singleShot(0, [] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            QTest::keyClick(modal, Qt::Key_Return);
        });
        EXPECT_EQ(box.AfiseazaMesaj(u"Doriti sa parasiti modulul ?"_s, window::kIconQuestion,
                                    buttons, u"Rapoart Vanzari"_s, 0, 0),
                  expected)
            << buttons;
    }

    QPrinter printer;
    printer.setOutputFileName(fixture.dir() + u"/dialog.pdf"_s);
    seen.clear();
    answer(QDialogButtonBox::Cancel);
    EXPECT_FALSE(report::StandardOutputDialogs().printerSetup(printer, &w()));
    EXPECT_TRUE(seen.contains(u"&Aplica"_s)) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen.contains(u"Renunta"_s)) << seen.join(u'|').toStdString();
    seen.clear();
    answer(QDialogButtonBox::Cancel);
    EXPECT_FALSE(report::StandardOutputDialogs().askPrinter(printer, &w()));
    EXPECT_TRUE(seen.contains(u"&Tipareste"_s)) << seen.join(u'|').toStdString();
}

} // namespace
