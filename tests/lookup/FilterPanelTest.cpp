// The filter fields and the lookup grid driven by real key events on a window holding the controls.
#include "LookupFixture.h"
#include "ScriptedMesaje.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "lookup/FilterPanel.h"
#include "lookup/LookupGridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using lookup::Field;

namespace {

// The order here is the panel's field order: fieldNamed turns a position in this list into a Field
// value, and Window lays the edits out in the same order, so reordering this list changes both.
const QStringList kFieldNames = {
    u"txtProducator"_s,     u"txtTipProdus"_s, u"txtGrupaProdus"_s,
    u"txtSubGrupaProdus"_s, u"txtCodProdus"_s, u"txtTipClient"_s,
    u"txtCatClient"_s,      u"txtCodClient"_s, u"txtCodAgent"_s,
};

// Callers pass only names taken from kFieldNames; indexOf gives -1 for any other name, and that -1
// would be cast as well.
Field fieldNamed(const QString &name)
{
    return static_cast<Field>(kFieldNames.indexOf(name));
}

// The controls the panel attaches to, named and typed as the window makes them.
struct Window
{
    // Every control below is created as a child of root, so root owns them and deletes them when
    // the Window goes.
    QWidget root;
    QFrame *frmEnable = new QFrame(&root);
    QComboBox *cmbTipRaport = new QComboBox(frmEnable);
    QComboBox *cmbGrDAta = new QComboBox(frmEnable);
    QComboBox *cmbCategorie = new QComboBox(frmEnable);
    // The panel reaches this list through the name cmbDepozit even though the member name suggests
    // a combo box; targets expects it as the forward stop after the client field.
    QListWidget *cmbDepozit = new QListWidget(frmEnable);
    QComboBox *cmbValuta = new QComboBox(frmEnable);
    QGroupBox *fraGrid = new QGroupBox(u"Alege Produse"_s, &root);
    QTableView *grid = new QTableView(fraGrid);
    QPushButton *cmdViz = new QPushButton(u"Filtreaza &Date"_s, &root);
    QPushButton *command1 = new QPushButton(u"&Seteaza Imprimanta"_s, &root);
    // Counts real clicked signals from cmdViz, so gridShown can show that the button does nothing
    // while the grid is open and works again once it closes.
    int vizClicks = 0;

    Window()
    {
        // The layout order matches the order targets walks: report type, date grouping, producer,
        // category, the product and client edits, the warehouse list after the client, the agent,
        // then the currency box.
        root.resize(800, 700);
        frmEnable->setObjectName(u"frmEnable"_s);
        frmEnable->setGeometry(0, 40, 800, 660);
        auto *layout = new QVBoxLayout(frmEnable);
        cmbTipRaport->setObjectName(u"cmbTipRaport"_s);
        cmbGrDAta->setObjectName(u"cmbGrDAta"_s);
        cmbGrDAta->addItems({u"Zi"_s, u"Luna"_s});
        layout->addWidget(cmbTipRaport);
        layout->addWidget(cmbGrDAta);
        // Only the producer edit comes before the category combo, so the category sits between
        // producer and product type, as the producer and type rows of targets expect.
        for (const QString &name : kFieldNames.mid(0, 1)) {
            auto *edit = new QLineEdit(frmEnable);
            edit->setObjectName(name);
            layout->addWidget(edit);
        }
        cmbCategorie->setObjectName(u"cmbCategorie"_s);
        // Index 0 is the empty item; the tests use indices 3, 4, 5 and 9, and the producer cascade
        // resets the box to 0.
        cmbCategorie->addItems(
            {QString(), u"Materiale Stocate cu NIR"_s, u"Materiale Stocate fara NIR"_s,
             u"Materiale Nestocate"_s, u"Produse Finite"_s, u"Produse Finite in Consignatie"_s,
             u"Servicii"_s, u"Alte Cheltuieli"_s, u"Mijloace Fixe"_s, u"Produse in Lohn"_s});
        layout->addWidget(cmbCategorie);
        for (const QString &name : kFieldNames.mid(1)) {
            auto *edit = new QLineEdit(frmEnable);
            edit->setObjectName(name);
            // The 30-character limit is what refusedCharactersAndLength checks, typing 35
            // characters and keeping 30; the producer edit, made in the loop above, gets no limit
            // here.
            edit->setMaxLength(30);
            layout->addWidget(edit);
            // The warehouse list goes straight after the client edit, so it is the client's
            // forward neighbour and the agent's backward neighbour.
            if (name == u"txtCodClient"_s)
                layout->addWidget(cmbDepozit);
        }
        cmbDepozit->setObjectName(u"cmbDepozit"_s);
        // The object name starts with a capital C, and every focus check compares against
        // CmbValuta spelled exactly this way.
        cmbValuta->setObjectName(u"CmbValuta"_s);
        layout->addWidget(cmbValuta);
        fraGrid->setObjectName(u"fraGrid"_s);
        // The frame starts hidden at the origin; gridShown expects the panel to show it at (10, 7)
        // when a lookup opens.
        fraGrid->setGeometry(0, 0, 480, 230);
        fraGrid->hide();
        // focused() reports this object name whenever the lookup grid holds the focus.
        grid->setObjectName(u"Grid"_s);
        grid->setGeometry(16, 16, 450, 190);
        cmdViz->setObjectName(u"cmdViz"_s);
        cmdViz->setGeometry(500, 5, 120, 30);
        command1->setObjectName(u"Command1"_s);
        command1->setGeometry(370, 5, 120, 30);
        QObject::connect(cmdViz, &QPushButton::clicked, [this] { ++vizClicks; });
    }

    // Returns null when no QLineEdit has that name; cmbCategorie is a combo box, so code that
    // focuses it looks it up as a QWidget instead.
    QLineEdit *field(const QString &name) const { return root.findChild<QLineEdit *>(name); }
};

// Records what the panel asks of its host rather than acting on it, so the tests can count
// connection uses, exit confirmations and unloads, and can read the messages shown.
class TestHost : public lookup::Host
{
public:
    db::Connection database;
    QString soc;
    ScriptedMesaje mesaje;
    int confirmations = 0;
    int unloads = 0;
    int connectionUses = 0;

    // Each call is counted; typeAhead compares the count before and after filtering to show that
    // the in-grid search never goes back to the database.
    db::Connection &connection() override
    {
        ++connectionUses;
        return database;
    }
    // Tests set soc to a schema prefix such as main. or nosuch. to steer which tables the lookups
    // read; it stays empty otherwise.
    QString companyPrefix() override { return soc; }
    window::Mesaje &messages() override { return mesaje; }
    // Escape in a filter field should reach only this call; escape expects one confirmation and no
    // unload, since the test host never unloads by itself.
    void confirmExit() override { ++confirmations; }
    void unloadWindow() override { ++unloads; }
};

} // namespace

class FilterPanelTest : public QObject
{
    Q_OBJECT

private:
    // Holds both fixture databases for the whole run; the directory and its files are removed when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_file;
    // A second fixture built the same way but without the [Tip Client] table, used by the rows of
    // emptyOrFailingLookup that need that lookup to fail.
    QString m_missingClientTypes;
    // The window, host and panel are rebuilt for every test function in init and torn down in
    // cleanup, so no state leaks between tests.
    std::unique_ptr<Window> w;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<lookup::FilterPanel> panel;

    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the window handle, so they take the normal event path to whichever widget has
        // focus and pass through any filters the panel installed.
        QTest::keyClick(w->root.windowHandle(), Qt::Key(k), modifiers);
    }
    void type(const QString &text)
    {
        // Each character becomes a single key click, so the panel sees the same key events a user
        // would produce.
        for (QChar c : text)
            QTest::keyClick(w->root.windowHandle(), c.toLatin1());
    }
    QString focused() const
    {
        QWidget *widget = QApplication::focusWidget();
        // An empty name means that no widget has the focus.
        return widget ? widget->objectName() : QString();
    }
    QLineEdit *edit(const QString &name) const { return w->field(name); }
    // A value taken from the grid: the text with its flag cleared.
    void chosen(const QString &name, const QString &text)
    {
        // setText alone can start the cascade, emptying the fields below this one, so tests that
        // need several chosen values fill them from the top down.
        edit(name)->setText(text);
        panel->setDataChanged(fieldNamed(name), false);
    }
    void focusOn(QWidget *widget)
    {
        // Focus changes arrive asynchronously, so QTRY_COMPARE waits until the widget really holds
        // the focus before any key is sent.
        widget->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }
    // Opens the lookup of a field holding the given text, steps down the rows and presses Enter.
    void chooseRow(const QString &name, const QString &ownText, int downs,
                   const QStringList &presetBelow = {})
    {
        focusOn(edit(name));
        edit(name)->setText(ownText);
        for (const QString &below : presetBelow)
            chosen(below, u"K"_s);
        key(Qt::Key_Return);
        QVERIFY(panel->isGridShown());
        for (int i = 0; i < downs; ++i)
            key(Qt::Key_Down);
        key(Qt::Key_Return);
    }

private slots:
    // Both databases are built once for the run; the second loses its client type table so that
    // lookup fails there.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(u"lookup.db"_s);
        lookupfixture::build(m_file);
        m_missingClientTypes = m_dir.filePath(u"no-client-types.db"_s);
        lookupfixture::build(m_missingClientTypes);
        lookupfixture::execAll(m_missingClientTypes, {u"DROP TABLE [Tip Client]"_s});
    }

    // Each test gets a new window, a new host on the embedded SQLite3 driver and a new panel; it
    // waits for the window to become active so key events reach it, and starts with the focus on
    // the report type combo, outside every filter field.
    void init()
    {
        w = std::make_unique<Window>();
        host = std::make_unique<TestHost>();
        host->database.setConnectionString(u"Driver=SQLite3;Database="_s + m_file);
        host->database.open();
        panel = std::make_unique<lookup::FilterPanel>(&w->root, *host);
        w->root.show();
        QVERIFY(QTest::qWaitForWindowActive(&w->root));
        focusOn(w->cmbTipRaport);
    }

    // The panel is released first because it was built on both the window and the host; the host,
    // whose connection the panel uses, goes last.
    void cleanup()
    {
        panel.reset();
        w.reset();
        host.reset();
    }

    // Columns: the control that changes, the fields that must end empty, the fields whose
    // DataChanged flag must end set, the selected codes that must be cleared, and the category
    // index expected afterwards.
    void cascade_data()
    {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QStringList>("flagged");
        QTest::addColumn<QStringList>("codesCleared");
        QTest::addColumn<int>("category");

        const QStringList products = {u"txtTipProdus"_s, u"txtGrupaProdus"_s,
                                      u"txtSubGrupaProdus"_s, u"txtCodProdus"_s};
        // Changing the producer empties the four product fields, flags them and the producer
        // itself, clears the product code and resets the category from 3 back to the empty item 0.
        QTest::newRow("producer") << u"txtProducator"_s << products
                                  << (QStringList{u"txtProducator"_s} + products)
                                  << QStringList{u"CodProdusSel"_s} << 0;
        // A category change empties and flags the whole product chain; the expected index is 5
        // only because the change itself sets it to 5.
        QTest::newRow("category") << u"cmbCategorie"_s << products << products
                                  << QStringList{u"CodProdusSel"_s} << 5;
        // From the product type down, a change empties only the fields below it and flags those
        // plus itself; for the type that is group, subgroup and product emptied and all four
        // flagged.
        QTest::newRow("type") << u"txtTipProdus"_s << products.mid(1) << products
                              << QStringList{u"CodProdusSel"_s} << 3;
        QTest::newRow("group") << u"txtGrupaProdus"_s << products.mid(2) << products.mid(1)
                               << QStringList{u"CodProdusSel"_s} << 3;
        QTest::newRow("subgroup") << u"txtSubGrupaProdus"_s << products.mid(3) << products.mid(2)
                                  << QStringList{u"CodProdusSel"_s} << 3;
        QTest::newRow("product") << u"txtCodProdus"_s << QStringList{} << products.mid(3)
                                 << QStringList{u"CodProdusSel"_s} << 3;
        // The client branch is separate from the product chain: type and category of client each
        // empty only the client code field and clear the selected client.
        QTest::newRow("client type") << u"txtTipClient"_s << QStringList{u"txtCodClient"_s}
                                     << QStringList{u"txtTipClient"_s, u"txtCodClient"_s}
                                     << QStringList{u"CodClientSel"_s} << 3;
        QTest::newRow("client category") << u"txtCatClient"_s << QStringList{u"txtCodClient"_s}
                                         << QStringList{u"txtCatClient"_s, u"txtCodClient"_s}
                                         << QStringList{u"CodClientSel"_s} << 3;
        QTest::newRow("client") << u"txtCodClient"_s << QStringList{}
                                << QStringList{u"txtCodClient"_s} << QStringList{u"CodClientSel"_s}
                                << 3;
        QTest::newRow("agent") << u"txtCodAgent"_s << QStringList{} << QStringList{u"txtCodAgent"_s}
                               << QStringList{u"CodAgentSel"_s} << 3;
    }

    // Every field is filled top-down through chosen, so each later fill cannot empty an earlier
    // one, with V plus the three letters after txt in its name: txtTipProdus gets VTip and
    // txtCatClient gets VCat.
    void cascade()
    {
        QFETCH(QString, changed);
        QFETCH(QStringList, emptied);
        QFETCH(QStringList, flagged);
        QFETCH(QStringList, codesCleared);
        QFETCH(int, category);

        chosen(u"txtProducator"_s, u"VPro"_s);
        w->cmbCategorie->setCurrentIndex(3);
        for (const QString &name : kFieldNames.mid(1))
            chosen(name, u"V"_s + name.mid(3, 3));
        // Confirms the producer value survived all the fills below it.
        QCOMPARE(edit(u"txtProducator"_s)->text(), u"VPro"_s);
        // The codes are set after the fills, because each chosen above can itself run a cascade
        // that clears the selected codes.
        panel->setCodProducatorSel(u"PR"_s);
        panel->setCodProdusSel(u"P"_s);
        panel->setCodClientSel(u"M"_s);
        panel->setCodAgentSel(u"A"_s);

        // The category is changed by index since it is a combo box with no free text.
        if (changed == u"cmbCategorie"_s)
            w->cmbCategorie->setCurrentIndex(5);
        else
            edit(changed)->setText(u"new"_s);

        for (const QString &name : kFieldNames) {
            // Worked case for the group row: txtGrupaProdus reads new, subgroup and product read
            // empty, and every other field keeps its V value such as VTip.
            const QString expected = name == changed          ? u"new"_s
                                     : emptied.contains(name) ? QString()
                                                              : u"V"_s + name.mid(3, 3);
            QCOMPARE(edit(name)->text(), expected);
            QCOMPARE(panel->DataChanged(fieldNamed(name)), flagged.contains(name));
        }
        QCOMPARE(w->cmbCategorie->currentIndex(), category);
        // The producer code survives every change; the chosen product, client and agent do not.
        QCOMPARE(panel->CodProducatorSel(), u"PR"_s);
        QCOMPARE(panel->CodProdusSel(),
                 codesCleared.contains(u"CodProdusSel"_s) ? QString() : u"P"_s);
        QCOMPARE(panel->CodClientSel(),
                 codesCleared.contains(u"CodClientSel"_s) ? QString() : u"M"_s);
        QCOMPARE(panel->CodAgentSel(),
                 codesCleared.contains(u"CodAgentSel"_s) ? QString() : u"A"_s);
    }

    // The typed string holds a quote, semicolon, percent sign, comma, double quote and space; all
    // are refused in every field while letters and the slash get through.
    void refusedCharactersAndLength()
    {
        for (const QString &name : kFieldNames) {
            focusOn(edit(name));
            type(u"a'b;c%d,e\"f g/h"_s);
            QCOMPARE(edit(name)->text(), u"abcdefg/h"_s);
        }
        QLineEdit *group = edit(u"txtGrupaProdus"_s);
        focusOn(group);
        group->clear();
        // Thirty-five characters typed into the group edit leave thirty, the limit Window sets.
        type(QString(35, u'x'));
        QCOMPARE(group->text(), QString(30, u'x'));
    }

    // Columns: the field, its forward neighbour, and its backward neighbour; the ends leave the
    // filter fields for cmbGrDAta and CmbValuta.
    void targets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("forward");
        QTest::addColumn<QString>("backward");
        QTest::newRow("producer") << u"txtProducator"_s << u"cmbCategorie"_s << u"cmbGrDAta"_s;
        QTest::newRow("type") << u"txtTipProdus"_s << u"txtGrupaProdus"_s << u"cmbCategorie"_s;
        QTest::newRow("group") << u"txtGrupaProdus"_s << u"txtSubGrupaProdus"_s
                               << u"txtTipProdus"_s;
        QTest::newRow("subgroup") << u"txtSubGrupaProdus"_s << u"txtCodProdus"_s
                                  << u"txtGrupaProdus"_s;
        QTest::newRow("product") << u"txtCodProdus"_s << u"txtTipClient"_s
                                 << u"txtSubGrupaProdus"_s;
        QTest::newRow("client type") << u"txtTipClient"_s << u"txtCatClient"_s << u"txtCodProdus"_s;
        QTest::newRow("client category")
            << u"txtCatClient"_s << u"txtCodClient"_s << u"txtTipClient"_s;
        QTest::newRow("client") << u"txtCodClient"_s << u"cmbDepozit"_s << u"txtCatClient"_s;
        QTest::newRow("agent") << u"txtCodAgent"_s << u"CmbValuta"_s << u"cmbDepozit"_s;
    }

    // A chosen or empty field is left by every forward key and every backward key, Shift+Tab
    // among the backward ones.
    void targets()
    {
        QFETCH(QString, name);
        QFETCH(QString, forward);
        QFETCH(QString, backward);
        // Right leaves at once here because the field is empty, so the caret already stands at the
        // end.
        for (int k : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Right}) {
            focusOn(edit(name));
            key(k);
            QCOMPARE(focused(), forward);
        }
        // Shift+Tab can arrive either as Backtab or as Tab with Shift, so both forms are checked.
        const std::pair<int, Qt::KeyboardModifiers> backwardKeys[] = {
            {Qt::Key_Up, Qt::NoModifier},
            {Qt::Key_Left, Qt::NoModifier},
            {Qt::Key_Backtab, Qt::ShiftModifier},
            {Qt::Key_Tab, Qt::ShiftModifier},
        };
        for (const auto &[k, modifiers] : backwardKeys) {
            focusOn(edit(name));
            key(k, modifiers);
            QCOMPARE(focused(), backward);
        }
        // A chosen value, with its flag clear, lets the field go on the first key and keeps its
        // text.
        chosen(name, u"abc"_s);
        focusOn(edit(name));
        key(Qt::Key_Down);
        QCOMPARE(focused(), forward);
        QCOMPARE(edit(name)->text(), u"abc"_s);
    }

    void chosenValueRule()
    {
        QLineEdit *group = edit(u"txtGrupaProdus"_s);
        focusOn(group);
        // Typing ab sets the flag; the first Down then empties the field, clears the flag and
        // keeps the focus, and only the second Down moves on.
        type(u"ab"_s);
        QVERIFY(panel->DataChanged(Field::GrupaProdus));
        key(Qt::Key_Down);
        QCOMPARE(group->text(), QString());
        QCOMPARE(focused(), u"txtGrupaProdus"_s);
        QVERIFY(!panel->DataChanged(Field::GrupaProdus));
        key(Qt::Key_Down);
        QCOMPARE(focused(), u"txtSubGrupaProdus"_s);

        // A field emptied by the cascade needs one key to clear its flag before it lets go.
        chosen(u"txtGrupaProdus"_s, u"AB1"_s);
        chosen(u"txtSubGrupaProdus"_s, u"S1"_s);
        // Setting the group text runs the cascade, which empties the subgroup and sets its flag
        // even though nobody typed there.
        group->setText(u"AB2"_s);
        QCOMPARE(edit(u"txtSubGrupaProdus"_s)->text(), QString());
        QVERIFY(panel->DataChanged(Field::SubGrupaProdus));
        focusOn(edit(u"txtSubGrupaProdus"_s));
        // The first Shift+Tab only clears the cascade's flag; the second one leaves.
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), u"txtSubGrupaProdus"_s);
        QVERIFY(!panel->DataChanged(Field::SubGrupaProdus));
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), u"txtGrupaProdus"_s);

        // The cleared edited text cascades: retyping the type empties what stood below it.
        chosen(u"txtTipProdus"_s, u"T0"_s);
        chosen(u"txtGrupaProdus"_s, u"AB1"_s);
        focusOn(edit(u"txtTipProdus"_s));
        // End puts the caret after T0, so the x is appended and the edit counts as typed, which
        // empties the group below.
        key(Qt::Key_End);
        type(u"x"_s);
        QCOMPARE(group->text(), QString());
        // Up on the flagged type field empties it and keeps the focus, as Down did for the group.
        key(Qt::Key_Up);
        QCOMPARE(edit(u"txtTipProdus"_s)->text(), QString());
        QCOMPARE(focused(), u"txtTipProdus"_s);
    }

    void caretEdges()
    {
        QLineEdit *group = edit(u"txtGrupaProdus"_s);
        chosen(u"txtGrupaProdus"_s, u"abc"_s);

        // Just after the focus arrives the whole text is selected: Left leaves, Right only moves.
        focusOn(group);
        QCOMPARE(group->selectedText(), u"abc"_s);
        // With the whole text selected, Left leaves for the field above at once.
        key(Qt::Key_Left);
        QCOMPARE(focused(), u"txtTipProdus"_s);

        focusOn(group);
        // Right first collapses the selection to the end, caret 3 of abc, and only a second Right
        // leaves.
        key(Qt::Key_Right);
        QCOMPARE(focused(), u"txtGrupaProdus"_s);
        QCOMPARE(group->cursorPosition(), 3);
        key(Qt::Key_Right);
        QCOMPARE(focused(), u"txtSubGrupaProdus"_s);

        focusOn(group);
        // With the caret inside the text, both arrows just move it; Left leaves only from position
        // 0, and the text stays abc throughout.
        group->setCursorPosition(1);
        key(Qt::Key_Right);
        QCOMPARE(focused(), u"txtGrupaProdus"_s);
        QCOMPARE(group->cursorPosition(), 2);
        group->setCursorPosition(1);
        key(Qt::Key_Left);
        QCOMPARE(focused(), u"txtGrupaProdus"_s);
        QCOMPARE(group->cursorPosition(), 0);
        key(Qt::Key_Left);
        QCOMPARE(focused(), u"txtTipProdus"_s);
        QCOMPARE(group->text(), u"abc"_s);
    }

    void focusColours()
    {
        QLineEdit *group = edit(u"txtGrupaProdus"_s);
        // Unfocused fields are drawn with green text on black; the focused control, combo box
        // included, gets a base of (64, 64, 64), and it returns to black when the focus moves on.
        QCOMPARE(group->palette().color(QPalette::Base), QColor(0, 0, 0));
        QCOMPARE(group->palette().color(QPalette::Text), QColor(0, 255, 0));
        focusOn(group);
        QCOMPARE(group->palette().color(QPalette::Base), QColor(64, 64, 64));
        focusOn(w->cmbCategorie);
        QCOMPARE(group->palette().color(QPalette::Base), QColor(0, 0, 0));
        QCOMPARE(w->cmbCategorie->palette().color(QPalette::Base), QColor(64, 64, 64));
        focusOn(group);
        QCOMPARE(w->cmbCategorie->palette().color(QPalette::Base), QColor(0, 0, 0));
    }

    // Escape asks before leaving in every filter field, the producer included; nothing unloads
    // without the question.
    void escape_data()
    {
        QTest::addColumn<QString>("name");
        // One row per filter edit, plus the category combo.
        for (const QString &name : kFieldNames)
            QTest::newRow(qPrintable(name)) << name;
        QTest::newRow("cmbCategorie") << u"cmbCategorie"_s;
    }

    void escape()
    {
        QFETCH(QString, name);
        // Looked up as a QWidget because cmbCategorie is not a QLineEdit.
        focusOn(w->root.findChild<QWidget *>(name));
        key(Qt::Key_Escape);
        QCOMPARE(host->confirmations, 1);
        QCOMPARE(host->unloads, 0);
    }

    void categoryKeys()
    {
        // Moving the category to 4 empties the product type, as any category change does.
        chosen(u"txtTipProdus"_s, u"T0"_s);
        w->cmbCategorie->setCurrentIndex(4);
        QCOMPARE(edit(u"txtTipProdus"_s)->text(), QString());
        chosen(u"txtTipProdus"_s, u"T3"_s);
        focusOn(w->cmbCategorie);
        // Delete returns the category to the empty item 0, runs the same cascade and keeps the
        // focus in the combo.
        key(Qt::Key_Delete);
        QCOMPARE(w->cmbCategorie->currentIndex(), 0);
        QCOMPARE(edit(u"txtTipProdus"_s)->text(), QString());
        QCOMPARE(focused(), u"cmbCategorie"_s);

        // Down steps through the items while there is one below; at the last item, 9, it leaves
        // for the type field and the index stays 9.
        key(Qt::Key_Down);
        QCOMPARE(w->cmbCategorie->currentIndex(), 1);
        QCOMPARE(focused(), u"cmbCategorie"_s);
        w->cmbCategorie->setCurrentIndex(9);
        key(Qt::Key_Down);
        QCOMPARE(focused(), u"txtTipProdus"_s);
        QCOMPARE(w->cmbCategorie->currentIndex(), 9);

        for (int k : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Right}) {
            focusOn(w->cmbCategorie);
            key(k);
            QCOMPARE(focused(), u"txtTipProdus"_s);
        }
        // Left and Shift+Tab go back to the producer without touching the index; Up goes back as
        // well when the empty item is current.
        focusOn(w->cmbCategorie);
        key(Qt::Key_Left);
        QCOMPARE(focused(), u"txtProducator"_s);
        focusOn(w->cmbCategorie);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), u"txtProducator"_s);
        QCOMPARE(w->cmbCategorie->currentIndex(), 9);
        w->cmbCategorie->setCurrentIndex(0);
        focusOn(w->cmbCategorie);
        key(Qt::Key_Up);
        QCOMPARE(focused(), u"txtProducator"_s);
    }

    void gridShown()
    {
        // Return in an empty group field opens the full lookup: the form is disabled, the frame
        // takes the lookup's title and moves to (10, 7), and the grid gets the focus.
        focusOn(edit(u"txtGrupaProdus"_s));
        key(Qt::Key_Return);
        QVERIFY(panel->isGridShown());
        QVERIFY(!w->frmEnable->isEnabled());
        QCOMPARE(w->fraGrid->title(), u"Grupa Produs"_s);
        QCOMPARE(panel->gridTag(), u"Grupa Produs"_s);
        QCOMPARE(w->fraGrid->pos(), QPoint(10, 7));
        QCOMPARE(focused(), u"Grid"_s);
        const lookup::LookupGridModel &model = panel->gridModel();
        // Row 0 of textMatrix holds the column titles and rowCount counts only data rows, so the
        // four groups sit at rows 1 to 4 and textMatrix(4, 2) is the fourth group's description.
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.textMatrix(0, 1), u"Grupa Produs"_s);
        QCOMPARE(model.textMatrix(0, 2), u"Descriere"_s);
        QCOMPARE(model.textMatrix(3, 1), u"O'K"_s);
        QCOMPARE(model.textMatrix(4, 2), u"Diverse"_s);
        QCOMPARE(w->grid->model()->headerData(1, Qt::Horizontal).toString(), u"Grupa Produs"_s);
        QCOMPARE(w->grid->currentIndex().column(), 1);
        // Column 0 is given a width of 1, leaving the code and description columns at 113 and 313.
        QCOMPARE(w->grid->columnWidth(0), 1);
        QCOMPARE(w->grid->columnWidth(1), 113);
        QCOMPARE(w->grid->columnWidth(2), 313);
        QVERIFY(host->mesaje.calls.isEmpty());

        // The grid keeps the focus and the two outer buttons do nothing until it closes.
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"Grid"_s);
        // While the grid is open, neither Tab nor an explicit setFocus takes the focus from it,
        // and a click on cmdViz emits nothing.
        w->cmdViz->setFocus();
        QCOMPARE(focused(), u"Grid"_s);
        QTest::mouseClick(w->cmdViz, Qt::LeftButton);
        QCOMPARE(w->vizClicks, 0);
        key(Qt::Key_Escape);
        QVERIFY(!panel->isGridShown());
        QTest::mouseClick(w->cmdViz, Qt::LeftButton);
        QCOMPARE(w->vizClicks, 1);
    }

    // The product type lookup uses its own widths, 260 and 167, and its second column holds the
    // product category, with texts matching the category combo's items.
    void typeColumnWidths()
    {
        focusOn(edit(u"txtTipProdus"_s));
        key(Qt::Key_Return);
        QVERIFY(panel->isGridShown());
        QCOMPARE(w->grid->columnWidth(1), 260);
        QCOMPARE(w->grid->columnWidth(2), 167);
        QCOMPARE(panel->gridModel().textMatrix(0, 2), u"Categorie Produs"_s);
        QCOMPARE(panel->gridModel().textMatrix(1, 2), u"Materiale Stocate cu NIR"_s);
    }

    // Columns: the field, its text before Enter, how many Down presses follow, the expected text
    // after the choice, the expected selected code (empty where the field keeps none), where the
    // focus goes next, and the fields below that must be emptied.
    void choice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ownText");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("emptied");
        const QStringList client = {u"txtCodClient"_s};
        // Worked case: with an empty group field the grid starts on AB1, and one Down moves to
        // AB2, which becomes the field's text.
        QTest::newRow("group") << u"txtGrupaProdus"_s << QString() << 1 << u"AB2"_s << QString()
                               << u"txtSubGrupaProdus"_s
                               << QStringList{u"txtSubGrupaProdus"_s, u"txtCodProdus"_s};
        QTest::newRow("subgroup") << u"txtSubGrupaProdus"_s << u"/"_s << 5 << u"SQ"_s << QString()
                                  << u"txtCodProdus"_s << QStringList{u"txtCodProdus"_s};
        // The slash in ab/ stands for any characters, so the first matching row, Ab lung with code
        // P03, is taken with no Down at all.
        QTest::newRow("product") << u"txtCodProdus"_s << u"ab/"_s << 0 << u"Ab lung"_s << u"P03"_s
                                 << u"txtTipClient"_s << QStringList{};
        QTest::newRow("producer") << u"txtProducator"_s << u"ab"_s << 1 << u"Abc Trade"_s
                                  << u"PR2"_s << u"cmbCategorie"_s
                                  << QStringList{u"txtTipProdus"_s, u"txtGrupaProdus"_s,
                                                 u"txtSubGrupaProdus"_s, u"txtCodProdus"_s};
        QTest::newRow("client type") << u"txtTipClient"_s << QString() << 1 << u"EN"_s << QString()
                                     << u"txtCatClient"_s << client;
        QTest::newRow("client category") << u"txtCatClient"_s << QString() << 2 << u"D1"_s
                                         << QString() << u"txtCodClient"_s << client;
        QTest::newRow("client") << u"txtCodClient"_s << u"ion/"_s << 0 << u"Ion"_s << u"M3"_s
                                << u"cmbDepozit"_s << QStringList{};
        QTest::newRow("agent") << u"txtCodAgent"_s << QString() << 2 << u"Popescu"_s << u"2"_s
                               << u"CmbValuta"_s << QStringList{};
        QTest::newRow("product type")
            << u"txtTipProdus"_s << QString() << 3 << u"T7"_s << QString() << u"txtGrupaProdus"_s
            << QStringList{u"txtGrupaProdus"_s, u"txtSubGrupaProdus"_s, u"txtCodProdus"_s};
    }

    // Each choice writes the row back, clears the flag, empties what hangs below, moves on.
    void choice()
    {
        QFETCH(QString, name);
        QFETCH(QString, ownText);
        QFETCH(int, downs);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, next);
        QFETCH(QStringList, emptied);

        // A witness in the other branch shows that nothing outside the chain is touched.
        const bool clientSide = name.contains(u"Client"_s) || name == u"txtCodAgent"_s;
        const QString witness = clientSide ? u"txtCodProdus"_s : u"txtCodAgent"_s;
        chosen(witness, u"W"_s);
        // The emptied fields are passed as presetBelow, so they hold K before the choice and must
        // be empty afterwards.
        chooseRow(name, ownText, downs, emptied);
        QVERIFY(!panel->isGridShown());
        QVERIFY(w->frmEnable->isEnabled());
        QCOMPARE(edit(name)->text(), text);
        QVERIFY(!panel->DataChanged(fieldNamed(name)));
        const QString codes[] = {panel->CodProducatorSel(), panel->CodProdusSel(),
                                 panel->CodClientSel(), panel->CodAgentSel()};
        // With a code, exactly one of the four selected codes holds it, e.g. the agent row leaves
        // only CodAgentSel equal to 2; without one, all four stay empty and the count of empty
        // codes is 4.
        QCOMPARE(int(std::count(std::begin(codes), std::end(codes), code)), code.isEmpty() ? 4 : 1);
        QCOMPARE(focused(), next);
        // The search typed in the grid is reset once a row is chosen.
        QVERIFY(panel->textCautare().isEmpty());
        for (const QString &below : emptied) {
            QCOMPARE(edit(below)->text(), QString());
            QVERIFY(panel->DataChanged(fieldNamed(below)));
        }
        QCOMPARE(edit(witness)->text(), u"W"_s);
    }

    void choiceEmptiesBelowOnlyWhereItMust()
    {
        chosen(u"txtTipProdus"_s, u"T0"_s);
        chosen(u"txtGrupaProdus"_s, u"AB1"_s);
        chosen(u"txtSubGrupaProdus"_s, u"S1"_s);
        chosen(u"txtCodProdus"_s, u"Surub M6"_s);
        panel->setCodProdusSel(u"P01"_s);

        // The same product type again runs no cascade: the group below stays.
        focusOn(edit(u"txtTipProdus"_s));
        // The first Return opens the type lookup and the second takes the row the grid starts on;
        // the focus then moves to the group field for the next step.
        key(Qt::Key_Return);
        key(Qt::Key_Return);
        QCOMPARE(edit(u"txtTipProdus"_s)->text(), u"T0"_s);
        QCOMPARE(edit(u"txtGrupaProdus"_s)->text(), u"AB1"_s);
        QCOMPARE(edit(u"txtCodProdus"_s)->text(), u"Surub M6"_s);

        // The same group again still empties subgroup and product.
        key(Qt::Key_Return);
        // Row 1 of the group lookup opened from AB1 is AB1 itself, so the following Return chooses
        // the same group again.
        QCOMPARE(panel->gridModel().textMatrix(1, 1), u"AB1"_s);
        key(Qt::Key_Return);
        QCOMPARE(edit(u"txtGrupaProdus"_s)->text(), u"AB1"_s);
        QVERIFY(!panel->DataChanged(Field::GrupaProdus));
        QCOMPARE(edit(u"txtSubGrupaProdus"_s)->text(), QString());
        QCOMPARE(edit(u"txtCodProdus"_s)->text(), QString());
        QVERIFY(panel->DataChanged(Field::SubGrupaProdus));
        QCOMPARE(panel->CodProdusSel(), QString());
        QCOMPARE(focused(), u"txtSubGrupaProdus"_s);
    }

    void clickChooses()
    {
        focusOn(edit(u"txtCodAgent"_s));
        key(Qt::Key_Return);
        QVERIFY(panel->isGridShown());
        // A single click on a cell chooses its row, just as Enter does: the grid closes, the agent
        // code is set and the focus moves on.
        const QModelIndex second = w->grid->model()->index(1, 2);
        QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {},
                          w->grid->visualRect(second).center());
        QVERIFY(!panel->isGridShown());
        QCOMPARE(edit(u"txtCodAgent"_s)->text(), u"Pop"_s);
        QCOMPARE(panel->CodAgentSel(), u"1"_s);
        QCOMPARE(focused(), u"CmbValuta"_s);
    }

    void longChosenValueKeptWhole()
    {
        chooseRow(u"txtCodProdus"_s, u"surub/"_s, 1);
        // The chosen text, thirty-seven characters long, is longer than the edit's 30-character
        // limit and still arrives whole.
        QCOMPARE(edit(u"txtCodProdus"_s)->text(), u"Surub autoforant cap hexagonal zincat"_s);
        QCOMPARE(panel->CodProdusSel(), u"P11"_s);
    }

    void escapeRestoresNothing()
    {
        chosen(u"txtCodProdus"_s, u"Ab lung"_s);
        panel->setCodProdusSel(u"P03"_s);
        focusOn(edit(u"txtCodProdus"_s));
        key(Qt::Key_Return);
        // Moving in the grid and typing a search before Escape must leave no trace: text, code and
        // flag stay as they were, and the search is cleared.
        key(Qt::Key_Down);
        type(u"s"_s);
        key(Qt::Key_Escape);
        QVERIFY(!panel->isGridShown());
        QVERIFY(w->frmEnable->isEnabled());
        QCOMPARE(focused(), u"txtCodProdus"_s);
        QCOMPARE(edit(u"txtCodProdus"_s)->text(), u"Ab lung"_s);
        QCOMPARE(panel->CodProdusSel(), u"P03"_s);
        QVERIFY(!panel->DataChanged(Field::CodProdus));
        QVERIFY(panel->textCautare().isEmpty());

        focusOn(edit(u"txtCodAgent"_s));
        // Typed text that opened a lookup stays as typed after Escape, keeps its flag, and sets no
        // code.
        type(u"pop/"_s);
        key(Qt::Key_Return);
        key(Qt::Key_Escape);
        QCOMPARE(edit(u"txtCodAgent"_s)->text(), u"pop/"_s);
        QVERIFY(panel->DataChanged(Field::CodAgent));
        QCOMPARE(panel->CodAgentSel(), QString());
    }

    void typeAhead()
    {
        focusOn(edit(u"txtGrupaProdus"_s));
        key(Qt::Key_Return);
        // The connection count is taken after the grid is open; filtering in the grid must not add
        // to it.
        const int uses = host->connectionUses;
        const lookup::LookupGridModel &model = panel->gridModel();

        struct Step
        {
            char typed;
            QString caption;
            QStringList codes;
        };
        const QStringList all = {u"AB1"_s, u"AB2"_s, u"O'K"_s, u"XAB"_s};
        // The search matches a prefix without regard to case, so a keeps AB1 and AB2 but not XAB;
        // z matches nothing, which drops the whole search, returns all rows and the plain title,
        // so the next o starts a new search.
        const Step steps[] = {
            {'a', u"Grupa Produs - a"_s, {u"AB1"_s, u"AB2"_s}},
            {'B', u"Grupa Produs - aB"_s, {u"AB1"_s, u"AB2"_s}},
            {'2', u"Grupa Produs - aB2"_s, {u"AB2"_s}},
            {'z', u"Grupa Produs"_s, all},
            {'o', u"Grupa Produs - o"_s, {u"O'K"_s}},
            {'\'', u"Grupa Produs - o'"_s, {u"O'K"_s}},
            {'k', u"Grupa Produs - o'k"_s, {u"O'K"_s}},
            // Backspace takes back the last character, down to an empty search and no further.
            {'\b', u"Grupa Produs - o'"_s, {u"O'K"_s}},
            {'\b', u"Grupa Produs - o"_s, {u"O'K"_s}},
            {'\b', u"Grupa Produs"_s, all},
            {'\b', u"Grupa Produs"_s, all},
        };
        for (const Step &step : steps) {
            QTest::keyClick(w->root.windowHandle(), step.typed);
            QCOMPARE(w->fraGrid->title(), step.caption);
            QStringList codes;
            // Data rows start at 1 because row 0 holds the titles.
            for (int r = 1; r <= model.rowCount(); ++r)
                codes << model.textMatrix(r, 1);
            QCOMPARE(codes, step.codes);
            QCOMPARE(focused(), u"Grid"_s);
            // After every key the grid's current row returns to the top.
            QCOMPARE(w->grid->currentIndex().row(), 0);
        }
        QVERIFY(panel->textCautare().isEmpty());

        // In the second column the search runs on the description.
        key(Qt::Key_Right);
        QCOMPARE(w->grid->currentIndex().column(), 2);
        // Only XAB's description, Diverse, starts with di, which is why choosing leaves XAB in the
        // field.
        type(u"di"_s);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(w->fraGrid->title(), u"Grupa Produs - di"_s);
        QCOMPARE(host->connectionUses, uses);
        key(Qt::Key_Return);
        QCOMPARE(edit(u"txtGrupaProdus"_s)->text(), u"XAB"_s);
        QVERIFY(panel->textCautare().isEmpty());
    }

    // Each field says what it looks up and how its text is matched: the first five match a
    // prefix, the four named by a whole name need the slash to stand for the rest.
    void tooltips()
    {
        // The four fields that need the slash to stand for the rest.
        const QStringList whole = {u"txtSubGrupaProdus"_s, u"txtCodProdus"_s, u"txtCodClient"_s,
                                   u"txtCodAgent"_s};
        for (const QString &name : kFieldNames) {
            const QString tip = edit(name)->toolTip();
            QVERIFY2(tip.contains(u"/ tine locul oricaror caractere"_s), qPrintable(name));
            QVERIFY2(tip.contains(u"Enter"_s), qPrintable(name));
            QCOMPARE(tip.contains(u"\"Stan/\" gaseste"_s), whole.contains(name));
            QCOMPARE(tip.contains(u"incep cu textul scris"_s), !whole.contains(name));
        }
        QVERIFY(edit(u"txtCodAgent"_s)->toolTip().startsWith(u"Agentul"_s));
        QVERIFY(edit(u"txtCatClient"_s)->toolTip().startsWith(u"Categoria de client"_s));
    }

    // A typing slip taken back with Backspace keeps the search, so Enter chooses the row typed.
    void backspaceCorrectsASlip()
    {
        focusOn(edit(u"txtGrupaProdus"_s));
        key(Qt::Key_Return);
        // ab1 narrows to one row, Backspace takes back the 1 and two rows return, and typing 2
        // then leaves AB2 alone for Enter.
        type(u"ab1"_s);
        QCOMPARE(panel->gridModel().rowCount(), 1);
        key(Qt::Key_Backspace);
        QCOMPARE(w->fraGrid->title(), u"Grupa Produs - ab"_s);
        QCOMPARE(panel->gridModel().rowCount(), 2);
        type(u"2"_s);
        QCOMPARE(panel->gridModel().rowCount(), 1);
        key(Qt::Key_Return);
        QCOMPARE(edit(u"txtGrupaProdus"_s)->text(), u"AB2"_s);
    }

    // The subgroup statement reads its description from inside a nested join, where SQLite names
    // the column "Descriere:1": the grid titles it as the statement does, and the search by that
    // column still runs. Rows are as high as their text and fifteen of them show at once.
    void subgroupTitlesAndVisibleRows()
    {
        focusOn(edit(u"txtSubGrupaProdus"_s));
        key(Qt::Key_Return);
        QVERIFY(panel->isGridShown());
        const lookup::LookupGridModel &model = panel->gridModel();
        QCOMPARE(model.textMatrix(0, 1), u"SubGrupa Produs"_s);
        QCOMPARE(model.textMatrix(0, 2), u"Descriere"_s);
        QCOMPARE(w->grid->model()->headerData(2, Qt::Horizontal).toString(), u"Descriere"_s);
        QCOMPARE(model.rowCount(), 6);
        key(Qt::Key_Right);
        // The space typed here is kept as part of the search, unlike in the filter edits, which
        // refuse spaces.
        type(u"sub a"_s);
        QCOMPARE(model.rowCount(), 2); // Sub ab, Sub abx
        // The frame title spells Subgrupa differently from the column title SubGrupa in the first
        // row of the matrix, and the test holds both spellings.
        QCOMPARE(w->fraGrid->title(), u"Subgrupa Produs - sub a"_s);

        // A row must be at least one line of text high and under two, and the viewport must hold
        // fifteen such rows while the grid stays inside its frame.
        const int rowHeight = w->grid->rowHeight(0);
        QVERIFY(rowHeight >= w->grid->fontMetrics().height());
        QVERIFY(rowHeight < 2 * w->grid->fontMetrics().height());
        QVERIFY2(w->grid->viewport()->height() >= 15 * rowHeight,
                 qPrintable(
                     u"%1 px for rows of %2"_s.arg(w->grid->viewport()->height()).arg(rowHeight)));
        QVERIFY(w->fraGrid->rect().contains(w->grid->geometry()));
        key(Qt::Key_Escape);
    }

    // Columns: the field, its text, the schema prefix, the connection string start, and the
    // expected message box title and text.
    void emptyOrFailingLookup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ownText");
        QTest::addColumn<QString>("soc");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString embedded = u"Driver=SQLite3;Database="_s;
        // The same fixture reached through the SQLite ODBC driver instead of the embedded one.
        const QString odbc = u"Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database="_s;
        const QString none = u"Nu s-au gasit inregistrari !!"_s;
        QTest::newRow("no agent") << u"txtCodAgent"_s << u"zzz"_s << QString() << embedded
                                  << u"Agenti"_s << none;
        QTest::newRow("no group") << u"txtGrupaProdus"_s << u"q"_s << QString() << embedded
                                  << u"Grupa Produs"_s << none;
        // main. is SQLite's name for the main database, so prefixed table names still resolve; t2
        // simply matches no product type.
        QTest::newRow("product types, prefix main.") << u"txtTipProdus"_s << u"t2"_s << u"main."_s
                                                     << embedded << u"Tipuri Produse"_s << none;
        // A table the login cannot read fails; the failure is shown, not taken for no rows.
        QTest::newRow("missing producers table")
            << u"txtProducator"_s << QString() << u"nosuch."_s << embedded << u"Producatori"_s
            << u"208 Invalid object name 'CPP'."_s;
        // A connection string ending in missing tells the test to reopen on the fixture without
        // the client type table, failing under both drivers with the same message.
        QTest::newRow("missing client types, embedded")
            << u"txtTipClient"_s << QString() << QString() << embedded + u"missing"_s
            << u"Tip Client"_s << u"208 Invalid object name 'Tip Client'."_s;
        QTest::newRow("missing client types, ODBC")
            << u"txtTipClient"_s << u"E"_s << QString() << odbc + u"missing"_s << u"Tip Client"_s
            << u"208 Invalid object name 'Tip Client'."_s;
    }

    void emptyOrFailingLookup()
    {
        QFETCH(QString, name);
        QFETCH(QString, ownText);
        QFETCH(QString, soc);
        QFETCH(QString, connection);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // chop(7) removes the word missing, leaving the driver prefix, and the second fixture's
        // path is appended.
        if (connection.endsWith(u"missing"_s)) {
            connection.chop(7);
            host->database.setConnectionString(connection + m_missingClientTypes);
            host->database.open();
        }
        host->soc = soc;
        focusOn(edit(name));
        edit(name)->setText(ownText);
        key(Qt::Key_Return);
        // Neither an empty result nor a failing query opens the grid: the form stays enabled, the
        // focus stays in the field, its text is untouched, and exactly one message box is shown.
        QVERIFY(!panel->isGridShown());
        QVERIFY(w->frmEnable->isEnabled());
        QCOMPARE(focused(), name);
        QCOMPARE(host->mesaje.calls.size(), 1);
        const ScriptedMesaje::Call call = host->mesaje.calls.front();
        QCOMPARE(call.text, message);
        QCOMPARE(call.icon, 16);
        QCOMPARE(call.buttons, 0);
        QCOMPARE(call.title, title);
        QCOMPARE(call.x, 0);
        QCOMPARE(call.y, 0);
        QCOMPARE(edit(name)->text(), ownText);
    }

    void prefixedLookupsShowRows()
    {
        // With the main. prefix the lookups still return rows: the producer search z finds Zeta
        // with code PR3, and the product type grid shows two rows.
        host->soc = u"main."_s;
        chooseRow(u"txtProducator"_s, u"z"_s, 0);
        QCOMPARE(edit(u"txtProducator"_s)->text(), u"Zeta"_s);
        QCOMPARE(panel->CodProducatorSel(), u"PR3"_s);
        focusOn(edit(u"txtTipProdus"_s));
        key(Qt::Key_Return);
        QCOMPARE(panel->gridModel().rowCount(), 2);
        QCOMPARE(panel->gridModel().textMatrix(2, 1), u"T8"_s);
    }
};

int main(int argc, char **argv)
{
    // Runs without a display on the offscreen platform unless the caller has already chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FilterPanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FilterPanelTest.moc"
