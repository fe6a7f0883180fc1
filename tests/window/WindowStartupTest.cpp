// Start-up of the main window against small SQLite files that each test builds.

#include "ScriptedMesaje.h"
#include "StartupDatabase.h"
#include "WindowDriver.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "window/RptStoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using namespace windowtest;
using window::RptStoc;

namespace {

// Collects a combo box's texts in index order, so a whole list can be checked with one QCOMPARE;
// an empty combo gives an empty list.
QStringList items(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The same for a list widget, in row order.
QStringList items(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The start-up tables with one of them replaced (or dropped, for an empty replacement).
QStringList tablesWith(const QString &table, const QStringList &replacement)
{
    QStringList statements;
    for (const QString &statement : startupTables()) {
        // A statement goes when it names the table with a space before it and a space or " ("
        // after it. For "An" this drops "CREATE TABLE An (An INTEGER)" and "INSERT INTO An VALUES
        // ...", while a longer name such as "Ani" is kept.
        if (!statement.contains(u" "_s + table + u" "_s) &&
            !statement.contains(u" "_s + table + u" ("_s))
            statements << statement;
    }
    // Replacement statements come after the kept ones and run in their given order, so a CREATE
    // can be followed by its INSERTs.
    return statements + replacement;
}

} // namespace

// Each test builds its own database file in one temporary directory and opens a new window on it.
// The window, connection and message stub are members so they outlive the test body.
class WindowStartupTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers the database files of a run, startup1.db, startup2.db and so on, so no test opens a
    // file another test wrote.
    int m_files = 0;
    std::unique_ptr<db::Connection> m_priza;
    std::unique_ptr<ScriptedMesaje> m_mesaje;
    std::unique_ptr<RptStoc> m_window;

    // A fresh database file and a window connected to it; Incarca is left to the test.
    RptStoc &windowOn(const QStringList &statements)
    {
        // The counter is raised before use, so the first file is startup1.db.
        const QString path = m_dir.filePath(u"startup%1.db"_s.arg(++m_files));
        buildDatabase(path, statements);
        // The old window goes before the connection and the message stub it points to are
        // replaced.
        m_window.reset();
        m_priza = std::make_unique<db::Connection>();
        m_priza->setConnectionString(connectionString(path));
        m_priza->open();
        m_mesaje = std::make_unique<ScriptedMesaje>();
        m_window = std::make_unique<RptStoc>(m_mesaje.get());
        // Any unload during Incarca fails the running test instead of closing the window.
        m_window->setUnloadAction([] { QFAIL("the window must not unload during start-up"); });
        m_window->setPriza(m_priza.get());
        return *m_window;
    }

    // The default time 09:30 keeps program dates inside their day; only the 31 January rows of
    // datePickers pass their own time.
    static QDateTime at(int year, int month, int day, QTime time = QTime(9, 30))
    {
        return QDateTime(QDate(year, month, day), time);
    }

private slots:
    // A directory that could not be made fails the run before any test starts.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Only the window is dropped here; windowOn replaces the connection and the message stub.
    void cleanup() { m_window.reset(); }

    void fillsEveryList()
    {
        RptStoc &w = windowOn(startupTables());
        // The program date lies inside the 2026 accounting year, and "02" is the company code that
        // Soc must hold afterwards.
        w.Incarca(at(2026, 5, 15), u"02"_s);

        QCOMPARE(w.Soc, u"02"_s);
        QVERIFY(!w.RaportAfisat);
        QVERIFY(w.isVisible());
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QVERIFY(!w.RsLucru);

        QCOMPARE(items(w.cmbTipRaport), (QStringList{u"Detaliat"_s, u"Sumar"_s}));
        QCOMPARE(w.cmbTipRaport->currentIndex(), 0);
        QCOMPARE(items(w.CmbValuta), (QStringList{u"Lei"_s, u"EUR"_s, u"USD"_s}));
        QCOMPARE(w.CmbValuta->currentIndex(), 0);
        QCOMPARE(items(w.cmbSelectie),
                 (QStringList{u"Avize si Facturi"_s, u"Avize"_s, u"Facturi"_s}));
        QCOMPARE(w.cmbSelectie->currentIndex(), 0);
        QCOMPARE(items(w.cmbGrDAta), (QStringList{u"Zilnic"_s, u"Saptamanal"_s, u"Lunar"_s,
                                                  u"Trimestial"_s, u"Semestrial"_s, u"Anual"_s}));
        QCOMPARE(w.cmbGrDAta->currentIndex(), 0);

        // Warehouse codes as STR(code, LEN(code), 0): no padding, rows in table order.
        QCOMPARE(items(w.cmbDepozit),
                 (QStringList{u"1 - Central"_s, u"12 - Sud"_s, u"7 - Nord"_s}));
        // The warehouse list has its first row current, but every row is left unticked.
        QCOMPARE(w.cmbDepozit->currentRow(), 0);
        for (int i = 0; i < w.cmbDepozit->count(); ++i) {
            QVERIFY(w.cmbDepozit->item(i)->flags() & Qt::ItemIsUserCheckable);
            QCOMPARE(w.cmbDepozit->item(i)->checkState(), Qt::Unchecked);
        }

        QCOMPARE(items(w.lstDeSel),
                 (QStringList{u"Tip Client"_s, u"Categorie Client"_s, u"Cod Client"_s,
                              u"Cod Agent"_s, u"Document Client"_s}));
        QCOMPARE(items(w.lstSel),
                 (QStringList{u"Depozit"_s, u"Grupa Produs"_s, u"Subgrupa Produs"_s,
                              u"Cod Produs"_s, u"Data Documentului"_s}));
        // Neither selection list has a current row after start-up.
        QCOMPARE(w.lstDeSel->currentRow(), -1);
        QCOMPARE(w.lstSel->currentRow(), -1);

        // The category combo starts with an empty entry, which is also the current one.
        QCOMPARE(
            items(w.cmbCategorie),
            (QStringList{QString(), u"Materiale Stocate cu NIR"_s, u"Materiale Stocate fara NIR"_s,
                         u"Materiale Nestocate"_s, u"Produse Finite"_s,
                         u"Produse Finite in Consignatie"_s, u"Servicii"_s, u"Alte Cheltuieli"_s,
                         u"Mijloace Fixe"_s, u"Produse in Lohn"_s}));
        QCOMPARE(w.cmbCategorie->currentIndex(), 0);

        // The filter view, idle, nothing ticked; the first control in tab order has the focus.
        QVERIFY(!w.frmEnable->isHidden());
        QVERIFY(w.frmEnable->isEnabled());
        QVERIFY(w.fraGrid->isHidden());
        QVERIFY(w.fraMesaj->isHidden());
        QCOMPARE(w.Label2->text(), u"Asteptati va rog ! Se interogheaza baza de date ..."_s);
        QVERIFY(!w.chkLohn->isChecked());
        QVERIFY(!w.ckkExport->isChecked());
        // The focus check needs an active window, so the test activates it and waits first.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(focusedName(), u"cmbTipRaport"_s);
    }

    // In every row the from date is the first day of the program date's month in 2026. The to date
    // is the program date when it lies in the range, otherwise 1 January 2026.
    void datePickers_data()
    {
        QTest::addColumn<QDateTime>("dataProgram");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // The accounting year is 2026: the range runs from 1 January 2026 to 31 January 2027.
        QTest::newRow("in the year") << at(2026, 5, 15) << QDate(2026, 5, 1) << QDate(2026, 5, 15);
        QTest::newRow("January after")
            << at(2027, 1, 20) << QDate(2026, 1, 1) << QDate(2027, 1, 20);
        QTest::newRow("before the range")
            << at(2025, 11, 3) << QDate(2026, 11, 1) << QDate(2026, 1, 1);
        QTest::newRow("after the range")
            << at(2027, 2, 5) << QDate(2026, 2, 1) << QDate(2026, 1, 1);
        // The range ends at midnight starting 31 January 2027: 00:00 still counts as inside, one
        // second later does not.
        QTest::newRow("31 January at midnight")
            << at(2027, 1, 31, QTime(0, 0)) << QDate(2026, 1, 1) << QDate(2027, 1, 31);
        QTest::newRow("31 January after midnight")
            << at(2027, 1, 31, QTime(0, 0, 1)) << QDate(2026, 1, 1) << QDate(2026, 1, 1);
        QTest::newRow("last day of the year")
            << at(2026, 12, 31, QTime(23, 59)) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    }

    void datePickers()
    {
        QFETCH(QDateTime, dataProgram);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        RptStoc &w = windowOn(startupTables());
        w.Incarca(dataProgram, u"01"_s);

        // Both pickers get the same bounds, whatever the program date.
        for (const QDateEdit *picker : {w.Deladata, w.Ladata}) {
            QCOMPARE(picker->minimumDate(), QDate(2026, 1, 1));
            QCOMPARE(picker->maximumDate(), QDate(2027, 1, 31));
        }
        QCOMPARE(w.Deladata->date(), from);
        QCOMPARE(w.Ladata->date(), to);
    }

    // The rows expect "Lei" followed by the [Curs Valutar] columns from the third on. Only a
    // column named exactly "Validat" is skipped, and the first two columns are never offered.
    void currencies_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two columns only") << u"Data TEXT, EUR REAL"_s << QStringList{u"Lei"_s};
        QTest::newRow("only Validat beyond the first two")
            << u"Data TEXT, Curs REAL, Validat INTEGER"_s << QStringList{u"Lei"_s};
        QTest::newRow("Validat skipped among currencies")
            << u"Data TEXT, Zi INTEGER, EUR REAL, Validat INTEGER, USD REAL"_s
            << QStringList{u"Lei"_s, u"EUR"_s, u"USD"_s};
        QTest::newRow("validat in another case is offered")
            << u"Data TEXT, Zi INTEGER, validat INTEGER, GBP REAL"_s
            << QStringList{u"Lei"_s, u"validat"_s, u"GBP"_s};
        QTest::newRow("Validat among the first two is never looked at")
            << u"Validat INTEGER, Data TEXT, CHF REAL"_s << QStringList{u"Lei"_s, u"CHF"_s};
    }

    void currencies()
    {
        QFETCH(QString, columns);
        QFETCH(QStringList, expected);
        // [Curs Valutar] is swapped for a table with the row's columns and no rows.
        RptStoc &w = windowOn(
            tablesWith(u"[Curs Valutar]"_s, {u"CREATE TABLE [Curs Valutar] (%1)"_s.arg(columns)}));
        w.Incarca(at(2026, 5, 15), u"01"_s);
        QCOMPARE(items(w.CmbValuta), expected);
        QCOMPARE(w.CmbValuta->currentIndex(), 0);
    }

    void emptyWarehouseTableLeavesTheListEmpty()
    {
        // Depozite still exists, with its columns, but holds no rows.
        RptStoc &w = windowOn(
            tablesWith(u"Depozite"_s,
                       {u"CREATE TABLE Depozite (Depozit INTEGER, [Denumire Depozit] TEXT)"_s}));
        w.Incarca(at(2026, 5, 15), u"01"_s);
        QCOMPARE(w.cmbDepozit->count(), 0);
        QCOMPARE(w.cmbDepozit->currentRow(), -1);
        // Start-up went on to the end.
        QCOMPARE(w.lstSel->count(), 5);
        QCOMPARE(w.Ladata->date(), QDate(2026, 5, 15));
        QCOMPARE(w.cmbCategorie->count(), 10);
    }

    void failuresReachTheCallerAndKeepWhatWasDone()
    {
        // [Curs Valutar] missing: the kinds are filled, the currencies hold "Lei" only.
        {
            RptStoc &w = windowOn(tablesWith(u"[Curs Valutar]"_s, {}));
            // The db::Error reaches the test, and the window stays shown with what was filled
            // before the failure.
            QVERIFY_THROWS_EXCEPTION(db::Error, w.Incarca(at(2026, 5, 15), u"01"_s));
            QVERIFY(w.isVisible());
            QCOMPARE(w.cmbTipRaport->count(), 2);
            QCOMPARE(items(w.CmbValuta), QStringList{u"Lei"_s});
            // The selection kinds come after the currencies, so they stay empty.
            QCOMPARE(w.cmbSelectie->count(), 0);
        }
        // Depozite missing: the lists after the warehouses stay empty.
        {
            RptStoc &w = windowOn(tablesWith(u"Depozite"_s, {}));
            QVERIFY_THROWS_EXCEPTION(db::Error, w.Incarca(at(2026, 5, 15), u"01"_s));
            // The date groupings are filled before the warehouses, so all six are there.
            QCOMPARE(w.cmbGrDAta->count(), 6);
            QCOMPARE(w.lstDeSel->count(), 0);
        }
    }

    void accountingYearErrors_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<long>("number");
        // A number of 0 accepts any db::Error, since a missing table may fail with any engine
        // number.
        QTest::newRow("missing table") << QStringList{} << 0L;
        QTest::newRow("no rows") << QStringList{u"CREATE TABLE An (An INTEGER)"_s}
                                 << db::kErrNoCurrentRecord;
        // 40000 is beyond 32767, the largest signed 16-bit value.
        QTest::newRow("beyond 16 bits")
            << QStringList{u"CREATE TABLE An (An INTEGER)"_s, u"INSERT INTO An VALUES (40000)"_s}
            << 6L;
        QTest::newRow("not a number")
            << QStringList{u"CREATE TABLE An (An TEXT)"_s, u"INSERT INTO An VALUES ('anul')"_s}
            << 13L;
    }

    void accountingYearErrors()
    {
        QFETCH(QStringList, table);
        QFETCH(long, number);
        RptStoc &w = windowOn(tablesWith(u"An"_s, table));
        try {
            w.Incarca(at(2026, 5, 15), u"01"_s);
            QFAIL("start-up should have failed");
        } catch (const db::Error &error) {
            // The error number is checked only for rows that give one.
            if (number != 0)
                QCOMPARE(error.number(), number);
        }
        // Nothing after reading the year was done.
        QCOMPARE(w.cmbTipRaport->count(), 0);
        QVERIFY(w.isVisible());
    }

    // A control must look different when it stops taking input, is locked or takes the focus:
    // each is grabbed before and after the change.
    void statesShowOnScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");
        // Each of these five controls must look different once the window shows it is busy.
        for (const char *button : {"Raport", "cmbVizual", "cmdExit", "ckkExport", "chkLohn"})
            QTest::newRow(button) << QString::fromLatin1(button) << u"busy"_s;
        // Choosing the second selection kind locks chkLohn while leaving it enabled.
        QTest::newRow("chkLohn locked") << u"chkLohn"_s << u"lock"_s;
        for (const char *focused : {"chkLohn", "ckkExport", "cmbDepozit", "Raport", "cmdExit"})
            QTest::newRow((focused + std::string(" focused")).c_str())
                << QString::fromLatin1(focused) << u"focus"_s;
    }

    void statesShowOnScreen()
    {
        QFETCH(QString, name);
        QFETCH(QString, change);
        RptStoc &w = windowOn(startupTables());
        w.Incarca(at(2026, 5, 15), u"01"_s);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWidget *target = control(w, name);
        // The focus starts on cmbTipRaport, which is none of the targets, so a "focus" row sees
        // the focus move onto its target.
        QVERIFY(focusControl(w, u"cmbTipRaport"_s));
        const QImage before = target->grab().toImage();
        if (change == u"busy"_s) {
            w.ArataAsteptare();
            QVERIFY(!target->isEnabled());
        } else if (change == u"lock"_s) {
            w.cmbSelectie->setCurrentIndex(1);
            QVERIFY(w.chkLohn->isLocked());
            QVERIFY(w.chkLohn->isEnabled());
        } else {
            QVERIFY(focusControl(w, name));
        }
        const QImage after = target->grab().toImage();
        // Any override cursor left by the busy state is popped, so later tests start with the
        // normal cursor.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // Sizes are compared first, so a change of size is reported apart from a change of pixels.
        QCOMPARE(after.size(), before.size());
        QVERIFY2(after != before, "the control looks the same as before");
    }

    void yearStoredAsTextConverts()
    {
        // An An column of TEXT holding '2025' still gives year 2025. The range then runs from 1
        // January 2025 to 31 January 2026, and 10 January 2026 falls inside it.
        RptStoc &w = windowOn(tablesWith(
            u"An"_s, {u"CREATE TABLE An (An TEXT)"_s, u"INSERT INTO An VALUES ('2025')"_s}));
        w.Incarca(at(2026, 1, 10), u"01"_s);
        QCOMPARE(w.Ladata->minimumDate(), QDate(2025, 1, 1));
        QCOMPARE(w.Ladata->date(), QDate(2026, 1, 10));
        QCOMPARE(w.Deladata->date(), QDate(2025, 1, 1));
    }
};

int main(int argc, char **argv)
{
    // The offscreen platform is used unless the environment names one, so the tests run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before the test object builds any widget.
    QApplication app(argc, argv);
    WindowStartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowStartupTest.moc"
