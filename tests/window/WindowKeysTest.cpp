// Keyboard chain, clicks, states and the grouping-field lists of the main window, driven through
// real key events on the focused control.

#include "WindowDriver.h"
#include "WindowFixture.h"

#include "lookup/FilterPanel.h"
#include "window/RptStoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace windowtest;
using window::RptStoc;

namespace {

// Both QComboBox::currentIndex and QListWidget::currentRow use -1 for "nothing current", so -2 can
// mark "no index to set or check" without clashing with a real value. Date pickers, buttons and
// check boxes carry it in the tables below.
constexpr int kNoIndex = -2;

// Returns the list's texts in row order. The field-list tests then compare whole lists, so both
// order and content are checked in one step.
QStringList items(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Sets the starting value before a key is sent. kNoIndex is skipped. A widget that is neither a
// combo nor a list is left alone, so a row for a button can carry any index.
void setIndex(QWidget *widget, int index)
{
    if (index == kNoIndex)
        return;
    // qobject_cast yields null for another type, so at most one branch runs for each widget.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentIndex(index);
    else if (auto *list = qobject_cast<QListWidget *>(widget))
        list->setCurrentRow(index);
}

// A user's double click: the first click makes the item current, the second arrives as a double
// click.
void doubleClick(QListWidget *list, QPoint position)
{
    // Both events go to the viewport, where item views receive mouse input. The position is in
    // viewport coordinates, as visualItemRect gives it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, position);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, position);
}

// Reads back what setIndex wrote. Any other widget type gives kNoIndex, which makes chainKeys skip
// its value check.
int indexOf(QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentIndex();
    if (auto *list = qobject_cast<QListWidget *>(widget))
        return list->currentRow();
    return kNoIndex;
}

} // namespace

// Each slot runs on a fresh window. initTestCase opens the database once, init opens a new window
// for every test (or every data row), and cleanup destroys it. Nothing typed or moved carries over
// from one test to the next.
class WindowKeysTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture m_fixture;
    // Counts calls of the unload action given to the window. init zeroes it, so each test sees
    // only its own unloads.
    int m_unloads = 0;

    // Valid only between init and cleanup; the fixture's window pointer is empty outside them.
    RptStoc &w() { return m_fixture.window(); }

private slots:
    void initTestCase() { QVERIFY(m_fixture.openDatabase(QStringLiteral("keys.db"))); }

    void init()
    {
        m_unloads = 0;
        // Opens the window with Nsoc "01" and an unload action that only counts. No test actually
        // tears the window down through that action; the fixture destroys it in cleanup.
        QVERIFY(m_fixture.openWindow(QDateTime(QDate(2026, 5, 15), QTime(9, 30)),
                                     QStringLiteral("01"), [this] { ++m_unloads; }));
    }

    void cleanup() { m_fixture.closeWindow(); }

    // Every row of the chain's key table: where the focus ends, what the control's value is after,
    // and how many exit questions were asked (the scripted answer is No, which refocuses the kind).
    void chainKeys_data()
    {
        // One row per key: the control that holds the focus, its starting value, the key and
        // modifiers, and then the expected focus, value and number of exit questions.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<int>("indexAfter");
        QTest::addColumn<int>("questions");

        // Modifiers are stored as int so the table column has one plain type; chainKeys casts the
        // value back to Qt::KeyboardModifiers before sending.
        const int none = Qt::NoModifier;
        auto row = [](const char *name, const char *start, int index, int key, int modifiers,
                      const char *focusAfter, int indexAfter, int questions) {
            // The control names are Latin-1 literals, turned into QString to match focusedName().
            QTest::newRow(name) << QString::fromLatin1(start) << index << key << modifiers
                                << QString::fromLatin1(focusAfter) << indexAfter << questions;
        };
        // cmbTipRaport: two items, "Detaliat" and "Sumar".
        row("kind Enter", "cmbTipRaport", 0, Qt::Key_Return, none, "Deladata", 0, 0);
        row("kind Tab", "cmbTipRaport", 0, Qt::Key_Tab, none, "Deladata", 0, 0);
        // Backtab with Shift is what a keyboard sends for Shift+Tab; at the first control of the
        // chain it goes nowhere.
        row("kind Shift+Tab stays at the chain's start", "cmbTipRaport", 0, Qt::Key_Backtab,
            Qt::ShiftModifier, "cmbTipRaport", 0, 0);
        row("filters Shift+Tab stays", "cmdViz", kNoIndex, Qt::Key_Backtab, Qt::ShiftModifier,
            "cmdViz", kNoIndex, 0);
        row("kind Right", "cmbTipRaport", 1, Qt::Key_Right, none, "Deladata", 1, 0);
        row("kind Up at first", "cmbTipRaport", 0, Qt::Key_Up, none, "cmbTipRaport", 0, 0);
        row("kind Down at last", "cmbTipRaport", 1, Qt::Key_Down, none, "cmbTipRaport", 1, 0);
        row("kind Left", "cmbTipRaport", 1, Qt::Key_Left, none, "cmbTipRaport", 1, 0);
        // Inside its range an arrow changes the value and keeps the focus. At either end of the
        // range the same arrow steps along the chain instead; compare "period Down at last".
        row("kind Down changes value", "cmbTipRaport", 0, Qt::Key_Down, none, "cmbTipRaport", 1, 0);
        row("kind Up changes value", "cmbTipRaport", 1, Qt::Key_Up, none, "cmbTipRaport", 0, 0);
        row("kind Escape asks", "cmbTipRaport", 0, Qt::Key_Escape, none, "cmbTipRaport", 0, 1);
        // The date pickers.
        row("from Enter", "Deladata", kNoIndex, Qt::Key_Enter, none, "Ladata", kNoIndex, 0);
        row("from Tab", "Deladata", kNoIndex, Qt::Key_Tab, none, "Ladata", kNoIndex, 0);
        row("from Escape asks", "Deladata", kNoIndex, Qt::Key_Escape, none, "cmbTipRaport",
            kNoIndex, 1);
        row("to Enter", "Ladata", kNoIndex, Qt::Key_Return, none, "cmbGrDAta", kNoIndex, 0);
        row("to Tab", "Ladata", kNoIndex, Qt::Key_Tab, none, "cmbGrDAta", kNoIndex, 0);
        row("to Escape asks", "Ladata", kNoIndex, Qt::Key_Escape, none, "cmbTipRaport", kNoIndex,
            1);
        // cmbGrDAta: six periods.
        row("period Down at last", "cmbGrDAta", 5, Qt::Key_Down, none, "txtProducator", 5, 0);
        row("period Down inside", "cmbGrDAta", 2, Qt::Key_Down, none, "cmbGrDAta", 3, 0);
        row("period Tab", "cmbGrDAta", 0, Qt::Key_Tab, none, "txtProducator", 0, 0);
        row("period Enter", "cmbGrDAta", 0, Qt::Key_Return, none, "txtProducator", 0, 0);
        row("period Right", "cmbGrDAta", 0, Qt::Key_Right, none, "txtProducator", 0, 0);
        row("period Left", "cmbGrDAta", 3, Qt::Key_Left, none, "Ladata", 3, 0);
        row("period Up at first", "cmbGrDAta", 0, Qt::Key_Up, none, "cmbGrDAta", 0, 0);
        row("period Escape asks", "cmbGrDAta", 0, Qt::Key_Escape, none, "cmbTipRaport", 0, 1);
        // cmbDepozit: three warehouses.
        row("warehouse Down at last", "cmbDepozit", 2, Qt::Key_Down, none, "txtCodAgent", 2, 0);
        row("warehouse Down inside", "cmbDepozit", 0, Qt::Key_Down, none, "cmbDepozit", 1, 0);
        row("warehouse Enter", "cmbDepozit", 1, Qt::Key_Return, none, "txtCodAgent", 1, 0);
        row("warehouse Tab", "cmbDepozit", 1, Qt::Key_Tab, none, "txtCodAgent", 1, 0);
        row("warehouse Right", "cmbDepozit", 1, Qt::Key_Right, none, "txtCodAgent", 1, 0);
        row("warehouse Up at first", "cmbDepozit", 0, Qt::Key_Up, none, "txtCodClient", 0, 0);
        row("warehouse Left", "cmbDepozit", 2, Qt::Key_Left, none, "txtCodClient", 2, 0);
        row("warehouse Up inside", "cmbDepozit", 2, Qt::Key_Up, none, "cmbDepozit", 1, 0);
        // Delete on the warehouse list makes row 0 current and keeps the focus.
        // controlOwnKeysStillWork shows that no tick is lost.
        row("warehouse Delete", "cmbDepozit", 2, Qt::Key_Delete, none, "cmbDepozit", 0, 0);
        row("warehouse Escape asks", "cmbDepozit", 1, Qt::Key_Escape, none, "cmbTipRaport", 1, 1);
        // CmbValuta: "Lei", "EUR", "USD".
        row("currency Down at last", "CmbValuta", 2, Qt::Key_Down, none, "cmbSelectie", 2, 0);
        row("currency Down inside", "CmbValuta", 0, Qt::Key_Down, none, "CmbValuta", 1, 0);
        row("currency Tab", "CmbValuta", 0, Qt::Key_Tab, none, "cmbSelectie", 0, 0);
        row("currency Enter", "CmbValuta", 0, Qt::Key_Return, none, "cmbSelectie", 0, 0);
        row("currency Right", "CmbValuta", 0, Qt::Key_Right, none, "cmbSelectie", 0, 0);
        row("currency Up at first", "CmbValuta", 0, Qt::Key_Up, none, "txtCodAgent", 0, 0);
        row("currency Left", "CmbValuta", 2, Qt::Key_Left, none, "txtCodAgent", 2, 0);
        row("currency Escape asks", "CmbValuta", 0, Qt::Key_Escape, none, "cmbTipRaport", 0, 1);
        // cmbSelectie: three document selections.
        row("selection Down at last", "cmbSelectie", 2, Qt::Key_Down, none, "chkLohn", 2, 0);
        row("selection Tab", "cmbSelectie", 0, Qt::Key_Tab, none, "chkLohn", 0, 0);
        row("selection Enter", "cmbSelectie", 0, Qt::Key_Return, none, "chkLohn", 0, 0);
        row("selection Right", "cmbSelectie", 0, Qt::Key_Right, none, "chkLohn", 0, 0);
        row("selection Up at first", "cmbSelectie", 0, Qt::Key_Up, none, "CmbValuta", 0, 0);
        row("selection Left", "cmbSelectie", 1, Qt::Key_Left, none, "CmbValuta", 1, 0);
        row("selection Escape asks", "cmbSelectie", 0, Qt::Key_Escape, none, "cmbTipRaport", 0, 1);
        // chkLohn.
        row("lohn Escape asks", "chkLohn", kNoIndex, Qt::Key_Escape, none, "cmbTipRaport", kNoIndex,
            1);
        row("lohn Left", "chkLohn", kNoIndex, Qt::Key_Left, none, "cmbSelectie", kNoIndex, 0);
        row("lohn Down", "chkLohn", kNoIndex, Qt::Key_Down, none, "cmbSelectie", kNoIndex, 0);
        row("lohn Enter", "chkLohn", kNoIndex, Qt::Key_Return, none, "lstDeSel", kNoIndex, 0);
        row("lohn Tab", "chkLohn", kNoIndex, Qt::Key_Tab, none, "lstDeSel", kNoIndex, 0);
        row("lohn Right", "chkLohn", kNoIndex, Qt::Key_Right, none, "lstDeSel", kNoIndex, 0);
        // The buttons and the export box at the bottom of the panel.
        row("report Tab", "Raport", kNoIndex, Qt::Key_Tab, none, "cmbVizual", kNoIndex, 0);
        row("report Right", "Raport", kNoIndex, Qt::Key_Right, none, "cmbVizual", kNoIndex, 0);
        row("report Down", "Raport", kNoIndex, Qt::Key_Down, none, "cmbVizual", kNoIndex, 0);
        row("report Left", "Raport", kNoIndex, Qt::Key_Left, none, "lstSel", kNoIndex, 0);
        row("report Up", "Raport", kNoIndex, Qt::Key_Up, none, "lstSel", kNoIndex, 0);
        row("report Escape asks", "Raport", kNoIndex, Qt::Key_Escape, none, "cmbTipRaport",
            kNoIndex, 1);
        // A key that is not in the chain's table neither moves the focus nor asks the question.
        row("report other key", "Raport", kNoIndex, Qt::Key_A, none, "Raport", kNoIndex, 0);
        row("view Tab", "cmbVizual", kNoIndex, Qt::Key_Tab, none, "ckkExport", kNoIndex, 0);
        row("view Right", "cmbVizual", kNoIndex, Qt::Key_Right, none, "ckkExport", kNoIndex, 0);
        row("view Down", "cmbVizual", kNoIndex, Qt::Key_Down, none, "ckkExport", kNoIndex, 0);
        row("view Left", "cmbVizual", kNoIndex, Qt::Key_Left, none, "Raport", kNoIndex, 0);
        row("view Up", "cmbVizual", kNoIndex, Qt::Key_Up, none, "Raport", kNoIndex, 0);
        row("view Escape asks", "cmbVizual", kNoIndex, Qt::Key_Escape, none, "cmbTipRaport",
            kNoIndex, 1);
        row("view other key", "cmbVizual", kNoIndex, Qt::Key_Home, none, "cmbVizual", kNoIndex, 0);
        row("export Tab", "ckkExport", kNoIndex, Qt::Key_Tab, none, "cmdExit", kNoIndex, 0);
        row("export Right", "ckkExport", kNoIndex, Qt::Key_Right, none, "cmdExit", kNoIndex, 0);
        row("export Down", "ckkExport", kNoIndex, Qt::Key_Down, none, "cmdExit", kNoIndex, 0);
        row("export Left", "ckkExport", kNoIndex, Qt::Key_Left, none, "cmbVizual", kNoIndex, 0);
        row("export Up", "ckkExport", kNoIndex, Qt::Key_Up, none, "cmbVizual", kNoIndex, 0);
        row("export Escape asks", "ckkExport", kNoIndex, Qt::Key_Escape, none, "cmbTipRaport",
            kNoIndex, 1);
        row("exit Left", "cmdExit", kNoIndex, Qt::Key_Left, none, "ckkExport", kNoIndex, 0);
        row("exit Up", "cmdExit", kNoIndex, Qt::Key_Up, none, "ckkExport", kNoIndex, 0);
        // cmdExit ends the chain: every forward key stays on it, while Enter, Space and Escape all
        // ask the exit question.
        row("exit Tab stays", "cmdExit", kNoIndex, Qt::Key_Tab, none, "cmdExit", kNoIndex, 0);
        row("exit Right stays", "cmdExit", kNoIndex, Qt::Key_Right, none, "cmdExit", kNoIndex, 0);
        row("exit Down stays", "cmdExit", kNoIndex, Qt::Key_Down, none, "cmdExit", kNoIndex, 0);
        row("exit Enter asks", "cmdExit", kNoIndex, Qt::Key_Return, none, "cmbTipRaport", kNoIndex,
            1);
        row("exit Space asks", "cmdExit", kNoIndex, Qt::Key_Space, none, "cmbTipRaport", kNoIndex,
            1);
        row("exit Escape asks", "cmdExit", kNoIndex, Qt::Key_Escape, none, "cmbTipRaport", kNoIndex,
            1);
        // cmdViz on the top strip.
        row("filters Tab", "cmdViz", kNoIndex, Qt::Key_Tab, none, "Command1", kNoIndex, 0);
        row("filters Left", "cmdViz", kNoIndex, Qt::Key_Left, none, "Command1", kNoIndex, 0);
        row("filters Up", "cmdViz", kNoIndex, Qt::Key_Up, none, "Command1", kNoIndex, 0);
        row("filters Right", "cmdViz", kNoIndex, Qt::Key_Right, none, "Command1", kNoIndex, 0);
        row("filters Down", "cmdViz", kNoIndex, Qt::Key_Down, none, "Command1", kNoIndex, 0);
        row("filters Escape asks", "cmdViz", kNoIndex, Qt::Key_Escape, none, "cmbTipRaport",
            kNoIndex, 1);
        row("filters other key", "cmdViz", kNoIndex, Qt::Key_F, none, "cmdViz", kNoIndex, 0);
    }

    void chainKeys()
    {
        QFETCH(QString, start);
        QFETCH(int, index);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focusAfter);
        QFETCH(int, indexAfter);
        QFETCH(int, questions);

        // control() throws if the window has no child with that name, so a misspelt row fails
        // loudly instead of testing nothing.
        QWidget *widget = control(w(), start);
        // The value is set before the focus, so the key meets the starting value the row names.
        setIndex(widget, index);
        QVERIFY(focusControl(w(), start));
        pressKey(w(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(focusedName(), focusAfter);
        if (indexAfter != kNoIndex)
            QCOMPARE(indexOf(widget), indexAfter);
        // Each Escape or exit key asks exactly once. Because the scripted answer is No, the window
        // stays loaded, which the next line checks.
        QCOMPARE(m_fixture.mesaje().calls.size(), questions);
        QCOMPARE(m_unloads, 0);
    }

    // With the filter fields' controller attached, Tab walks the whole chain and stops at cmdExit;
    // Left walks it back to the end date.
    void wholeChainWithTheFilterFields()
    {
        // cmdExit appears twice because the last Tab, pressed on cmdExit, stays there. That makes
        // 24 Tab presses for 25 entries.
        const QStringList forward = {u"cmbTipRaport"_s, u"Deladata"_s,       u"Ladata"_s,
                                     u"cmbGrDAta"_s,    u"txtProducator"_s,  u"cmbCategorie"_s,
                                     u"txtTipProdus"_s, u"txtGrupaProdus"_s, u"txtSubGrupaProdus"_s,
                                     u"txtCodProdus"_s, u"txtTipClient"_s,   u"txtCatClient"_s,
                                     u"txtCodClient"_s, u"cmbDepozit"_s,     u"txtCodAgent"_s,
                                     u"CmbValuta"_s,    u"cmbSelectie"_s,    u"chkLohn"_s,
                                     u"lstDeSel"_s,     u"lstSel"_s,         u"Raport"_s,
                                     u"cmbVizual"_s,    u"ckkExport"_s,      u"cmdExit"_s,
                                     u"cmdExit"_s};
        QVERIFY(focusControl(w(), forward.first()));
        QStringList visited = {focusedName()};
        for (qsizetype i = 1; i < forward.size(); ++i) {
            pressKey(w(), Qt::Key_Tab);
            visited << focusedName();
        }
        // Comparing the whole list reports the first control where the chain goes astray, not just
        // the final focus.
        QCOMPARE(visited, forward);

        // With 25 entries, mid(2, 22) takes entries 2 to 23: Ladata through the first cmdExit.
        // Reversed, this is the path Left follows from cmdExit, where the Tabs left the focus,
        // back to Ladata.
        QStringList backward = forward.mid(2, forward.size() - 3);
        std::reverse(backward.begin(), backward.end());
        // The walk starts from wherever the Tabs left the focus, which is cmdExit, the first entry
        // of the reversed list.
        visited = {focusedName()};
        for (qsizetype i = 1; i < backward.size(); ++i) {
            pressKey(w(), Qt::Key_Left);
            visited << focusedName();
        }
        QCOMPARE(visited, backward);
        // Neither walk touches Escape, so no exit question may have been asked.
        QCOMPARE(m_fixture.mesaje().calls.size(), 0);
    }

    // The comparison joins the chain between the chosen fields and Raport for a summary, with its
    // access key and the exit question; a detailed report disables it and the chain skips it.
    void comparisonJoinsTheChainForSummaries()
    {
        // The window starts with the kind at index 0, "Detaliat", so the comparison is disabled
        // and shows "fara".
        QVERIFY(!w().cmbComparatie->isEnabled());
        QCOMPARE(w().cmbComparatie->currentText(), u"fara"_s);
        // Index 1 is "Sumar". Switching to it enables the comparison with three choices.
        w().cmbTipRaport->setCurrentIndex(1);
        QVERIFY(w().cmbComparatie->isEnabled());
        QCOMPARE(w().cmbComparatie->count(), 3);

        // The matrix's check box follows it; its figure stays out while the box is not ticked.
        QVERIFY(focusControl(w(), QStringLiteral("lstSel")));
        // While the matrix box is unticked its figure is disabled, so Tab goes from the box
        // straight to Raport.
        pressKey(w(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("cmbComparatie"));
        pressKey(w(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("chkMatrice"));
        pressKey(w(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("Raport"));
        pressKey(w(), Qt::Key_Left);
        QCOMPARE(focusedName(), QStringLiteral("chkMatrice"));
        pressKey(w(), Qt::Key_Left);
        QCOMPARE(focusedName(), QStringLiteral("cmbComparatie"));
        pressKey(w(), Qt::Key_Left);
        QCOMPARE(focusedName(), QStringLiteral("lstSel"));
        // Shift+Tab walks the same way back.
        QVERIFY(focusControl(w(), QStringLiteral("Raport")));
        pressKey(w(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("chkMatrice"));
        pressKey(w(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("cmbComparatie"));
        pressKey(w(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("lstSel"));

        QVERIFY(focusControl(w(), QStringLiteral("Deladata")));
        // Alt+M is the comparison's access key. It is sent from Deladata, far from its place in
        // the chain, and QTRY waits until the focus arrives.
        pressKey(w(), Qt::Key_M, Qt::AltModifier);
        QTRY_COMPARE(focusedName(), QStringLiteral("cmbComparatie"));
        // Escape on the comparison asks the exit question like any other control in the chain.
        pressKey(w(), Qt::Key_Escape);
        QCOMPARE(m_fixture.mesaje().calls.size(), 1);

        // Back to "Detaliat": the comparison is disabled again, and both Tab and Shift+Tab jump
        // straight between lstSel and Raport.
        w().cmbTipRaport->setCurrentIndex(0);
        QVERIFY(!w().cmbComparatie->isEnabled());
        QVERIFY(focusControl(w(), QStringLiteral("lstSel")));
        pressKey(w(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("Raport"));
        pressKey(w(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("lstSel"));
    }

    // The matrix's box and its figure come between the comparison and Raport, the figure only
    // while the box is ticked, both skipped with a comparison; their access keys reach them.
    void matrixJoinsTheChainAfterTheComparison()
    {
        w().cmbTipRaport->setCurrentIndex(1);
        QVERIFY(w().chkMatrice->isEnabled());
        QVERIFY(!w().cmbCifraMatrice->isEnabled());
        QVERIFY(focusControl(w(), QStringLiteral("chkMatrice")));
        // Space ticks the box, which enables the figure; its first choice is "Valoare".
        pressKey(w(), Qt::Key_Space);
        QVERIFY(w().chkMatrice->isChecked());
        QVERIFY(w().cmbCifraMatrice->isEnabled());
        QCOMPARE(w().cmbCifraMatrice->currentText(), u"Valoare"_s);

        // With the box ticked, all four controls are in the chain, and Shift+Tab must retrace them
        // in reverse order.
        const QStringList forward = {u"cmbComparatie"_s, u"chkMatrice"_s, u"cmbCifraMatrice"_s,
                                     u"Raport"_s};
        QVERIFY(focusControl(w(), forward.first()));
        QStringList visited = {focusedName()};
        for (qsizetype i = 1; i < forward.size(); ++i) {
            pressKey(w(), Qt::Key_Tab);
            visited << focusedName();
        }
        QCOMPARE(visited, forward);
        QStringList backward = forward;
        std::reverse(backward.begin(), backward.end());
        visited = {focusedName()};
        for (qsizetype i = 1; i < backward.size(); ++i) {
            pressKey(w(), Qt::Key_Backtab, Qt::ShiftModifier);
            visited << focusedName();
        }
        QCOMPARE(visited, backward);

        QVERIFY(focusControl(w(), QStringLiteral("Deladata")));
        // Alt+F reaches the figure and Alt+A the box. The focus goes back to Deladata before each
        // key, so each access key is tested from the same place.
        pressKey(w(), Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(focusedName(), QStringLiteral("cmbCifraMatrice"));
        QVERIFY(focusControl(w(), QStringLiteral("Deladata")));
        pressKey(w(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(focusedName(), QStringLiteral("chkMatrice"));

        // Choosing the comparison at index 1 disables the box and the figure together. Tab then
        // skips from the comparison to Raport, and Shift+Tab comes back.
        w().cmbComparatie->setCurrentIndex(1);
        QVERIFY(!w().chkMatrice->isEnabled());
        QVERIFY(!w().cmbCifraMatrice->isEnabled());
        QVERIFY(focusControl(w(), QStringLiteral("cmbComparatie")));
        pressKey(w(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("Raport"));
        pressKey(w(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("cmbComparatie"));
        // A detailed report also disables the matrix box, even with a comparison chosen.
        w().cmbTipRaport->setCurrentIndex(0);
        QVERIFY(!w().chkMatrice->isEnabled());
        QCOMPARE(m_fixture.mesaje().calls.size(), 0);
    }

    // Shift+Tab is the exact reverse of Tab: from the control each forward key leads to, it leads
    // back to the one the key came from, whatever the chain passes through.
    void reverseChain_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("forwardKey");
        QTest::addColumn<bool>("availableEmpty");

        const char *const forward[] = {
            "cmbTipRaport", "Deladata",     "Ladata",         "cmbGrDAta",         "txtProducator",
            "cmbCategorie", "txtTipProdus", "txtGrupaProdus", "txtSubGrupaProdus", "txtCodProdus",
            "txtTipClient", "txtCatClient", "txtCodClient",   "cmbDepozit",        "txtCodAgent",
            "CmbValuta",    "cmbSelectie",  "chkLohn",        "lstDeSel",          "lstSel",
            "Raport",       "cmbVizual",    "ckkExport"};
        // Every control of the chain except cmdExit gets a Tab row; cmdExit is left out because
        // Tab on it goes nowhere.
        for (const char *name : forward)
            QTest::newRow(name) << QString::fromLatin1(name) << int(Qt::Key_Tab) << false;
        // With every field chosen, lstDeSel is empty, so Tab from chkLohn lands on lstSel.
        // Shift+Tab from lstSel must still lead back to chkLohn.
        QTest::newRow("chkLohn to lstSel, nothing available")
            << u"chkLohn"_s << int(Qt::Key_Tab) << true;
        // The field buttons lead on to the chosen list and back to the available one.
        for (const char *name : {"cmdNew", "cmdNewAll", "cmdREmove", "cmdREmoveAll"})
            QTest::newRow(name) << QString::fromLatin1(name) << int(Qt::Key_Right) << false;
    }

    void reverseChain()
    {
        QFETCH(QString, from);
        QFETCH(int, forwardKey);
        QFETCH(bool, availableEmpty);
        // AdaugaToateCampurile moves every field into the chosen list before the focus is placed.
        if (availableEmpty)
            w().AdaugaToateCampurile();
        QVERIFY(focusControl(w(), from));
        pressKey(w(), Qt::Key(forwardKey));
        const QString to = focusedName();
        // If the forward key failed to move, the Shift+Tab check would start from the wrong
        // control, so a key that stays put fails here, named by its control.
        QVERIFY2(to != from, qPrintable(from));
        pressKey(w(), Qt::Key_Backtab, Qt::ShiftModifier);
        const QString back = focusedName();
        // The four buttons stand between the lists: their way back is the available list.
        QCOMPARE(back, from.startsWith(u"cmd"_s) ? u"lstDeSel"_s : from);
        QCOMPARE(m_fixture.mesaje().calls.size(), 0);
    }

    // Walked end to end, Shift+Tab retraces Tab's chain exactly and stops at its start.
    void shiftTabWalksTheChainBack()
    {
        QVERIFY(focusControl(w(), u"cmbTipRaport"_s));
        QStringList forward = {focusedName()};
        // The bound of 30 stops the walk if cmdExit is never reached, so a broken chain fails the
        // comparison instead of looping forever.
        for (int i = 0; i < 30 && focusedName() != u"cmdExit"_s; ++i) {
            pressKey(w(), Qt::Key_Tab);
            forward << focusedName();
        }
        QStringList backward = {focusedName()};
        for (int i = 0; i < 30 && focusedName() != u"cmbTipRaport"_s; ++i) {
            pressKey(w(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward << focusedName();
        }
        std::reverse(backward.begin(), backward.end());
        QCOMPARE(backward, forward);
        // The chain holds 24 controls from cmbTipRaport to cmdExit, both ends included.
        QCOMPARE(forward.size(), 24);
        // One more Shift+Tab at the start of the chain must not wrap around to cmdExit.
        pressKey(w(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), u"cmbTipRaport"_s);
    }

    // Each caption of the client frame stands on the row of the field it names, and the frame's
    // fields run from the top in the order of the chain: type, category, client.
    void clientCaptionsBesideTheirFields()
    {
        const std::pair<const char *, const char *> rows[] = {{"Label1_13", "txtTipClient"},
                                                              {"Label1_12", "txtCatClient"},
                                                              {"Label1_9", "txtCodClient"}};
        // Starting at -1 lets the first field pass whatever its top is; each later field must then
        // sit strictly lower than the one before it.
        int lastTop = -1;
        for (const auto &[labelName, fieldName] : rows) {
            QWidget *label = control(w(), QString::fromLatin1(labelName));
            QWidget *field = control(w(), QString::fromLatin1(fieldName));
            // Label and field are mapped into window coordinates, so they can be compared wherever
            // their parents stand.
            const QRect l(label->mapTo(&w(), QPoint()), label->size());
            const QRect f(field->mapTo(&w(), QPoint()), field->size());
            // The caption ends before the field begins. Its vertical centre must also fall within
            // the field's rows.
            QVERIFY2(l.right() < f.left(), labelName);
            QVERIFY2(l.center().y() >= f.top() && l.center().y() <= f.bottom(), labelName);
            QVERIFY2(f.top() > lastTop, fieldName);
            lastTop = f.top();
        }
        QCOMPARE(qobject_cast<QLabel *>(control(w(), u"Label1_12"_s))->text(),
                 u"Categorie Client :"_s);
        QCOMPARE(qobject_cast<QLabel *>(control(w(), u"Label1_9"_s))->text(),
                 u"Denumire Client:"_s);
        // Qt's own focus order, which the mouse-less user meets after a click, runs the same way.
        QCOMPARE(w().txtTipClient->nextInFocusChain(), w().txtCatClient);
        QCOMPARE(w().txtCatClient->nextInFocusChain(), w().txtCodClient);
    }

    // At 800 x 600 the panel does not fit: it scrolls, and every control the keys reach comes into
    // sight; at the design size nothing scrolls.
    void smallScreenScrollsThePanel()
    {
        // Leaves any maximised state, so that resize() sets the size the window actually takes.
        w().showNormal();
        w().resize(800, 600);
        // A resize may take effect only after events are processed, so QTRY waits for it.
        QTRY_COMPARE(w().size(), QSize(800, 600));
        QTRY_VERIFY(w().formScroll->verticalScrollBar()->isVisible());
        QVERIFY(w().formScroll->geometry().bottom() < w().height());
        // Giving each control the focus must scroll the panel so that its whole rectangle lies
        // inside the scroll area's visible geometry.
        for (const char *name :
             {"cmdExit", "cmdREmoveAll", "lstSel", "cmbTipRaport", "ckkExport"}) {
            QWidget *target = control(w(), QString::fromLatin1(name));
            QVERIFY(focusControl(w(), QString::fromLatin1(name)));
            const QRect shown(target->mapTo(&w(), QPoint()), target->size());
            QVERIFY2(w().formScroll->geometry().contains(shown), name);
        }
        // The chain walked by keys shows cmdExit at its end.
        QVERIFY(focusControl(w(), u"cmbTipRaport"_s));
        // 23 Tab presses from cmbTipRaport reach the 24th control, cmdExit, which is at the far
        // end of the panel.
        for (int i = 0; i < 23; ++i)
            pressKey(w(), Qt::Key_Tab);
        QCOMPARE(focusedName(), u"cmdExit"_s);
        QVERIFY(w().formScroll->geometry().contains(
            QRect(w().cmdExit->mapTo(&w(), QPoint()), w().cmdExit->size())));

        // At the design size only the empty strip below the last frame is given up.
        w().resize(12060 / 15, 10215 / 15);
        QTRY_VERIFY(!w().formScroll->verticalScrollBar()->isVisible());
        QVERIFY(w().formScroll->geometry().contains(
            QRect(w().frmFiltrre->mapTo(&w(), QPoint()), w().frmFiltrre->size())));
        // 40 pixels more each way: no bar is shown, and the scroll area takes exactly frmEnable's
        // size.
        w().resize(12060 / 15 + 40, 10215 / 15 + 40);
        QTRY_VERIFY(!w().formScroll->verticalScrollBar()->isVisible());
        QVERIFY(!w().formScroll->horizontalScrollBar()->isVisible());
        QCOMPARE(w().formScroll->size(), w().frmEnable->size());

        // The report view hides the scrolled panel with the panel itself.
        QTest::mouseClick(w().cmbVizual, Qt::LeftButton);
        QVERIFY(!w().formScroll->isVisible());
        QTest::mouseClick(w().cmdViz, Qt::LeftButton);
        QVERIFY(w().formScroll->isVisible());
    }

    // Entering the available list with Tab makes its first row current, so Space can move a field
    // at once.
    void chkLohnForwardMakesFirstItemCurrent()
    {
        QVERIFY(focusControl(w(), QStringLiteral("chkLohn")));
        pressKey(w(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("lstDeSel"));
        QCOMPARE(w().lstDeSel->currentRow(), 0);

        // With every field chosen the forward key lands on the chosen list instead.
        w().AdaugaToateCampurile();
        QVERIFY(focusControl(w(), QStringLiteral("chkLohn")));
        pressKey(w(), Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("lstSel"));
        QCOMPARE(w().lstSel->currentRow(), 0);
    }

    void controlOwnKeysStillWork()
    {
        // Keys not in the tables keep the control's own behaviour.
        QVERIFY(focusControl(w(), QStringLiteral("ckkExport")));
        pressKey(w(), Qt::Key_Space);
        QVERIFY(w().ckkExport->isChecked());
        // Return is not in the check box's table, so it neither unticks the box nor moves the
        // focus.
        pressKey(w(), Qt::Key_Return);
        QVERIFY(w().ckkExport->isChecked());
        QCOMPARE(focusedName(), QStringLiteral("ckkExport"));

        QVERIFY(focusControl(w(), QStringLiteral("chkLohn")));
        pressKey(w(), Qt::Key_Space);
        QVERIFY(w().chkLohn->isChecked());

        // With the day section current, Up adds exactly one day and keeps the focus on the picker.
        w().Deladata->setCurrentSection(QDateTimeEdit::DaySection);
        QVERIFY(focusControl(w(), QStringLiteral("Deladata")));
        const QDate before = w().Deladata->date();
        pressKey(w(), Qt::Key_Up);
        QCOMPARE(w().Deladata->date(), before.addDays(1));
        QCOMPARE(focusedName(), QStringLiteral("Deladata"));

        // Space ticks a warehouse; Delete moves to the first one without unticking anything.
        w().cmbDepozit->setCurrentRow(2);
        QVERIFY(focusControl(w(), QStringLiteral("cmbDepozit")));
        pressKey(w(), Qt::Key_Space);
        QCOMPARE(w().cmbDepozit->item(2)->checkState(), Qt::Checked);
        pressKey(w(), Qt::Key_Delete);
        QCOMPARE(w().cmbDepozit->currentRow(), 0);
        QCOMPARE(w().cmbDepozit->item(2)->checkState(), Qt::Checked);
    }

    void buttonsPressOnceOnEnterAndSpace()
    {
        // The spy counts cerereRaport emissions. Each of Return, Space and keypad Enter must add
        // exactly one, so no key presses the button twice.
        QSignalSpy requests(&w(), &RptStoc::cerereRaport);
        QVERIFY(focusControl(w(), QStringLiteral("Raport")));
        pressKey(w(), Qt::Key_Return);
        QCOMPARE(requests.size(), 1);
        pressKey(w(), Qt::Key_Space);
        QCOMPARE(requests.size(), 2);
        pressKey(w(), Qt::Key_Enter);
        QCOMPARE(requests.size(), 3);

        QVERIFY(focusControl(w(), QStringLiteral("cmbVizual")));
        // Return on cmbVizual switches to the report view, and frmEnable is hidden.
        pressKey(w(), Qt::Key_Return);
        QVERIFY(w().frmEnable->isHidden());

        // Back to the filters with Space on cmdViz, which focuses the report kind.
        QVERIFY(focusControl(w(), QStringLiteral("cmdViz")));
        pressKey(w(), Qt::Key_Space);
        QVERIFY(!w().frmEnable->isHidden());
        QCOMPARE(focusedName(), QStringLiteral("cmbTipRaport"));

        // The panel is hidden directly this time, so Return on cmdViz is checked without Space's
        // earlier press.
        w().frmEnable->hide();
        QVERIFY(focusControl(w(), QStringLiteral("cmdViz")));
        pressKey(w(), Qt::Key_Return);
        QVERIFY(!w().frmEnable->isHidden());
        QCOMPARE(focusedName(), QStringLiteral("cmbTipRaport"));
    }

    // Access keys press their control the way a click does (buttons press a moment later).
    void accessKeys()
    {
        // Every access key is sent from Deladata. QTRY waits because a button reacts a moment
        // after its key, as the comment above says.
        QSignalSpy requests(&w(), &RptStoc::cerereRaport);
        QSignalSpy printer(&w(), &RptStoc::cerereSetareImprimanta);
        QVERIFY(focusControl(w(), QStringLiteral("Deladata")));

        pressKey(w(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(requests.size(), 1);
        pressKey(w(), Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(w().ckkExport->isChecked());
        pressKey(w(), Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(w().chkLohn->isChecked());
        pressKey(w(), Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(printer.size(), 1);
        pressKey(w(), Qt::Key_I, Qt::AltModifier);
        QTRY_COMPARE(m_fixture.mesaje().calls.size(), 1);
        pressKey(w(), Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(w().frmEnable->isHidden());
        pressKey(w(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(!w().frmEnable->isHidden());
    }

    void exitQuestionAndUnload()
    {
        // Answers are used in order, one per question. A single No keeps the window loaded after
        // ConfirmaIesire.
        m_fixture.mesaje().answers = {window::kAnswerNo};
        w().ConfirmaIesire();
        QCOMPARE(m_fixture.mesaje().calls.size(), 1);
        // The recorded call holds the text, icon, buttons, title and position the window passed to
        // the message service, so each can be checked as given.
        const ScriptedMesaje::Call &call = m_fixture.mesaje().calls.first();
        QCOMPARE(call.text, QStringLiteral("Doriti sa parasiti modulul ?"));
        QCOMPARE(call.icon, 32);
        QCOMPARE(call.buttons, 4);
        QCOMPARE(call.title, QStringLiteral("Rapoart Vanzari"));
        QCOMPARE(call.x, 0);
        QCOMPARE(call.y, 0);
        QCOMPARE(m_unloads, 0);

        // Yes from a key unloads.
        m_fixture.mesaje().answers = {window::kAnswerYes};
        QVERIFY(focusControl(w(), QStringLiteral("Ladata")));
        // Escape on the end date asks, and the queued Yes runs the unload action once. The window
        // object stays alive, so the click below still reaches it.
        pressKey(w(), Qt::Key_Escape);
        QCOMPARE(m_unloads, 1);

        // A click on cmdExit asks as well.
        m_fixture.mesaje().answers = {window::kAnswerYes};
        QTest::mouseClick(w().cmdExit, Qt::LeftButton);
        // Three questions in all: ConfirmaIesire, the Escape, and this click.
        QCOMPARE(m_fixture.mesaje().calls.size(), 3);
        QCOMPARE(m_unloads, 2);
    }

    // Tab stops on the top strip's buttons over the report, where Escape is as often meant for
    // the report: the exit question puts "Nu" under Enter there, and "Da" elsewhere.
    void escapeOnTheTopStripPutsNuUnderEnter()
    {
        // The report view leaves the top strip as the place where the keys act, as in a user's
        // session.
        QTest::mouseClick(w().cmbVizual, Qt::LeftButton);
        for (const char *name : {"cmdViz", "Command1"}) {
            QVERIFY(focusControl(w(), QString::fromLatin1(name)));
            pressKey(w(), Qt::Key_Escape);
            QCOMPARE(m_fixture.mesaje().calls.size() > 0, true);
            // The buttons value combines kButtonsYesNo with kDefaultSecondButton, so the second
            // button, No, is the default on this strip.
            QCOMPARE(m_fixture.mesaje().calls.last().buttons,
                     window::kButtonsYesNo | window::kDefaultSecondButton);
        }
        QCOMPARE(m_fixture.mesaje().calls.size(), 2);
        QCOMPARE(m_unloads, 0);
    }

    void closingThroughTheFrameDoesNotAsk()
    {
        // Closing the window through its frame runs the unload action once and asks no question.
        w().close();
        QCOMPARE(m_unloads, 1);
        QCOMPARE(m_fixture.mesaje().calls.size(), 0);
    }

    void focusStaysWhenTheTargetCannotTakeIt()
    {
        // No to the question in the report view: the report kind is hidden, the focus stays.
        QTest::mouseClick(w().cmbVizual, Qt::LeftButton);
        QVERIFY(focusControl(w(), QStringLiteral("cmdViz")));
        // The No answer would refocus the report kind, but in the report view the kind is hidden,
        // so the focus stays on cmdViz.
        pressKey(w(), Qt::Key_Escape);
        QCOMPARE(m_fixture.mesaje().calls.size(), 1);
        QCOMPARE(focusedName(), QStringLiteral("cmdViz"));

        // A disabled target.
        w().Command1->setEnabled(false);
        pressKey(w(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("cmdViz"));
        w().Command1->setEnabled(true);

        // The panel is shown again so that lstSel can take the focus; with lstDeSel disabled, Left
        // from lstSel has nowhere to go.
        w().frmEnable->show();
        w().lstDeSel->setEnabled(false);
        QVERIFY(focusControl(w(), QStringLiteral("lstSel")));
        pressKey(w(), Qt::Key_Left);
        QCOMPARE(focusedName(), QStringLiteral("lstSel"));
    }

    void topStripButtonsDoNothingWhileTheLookupIsOpen()
    {
        QSignalSpy printer(&w(), &RptStoc::cerereSetareImprimanta);
        // A visible fraGrid, together with a disabled and hidden panel, puts the window in the
        // lookup state, where neither top-strip button may act.
        w().fraGrid->show();
        w().frmEnable->setEnabled(false);
        w().frmEnable->hide();
        QTest::mouseClick(w().cmdViz, Qt::LeftButton);
        QTest::mouseClick(w().Command1, Qt::LeftButton);
        QVERIFY(w().frmEnable->isHidden());
        QVERIFY(!w().frmEnable->isEnabled());
        QCOMPARE(printer.size(), 0);

        // Once the lookup is hidden, Command1 emits the printer request. cmdViz shows and enables
        // the panel and focuses the report kind.
        w().fraGrid->hide();
        QTest::mouseClick(w().Command1, Qt::LeftButton);
        QCOMPARE(printer.size(), 1);
        QTest::mouseClick(w().cmdViz, Qt::LeftButton);
        QVERIFY(!w().frmEnable->isHidden());
        QVERIFY(w().frmEnable->isEnabled());
        QCOMPARE(focusedName(), QStringLiteral("cmbTipRaport"));
    }

    void selectionLocksLohn_data()
    {
        QTest::addColumn<int>("selection");
        QTest::addColumn<bool>("locked");
        // Only selection index 1 locks the box; indexes 0 and 2 leave it free.
        QTest::newRow("Avize") << 1 << true;
        QTest::newRow("Facturi") << 2 << false;
        QTest::newRow("Avize si Facturi") << 0 << false;
    }

    void selectionLocksLohn()
    {
        QFETCH(int, selection);
        QFETCH(bool, locked);
        // Start from a ticked box on a different selection, so the change is seen.
        w().cmbSelectie->setCurrentIndex(selection == 2 ? 0 : 2);
        w().chkLohn->setChecked(true);

        w().cmbSelectie->setCurrentIndex(selection);
        // Any change of selection unticks the box.
        QVERIFY(!w().chkLohn->isChecked());
        // A click ticks the box unless it is locked. Space then gives false in both cases: a free
        // box that the click ticked is unticked again, and a locked box stays unticked.
        QTest::mouseClick(w().chkLohn, Qt::LeftButton);
        QCOMPARE(w().chkLohn->isChecked(), !locked);
        QVERIFY(focusControl(w(), QStringLiteral("chkLohn")));
        pressKey(w(), Qt::Key_Space);
        QCOMPARE(w().chkLohn->isChecked(), false);
    }

    void choosingTheSameSelectionAgainUnticks()
    {
        w().cmbSelectie->setCurrentIndex(2);
        w().chkLohn->setChecked(true);
        // Emitting activated directly stands for a user choosing index 2 again. The current index
        // does not change, yet the box is unticked.
        w().cmbSelectie->activated(2);
        QVERIFY(!w().chkLohn->isChecked());
    }

    void busyAndIdleStates()
    {
        // ArataAsteptare sets the wait cursor, disables the buttons and the panel, and shows
        // fraMesaj.
        w().ArataAsteptare();
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The casts give the braced list one element type, QWidget*, so it can be iterated.
        for (QWidget *off :
             {static_cast<QWidget *>(w().Command1), static_cast<QWidget *>(w().cmdViz),
              static_cast<QWidget *>(w().Raport), static_cast<QWidget *>(w().cmdExit),
              static_cast<QWidget *>(w().cmbVizual), static_cast<QWidget *>(w().frmEnable)})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        QVERIFY(w().fraMesaj->isVisible());

        // Label2 is given a different text, so that resetting it is visible after
        // AscundeAsteptare.
        w().Label2->setText(QStringLiteral("Asteptati va rog ! Raportul este in executie ..."));
        w().AscundeAsteptare();
        // No override cursor is left, so the wait cursor set before has been taken off the stack.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w().fraMesaj->isHidden());
        QVERIFY(w().frmEnable->isHidden());
        QVERIFY(w().frmEnable->isEnabled());
        QVERIFY(w().Raport->isEnabled());
        QVERIFY(w().cmdExit->isEnabled());
        QVERIFY(w().cmbVizual->isEnabled());
        // The report view hides the panel, so its enabled buttons are not visible.
        QVERIFY(!w().Raport->isVisible());
        // The report flow, not the idle state, gives the top strip back.
        QVERIFY(!w().Command1->isEnabled());
        QVERIFY(!w().cmdViz->isEnabled());
        QCOMPARE(w().Label2->text(),
                 QStringLiteral("Asteptati va rog ! Se interogheaza baza de date ..."));
    }

    void focusColours()
    {
        // Each listed control has a grey base while focused and turns black once the focus moves
        // to Raport. Each control is checked in turn, from the same starting point.
        const QColor grey(64, 64, 64);
        const QColor black(0, 0, 0);
        for (const char *name :
             {"cmbTipRaport", "cmbGrDAta", "CmbValuta", "cmbSelectie", "lstDeSel", "lstSel"}) {
            const QString controlName = QString::fromLatin1(name);
            QWidget *widget = control(w(), controlName);
            QVERIFY(focusControl(w(), controlName));
            QCOMPARE(widget->palette().color(QPalette::Base), grey);
            QVERIFY(focusControl(w(), QStringLiteral("Raport")));
            QCOMPARE(widget->palette().color(QPalette::Base), black);
        }
    }

    void resizeKeepsTheTopStripButtonsOnTheRight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("vizLeft");
        QTest::addColumn<int>("command1Left");
        // cmdViz.Left = width - 118 - 33.3 px; Command1 one button width (118 px) further left.
        QTest::newRow("wide") << 1000 << 849 << 731;
        QTest::newRow("narrower than both buttons") << 200 << 49 << -69;
        QTest::newRow("very narrow") << 100 << -51 << -169;
    }

    void resizeKeepsTheTopStripButtonsOnTheRight()
    {
        QFETCH(int, width);
        QFETCH(int, vizLeft);
        QFETCH(int, command1Left);
        // A second window, built on the fixture's message service but never loaded. It lives on
        // the stack and is destroyed when the test ends.
        RptStoc plain(&m_fixture.mesaje());
        plain.resize(width, 500);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        // CRW fills the whole window; the buttons keep a top of 5 and a size of 118 x 23.
        QCOMPARE(plain.CRW->geometry(), QRect(0, 0, width, 500));
        QCOMPARE(plain.cmdViz->geometry(), QRect(vizLeft, 5, 118, 23));
        QCOMPARE(plain.Command1->geometry(), QRect(command1Left, 5, 118, 23));
        // Both panels keep their design places, the filter panel scrolled back to its start.
        plain.formScroll->horizontalScrollBar()->setValue(0);
        QCOMPARE(QRect(plain.frmEnable->mapTo(&plain, QPoint()), plain.frmEnable->size()),
                 QRect(0, 32, 788, 655));
        QCOMPARE(plain.fraGrid->geometry(), QRect(16, 504, 478, 229));
    }

    void controlsTheOtherLayersFindByName()
    {
        const QStringList lineEdits = {
            u"txtProducator"_s,     u"txtTipProdus"_s, u"txtGrupaProdus"_s,
            u"txtSubGrupaProdus"_s, u"txtCodProdus"_s, u"txtTipClient"_s,
            u"txtCatClient"_s,      u"txtCodClient"_s, u"txtCodAgent"_s};
        for (const QString &name : lineEdits) {
            // qobject_cast returns null for a control of the wrong type; QVERIFY2 names that
            // control before any use of the pointer.
            auto *edit = qobject_cast<QLineEdit *>(control(w(), name));
            QVERIFY2(edit, qPrintable(name));
            QCOMPARE(edit->maxLength(), 30);
            QCOMPARE(edit->palette().color(QPalette::Base), QColor(0, 0, 0));
            QCOMPARE(edit->palette().color(QPalette::Text), QColor(0, 255, 0));
        }
        QVERIFY(qobject_cast<QComboBox *>(control(w(), QStringLiteral("cmbCategorie"))));
        auto *grid = qobject_cast<QGroupBox *>(control(w(), QStringLiteral("fraGrid")));
        QVERIFY(grid && grid->isHidden());
        QCOMPARE(grid->title(), QStringLiteral("Alege Produse"));
        // The table view must sit directly inside the fraGrid group box.
        QCOMPARE(control(w(), QStringLiteral("Grid"))->parentWidget(), grid);
        QVERIFY(qobject_cast<QTableView *>(control(w(), QStringLiteral("Grid"))));
        QCOMPARE(control(w(), QStringLiteral("txtCodClient"))->parentWidget()->objectName(),
                 QStringLiteral("frmClient"));
        QCOMPARE(qobject_cast<QLabel *>(control(w(), QStringLiteral("Label1_12")))->text(),
                 QStringLiteral("Categorie Client :"));
        QCOMPARE(w().windowTitle(), QStringLiteral("Rapoart Vanzari"));
    }

    // The grouping-field lists' keys; the four buttons swallow every key, Escape included.
    void fieldListKeys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("deSelCurrent");
        QTest::addColumn<int>("selCurrent");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<QStringList>("deSelAfter");
        QTest::addColumn<QStringList>("selAfter");
        QTest::addColumn<int>("questions");

        // These are the window's starting lists: five available fields and five chosen, in this
        // order.
        const QStringList deSel = {u"Tip Client"_s, u"Categorie Client"_s, u"Cod Client"_s,
                                   u"Cod Agent"_s, u"Document Client"_s};
        const QStringList sel = {u"Depozit"_s, u"Grupa Produs"_s, u"Subgrupa Produs"_s,
                                 u"Cod Produs"_s, u"Data Documentului"_s};
        const QStringList deSelLessClient = {u"Tip Client"_s, u"Categorie Client"_s, u"Cod Agent"_s,
                                             u"Document Client"_s};
        // A moved field goes to the end of the other list, so each "after" list is the start list
        // minus the field, or plus it at the end.
        const QStringList selPlusClient = sel + QStringList{u"Cod Client"_s};
        const QStringList selLessGroup = {u"Depozit"_s, u"Subgrupa Produs"_s, u"Cod Produs"_s,
                                          u"Data Documentului"_s};
        const QStringList deSelPlusGroup = deSel + QStringList{u"Grupa Produs"_s};
        // Moving all appends, so chosen-then-available order comes from sel + deSel, and the
        // reverse move gives deSel + sel.
        const QStringList allChosen = sel + deSel;
        const QStringList allAvailable = deSel + sel;
        const QStringList empty;

        auto row = [](const char *name, const char *start, int deSelCurrent, int selCurrent,
                      int key, const char *focusAfter, const QStringList &deSelAfter,
                      const QStringList &selAfter, int questions) {
            QTest::newRow(name) << QString::fromLatin1(start) << deSelCurrent << selCurrent << key
                                << QString::fromLatin1(focusAfter) << deSelAfter << selAfter
                                << questions;
        };
        // Row 2 of the available list is "Cod Client". Space moves it to the end of the chosen
        // list and keeps the focus.
        row("available Space moves", "lstDeSel", 2, -1, Qt::Key_Space, "lstDeSel", deSelLessClient,
            selPlusClient, 0);
        // With no current row, Space changes neither list.
        row("available Space without current", "lstDeSel", -1, -1, Qt::Key_Space, "lstDeSel", deSel,
            sel, 0);
        row("available Right", "lstDeSel", 0, -1, Qt::Key_Right, "lstSel", deSel, sel, 0);
        row("available Tab", "lstDeSel", 0, -1, Qt::Key_Tab, "lstSel", deSel, sel, 0);
        row("available Enter", "lstDeSel", 0, -1, Qt::Key_Return, "lstSel", deSel, sel, 0);
        row("available Left", "lstDeSel", 0, -1, Qt::Key_Left, "chkLohn", deSel, sel, 0);
        row("available Escape asks", "lstDeSel", 0, -1, Qt::Key_Escape, "cmbTipRaport", deSel, sel,
            1);
        row("chosen Space moves", "lstSel", -1, 1, Qt::Key_Space, "lstSel", deSelPlusGroup,
            selLessGroup, 0);
        row("chosen Right", "lstSel", -1, 0, Qt::Key_Right, "Raport", deSel, sel, 0);
        row("chosen Tab", "lstSel", -1, 0, Qt::Key_Tab, "Raport", deSel, sel, 0);
        row("chosen Enter", "lstSel", -1, 0, Qt::Key_Return, "Raport", deSel, sel, 0);
        row("chosen Left", "lstSel", -1, 0, Qt::Key_Left, "lstDeSel", deSel, sel, 0);
        row("chosen Escape asks", "lstSel", -1, 0, Qt::Key_Escape, "cmbTipRaport", deSel, sel, 1);
        // cmdNew moves the current available field and hands the focus to lstDeSel. cmdREmove
        // likewise hands it to lstSel.
        row("add Space", "cmdNew", 2, -1, Qt::Key_Space, "lstDeSel", deSelLessClient, selPlusClient,
            0);
        row("add Enter", "cmdNew", 2, -1, Qt::Key_Return, "lstDeSel", deSelLessClient,
            selPlusClient, 0);
        row("add Down", "cmdNew", 2, -1, Qt::Key_Down, "cmdNewAll", deSel, sel, 0);
        row("add Up does nothing", "cmdNew", 2, -1, Qt::Key_Up, "cmdNew", deSel, sel, 0);
        row("add all Space", "cmdNewAll", -1, -1, Qt::Key_Space, "cmdNewAll", empty, allChosen, 0);
        row("add all Enter", "cmdNewAll", -1, -1, Qt::Key_Return, "cmdNewAll", empty, allChosen, 0);
        row("add all Up", "cmdNewAll", -1, -1, Qt::Key_Up, "cmdNew", deSel, sel, 0);
        row("add all Down", "cmdNewAll", -1, -1, Qt::Key_Down, "cmdREmove", deSel, sel, 0);
        row("remove Space", "cmdREmove", -1, 1, Qt::Key_Space, "lstSel", deSelPlusGroup,
            selLessGroup, 0);
        row("remove Enter", "cmdREmove", -1, 1, Qt::Key_Return, "lstSel", deSelPlusGroup,
            selLessGroup, 0);
        row("remove Up", "cmdREmove", -1, 1, Qt::Key_Up, "cmdNewAll", deSel, sel, 0);
        row("remove Down", "cmdREmove", -1, 1, Qt::Key_Down, "cmdREmoveAll", deSel, sel, 0);
        row("remove all Space", "cmdREmoveAll", -1, -1, Qt::Key_Space, "cmdREmoveAll", allAvailable,
            empty, 0);
        row("remove all Enter", "cmdREmoveAll", -1, -1, Qt::Key_Return, "cmdREmoveAll",
            allAvailable, empty, 0);
        row("remove all Up", "cmdREmoveAll", -1, -1, Qt::Key_Up, "cmdREmove", deSel, sel, 0);
        row("remove all Down does nothing", "cmdREmoveAll", -1, -1, Qt::Key_Down, "cmdREmoveAll",
            deSel, sel, 0);
        // Five rows for each of the four buttons. The name is built as a QByteArray and passed
        // through constData while that temporary lives.
        for (const char *button : {"cmdNew", "cmdNewAll", "cmdREmove", "cmdREmoveAll"}) {
            const QByteArray b(button);
            row((b + " Left").constData(), button, -1, -1, Qt::Key_Left, "lstDeSel", deSel, sel, 0);
            row((b + " Right").constData(), button, -1, -1, Qt::Key_Right, "lstSel", deSel, sel, 0);
            row((b + " Tab").constData(), button, -1, -1, Qt::Key_Tab, "lstSel", deSel, sel, 0);
            row((b + " Escape does nothing").constData(), button, -1, -1, Qt::Key_Escape, button,
                deSel, sel, 0);
            row((b + " letter does nothing").constData(), button, -1, -1, Qt::Key_X, button, deSel,
                sel, 0);
        }
    }

    void fieldListKeys()
    {
        QFETCH(QString, start);
        QFETCH(int, deSelCurrent);
        QFETCH(int, selCurrent);
        QFETCH(int, key);
        QFETCH(QString, focusAfter);
        QFETCH(QStringList, deSelAfter);
        QFETCH(QStringList, selAfter);
        QFETCH(int, questions);

        // A row of -1 clears the current item, which is how the table marks "nothing current".
        w().lstDeSel->setCurrentRow(deSelCurrent);
        w().lstSel->setCurrentRow(selCurrent);
        QVERIFY(focusControl(w(), start));
        pressKey(w(), Qt::Key(key));

        QCOMPARE(focusedName(), focusAfter);
        QCOMPARE(items(w().lstDeSel), deSelAfter);
        QCOMPARE(items(w().lstSel), selAfter);
        QCOMPARE(m_fixture.mesaje().calls.size(), questions);
    }

    void movedFieldReturnsAtTheEnd()
    {
        // "Depozit" out of the chosen list and back again ends last.
        w().lstSel->setCurrentRow(0);
        // ScoateCamp moves the current chosen field (row 0, "Depozit") to the end of the available
        // list.
        w().ScoateCamp();
        QCOMPARE(items(w().lstDeSel).last(), QStringLiteral("Depozit"));
        w().lstDeSel->setCurrentRow(w().lstDeSel->count() - 1);
        w().AdaugaCamp();
        QCOMPARE(items(w().lstSel),
                 (QStringList{u"Grupa Produs"_s, u"Subgrupa Produs"_s, u"Cod Produs"_s,
                              u"Data Documentului"_s, u"Depozit"_s}));
        // Ten fields in all: the moves neither drop nor duplicate one.
        QCOMPARE(w().lstDeSel->count() + w().lstSel->count(), 10);
    }

    // A second Space moves the field below the one just moved, in either list; at the end of a
    // list the place goes to the field above.
    void repeatedSpaceMovesTheNextField()
    {
        // Row 1 is "Categorie Client". After it moves, the field below it, "Cod Client", moves up
        // into row 1 and becomes current.
        w().lstDeSel->setCurrentRow(1);
        QVERIFY(focusControl(w(), QStringLiteral("lstDeSel")));
        pressKey(w(), Qt::Key_Space);
        QCOMPARE(w().lstDeSel->currentItem()->text(), u"Cod Client"_s);
        pressKey(w(), Qt::Key_Space);
        QCOMPARE(items(w().lstSel).mid(5), (QStringList{u"Categorie Client"_s, u"Cod Client"_s}));
        QCOMPARE(items(w().lstDeSel),
                 (QStringList{u"Tip Client"_s, u"Cod Agent"_s, u"Document Client"_s}));

        // The chosen list now holds Depozit, Grupa, Subgrupa, Cod Produs, Data, Categorie Client
        // and Cod Client. Row 2 is "Subgrupa Produs", and after it moves, "Cod Produs" becomes
        // current.
        w().lstSel->setCurrentRow(2);
        QVERIFY(focusControl(w(), QStringLiteral("lstSel")));
        pressKey(w(), Qt::Key_Space);
        QCOMPARE(w().lstSel->currentItem()->text(), u"Cod Produs"_s);
        pressKey(w(), Qt::Key_Space);
        QCOMPARE(items(w().lstDeSel).mid(3), (QStringList{u"Subgrupa Produs"_s, u"Cod Produs"_s}));
        QCOMPARE(focusedName(), QStringLiteral("lstSel"));

        // The last of five rows is "Cod Client". With no field below it once it moves, the current
        // row goes to the one above: "Categorie Client", now last at row 3.
        w().lstSel->setCurrentRow(w().lstSel->count() - 1);
        pressKey(w(), Qt::Key_Space);
        QCOMPARE(w().lstSel->currentRow(), w().lstSel->count() - 1);
        QCOMPARE(w().lstSel->currentItem()->text(), u"Categorie Client"_s);
    }

    void emptyingTheAvailableListFocusesTheChosenOne()
    {
        // Row 3 is "Cod Agent". Each Space moves the current field, and the next current one is
        // below it or, at the end, above it, so five presses empty the five-item list.
        w().lstDeSel->setCurrentRow(3);
        QVERIFY(focusControl(w(), QStringLiteral("lstDeSel")));
        // Emptying the available list hands the focus to the chosen list, first item current.
        for (int i = 0; i < 5; ++i)
            pressKey(w(), Qt::Key_Space);
        QCOMPARE(w().lstDeSel->count(), 0);
        QCOMPARE(focusedName(), QStringLiteral("lstSel"));
        QCOMPARE(w().lstSel->currentRow(), 0);

        // Left on the chosen list with nothing available goes back to chkLohn.
        pressKey(w(), Qt::Key_Left);
        // With the available list empty, Left from the chosen list skips it and goes to chkLohn.
        QCOMPARE(focusedName(), QStringLiteral("chkLohn"));
    }

    void emptyingTheChosenListFocusesRaport()
    {
        // After ScoateToateCampurile, all ten fields are available in the order deSel + sel, so
        // row 0 is "Tip Client".
        w().ScoateToateCampurile();
        w().lstDeSel->setCurrentRow(0);
        w().AdaugaCamp();
        QCOMPARE(items(w().lstSel), QStringList{u"Tip Client"_s});
        QVERIFY(focusControl(w(), QStringLiteral("lstSel")));
        w().lstSel->setCurrentRow(0);
        pressKey(w(), Qt::Key_Space);
        QCOMPARE(w().lstSel->count(), 0);
        QCOMPARE(focusedName(), QStringLiteral("Raport"));

        // Moving everything out of an empty list changes nothing.
        w().ScoateToateCampurile();
        QCOMPARE(w().lstDeSel->count(), 10);
        w().AdaugaToateCampurile();
        w().AdaugaToateCampurile();
        QCOMPARE(w().lstSel->count(), 10);
        QCOMPARE(w().lstDeSel->count(), 0);
    }

    void doubleClicksMoveFields()
    {
        const QListWidget *deSel = w().lstDeSel;
        // Row 1 is "Categorie Client". The double click moves it, and the focus and current row
        // stay on the available list.
        const QRect second = deSel->visualItemRect(deSel->item(1));
        doubleClick(w().lstDeSel, second.center());
        QCOMPARE(items(w().lstSel).last(), QStringLiteral("Categorie Client"));
        QCOMPARE(focusedName(), QStringLiteral("lstDeSel"));
        QCOMPARE(w().lstDeSel->currentRow(), 1);

        const QRect first = w().lstSel->visualItemRect(w().lstSel->item(0));
        doubleClick(w().lstSel, first.center());
        QCOMPARE(items(w().lstDeSel).last(), QStringLiteral("Depozit"));
        QCOMPARE(focusedName(), QStringLiteral("lstSel"));
    }

    void doubleClickWithNoCurrentItemOnlyRefocuses()
    {
        // Below the last item, with no item current.
        w().lstDeSel->setCurrentIndex(QModelIndex());
        // The point lies 3 pixels above the bottom of the viewport, below the five items, so no
        // item is under it.
        const QPoint below(20, w().lstDeSel->viewport()->height() - 3);
        doubleClick(w().lstDeSel, below);
        QCOMPARE(w().lstDeSel->count(), 5);
        QCOMPARE(w().lstSel->count(), 5);
        QCOMPARE(focusedName(), QStringLiteral("lstDeSel"));
        // Neither list changes; the test expects the first row current afterwards.
        QCOMPARE(w().lstDeSel->currentRow(), 0);
    }

    void buttonClicksMoveFields()
    {
        // Row 4 is "Document Client", and it moves to the end. After "add all", chosen row 9 is
        // "Cod Agent": five starting fields, then Document Client, Tip Client, Categorie Client,
        // Cod Client, Cod Agent.
        w().lstDeSel->setCurrentRow(4);
        QTest::mouseClick(w().cmdNew, Qt::LeftButton);
        QCOMPARE(items(w().lstSel).last(), QStringLiteral("Document Client"));
        QTest::mouseClick(w().cmdNewAll, Qt::LeftButton);
        QCOMPARE(w().lstDeSel->count(), 0);
        w().lstSel->setCurrentRow(9);
        QTest::mouseClick(w().cmdREmove, Qt::LeftButton);
        QCOMPARE(items(w().lstDeSel), QStringList{u"Cod Agent"_s});
        QTest::mouseClick(w().cmdREmoveAll, Qt::LeftButton);
        QCOMPARE(w().lstSel->count(), 0);
        QCOMPARE(w().lstDeSel->count(), 10);
    }
};

int main(int argc, char **argv)
{
    // Without a chosen platform the tests run on the offscreen one, so no display is needed. A
    // platform given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before the test object and any widget are built.
    QApplication app(argc, argv);
    WindowKeysTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowKeysTest.moc"
