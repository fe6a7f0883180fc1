// The viewer's side of drill-through: which summary line a double click or Enter asks for, and
// Back and Forward between the summary and the reports drilled from it, each kept at its page and
// line without reading its rows again.

#include "ViewerFixture.h"

#include "report/Layout.h"
#include "viewer/Crw.h"
#include "viewer/PageView.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DrillHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Enough lines of one client for a detailed report of many pages.
        sales.addLines(600, "L", "C1; Alfa");
        crw.resize(900, 700);
        crw.show();
        QObject::connect(&crw, &report::Crw::loadingStarted, [this](long) { ++loads; });
        QObject::connect(&crw, &report::Crw::drillRequested, [this](int level, quint32 group) {
            asked.push_back({level, group});
        });
        summary = viewerfixture::summary(sales.connection());
        crw.setDrillEnabled(true);
        show(summary.get());
    }

    void show(report::Report *r)
    {
        crw.setReport(r);
        crw.view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !crw.busy(); }, 60000));
    }
    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !crw.busy(); }, 60000));
    }

    // The centre of the first text item of a page that reads exactly this.
    QPointF itemAt(report::Report &r, int page, const QString &text)
    {
        for (const report::Item &it : r.layout().pageItems(page))
            if (it.kind == report::Item::Kind::Text && it.text == text)
                return it.rect.center();
        QStringList seen;
        for (const report::Item &it : r.layout().pageItems(page))
            seen << it.text;
        ADD_FAILURE() << "no item " << text.toStdString() << " in "
                      << seen.join(u" | "_s).left(600).toStdString();
        return {};
    }

    viewerfixture::Sales sales;
    report::Crw crw;
    std::unique_ptr<report::Report> summary;
    std::vector<std::pair<int, quint32>> asked;
    int loads = 0;
};

TEST_F(DrillHistory, DoubleClickAndEnterNameTheSummaryLineAndTheTotal)
{
    // "Grupa B" under C1; Alfa: the inner level's group, whose parent is the client.
    crw.drillAt(itemAt(*summary, 0, u"Grupa B"_s));
    ASSERT_EQ(asked.size(), 1u);
    auto [level, group] = asked[0];
    ASSERT_EQ(level, 1);
    const report::Group &g = summary->groups(1).at(group);
    EXPECT_EQ(summary->groupLabel(1, g), u"Grupa B"_s);
    EXPECT_EQ(summary->groupLabel(0, summary->groups(0).at(std::size_t(g.parent))), u"C1; Alfa"_s);

    // Enter drills the line a click selected.
    crw.clickAt(itemAt(*summary, 0, u"Client: C2; Beta"_s));
    QTest::keyClick(crw.pageView(), Qt::Key_Return);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(
        summary->groupLabel(asked[1].first, summary->groups(asked[1].first).at(asked[1].second)),
        u"C2; Beta"_s);

    // The report's total line asks for every line of the report.
    const report::Layout &layout = summary->layout();
    for (const report::Band &b : summary->layout().pageBands(crw.currentPage()))
        if (b.type == report::Band::Type::ReportTotal)
            crw.drillAt(QPointF(layout.pageSize().width() / 2, b.y + b.height / 2));
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].first, -1);
}

// From the keyboard alone: Alt+G shows the group tree with the keys in it, Enter on a client there
// shows its line selected and gives the page the keys, and Enter there drills that client.
TEST_F(DrillHistory, EnterInTheGroupTreeThenEnterOnThePageDrillsTheGroup)
{
    QTreeView *tree = crw.groupTree();
    tree->hide();
    crw.pageView()->setFocus();
    QTest::keyClick(crw.pageView(), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(crw.window()->focusWidget(), tree);
    const QModelIndex c2 = tree->model()->index(1, 0);
    ASSERT_EQ(c2.data().toString(), u"C2; Beta"_s);
    tree->setCurrentIndex(c2);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(crw.window()->focusWidget(), crw.pageView());
    EXPECT_FALSE(crw.pageView()->highlight().isEmpty());
    QTest::keyClick(crw.pageView(), Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(
        summary->groupLabel(asked[0].first, summary->groups(asked[0].first).at(asked[0].second)),
        u"C2; Beta"_s);
}

TEST_F(DrillHistory, BackAndForwardKeepPageAndLineAndReadNothingAgain)
{
    crw.clickAt(itemAt(*summary, 0, u"Client: C2; Beta"_s));
    const report::Crw::Hit summaryHit = crw.currentHit();
    auto drilled = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    report::Report *drilledReport = drilled.get();
    crw.showDrilled(std::move(drilled), u"Sumar › client C1"_s);
    waitIdle();
    EXPECT_EQ(crw.report(), drilledReport);
    auto *crumb = crw.findChild<QLabel *>(u"Breadcrumb"_s);
    ASSERT_NE(crumb, nullptr);
    EXPECT_TRUE(crumb->isVisible());
    EXPECT_EQ(crumb->text(), u"Sumar › client C1"_s);
    ASSERT_GT(crw.knownPageCount() < 0 ? 99 : crw.knownPageCount(), 3);
    crw.showPage(3);
    crw.clickAt(itemAt(*drilledReport, 3, u"L207"_s));
    const report::Crw::Hit drilledHit = crw.currentHit();
    ASSERT_EQ(drilledHit.page, 3);
    const int loadsBefore = loads;

    QTest::keyClick(crw.pageView(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(crw.report(), summary.get());
    EXPECT_EQ(crw.currentPage(), 0);
    EXPECT_EQ(crw.currentHit().text, summaryHit.text);
    EXPECT_EQ(crw.currentHit().rect, summaryHit.rect);
    EXPECT_EQ(crumb->text(), u"Sumar"_s);
    EXPECT_TRUE(crw.canGoForward());
    EXPECT_FALSE(crw.action(u"cmdBack"_s)->isEnabled());

    QTest::keyClick(crw.pageView(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(crw.report(), drilledReport);
    EXPECT_EQ(crw.currentPage(), 3);
    EXPECT_EQ(crw.currentHit().text, u"L207"_s);
    EXPECT_EQ(crw.pageView()->highlight(), drilledHit.rect);
    EXPECT_EQ(loads, loadsBefore); // neither way ran a statement again

    // The tool button goes back too; a new report from outside starts a new history.
    crw.action(u"cmdBack"_s)->trigger();
    EXPECT_EQ(crw.report(), summary.get());
    auto other = viewerfixture::summary(sales.connection());
    show(other.get());
    EXPECT_FALSE(crw.canGoBack());
    EXPECT_FALSE(crw.canGoForward());
    EXPECT_FALSE(crumb->isVisible());
}

// Back shows the page as it was drawn when the view is as it was, and draws it again at the new
// size when the view was resized meanwhile.
TEST_F(DrillHistory, BackShowsThePageKeptAsDrawnUnlessTheViewChanged)
{
    const qint64 drawn = crw.pageView()->page().cacheKey();
    auto drillOnce = [&] {
        crw.showDrilled(viewerfixture::detailed(sales.connection(), {u"CodClientG"_s}),
                        u"Sumar › client C1"_s);
        waitIdle();
    };
    drillOnce();
    crw.back();
    EXPECT_EQ(crw.pageView()->page().cacheKey(), drawn);

    const int width = crw.pageView()->page().width();
    drillOnce();
    crw.resize(1200, 700);
    QCoreApplication::processEvents();
    crw.back();
    EXPECT_NE(crw.pageView()->page().cacheKey(), drawn);
    EXPECT_GT(crw.pageView()->page().width(), width);
}

// A drilled report that leaves the history (a new drill after Back) is released once the next
// one has its first page, not while the next one is asked for.
TEST_F(DrillHistory, AReportLeavingTheHistoryIsReleasedAfterTheNextFirstPage)
{
    auto first = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    QPointer<report::Report> left = first.get();
    crw.showDrilled(std::move(first), u"Sumar › client C1"_s);
    waitIdle();
    crw.back();
    crw.showDrilled(viewerfixture::detailed(sales.connection(), {u"GrupaProdusG"_s}),
                    u"Sumar › client C2"_s);
    EXPECT_FALSE(left.isNull());
    EXPECT_FALSE(crw.canGoForward());
    waitIdle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.isNull(); }, 5000));
}

// Charts summed ahead stop as soon as they are not wanted (the report was left), keeping nothing
// half summed: the page that shows them later sums them whole.
TEST_F(DrillHistory, ChartsSummedAheadStopWhenNotWantedAndKeepNothingHalfSummed)
{
    // 20,000 more lines of 1 x 2 lei on 30.05.2003: May 25 + 40 + 600 x 2 + 20,000 x 2, June
    // 18 - 5, January 2004 8 x 1,25 / 2.
    sales.addLines(20000, "M", "C3; Gama");
    auto r = viewerfixture::detailed(sales.connection(), {u"CodClientG"_s});
    r->run();
    int asks = 0;
    r->layout().prepareCharts([&] {
        ++asks;
        return false;
    });
    EXPECT_EQ(asks, 1);

    std::shared_ptr<report::ChartData> months;
    const int pages = r->layout().pageCount();
    for (int p = 0; p < pages && !months; ++p)
        for (const report::Item &it : r->layout().pageItems(p))
            if (it.kind == report::Item::Kind::Chart && it.chart &&
                it.chart->title.startsWith(u"Valoare pe luni"_s))
                months = it.chart;
    ASSERT_TRUE(months);
    ASSERT_EQ(months->values.size(), 3u);
    EXPECT_NEAR(months->values[0], 41265, 0.005);
    EXPECT_NEAR(months->values[1], 13, 0.005);
    EXPECT_NEAR(months->values[2], 5, 0.005);
}

TEST_F(DrillHistory, DisabledDrillingAsksForNothingAndItsTooltipSaysWhy)
{
    crw.setDrillEnabled(false, u"Raport salvat, fara baza de date."_s);
    crw.drillAt(itemAt(*summary, 0, u"Grupa B"_s));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(crw.pageView()->toolTip(), u"Raport salvat, fara baza de date."_s);

    // A viewer whose owner answers no drill offers none.
    report::Crw bare;
    bool heard = false;
    QObject::connect(&bare, &report::Crw::drillRequested, [&](int, quint32) { heard = true; });
    bare.setReport(summary.get());
    bare.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bare.busy(); }, 60000));
    bare.drillAt(itemAt(*summary, 0, u"Grupa B"_s));
    EXPECT_FALSE(heard);
}

} // namespace
