#pragma once

#include "report/Definition.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace report {

class Report;

// What a reader is told under a report's title: its header lines ("Perioada: ...", "Moneda: ..."),
// the filters in force and the lines left out of the value; a page that lays out its own rows
// (the matrix) prints these where the laid-out report prints them on its first page.
QStringList reportHeaderLines(Report &report);

// What a chart plots: one value per category.
struct ChartData
{
    QString type; // "bar", "line" or "pie"
    QString title;
    QStringList categories;
    std::vector<double> values;
    // For charts over time: the Julian day each point's period starts on, so a line chart can
    // put its points on a time axis; empty for charts by category.
    std::vector<qint64> days;
    // A second series beside the first, point for point, and the legend's names of both; empty
    // for a chart of one series.
    std::vector<double> compareValues;
    QStringList seriesNames;
    // The condition code of the periods that days start (-1 for charts by category).
    int period = -1;
    // For charts by the first level's groups: each category's group, -1 where it stands for many.
    std::vector<qint64> groups;
};

struct Band
{
    enum class Type {
        ReportHeader,
        PageHeader,
        GroupHeader,
        Detail,
        GroupFooter,
        GroupChart,
        ReportTotal,
        Charts,
        PageFooter,
        NoData // says that no document matches, in place of lines, totals and charts
    };
    Type type = Type::Detail;
    double y = 0;
    double height = 0;
    int level = -1;
    std::uint32_t index = 0; // row position, group index, or first chart
    bool continued = false;  // a group header repeated on a page that continues its group
    bool keepWithNext = false;
    QString section;
    int secondChart = -1;        // a chart band's chart beside its first (index), -1 when alone
    bool hidden = false;         // a total that would only repeat its group's single line
    bool withoutColumns = false; // a page header over charts alone: the title without columns
};

// One thing drawn on a page, in points from the page's top left corner.
struct Item
{
    enum class Kind { Text, Line, Chart };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    bool right = false;
    bool center = false;
    bool bold = false;
    double size = 7.5; // font size in points
    double lineWidth = 0.5;
    std::shared_ptr<ChartData> chart;
    // The band the item belongs to, by its place among the page's bands.
    Band::Type band = Band::Type::Detail;
    int bandIndex = -1;
};

// Pages laid out on demand: each page is remembered by where it starts, and its bands are laid
// out again when it is drawn, so a million lines cost a few bytes per page.
class Layout
{
public:
    explicit Layout(Report &report);
    ~Layout();

    QSizeF pageSize() const { return m_pageSize; }
    // Where the report's columns start, in points, and where the last one ends.
    const std::vector<double> &columnX() const { return m_columnX; }
    // Lays out pages until page index exists or the report ends; true when it exists.
    bool layoutUntil(int pageIndex);
    void layoutAll();
    int pagesLaidOut() const { return int(m_starts.size()) - 1; }
    bool isComplete() const { return m_complete; }
    // Lays out every page to count them.
    int pageCount();

    std::vector<Band> pageBands(int pageIndex);
    std::vector<Item> pageItems(int pageIndex);
    // The same items, with the bands they belong to.
    std::vector<Item> pageItems(int pageIndex, std::vector<Band> &bands);

    struct Hit
    {
        int page;
        QRectF rect;
        QString text;
    };
    // Every place the text occurs, case-insensitively, from the given page on.
    std::vector<Hit> find(const QString &text, int fromPage = 0, int maxHits = 1000);
    // The row position the body of a laid-out page starts at (a row may spill over from the
    // page before), so that a search can tell which rows a page shows without drawing it.
    std::uint32_t pageStartPosition(int pageIndex) const
    {
        return m_starts[std::size_t(pageIndex)].pos;
    }
    // The page that shows a row position (for jumping to a group).
    int pageOfPosition(std::uint32_t position);
    // Computes ahead the charts that run over every row (by month, the whole report's
    // evolution), so the pages that show them draw at once. It ends early, keeping none of a
    // chart half summed, as soon as carryOn (asked now and then) says the charts are not wanted.
    void prepareCharts(const std::function<bool()> &carryOn = {});

    struct Cursor
    {
        int phase = 0; // 0 report header, 1 body, 2 report footer, 3 done
        std::uint32_t pos = 0;
        std::vector<std::uint32_t> groupAt;   // the next group of each level to be queued
        std::vector<std::uint32_t> openGroup; // the group of each level whose header was placed
        std::deque<Band> pending;
        std::uint32_t open = 0; // levels whose header is placed and footer not yet
        std::uint32_t firstPos = 0;
    };

private:
    // Gives the columns of figures the room their widest figure needs.
    void widenForFigures(std::vector<double> &widths);
    void refill(Cursor &cursor);
    std::vector<Band> layoutPage(Cursor &cursor, bool firstPage);
    double bandHeight(Band::Type type) const;
    void addBandItems(const Band &band, int pageIndex, std::vector<Item> &items);
    std::shared_ptr<ChartData> chartData(int chart, int level, std::uint32_t group);
    // True when a group's evolution has two or more periods to plot.
    bool hasEvolution(int level, std::uint32_t group);
    // The charts of a main report section that have two or more points, in definition order.
    std::vector<int> chartsWorthDrawing(const QString &section);
    std::shared_ptr<ChartData> computeChartData(int chart, int level, std::uint32_t group);

    Report &m_report;
    // The request's filters in force, and the lines left out of the value, printed under the
    // first page's header.
    QStringList m_filterLines;
    // Each column's title, line by line, and the most lines a title takes.
    std::vector<QStringList> m_titleLines;
    std::vector<int> m_titleNames; // the lines of each title that name its figure, set bold
    int m_titleRows = 1;
    QSizeF m_pageSize;
    double m_margin = kSheetMargin;
    std::vector<Cursor> m_starts; // the cursor at the start of each page
    bool m_complete = false;
    std::vector<double> m_columnX;
    // Chart data by chart, level and group: a chart over many rows is summed once.
    std::map<std::tuple<int, int, std::uint32_t>, std::shared_ptr<ChartData>> m_charts;
    std::map<std::pair<int, std::uint32_t>, bool> m_evolutions;
    // While charts are summed ahead: whether to go on, and whether a chart was left half summed.
    std::function<bool()> m_carryOn;
    bool m_abandoned = false;
};

} // namespace report
