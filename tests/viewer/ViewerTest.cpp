#include "ViewerFixture.h"

#include "ScriptedMesaje.h"
#include "db/Error.h"
#include "export/Formats.h"
#include "report/Layout.h"
#include "viewer/Crw.h"
#include "viewer/GroupTreeModel.h"
#include "viewer/PageView.h"
#include "viewer/ReportOutput.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include "ReadBack.h"

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using viewerfixture::ScriptedDialogs;

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The viewer with its events recorded in the order they come.
class Viewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        crw.resize(1000, 800);
        crw.setMessages(&messages);
        output.setDialogs(&dialogs);
        crw.setOutput(&output);
        QObject::connect(&crw, &report::Crw::loadingStarted,
                         [this](long kind) { events << u"started %1"_s.arg(kind); });
        QObject::connect(&crw, &report::Crw::loadingFinished,
                         [this](long kind) { events << u"finished %1"_s.arg(kind); });
        QObject::connect(&crw, &report::Crw::reportError,
                         [this](const QString &text, long, bool &useDefault) {
                             events << u"error "_s + text;
                             useDefault = errorDefault;
                         });
        QObject::connect(&crw, &report::Crw::printButtonClicked, [this](bool &useDefault) {
            events << u"print"_s;
            useDefault = actionDefault;
        });
        QObject::connect(&crw, &report::Crw::exportButtonClicked, [this](bool &useDefault) {
            events << u"export"_s;
            useDefault = actionDefault;
        });
        QObject::connect(&crw, &report::Crw::objectClicked,
                         [this](int, int, const report::EventInfo &info, bool &useDefault) {
                             clicks.push_back(info);
                             useDefault = actionDefault;
                         });
    }

    // Views the report and lets the event loop run until it is loaded.
    void show(report::Report &r)
    {
        crw.setReport(&r);
        crw.view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !crw.busy(); }, 60000));
    }

    QString file(const QString &name) const { return sales.file.dir() + u'/' + name; }

    viewerfixture::Sales sales;
    report::Crw crw;
    ScriptedMesaje messages;
    ScriptedDialogs dialogs;
    report::ReportOutput output;
    QStringList events;
    std::vector<report::EventInfo> clicks;
    bool errorDefault = true;
    bool actionDefault = true;
};

TEST_F(Viewer, ViewReturnsAtOnceThenLoadingStartsAndFinishesOnce)
{
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    crw.setReport(r.get());
    crw.view();
    EXPECT_TRUE(crw.busy());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(r->rowCount(), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crw.busy(); }, 10000));
    EXPECT_EQ(events, (QStringList{u"started 1"_s, u"finished 1"_s}));
    EXPECT_EQ(r->rowCount(), 5u);
    EXPECT_TRUE(crw.pageView()->hasPage());
    EXPECT_EQ(crw.currentPage(), 0);
    EXPECT_TRUE(messages.calls.isEmpty());
}

struct ErrorCase
{
    const char *name;
    const char *command;
    const char *update; // run on the lines before the report is read
    bool useDefault;
    const char *text; // what the error text contains
};

class ViewerErrors : public Viewer, public ::testing::WithParamInterface<ErrorCase>
{};

// The error goes out before loading finished; only a flag left True shows the viewer's message.
TEST_P(ViewerErrors, ReportErrorThenFinishedAndTheFlagDecidesTheMessage)
{
    const ErrorCase &c = GetParam();
    if (*c.update)
        sales.file.exec(c.update);
    errorDefault = c.useDefault;
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s},
                                     QString::fromLatin1(c.command));
    show(*r);
    ASSERT_EQ(events.size(), 3) << events.join(u" | "_s).toStdString();
    EXPECT_EQ(events[0], u"started 1"_s);
    EXPECT_TRUE(events[1].startsWith(u"error "_s) && events[1].contains(QLatin1String(c.text)))
        << events[1].toStdString();
    EXPECT_EQ(events[2], u"finished 1"_s);
    if (c.useDefault) {
        ASSERT_EQ(messages.calls.size(), 1);
        EXPECT_TRUE(messages.calls[0].text.contains(QLatin1String(c.text)));
        EXPECT_EQ(messages.calls[0].icon, 16);
    } else {
        EXPECT_TRUE(messages.calls.isEmpty());
    }
    EXPECT_FALSE(crw.busy());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerErrors,
    ::testing::Values(
        ErrorCase{"MissingTableShown", "SELECT * FROM TabelaLipsa", "", true, "TabelaLipsa"},
        ErrorCase{"MissingTableSilenced", "SELECT * FROM TabelaLipsa", "", false, "TabelaLipsa"},
        ErrorCase{"ZeroDivisorShown", "SELECT * FROM R", "UPDATE R SET BucBax = 0;", true,
                  "Division by zero."},
        ErrorCase{"ZeroDivisorSilenced", "SELECT * FROM R", "UPDATE R SET BucBax = 0;", false,
                  "Division by zero."}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(Viewer, PrintFlagFalseLeavesPrintingToTheHandler)
{
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    show(*r);
    dialogs.choosePrinter = viewerfixture::toPdf(file(u"p.pdf"_s));
    actionDefault = false;
    crw.pressPrint();
    EXPECT_EQ(events.last(), u"print"_s);
    EXPECT_EQ(dialogs.printerAsked, 0);
    EXPECT_FALSE(QFile::exists(file(u"p.pdf"_s)));

    actionDefault = true;
    crw.pressPrint();
    EXPECT_EQ(dialogs.printerAsked, 1);
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, file(u"p.pdf"_s), u"-"_s});
    EXPECT_TRUE(text.contains(u"TOTAL GENERAL"_s));
    EXPECT_TRUE(text.contains(QRegularExpression(u"Total Client: C1; Alfa.*60,00"_s)));
    EXPECT_TRUE(text.contains(u"83,00"_s));
}

TEST_F(Viewer, ExportFlagFalseLeavesExportToTheHandler)
{
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    show(*r);
    dialogs.exportAnswer = {exports::kFormatCsv, file(u"e.csv"_s)};
    actionDefault = false;
    crw.pressExport();
    EXPECT_EQ(events.last(), u"export"_s);
    EXPECT_EQ(dialogs.exportAsked, 0);
    EXPECT_FALSE(QFile::exists(file(u"e.csv"_s)));

    actionDefault = true;
    crw.pressExport();
    EXPECT_EQ(dialogs.exportAsked, 1);
    const QString csv = readFile(file(u"e.csv"_s));
    // A header and the five lines.
    EXPECT_EQ(csv.count(u"\r\n"_s), 6) << csv.toStdString();
    EXPECT_TRUE(csv.contains(u"C2,Beta"_s));
}

// With the export option off there is no export button, and pressing it does nothing.
TEST_F(Viewer, ExportButtonFollowsOption365)
{
    auto r = viewerfixture::detailed(sales.connection(), {});
    crw.show();
    show(*r);
    QAction *exportAction = crw.action(u"cmdExport"_s);
    EXPECT_TRUE(exportAction->isVisible());
    crw.setDisplayOption(365, false);
    EXPECT_FALSE(exportAction->isVisible());
    QTest::qWait(0); // the toolbar lays its buttons out from the event loop
    QWidget *button = crw.findChild<QToolBar *>(u"Toolbar"_s)->widgetForAction(exportAction);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());
    dialogs.exportAnswer = {exports::kFormatCsv, file(u"e.csv"_s)};
    crw.pressExport();
    EXPECT_FALSE(events.contains(u"export"_s));
    EXPECT_EQ(dialogs.exportAsked, 0);
    // The other options leave the export button alone.
    crw.setDisplayOption(263, false);
    EXPECT_FALSE(crw.action(u"cmdPrint"_s)->isVisible());
    EXPECT_FALSE(exportAction->isVisible());
    crw.setDisplayOption(365, true);
    EXPECT_TRUE(exportAction->isVisible());
}

// A double click on a line's value, where nothing drills, yields the labels of its groups,
// outermost first, and the value last; a single click only selects.
TEST_F(Viewer, ClickGivesTheGroupLabelsAndTheClickedValueLast)
{
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s, u"GrupaProdusG"_s});
    crw.show();
    show(*r);
    // Where a value stands in the laid-out report; the viewer is turned to its page.
    auto itemRect = [&](const QString &text) {
        for (int p = 0; p < r->layout().pageCount(); ++p)
            for (const report::Item &it : r->layout().pageItems(p))
                if (it.kind == report::Item::Kind::Text && it.text == text) {
                    crw.showPage(p);
                    return it.rect;
                }
        ADD_FAILURE() << text.toStdString() << " is on no page";
        return QRectF();
    };
    actionDefault = false;
    const QPoint d3 = crw.pageView()->toWidget(itemRect(u"D3"_s)).center();
    QTest::mouseClick(crw.pageView(), Qt::LeftButton, {}, d3);
    EXPECT_TRUE(clicks.empty());
    QTest::mouseDClick(crw.pageView(), Qt::LeftButton, {}, d3);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].values(), (QStringList{u"C1; Alfa"_s, u"Grupa A"_s, u"D3"_s}));
    EXPECT_EQ(clicks[0].count(), 3);
    EXPECT_EQ(clicks[0].item(3).value, u"D3"_s);
    EXPECT_THROW(clicks[0].item(0), db::Error);
    EXPECT_THROW(clicks[0].item(4), db::Error);
    // The flag was set False: nothing is outlined.
    EXPECT_TRUE(crw.pageView()->highlight().isEmpty());

    actionDefault = true;
    const QRectF d4 = itemRect(u"D4"_s);
    crw.clickAt(d4.center());
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].values(), (QStringList{u"C2; Beta"_s, u"Grupa B"_s, u"D4"_s}));
    EXPECT_EQ(crw.pageView()->highlight(), d4);
    const QModelIndex current = crw.groupTree()->currentIndex();
    EXPECT_EQ(current.data().toString(), u"Grupa B"_s);
    EXPECT_EQ(current.parent().data().toString(), u"C2; Beta"_s);

    // A click on empty paper is no object.
    crw.clickAt(QPointF(1, 1));
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(Viewer, GroupTreeHoldsTheNestedGroups)
{
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s, u"GrupaProdusG"_s});
    show(*r);
    const QAbstractItemModel *model = crw.groupTree()->model();
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex c1 = model->index(0, 0);
    const QModelIndex c2 = model->index(1, 0);
    EXPECT_EQ(c1.data().toString(), u"C1; Alfa"_s);
    EXPECT_EQ(c2.data().toString(), u"C2; Beta"_s);
    ASSERT_EQ(model->rowCount(c2), 2);
    EXPECT_EQ(model->index(0, 0, c2).data().toString(), u"Grupa A"_s);
    EXPECT_EQ(model->index(1, 0, c2).data().toString(), u"Grupa B"_s);
    EXPECT_EQ(model->parent(model->index(1, 0, c2)), c2);
    EXPECT_EQ(model->rowCount(model->index(1, 0, c2)), 0);
}

// The window's resize rule sets the viewer's geometry; a fitted page follows it without a
// horizontal scroll bar, and a percentage is independent of it.
TEST_F(Viewer, GeometryAndZoom)
{
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    crw.setGeometry(0, 0, 700, 500);
    crw.show();
    show(*r);
    auto *scroll = crw.findChild<QScrollArea *>(u"PageScroll"_s);
    auto settled = [&] {
        QTest::qWait(50);
        return crw.pixelsPerPoint();
    };
    const double narrow = settled();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    crw.setGeometry(0, 0, 1400, 500);
    const double wide = settled();
    EXPECT_GT(wide, narrow * 1.5);
    EXPECT_LE(crw.pageView()->width(), scroll->viewport()->width());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    crw.setZoom(report::Crw::Zoom::Percent, 100);
    EXPECT_DOUBLE_EQ(crw.pixelsPerPoint(), 96.0 / 72.0);
    crw.setGeometry(0, 0, 800, 500);
    EXPECT_DOUBLE_EQ(settled(), 96.0 / 72.0);
    crw.setZoom(report::Crw::Zoom::FitPage);
    const double whole = settled();
    // A whole page fits the height: less than the width alone would give.
    EXPECT_LT(whole * r->layout().pageSize().height(), scroll->viewport()->height());
}

// Many lines between a first and a last client, so the report runs over many pages.
class LongViewer : public Viewer
{
protected:
    void SetUp() override
    {
        Viewer::SetUp();
        sales.file.exec("DELETE FROM R;");
        sales.addLines(1, "UNICAT", "A0; Primul");
        sales.addLines(600, "M", "M5; Mijloc");
        sales.addLines(1, "UNICAT", "Z9; Ultimul");
        sales.file.exec("UPDATE R SET Document = 'UNICAT-Z' WHERE CodClientG = 'Z9; Ultimul';");
        report = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
        crw.show();
        show(*report);
        pages = report->layout().pageCount();
        ASSERT_GT(pages, 5);
    }
    bool search(const QString &text)
    {
        bool found = false;
        bool finished = false;
        auto c = QObject::connect(&crw, &report::Crw::searchFinished, [&](bool f) {
            found = f;
            finished = true;
        });
        crw.find(text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
        QObject::disconnect(c);
        return found;
    }
    // The first page that shows the text, read from the layout itself.
    int pageShowing(const QString &text)
    {
        for (int p = 0; p < pages; ++p)
            for (const report::Item &it : report->layout().pageItems(p))
                if (it.text == text)
                    return p;
        return -1;
    }
    // Find next visits every place that holds the needle in page order, then wraps to the first.
    void expectFindVisitsEveryPlace(const QStringList &needles)
    {
        for (const QString &needle : needles) {
            SCOPED_TRACE(needle.toStdString());
            std::vector<std::pair<int, QString>> places;
            const int laidOut = report->layout().pageCount();
            for (int p = 0; p < laidOut; ++p)
                for (const report::Item &it : report->layout().pageItems(p))
                    if (it.kind != report::Item::Kind::Line &&
                        it.text.contains(needle, Qt::CaseInsensitive))
                        places.emplace_back(p, it.text);
            crw.firstPage();
            for (std::size_t i = 0; i <= places.size(); ++i) {
                const bool found = search(needle);
                if (places.empty()) {
                    EXPECT_FALSE(found);
                    break;
                }
                ASSERT_TRUE(found) << i;
                const auto &[page, text] = places[i % places.size()];
                EXPECT_EQ(crw.currentHit().page, page) << i;
                EXPECT_EQ(crw.currentHit().text, text) << i;
            }
        }
    }
    std::unique_ptr<report::Report> report;
    int pages = 0;
};

TEST_F(LongViewer, SearchFindsEachHitInTurnAcrossPagesAndWraps)
{
    ASSERT_TRUE(search(u"unicat"_s));
    EXPECT_EQ(crw.currentHit().page, 0);
    EXPECT_EQ(crw.currentHit().text, u"UNICAT1"_s);
    EXPECT_EQ(crw.currentPage(), 0);

    // The other hit is many pages on, past the 600 lines of the middle client.
    const int far = pageShowing(u"UNICAT-Z"_s);
    ASSERT_GT(far, 5);
    ASSERT_TRUE(search(u"unicat"_s));
    EXPECT_EQ(crw.currentHit().page, far);
    EXPECT_EQ(crw.currentHit().text, u"UNICAT-Z"_s);
    EXPECT_EQ(crw.currentPage(), far);
    EXPECT_EQ(crw.pageView()->highlight(), crw.currentHit().rect);
    EXPECT_EQ(crw.groupTree()->currentIndex().data().toString(), u"Z9; Ultimul"_s);

    ASSERT_TRUE(search(u"unicat"_s));
    EXPECT_EQ(crw.currentHit().page, 0);

    EXPECT_FALSE(search(u"NuExistaNicaieri"_s));
    EXPECT_EQ(crw.currentHit().page, -1);
    EXPECT_FALSE(crw.busy());
}

// Find next after a text's only place stays on it and says it is the only one, from the first
// page as from any other.
TEST_F(LongViewer, FindNextAfterTheOnlyHitSaysItIsTheOnlyOne)
{
    const auto *status = crw.findChild<QLabel *>(u"Status"_s);
    ASSERT_NE(status, nullptr);
    for (const QString &only : {u"UNICAT1"_s, u"UNICAT-Z"_s}) {
        SCOPED_TRACE(only.toStdString());
        ASSERT_TRUE(search(only));
        const report::Crw::Hit first = crw.currentHit();
        ASSERT_GE(first.page, 0);
        ASSERT_TRUE(search(only));
        EXPECT_EQ(crw.currentHit().page, first.page);
        EXPECT_EQ(crw.currentHit().rect, first.rect);
        EXPECT_EQ(crw.currentPage(), first.page);
        EXPECT_EQ(status->text(), u"Textul \"%1\" apare o singura data in raport."_s.arg(only));
        EXPECT_EQ(crw.pageView()->highlight(), first.rect);
    }
    EXPECT_FALSE(search(u"NuExistaNicaieri"_s));
    EXPECT_EQ(status->text(), u"Textul \"NuExistaNicaieri\" nu a fost gasit."_s);
}

TEST_F(LongViewer, PagingAndGroupJump)
{
    crw.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&crw));
    crw.pageView()->setFocus();
    QTest::keyClick(crw.windowHandle(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(crw.currentPage(), pages - 1);
    EXPECT_EQ(crw.knownPageCount(), pages);
    crw.nextPage();
    EXPECT_EQ(crw.currentPage(), pages - 1);
    crw.previousPage();
    EXPECT_EQ(crw.currentPage(), pages - 2);
    crw.firstPage();
    EXPECT_EQ(crw.currentPage(), 0);
    crw.previousPage();
    EXPECT_EQ(crw.currentPage(), 0);
    auto *goTo = crw.findChild<QLineEdit *>(u"txtPagina"_s);
    goTo->setText(u"3"_s);
    QTest::keyClick(goTo, Qt::Key_Return);
    EXPECT_EQ(crw.currentPage(), 2);

    // The last client's header stands on one page, many pages from the first.
    auto headerOn = [&](int page) {
        for (const report::Item &it : report->layout().pageItems(page))
            if (it.text.contains(u"Z9; Ultimul"_s) && !it.text.contains(u"continuare"_s) && it.bold)
                return it.rect;
        return QRectF();
    };
    int expected = -1;
    for (int p = 0; p < pages && expected < 0; ++p)
        if (!headerOn(p).isEmpty())
            expected = p;
    ASSERT_GT(expected, 5);
    crw.firstPage();
    const QModelIndex last = crw.groupTree()->model()->index(2, 0);
    EXPECT_EQ(last.data().toString(), u"Z9; Ultimul"_s);
    crw.groupTree()->clicked(last);
    EXPECT_EQ(crw.currentPage(), expected);
    EXPECT_TRUE(crw.currentHit().rect.intersects(headerOn(expected)));
}

TEST_F(Viewer, StopDuringALoadOfManyRowsLeavesAUsableViewer)
{
    sales.addLines(300000, "S", "C3; Gama");
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    crw.show();
    crw.setReport(r.get());
    crw.view();
    // The stop is pressed from the event loop between two slices as soon as rows have come, so a
    // fast machine cannot finish the load before the test looks.
    bool busyAtStop = false;
    bool stopEnabledAtStop = false;
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (r->rowCount() == 0)
            return;
        press.stop();
        busyAtStop = crw.busy();
        stopEnabledAtStop = crw.action(u"cmdStop"_s)->isEnabled();
        crw.action(u"cmdStop"_s)->trigger();
    });
    press.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !press.isActive(); }, 30000));
    EXPECT_TRUE(busyAtStop);
    EXPECT_TRUE(stopEnabledAtStop);
    EXPECT_FALSE(crw.busy());
    EXPECT_EQ(events, (QStringList{u"started 1"_s, u"finished 1"_s}));
    EXPECT_TRUE(r->wasStopped());
    const std::size_t read = r->rowCount();
    EXPECT_LT(read, 300005u);
    // Nothing more is read after the stop, and the rows read are shown and can be searched.
    QTest::qWait(100);
    EXPECT_EQ(r->rowCount(), read);
    EXPECT_EQ(events.size(), 2);
    EXPECT_TRUE(crw.pageView()->hasPage());
    crw.nextPage();
    EXPECT_EQ(crw.currentPage(), 1);
    bool found = false;
    QObject::connect(&crw, &report::Crw::searchFinished, [&](bool f) { found = f; });
    crw.find(u"C1; Alfa"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crw.busy(); }, 30000));
    EXPECT_TRUE(found);
}

// The viewer takes the keys when it starts a load, so Escape, like Alt+O, stops a long one; the
// rows read stay shown.
TEST_F(Viewer, EscapeAndAltOStopALoadFromTheKeyboard)
{
    sales.addLines(300000, "S", "C3; Gama");
    crw.show();
    crw.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&crw));
    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_O, Qt::AltModifier}}) {
        SCOPED_TRACE(key);
        auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
        crw.setReport(r.get());
        crw.view();
        EXPECT_TRUE(crw.isAncestorOf(QApplication::focusWidget()));
        QTimer press;
        press.setInterval(0);
        QObject::connect(&press, &QTimer::timeout, [&, key = key, modifiers = modifiers] {
            if (r->rowCount() == 0)
                return;
            press.stop();
            QTest::keyClick(crw.windowHandle(), key, modifiers);
        });
        press.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !press.isActive() && !crw.busy(); }, 30000));
        EXPECT_TRUE(r->wasStopped());
        EXPECT_LT(r->rowCount(), 300005u);
        EXPECT_TRUE(crw.pageView()->hasPage());
        crw.setReport(nullptr);
    }
    // A stop is no error: no message comes.
    EXPECT_TRUE(messages.calls.isEmpty());
}

// Whatever part of a page holds the text (a line, a group's header repeated on the pages it
// spans, its chart, a group total, the page number, the grand total), find next visits every place
// in page order and then wraps to the first: the places are read from the pages themselves.
TEST_F(LongViewer, FindNextVisitsEveryPlaceInPageOrderAndWraps)
{
    expectFindVisitsEveryPlace({u"m599"_s, u"ultimul"_s, u"mijloc"_s, u"1.200"_s, u"1200"_s,
                                u"Pagina 4 din"_s, u"TOTAL GENERAL"_s});
}

// Lines deep in the report that differ from the rest by a date, a long figure or a document: a
// search finds each of them in its place, whether it reads texts, dates or figures.
TEST_F(LongViewer, FindReachesLinesThatDifferDeepInTheReport)
{
    sales.file.exec(
        "UPDATE R SET DataF = '2004-02-17', Cantitatea = 123456 WHERE Document = 'M300';"
        "UPDATE R SET DataPlatii = '2005-11-09', Pret = 98.7654 WHERE Document = 'M450';"
        "UPDATE R SET Document = 'Doc-450x' WHERE Document = 'M451';");
    crw.setReport(nullptr);
    report = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    show(*report);
    pages = report->layout().pageCount();
    expectFindVisitsEveryPlace({u"17.02.2004"_s, u"2004"_s, u"11.2005"_s, u"23456"_s, u"9876"_s,
                                u"98,77"_s, u"doc-450"_s, u"450"_s, u"9999999"_s});
}

// Counts to n before the first line comes: SQLite works a while without a row to give.
QString slowCommand(long long n)
{
    return u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
           "SELECT * FROM R WHERE (SELECT COUNT(*) FROM n) > 0"_s.arg(n);
}

TEST_F(Viewer, EventLoopRunsWhileTheCommandWorksOnItsFirstRow)
{
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s}, slowCommand(3000000));
    crw.show();
    int ticks = 0;
    int ticksBeforeRows = -1;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    QObject::connect(&crw, &report::Crw::loadingStarted, [&] { ticks = 0; });
    QObject::connect(r.get(), &report::Report::rowsRead, [&] {
        if (ticksBeforeRows < 0)
            ticksBeforeRows = ticks;
    });
    ticker.start();
    show(*r);
    EXPECT_EQ(events, (QStringList{u"started 1"_s, u"finished 1"_s}));
    EXPECT_EQ(r->rowCount(), 5u);
    // The count alone takes hundreds of milliseconds; the timer ticked all along.
    EXPECT_GE(ticksBeforeRows, 3);
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(Viewer, StopWhileTheCommandWorksOnItsFirstRowIsAStopNotAnError)
{
    // Hours of counting: only an interrupted statement lets this test end.
    auto r =
        viewerfixture::detailed(sales.connection(), {u"CodClientG"_s}, slowCommand(4000000000LL));
    crw.show();
    QTimer ticker;
    ticker.setInterval(50);
    bool insideFetch = false;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!r->isFetching())
            return;
        insideFetch = true;
        ticker.stop();
        // Refresh and view while rows load do nothing; stop ends the load.
        crw.refresh();
        crw.view();
        EXPECT_TRUE(crw.action(u"cmdStop"_s)->isEnabled());
        crw.action(u"cmdStop"_s)->trigger();
    });
    crw.setReport(r.get());
    crw.view();
    ticker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crw.busy(); }, 30000));
    EXPECT_TRUE(insideFetch);
    EXPECT_EQ(events, (QStringList{u"started 1"_s, u"finished 1"_s}));
    EXPECT_TRUE(messages.calls.isEmpty());
    EXPECT_TRUE(r->wasStopped());
    EXPECT_TRUE(r->isReady());
    EXPECT_EQ(r->rowCount(), 0u);
    EXPECT_TRUE(crw.pageView()->hasPage());
    EXPECT_TRUE(crw.action(u"cmdRefresh"_s)->isEnabled());
}

TEST_F(Viewer, RefreshReadsTheRowsAgainWithItsLoadingEvents)
{
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    crw.show();
    show(*r);
    EXPECT_TRUE(r->layout().find(u"C0; Zeta"_s).empty());
    // A new client, 3 x 4 / 1 = 12, written while the report is shown.
    sales.file.exec("INSERT INTO R VALUES ('D5','2003-05-31','2003-06-15',3,4,0,19,1,'C9',1,'P1',"
                    "'C0; Zeta','Grupa A');");
    crw.nextPage();
    crw.action(u"cmdRefresh"_s)->trigger();
    EXPECT_TRUE(crw.busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crw.busy(); }, 10000));
    EXPECT_EQ(events,
              (QStringList{u"started 1"_s, u"finished 1"_s, u"started 1"_s, u"finished 1"_s}));
    EXPECT_EQ(r->rowCount(), 6u);
    EXPECT_NEAR(r->grandTotals()[r->totalIndex(u"Valoare"_s)], 95, 1e-9);
    ASSERT_EQ(crw.groupTree()->model()->rowCount(), 3);
    EXPECT_EQ(crw.groupTree()->model()->index(0, 0).data().toString(), u"C0; Zeta"_s);
    EXPECT_EQ(crw.currentPage(), 0);
    EXPECT_TRUE(crw.pageView()->hasPage());
    EXPECT_FALSE(r->layout().find(u"C0; Zeta"_s).empty());
    EXPECT_TRUE(messages.calls.isEmpty());
}

// Printing on the report instance: through the printer dialog to a PDF file, error 5 otherwise.
TEST(ReportOutput, PrintsEveryPageToPdfAndRaisesFiveWithoutAPrinter)
{
    viewerfixture::Sales sales;
    for (int i = 0; i < 3; ++i)
        sales.addLines(200, "M", "M5; Mijloc");
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    ScriptedDialogs dialogs;
    report::ReportOutput output(&dialogs);
    const QString pdf = sales.file.dir() + u"/p.pdf"_s;

    // Cancelled: nothing printed, no error.
    dialogs.accept = false;
    EXPECT_FALSE(output.print(*r, true));
    EXPECT_FALSE(QFile::exists(pdf));

    // Accepted with the printer as it is: no printer installed and no file chosen.
    dialogs.accept = true;
    try {
        output.print(*r, true);
        ADD_FAILURE() << "printed without a printer";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.number(), 5);
    }

    dialogs.choosePrinter = viewerfixture::toPdf(pdf);
    EXPECT_TRUE(output.print(*r, true));
    EXPECT_EQ(dialogs.printerAsked, 3);
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    const int pages = r->layout().pageCount();
    ASSERT_GT(pages, 3);
    EXPECT_EQ(text.count(u"\f"_s), pages);
    EXPECT_TRUE(text.contains(u"Pagina %1 din %1"_s.arg(pages)));
    // 5 lines worth 83 and 600 lines of 1 x 2: 1.283,00.
    EXPECT_TRUE(text.contains(u"1.283,00"_s));
}

// Printing to a file is an export: a link another user planted where the file goes is refused by
// its name and what it points at stays as it was; a new file takes the umask's mode, and nothing
// unfinished is left beside it.
TEST(ReportOutput, PrintToAFileKeepsTheRuleOnLinks)
{
    viewerfixture::Sales sales;
    auto r = viewerfixture::detailed(sales.connection(), {});
    ScriptedDialogs dialogs;
    report::ReportOutput output(&dialogs);
    const QString dir = sales.file.dir();

    const mode_t mask = ::umask(027);
    dialogs.choosePrinter = viewerfixture::toPdf(dir + u"/nou.pdf"_s);
    EXPECT_TRUE(output.print(*r, true));
    ::umask(mask);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(dir + u"/nou.pdf"_s).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(run(u"pdftotext"_s, {dir + u"/nou.pdf"_s, u"-"_s}).contains(u"83,00"_s));
    EXPECT_TRUE(QDir(dir).entryList({u"*incomplet*"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to own a link as another user";
    const QString kept = dir + u"/pastrat.txt"_s;
    QFile keep(kept);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("de pastrat\n");
    keep.close();
    const QString planted = dir + u"/raport.pdf"_s;
    ASSERT_EQ(
        ::symlink(QFile::encodeName(kept).constData(), QFile::encodeName(planted).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    dialogs.choosePrinter = viewerfixture::toPdf(planted);
    try {
        output.print(*r, true);
        ADD_FAILURE() << "printed through another user's link";
    } catch (const db::Error &e) {
        EXPECT_TRUE(
            e.description().contains(planted + u" este o legatura simbolica a altui utilizator"_s))
            << e.description().toStdString();
    }
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), QByteArray("de pastrat\n"));
}

// Printer setup keeps the choice: the next print without a prompt goes where setup said.
TEST(ReportOutput, PrinterSetupChoiceServesTheNextPrint)
{
    viewerfixture::Sales sales;
    auto r = viewerfixture::detailed(sales.connection(), {});
    ScriptedDialogs dialogs;
    report::ReportOutput output(&dialogs);
    const QString pdf = sales.file.dir() + u"/setup.pdf"_s;
    dialogs.choosePrinter = viewerfixture::toPdf(pdf);
    EXPECT_TRUE(output.printerSetup(nullptr));
    EXPECT_EQ(dialogs.setupAsked, 1);
    dialogs.choosePrinter = nullptr;
    EXPECT_TRUE(output.print(*r, false));
    EXPECT_EQ(dialogs.printerAsked, 0);
    EXPECT_TRUE(run(u"pdftotext"_s, {pdf, u"-"_s}).contains(u"83,00"_s));
}

// The print dialog's page range, and the paper of printer setup kept over the following prints.
TEST(ReportOutput, PageRangeAndSetupPaperServeThePrint)
{
    viewerfixture::Sales sales;
    for (int i = 0; i < 3; ++i)
        sales.addLines(200, "M", "M5; Mijloc");
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    ScriptedDialogs dialogs;
    report::ReportOutput output(&dialogs);
    const QString pdf = sales.file.dir() + u"/range.pdf"_s;
    const int pages = r->layout().pageCount();
    ASSERT_GT(pages, 4);
    auto printed = [&] {
        QStringList info = run(u"pdfinfo"_s, {pdf}).split(u'\n');
        QString count, size;
        for (const QString &line : info) {
            if (line.startsWith(u"Pages:"_s))
                count = line.mid(6).trimmed();
            if (line.startsWith(u"Page size:"_s))
                size = line.mid(10).trimmed();
        }
        return std::make_pair(count.toInt(), size);
    };
    struct RangeCase
    {
        QPrinter::PrintRange range;
        int from, to, current;
        int pages;
        int firstPrinted;
    };
    const RangeCase cases[] = {
        {QPrinter::AllPages, 0, 0, 2, pages, 1},
        {QPrinter::CurrentPage, 0, 0, 3, 1, 3},
        {QPrinter::PageRange, 2, 4, 1, 3, 2},
        {QPrinter::PageRange, pages - 1, pages + 5, 1, 2, pages - 1},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(int(c.range) * 100 + c.from);
        dialogs.choosePrinter = [&](QPrinter &p) {
            viewerfixture::toPdf(pdf)(p);
            p.setPrintRange(c.range);
            p.setFromTo(c.from, c.to);
        };
        ASSERT_TRUE(output.print(*r, true, nullptr, c.current));
        EXPECT_EQ(printed().first, c.pages);
        const QString text = run(u"pdftotext"_s, {pdf, u"-"_s});
        EXPECT_TRUE(text.contains(u"Pagina %1 din %2"_s.arg(c.firstPrinted).arg(pages)));
    }
    // A4 in the detailed report's landscape until setup chooses US Letter upright.
    EXPECT_TRUE(printed().second.contains(u"842 x 595"_s)) << printed().second.toStdString();
    dialogs.choosePrinter = [&](QPrinter &p) {
        viewerfixture::toPdf(pdf)(p);
        p.setPageSize(QPageSize(QPageSize::Letter));
        p.setPageOrientation(QPageLayout::Portrait);
    };
    EXPECT_TRUE(output.printerSetup(nullptr));
    for (int i = 0; i < 2; ++i) {
        dialogs.choosePrinter = viewerfixture::toPdf(pdf);
        ASSERT_TRUE(output.print(*r, i == 0));
        EXPECT_TRUE(printed().second.contains(u"612 x 792"_s)) << printed().second.toStdString();
        EXPECT_EQ(printed().first, pages);
    }
}

// The viewer's own print shows error 5 through its message box.
TEST_F(Viewer, PrintWithoutAPrinterShowsErrorFive)
{
    auto r = viewerfixture::detailed(sales.connection(), {});
    show(*r);
    crw.pressPrint();
    EXPECT_EQ(dialogs.printerAsked, 1);
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_TRUE(messages.calls[0].text.startsWith(u"5 "_s)) << messages.calls[0].text.toStdString();
    EXPECT_FALSE(crw.busy());
}

struct FormatCase
{
    int code;
    const char *suffix;
    const char *contains; // read back from the file (empty: the file is only checked to exist)
    bool available = true;
    const char *name = nullptr; // the case's name when the suffix is another format's too
};

class ExportFormats : public ::testing::TestWithParam<FormatCase>
{};

// The options dialog returns the chosen code; export without a prompt then writes that format.
TEST_P(ExportFormats, ChosenInTheDialogThenWrittenWithoutAskingAgain)
{
    const FormatCase &c = GetParam();
    viewerfixture::Sales sales;
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    ScriptedDialogs dialogs;
    report::ReportOutput output(&dialogs);
    const QString path = sales.file.dir() + u"/e."_s + QLatin1String(c.suffix);
    dialogs.exportAnswer = {c.code, path};
    EXPECT_EQ(output.exportOptions(), c.code);
    EXPECT_EQ(dialogs.exportAsked, 1);
    if (!c.available) {
        try {
            output.exportReport(*r, false);
            ADD_FAILURE() << "exported " << c.code;
        } catch (const db::Error &e) {
            EXPECT_EQ(e.number(), -2147190548L);
        }
        return;
    }
    EXPECT_TRUE(output.exportReport(*r, false));
    EXPECT_EQ(dialogs.exportAsked, 1);
    QString text;
    if (c.code == exports::kFormatPdf)
        text = run(u"pdftotext"_s, {path, u"-"_s});
    else if (c.code == exports::kFormatXlsx)
        text = run(u"unzip"_s, {u"-p"_s, path});
    else if (c.code == exports::kFormatReportFileCompressed)
        text = QFile(path).size() > 0 ? u"written"_s : QString();
    else
        text = readFile(path);
    EXPECT_TRUE(text.contains(QLatin1String(c.contains))) << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    EveryListedFormat, ExportFormats,
    ::testing::Values(FormatCase{exports::kFormatPdf, "pdf", "83,00"},
                      FormatCase{exports::kFormatXlsx, "xlsx", "Beta"},
                      FormatCase{exports::kFormatCsv, "csv", "C1,Alfa,"},
                      FormatCase{exports::kFormatCsvSpreadsheet, "csv", "C1;Alfa;", true,
                                 "csv_excel"},
                      FormatCase{exports::kFormatHtml, "html", ">83,00"},
                      FormatCase{exports::kFormatText, "txt", "TOTAL GENERAL"},
                      FormatCase{exports::kFormatRtf, "rtf", "", false},
                      FormatCase{exports::kFormatXml, "xml", "<t>C2</t><t>Beta</t>"},
                      FormatCase{exports::kFormatReportFile, "rvr", "CRRaportVanzariUnbound"},
                      FormatCase{exports::kFormatReportFileCompressed, "rvz", "written"}),
    [](const auto &testCase) {
        return std::string(testCase.param.name ? testCase.param.name : testCase.param.suffix);
    });

// The dialog offers exactly the formats the engine writes, each of them exported above.
TEST(ReportOutputExport, TheDialogOffersOnlyFormatsThatWork)
{
    std::set<int> offered;
    for (const auto &f : exports::offeredExportFormats())
        offered.insert(f.code);
    EXPECT_EQ(offered,
              (std::set<int>{exports::kFormatPdf, exports::kFormatXlsx, exports::kFormatCsv,
                             exports::kFormatCsvSpreadsheet, exports::kFormatHtml,
                             exports::kFormatText, exports::kFormatXml, exports::kFormatReportFile,
                             exports::kFormatReportFileCompressed}));
}

TEST(ReportOutputExport, CancelledOptionsExportNothing)
{
    viewerfixture::Sales sales;
    auto r = viewerfixture::detailed(sales.connection(), {});
    ScriptedDialogs dialogs;
    report::ReportOutput output(&dialogs);
    dialogs.exportAnswer = {exports::kFormatCsv, sales.file.dir() + u"/a.csv"_s};
    EXPECT_EQ(output.exportOptions(), exports::kFormatCsv);
    dialogs.accept = false;
    EXPECT_EQ(output.exportOptions(), 0);
    EXPECT_FALSE(output.exportReport(*r, false));
    EXPECT_FALSE(QFile::exists(sales.file.dir() + u"/a.csv"_s));
}

// The real export dialog lists formats by name and keeps the destination's suffix in step.
TEST(ExportDialog, ListsFormatsByNameAndAnswersTheCode)
{
    const auto &formats = exports::exportFormats();
    report::ExportDialog dialog(formats, {exports::kFormatPdf, u"/tmp/vanzari.pdf"_s});
    ASSERT_EQ(dialog.formatList()->count(), int(formats.size()));
    for (int i = 0; i < int(formats.size()); ++i)
        EXPECT_EQ(dialog.formatList()->item(i)->text(), formats[std::size_t(i)].name);
    EXPECT_EQ(dialog.choice().formatCode, exports::kFormatPdf);
    dialog.setFormat(exports::kFormatCsv);
    EXPECT_EQ(dialog.choice().formatCode, exports::kFormatCsv);
    EXPECT_EQ(dialog.choice().path, u"/tmp/vanzari.csv"_s);
    dialog.setPath(u"/tmp/raport.final"_s);
    dialog.setFormat(exports::kFormatXlsx);
    EXPECT_EQ(dialog.choice().path, u"/tmp/raport.final.xlsx"_s);

    // The spreadsheet's CSV comes before the programs' one, and each says what it is for.
    int spreadsheet = -1, programs = -1;
    for (int i = 0; i < dialog.formatList()->count(); ++i) {
        const int code = dialog.formatList()->item(i)->data(Qt::UserRole).toInt();
        spreadsheet = code == exports::kFormatCsvSpreadsheet ? i : spreadsheet;
        programs = code == exports::kFormatCsv ? i : programs;
    }
    ASSERT_GE(spreadsheet, 0);
    EXPECT_LT(spreadsheet, programs);
    dialog.setFormat(exports::kFormatCsvSpreadsheet);
    EXPECT_TRUE(dialog.descriptionLabel()->text().contains(u"Excel"_s));
    dialog.setFormat(exports::kFormatCsv);
    EXPECT_TRUE(dialog.descriptionLabel()->text().contains(u"programe"_s));
    for (const auto &f : formats)
        EXPECT_EQ(f.available, !f.description.isEmpty()) << f.name.toStdString();
}

TEST_F(Viewer, SummaryReportShowsItsGroupsAndClicks)
{
    auto r = viewerfixture::summary(sales.connection());
    crw.show();
    show(*r);
    EXPECT_EQ(events, (QStringList{u"started 1"_s, u"finished 1"_s}));
    const QAbstractItemModel *model = crw.groupTree()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 2);
    // The summary line of C1; Alfa / Grupa A is the group itself: its label comes once per level.
    for (const report::Item &it : r->layout().pageItems(0))
        if (it.kind == report::Item::Kind::Text && it.text == u"Grupa B"_s) {
            crw.clickAt(it.rect.center());
            break;
        }
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].values(), (QStringList{u"C1; Alfa"_s, u"Grupa B"_s, u"Grupa B"_s}));
}

} // namespace
