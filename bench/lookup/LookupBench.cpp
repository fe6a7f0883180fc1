// Times the product lookup over 100,000 products: loading and showing the grid, and type-ahead
// keys.
#include "Measure.h"
#include "ScriptedMesaje.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "lookup/FilterPanel.h"
#include "lookup/LookupGridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Rows written to CoduriProdus; the run fails unless the grid shows exactly this many after Enter.
constexpr int kProducts = 100000;

// Prints the driver's error and ends the process with 1, so a half-built database is never timed.
void check(bool ok, const QSqlQuery &query)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        std::exit(1);
    }
}

// Builds the lookup tables on a named QSQLITE connection of its own: 50 groups of 10 subgroups, 9
// types, and kProducts products through one prepared insert. Product 1234 gets code P001234,
// subgroup S344 (1234 % 50 is 34, 1234 % 10 is 4), type T1 and p PR34, so every product points at
// an existing subgroup.
void buildDatabase(const QString &file)
{
    const QString name = u"bench-builder"_s;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(file);
        database.open();
        QSqlQuery q(database);
        for (const QString &sql : {
                 u"CREATE TABLE GrupeProdus ([Grupa Produs] TEXT PRIMARY KEY, Descriere TEXT)"_s,
                 u"CREATE TABLE Subgrupeprodus ([Subgrupa Produs] TEXT PRIMARY KEY, [Grupa Produs] "
                 u"TEXT, Descriere TEXT)"_s,
                 u"CREATE TABLE TipuriProduse ([Tip Produs] TEXT PRIMARY KEY, Fel INTEGER)"_s,
                 u"CREATE TABLE CoduriProdus ([Cod Produs] TEXT PRIMARY KEY, [Denumire Produs] "
                 u"TEXT, "
                 u"[Subgrupa Produs] TEXT, [Tip Produs] TEXT, p TEXT)"_s,
             })
            check(q.exec(sql), q);
        // A single transaction, so SQLite commits once for all the rows instead of once per
        // insert.
        database.transaction();
        for (int g = 0; g < 50; ++g) {
            check(q.exec(u"INSERT INTO GrupeProdus VALUES ('G%1','Grupa %1')"_s.arg(g, 2, 10,
                                                                                    QChar(u'0'))),
                  q);
            for (int s = 0; s < 10; ++s)
                check(q.exec(u"INSERT INTO Subgrupeprodus VALUES ('S%1%2','G%1','Subgrupa %1%2')"_s
                                 .arg(g, 2, 10, QChar(u'0'))
                                 .arg(s)),
                      q);
        }
        for (int t = 0; t < 9; ++t)
            check(q.exec(u"INSERT INTO TipuriProduse VALUES ('T%1',%1)"_s.arg(t)), q);
        check(q.prepare(u"INSERT INTO CoduriProdus VALUES (?,?,?,?,?)"_s), q);
        for (int i = 0; i < kProducts; ++i) {
            q.addBindValue(u"P%1"_s.arg(i, 6, 10, QChar(u'0')));
            q.addBindValue(u"Produs %1 model %2"_s.arg(i % 997).arg(i));
            q.addBindValue(u"S%1%2"_s.arg(i % 50, 2, 10, QChar(u'0')).arg(i % 10));
            q.addBindValue(u"T%1"_s.arg(i % 9));
            q.addBindValue(u"PR%1"_s.arg(i % 40));
            check(q.exec(), q);
        }
        database.commit();
        database.close();
    }
    // Called only after the block has destroyed the QSqlDatabase and QSqlQuery that still used the
    // connection.
    QSqlDatabase::removeDatabase(name);
}

// Host for the panel: it owns the connection the panel reads through and the mesaje it reports to,
// and its remaining hooks do nothing.
class BenchHost : public lookup::Host
{
public:
    db::Connection database;
    ScriptedMesaje mesaje;
    db::Connection &connection() override { return database; }
    QString companyPrefix() override { return {}; }
    window::Mesaje &messages() override { return mesaje; }
    void confirmExit() override {}
    void unloadWindow() override {}
};

// Lets the window handle everything pending and paint the grid, as a user would see it.
void settle(QTableView *grid)
{
    QApplication::processEvents();
    // repaint paints at once instead of scheduling a paint, so the grid's painting falls inside
    // the timed span.
    grid->viewport()->repaint();
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the caller chose a platform, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"lookup-100k.db"_s);
    buildDatabase(file);

    QWidget root;
    root.resize(1000, 800);
    auto *frmEnable = new QFrame(&root);
    frmEnable->setObjectName(u"frmEnable"_s);
    frmEnable->setGeometry(0, 40, 1000, 760);
    // Line edits stacked 30 pixels apart; top grows before each use, so the first one sits at 30.
    const char16_t *names[] = {u"txtProducator",     u"txtTipProdus", u"txtGrupaProdus",
                               u"txtSubGrupaProdus", u"txtCodProdus", u"txtTipClient",
                               u"txtCatClient",      u"txtCodClient", u"txtCodAgent"};
    int top = 0;
    for (const char16_t *name : names) {
        auto *edit = new QLineEdit(frmEnable);
        edit->setObjectName(QString::fromUtf16(name));
        edit->setGeometry(10, top += 30, 200, 24);
    }
    auto *category = new QComboBox(frmEnable);
    category->setObjectName(u"cmbCategorie"_s);
    category->addItems({QString(), u"Materiale Stocate cu NIR"_s});
    (new QListWidget(frmEnable))->setObjectName(u"cmbDepozit"_s);
    (new QComboBox(frmEnable))->setObjectName(u"CmbValuta"_s);
    auto *fraGrid = new QGroupBox(&root);
    fraGrid->setObjectName(u"fraGrid"_s);
    fraGrid->setGeometry(10, 7, 478, 229);
    // Hidden at the start; after Enter, the run requires the panel to report the grid as shown.
    fraGrid->hide();
    auto *grid = new QTableView(fraGrid);
    grid->setObjectName(u"Grid"_s);
    grid->setGeometry(16, 16, 450, 190);

    BenchHost host;
    host.database.setConnectionString(u"Driver=SQLite3;Database="_s + file);
    host.database.open();
    lookup::FilterPanel panel(&root, host);
    root.show();
    // Gives up with 1 if the window never becomes active, since the key clicks are sent to its
    // window handle.
    if (!QTest::qWaitForWindowActive(&root))
        return 1;
    QLineEdit *product = root.findChild<QLineEdit *>(u"txtCodProdus"_s);

    const QString statement = lookup::selectCoduriProdus({});
    // Each key extends the text in filterTexts by one character; the last, P012x, matches no code,
    // since every code is P followed by six digits.
    const char typedKeys[] = {'P', '0', '1', '2', 'x'};
    const QString filterTexts[] = {u"P"_s, u"P0"_s, u"P01"_s, u"P012"_s, u"P012x"_s};
    // Milliseconds: loads, engine and opens get one value a round, seven in all; keys and filters
    // get five a round, 35 in all, so none is empty when its maximum is taken.
    std::vector<double> loads, keys, engine, opens, filters;
    QElapsedTimer timer;
    // Each round measures the parts next to the whole, so a busy machine slows all of them alike.
    for (int run = 0; run < 7; ++run) {
        // The engine's share: the statement stepped through with every value read, nothing kept.
        timer.start();
        {
            QSqlQuery query(host.database.database());
            // Forward only, so the driver keeps no rows for moving back and only stepping is
            // measured.
            query.setForwardOnly(true);
            query.exec(host.database.nativeText(statement));
            qsizetype characters = 0;
            while (query.next())
                characters += query.value(0).toString().size() + query.value(1).toString().size();
            // Summing the lengths makes every value get read; no characters at all means the
            // statement returned nothing, and the bench stops.
            if (characters == 0)
                return 1;
        }
        engine.push_back(timer.nsecsElapsed() / 1e6);

        // The recordset's share: every row read into memory, then the filter over that copy.
        db::Recordset rs;
        timer.start();
        rs.open(statement, host.database);
        opens.push_back(timer.nsecsElapsed() / 1e6);
        for (const QString &text : filterTexts) {
            timer.start();
            // A prefix match on the code: P01 gives [Cod Produs] Like 'P01%'.
            rs.setFilter(u"[Cod Produs] Like '"_s + text + u"%'"_s);
            filters.push_back(timer.nsecsElapsed() / 1e6);
        }

        // The whole: Enter in the product field until the grid is shown and painted.
        product->setFocus();
        // Pending events are handled before the timer starts, so focusing the field is not
        // counted.
        settle(grid);
        timer.start();
        QTest::keyClick(root.windowHandle(), Qt::Key_Return);
        settle(grid);
        loads.push_back(timer.nsecsElapsed() / 1e6);
        // A load that did not show the grid with every product is not a valid measurement.
        if (!panel.isGridShown() || panel.gridModel().rowCount() != kProducts) {
            std::fprintf(stderr, "lookup did not show %d rows\n", kProducts);
            return 1;
        }
        // Keys that keep every row, narrow step by step, and one that matches nothing.
        for (char typed : typedKeys) {
            timer.start();
            QTest::keyClick(root.windowHandle(), typed);
            settle(grid);
            keys.push_back(timer.nsecsElapsed() / 1e6);
        }
        QTest::keyClick(root.windowHandle(), Qt::Key_Escape);
    }

    // The ratio of the medians: a 300 ms load against 120 ms of engine stepping prints 2.50 x.
    std::printf("lookup 100000 products, load and show: median %.1f ms, max %.1f ms "
                "(budget 500 ms; %.2f x the engine alone)\n",
                bench::median(loads), *std::max_element(loads.begin(), loads.end()),
                bench::median(loads) / bench::median(engine));
    std::printf("  of which the recordset open alone: median %.1f ms (SQLite stepping the "
                "statement: %.1f ms)\n",
                bench::median(opens), bench::median(engine));
    // Each key's time runs from its click until the grid has been painted again.
    std::printf("lookup type-ahead key: median %.2f ms, max %.2f ms (budget 20 ms)\n",
                bench::median(keys), *std::max_element(keys.begin(), keys.end()));
    std::printf("  of which the recordset filter alone: median %.2f ms, max %.2f ms\n",
                bench::median(filters), *std::max_element(filters.begin(), filters.end()));
    return 0;
}
