/*
 * Splits a report into pages of bands and turns each placed band into text, line and chart items.
 * The constructor scales the defined column widths to the page, lets widenForFigures move room
 * from the label column to the totals, and splits column titles over lines. refill feeds a
 * Cursor's pending queue through its phases: header, then body rows with their group headers and
 * footers, then totals and chart bands. layoutPage takes bands from that queue onto one page until
 * the next band would cross the footer. m_starts keeps a copy of the cursor at each page start, so
 * any page can be laid out again from its own start, and chart data and evolution checks are
 * cached by key.
 */
#include "report/Layout.h"

#include "report/Format.h"
#include "report/Report.h"

#include <QRegularExpression>

#include <cmath>

#include <algorithm>
#include <limits>
#include <map>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// Horizontal indent per group level, used by group headers, group footers and summary labels.
constexpr double kIndent = 8;
// Above this many level-1 groups, a chart keeps the eleven largest by absolute value and folds the
// rest into one 'Altele' bar.
constexpr int kMaxCategories = 12;
// A page header that names the report without the column titles.
constexpr double kTitleOnlyHeader = 18;

// Looks only at the first subreport set one level below. It gives a visible chart when that
// subreport is not suppressed and the level is not a date level. Without such a subreport there is
// no chart.
bool hasVisibleChart(Report &report, int level)
{
    for (SubreportObject *sub : report.subreports())
        if (sub->level() == level + 1)
            return !sub->suppressed() && !report.isDateLevel(level);
    return false;
}

// Finds the subreport set at level + 1, so level -1 finds the one at level 0, which the
// whole-report charts use.
SubreportObject *levelSubreport(Report &report, int level)
{
    for (SubreportObject *sub : report.subreports())
        if (sub->level() == level + 1)
            return sub;
    return nullptr;
}

// A period as a chart's axis names it, short enough to stand under a bar uncut.
QString shortPeriodLabel(const QDate &start, Period period)
{
    // The array is indexed by month minus one, since QDate months run from 1 to 12.
    static const char *const months[] = {"ian", "feb", "mar", "apr", "mai", "iun",
                                         "iul", "aug", "sep", "oct", "noi", "dec"};
    switch (period) {
    case Period::Day:
    case Period::Week:
    case Period::TwoWeeks:
    case Period::HalfMonth:
        return start.toString(u"dd.MM"_s);
    case Period::Month:
        return QString::fromLatin1(months[start.month() - 1]) + u' ' + start.toString(u"yy"_s);
    case Period::Quarter:
        // The quarter comes from the month: May gives (5 - 1) / 3 + 1 = 2.
        return u"T%1 %2"_s.arg((start.month() - 1) / 3 + 1).arg(start.toString(u"yy"_s));
    case Period::HalfYear:
        return u"S%1 %2"_s.arg(start.month() <= 6 ? 1 : 2).arg(start.toString(u"yy"_s));
    case Period::Year:
        return QString::number(start.year());
    }
    // Any period value not listed above falls back to the full periodLabel.
    return periodLabel(start, period);
}

// The filters a request put in force, one a line as a reader names them ("Agent: Popescu Ion
// (cod A01)"); a filter left at what means everything says nothing.
QStringList filtersInForce(const Report::Parameters &parameters)
{
    struct Filter
    {
        QString label;
        QString unfiltered; // the value that filters nothing, beside the empty one
        bool coded = false; // the value is a name chosen for a code worth naming too
    };
    // The table fixes the order of the lines, whatever the order of the request's parameters. A
    // parameter whose label matches no entry is never shown.
    static const std::vector<Filter> filters{
        {u"Producator"_s, {}, true},
        {u"Categorie produs"_s, {}, false},
        {u"Tip produs"_s, {}, false},
        {u"Grupa produs"_s, {}, false},
        {u"Subgrupa produs"_s, {}, false},
        {u"Produs"_s, {}, true},
        {u"Tip client"_s, {}, false},
        {u"Categorie client"_s, {}, false},
        {u"Client"_s, {}, true},
        {u"Agent"_s, {}, true},
        {u"Depozite"_s, u"toate"_s, false},
        {u"Documente"_s, u"Avize si Facturi"_s, false},
        {u"Exporturi temporare"_s, u"Nu"_s, false},
    };
    QStringList lines;
    for (const Filter &f : filters) {
        // Every parameter carrying a matching label gives a line, so a label repeated in the
        // request shows once per occurrence.
        for (const Report::Parameter &p : parameters) {
            if (p.label != f.label)
                continue;
            // The shown value is the trimmed value, or the trimmed code when the value is blank.
            // It is skipped when it is empty or equals the filter's unfiltered value.
            QString value = p.value.trimmed().isEmpty() ? p.code.trimmed() : p.value.trimmed();
            if (value.isEmpty() || value == f.unfiltered)
                continue;
            // Exporturi temporare always shows a fixed word once it passes the checks above. A
            // coded filter appends its code unless the value already contains it, so value V with
            // code C becomes 'V (cod C)'.
            if (f.label == u"Exporturi temporare"_s)
                value = u"incluse"_s;
            else if (f.coded && !p.code.isEmpty() && !value.contains(p.code))
                value += u" (cod "_s + p.code + u')';
            lines << f.label + u": "_s + value;
        }
    }
    return lines;
}

// The width of a figure as the report prints it, in points at the given size: digits and the
// percent sign wide, separators narrow, as the report's sans-serif font draws them, bold
// included.
double figureWidth(const QString &text, double size)
{
    double em = 0;
    // Per-character widths are summed in ems and scaled by the size. '1.234,56' at size 9 has six
    // digits at 0.7 and two separators at 0.38, 4.96 em, about 44.6 points.
    for (const QChar c : text)
        em += c.isDigit() ? 0.7 : c == u'%' ? 1.05 : c == u'-' ? 0.42 : c == u'\u2014' ? 1.0 : 0.38;
    return em * size;
}

// The filters in force and what the rows left out of the value, under the header's lines.
QStringList filterLines(Report &report)
{
    // The note about left-out rows, when there is one, always comes after the filters.
    QStringList lines = filtersInForce(report.requestParameters());
    if (const QString note = report.linesWithoutRateNote(); !note.isEmpty())
        lines << note;
    return lines;
}

} // namespace

// Builds the expanded header lines and the filter lines, all passed through visibleText. It
// recomputes the filters from the report on every call instead of reading a Layout's stored copy.
QStringList reportHeaderLines(Report &report)
{
    QStringList lines;
    for (const QString &line : report.definition().headerLines)
        lines << report.expandText(line);
    lines << filterLines(report);
    for (QString &line : lines)
        line = visibleText(line);
    return lines;
}

void Layout::widenForFigures(std::vector<double> &widths)
{
    // A summary's figures are known before it is drawn: a column narrower than its widest figure
    // takes the room from the label column, which can wrap or shorten a name but never a figure.
    const ReportDef &def = m_report.definition();
    // Runs only for a summary whose totals are ready, and only when there is a label column plus
    // at least one other.
    if (!def.summary || !m_report.isReady() || widths.size() < 2)
        return;
    std::vector<double> need(widths.size(), 0);
    // t walks the totals in step with the columns marked as totals, so the nth total column reads
    // totals[n]. A NaN total prints as a dash and is not measured. A column's need is its figure's
    // width at size 9 plus 6 points.
    const auto measure = [&](const std::vector<double> &totals) {
        std::size_t t = 0;
        for (std::size_t i = 0; i < def.columns.size(); ++i) {
            if (!def.columns[i].total)
                continue;
            if (t < totals.size() && !std::isnan(totals[t]))
                need[i] = std::max(
                    need[i],
                    figureWidth(formatNumber(totals[t], std::max(0, def.columns[i].decimals)) +
                                    (def.columns[i].isPercent() ? u" %"_s : QString()),
                                9) +
                        6);
            ++t;
        }
    };
    // Grand totals and every group at every level are measured, so the widest figure anywhere sets
    // the column's need.
    measure(m_report.grandTotals());
    for (int l = 0; l < m_report.groupLevelCount(); ++l)
        for (const Group &g : m_report.groups(l))
            measure(g.totals);
    // The label column gives at most half its width. When the shortfalls exceed that, every column
    // gets the same fraction of its own shortfall. Example: a label of 200 with shortfalls of 60
    // and 90 makes wanted 150 and spare 100. The share is 2/3, the columns grow by 40 and 60, and
    // the label shrinks to 100.
    double wanted = 0;
    for (std::size_t i = 1; i < widths.size(); ++i)
        wanted += std::max(0.0, need[i] - widths[i]);
    const double spare = widths[0] * 0.5;
    const double share = wanted > spare ? spare / wanted : 1;
    for (std::size_t i = 1; i < widths.size(); ++i) {
        const double more = std::max(0.0, need[i] - widths[i]) * share;
        widths[i] += more;
        widths[0] -= more;
    }
}

// m_filterLines is built once here and serves both the header band's height and its text, so the
// two always agree.
Layout::Layout(Report &report) : m_report(report), m_filterLines(filterLines(report))
{
    const bool landscape = report.definition().landscape;
    m_pageSize = landscape ? QSizeF(kSheetWideSide, kSheetNarrowSide)
                           : QSizeF(kSheetNarrowSide, kSheetWideSide);
    double width = 0;
    for (const ColumnDef &c : report.definition().columns)
        width += c.width;
    const double content = m_pageSize.width() - 2 * m_margin;
    // Column widths are scaled to fill the room between the margins. Widths of 100 and 300 on 540
    // points of content become 135 and 405. With zero total width the scale stays 1.
    const double scale = width > 0 ? content / width : 1;
    std::vector<double> widths;
    for (const ColumnDef &c : report.definition().columns)
        widths.push_back(c.width * scale);
    widenForFigures(widths);
    // m_columnX gets each column's left edge. The last right edge is pushed after the titles, so
    // m_columnX has one more entry than there are columns, which cell() and the total labels rely
    // on.
    double x = m_margin;
    for (const double w : widths) {
        m_columnX.push_back(x);
        x += w;
    }
    const ReportDef &def = report.definition();
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        QString title = report.expandText(def.columns[i].title);
        // The summary's label column is titled after the innermost level it lists.
        const int levels = report.groupLevelCount();
        if (def.summary && i == 0 && levels > 0) {
            // The level's export name is preferred, and the innermost level's group caption is the
            // fallback.
            title = report.levelExportName(levels);
            if (title.isEmpty())
                title = report.groupCaption(levels - 1);
        }
        QStringList lines{title};
        int named = 1;
        // A single title wider than its column goes on two lines at its first blank, rather
        // than being cut ("% cantitate", "Cantitate (buc.)").
        if (const qsizetype blank = title.indexOf(u' ');
            !title.contains(u'\n') && blank > 0 && title.size() * 0.62 * 7.5 > widths[i] - 4) {
            // The estimate is 0.62 of 7.5 points per character. 'Cantitate (buc.)' has 16
            // characters, about 74 points, so it splits when the column leaves less than that
            // after 4 points of padding. named counts the name lines that print bold.
            lines = QStringList{title.left(blank), title.mid(blank + 1)};
            named = 2;
        }
        if (const qsizetype br = title.indexOf(u'\n'); br >= 0) {
            // A newline overrides the blank split. named stays 1 because the blank split skips
            // titles holding a newline, and the rest of the title is the window's dates.
            lines = QStringList{title.left(br)};
            // A window's dates too wide for the column go on two lines, at a size a reader
            // makes out on the window's first page.
            const QString window = title.mid(br + 1);
            const qsizetype dash = window.indexOf(u" - "_s);
            // The split keeps ' -' on the first line: 'a - b' becomes 'a -' and 'b'.
            if (dash > 0 && figureWidth(window, 7) > widths[i] - 4)
                lines << window.left(dash + 2) << window.mid(dash + 3);
            else
                lines << window;
        }
        // The title with the most lines sets m_titleRows, which sets the page header's height.
        m_titleRows = std::max(m_titleRows, int(lines.size()));
        m_titleLines.push_back(std::move(lines));
        m_titleNames.push_back(named);
    }
    m_columnX.push_back(x);
    // Page 0's cursor starts every level at its first group and sits in phase 0 with an empty
    // queue.
    Cursor start;
    start.groupAt.assign(report.groupLevelCount(), 0);
    start.openGroup.assign(report.groupLevelCount(), 0);
    m_starts.push_back(std::move(start));
}

Layout::~Layout() = default;

double Layout::bandHeight(Band::Type type) const
{
    const bool summary = m_report.definition().summary;
    switch (type) {
    case Band::Type::ReportHeader:
        // The filters in force stand under the header's lines, so a page for one agent never
        // reads as the company's.
        return m_filterLines.isEmpty()
                   ? 56
                   : std::max(56.0, 32.0 + 12 * m_report.definition().headerLines.size()) +
                         11 * m_filterLines.size();
    case Band::Type::PageHeader:
        // A comparison window's dates split over two lines take one line more.
        return 36 + 9 * std::max(0, m_titleRows - 2);
    case Band::Type::GroupHeader:
        return 12;
    case Band::Type::Detail:
        return summary ? 13 : 11;
    case Band::Type::GroupFooter:
        return 13;
    case Band::Type::GroupChart:
        return 92;
    case Band::Type::ReportTotal:
        return 24;
    case Band::Type::Charts:
        return 215;
    case Band::Type::PageFooter:
        return 20;
    case Band::Type::NoData:
        return 40;
    }
    return 12;
}

// Appends the next bands to c.pending and moves the cursor on. Phase 0 adds the report header.
// Phase 1 adds one body step per call. Phase 2 adds the totals and chart bands at once. Phase 3
// adds nothing and marks the end.
void Layout::refill(Cursor &c)
{
    auto band = [&](Band::Type type, int level, std::uint32_t index) {
        Band b;
        b.type = type;
        b.height = bandHeight(type);
        b.level = level;
        b.index = index;
        c.pending.push_back(b);
    };
    const int levels = m_report.groupLevelCount();
    const bool summary = m_report.definition().summary;
    if (c.phase == 0) {
        band(Band::Type::ReportHeader, -1, 0);
        c.phase = 1;
        // No rows means a NoData band and a jump to phase 3, with no totals or charts. A failed or
        // stopped run keeps the normal phases even when empty.
        if (m_report.order().empty() && !m_report.hasFailed() && !m_report.wasStopped()) {
            // Empty totals and charts would only hide that nothing matched.
            band(Band::Type::NoData, -1, 0);
            c.phase = 3;
        }
        return;
    }
    if (c.phase == 1) {
        // A summary walks the innermost level's groups, and with no group levels it has no body. A
        // detailed report walks order, one detail row per position.
        const std::size_t limit = summary ? (levels > 0 ? m_report.groups(levels - 1).size() : 0)
                                          : m_report.order().size();
        if (c.pos < limit) {
            // outer counts the levels that get their own header and footer bands. In a summary the
            // innermost level is the detail line itself.
            const int outer = summary ? levels - 1 : levels;
            std::uint32_t begin = c.pos, end = c.pos + 1;
            if (summary) {
                const Group &inner = m_report.groups(levels - 1)[c.pos];
                begin = inner.begin;
                end = inner.end;
            }
            // groupAt[l] is the group current at level l. Its header is added when that group
            // begins at this step's first row, outer levels first.
            for (int l = 0; l < outer; ++l)
                if (m_report.groups(l)[c.groupAt[l]].begin == begin)
                    band(Band::Type::GroupHeader, l, c.groupAt[l]);
            band(Band::Type::Detail, summary ? levels - 1 : -1, c.pos);
            // Footers go innermost first, each when its group ends with this step, and groupAt
            // then moves on at that level. A group over rows 4 to 6 has begin 4 and end 7, so its
            // footer follows row 6.
            for (int l = outer - 1; l >= 0; --l) {
                if (m_report.groups(l)[c.groupAt[l]].end == end) {
                    band(Band::Type::GroupFooter, l, c.groupAt[l]);
                    const Group &g = m_report.groups(l)[c.groupAt[l]];
                    if (!summary && g.end - g.begin == 1) {
                        // The total of a single line repeats it: it closes the group unseen.
                        c.pending.back().hidden = true;
                        c.pending.back().height = 0;
                    }
                    // A group chart is added only when the level has a visible chart and the
                    // group's rows span at least two periods.
                    if (hasVisibleChart(m_report, l) && hasEvolution(l, c.groupAt[l]))
                        band(Band::Type::GroupChart, l, c.groupAt[l]);
                    ++c.groupAt[l];
                }
            }
            ++c.pos;
            return;
        }
        c.phase = 2;
    }
    if (c.phase == 2) {
        band(Band::Type::ReportTotal, -1, 0);
        const SectionCollection &sections = m_report.sections();
        SubreportObject *whole = levelSubreport(m_report, -1);
        // The whole report's evolution chart is tagged with its section so addBandItems and
        // layoutPage can tell it apart.
        if (whole && !whole->suppressed() && sections.contains(u"EvolutieTotala"_s) &&
            hasEvolution(-1, 0)) {
            band(Band::Type::GroupChart, -1, 0);
            c.pending.back().section = u"EvolutieTotala"_s;
        }
        // Chart sections come in this fixed order, each only if the report has it.
        // chartsWorthDrawing computes each chart's data, so this phase can take a while on a large
        // report.
        for (const QString &section : {u"GraficeGrupe"_s, u"GraficeLuni"_s, u"GraficeEvolutie"_s}) {
            if (!sections.contains(section))
                continue;
            const bool keep = sections.keepTogether(section);
            const std::vector<int> inSection = chartsWorthDrawing(section);
            for (std::size_t i = 0; i < inSection.size(); i += 2) {
                // A band holds two charts side by side: this one and the next worth drawing.
                band(Band::Type::Charts, -1, std::uint32_t(inSection[i]));
                c.pending.back().secondChart = i + 1 < inSection.size() ? inSection[i + 1] : -1;
                c.pending.back().section = section;
                // keepWithNext links each band of a kept section to the next one, except the last,
                // so layoutPage places them together where they fit.
                c.pending.back().keepWithNext = keep && i + 2 < inSection.size();
            }
        }
        c.phase = 3;
    }
}

// Lays out one page from c and leaves c at the start of the next page. On the first page the
// report header comes first, and the full page header follows it. Later pages open with a page
// header.
std::vector<Band> Layout::layoutPage(Cursor &c, bool firstPage)
{
    std::vector<Band> bands;
    const double top = m_margin;
    const double footerHeight = bandHeight(Band::Type::PageFooter);
    const double bottom = m_pageSize.height() - m_margin - footerHeight;
    double y = top;
    bool body = false;
    auto place = [&](Band b) {
        b.y = y;
        y += b.height;
        bands.push_back(b);
    };
    auto placePageHeader = [&](bool columns) {
        Band h;
        h.type = Band::Type::PageHeader;
        h.height = columns ? bandHeight(h.type) : kTitleOnlyHeader;
        h.withoutColumns = !columns;
        place(h);
    };
    if (!firstPage) {
        for (;;) {
            // Fills the queue until a band is waiting or the report is done.
            while (c.pending.empty() && c.phase != 3)
                refill(c);
            // Unseen totals at the top close their groups before the page names what it continues.
            if (c.pending.empty() || !c.pending.front().hidden)
                break;
            // A hidden footer dropped here still clears its level in c.open, so the group is not
            // named as continued.
            c.open &= ~(1u << c.pending.front().level);
            c.pending.pop_front();
        }
        // With nothing left, the page is headed as it would be for totals.
        const Band::Type next =
            c.pending.empty() ? Band::Type::ReportTotal : c.pending.front().type;
        // Column titles over a page of charts alone would head nothing.
        const bool chartsOnly = next == Band::Type::Charts ||
                                (next == Band::Type::GroupChart && c.pending.front().level < 0);
        placePageHeader(!chartsOnly);
        const bool groupFollows = next == Band::Type::Detail || next == Band::Type::GroupHeader ||
                                  next == Band::Type::GroupFooter;
        // c.open is a bitmask of levels whose header has been placed and whose footer has not. For
        // each such level the header is repeated with continued set, taking its group from
        // openGroup. This applies only while setting 346 is on.
        if (m_report.setting(346) && groupFollows) {
            // A page that continues a group's lines or totals names that group again; the
            // queue may already hold the next group's header, so the placed one is named.
            for (int l = 0; l < m_report.groupLevelCount(); ++l)
                if (c.open & (1u << l)) {
                    Band h;
                    h.type = Band::Type::GroupHeader;
                    h.height = bandHeight(h.type);
                    h.level = l;
                    h.index = c.openGroup[std::size_t(l)];
                    h.continued = true;
                    place(h);
                }
        }
    }
    for (;;) {
        // The queue is refilled on demand. Phase 3 with an empty queue ends the page.
        if (c.pending.empty()) {
            if (c.phase == 3)
                break;
            refill(c);
            continue;
        }
        const Band &next = c.pending.front();
        double required = next.height;
        if (next.type == Band::Type::GroupHeader) {
            // A group header goes to the next page unless its first line fits under it.
            std::size_t i = 0;
            // required sums the run of headers plus the band after them. If the queue ends inside
            // the run, more bands are fetched first so the first line is known.
            required = 0;
            while (i < c.pending.size() && c.pending[i].type == Band::Type::GroupHeader)
                required += c.pending[i++].height;
            if (i == c.pending.size() && c.phase != 3) {
                refill(c);
                continue;
            }
            if (i < c.pending.size())
                required += c.pending[i].height;
        } else if (next.keepWithNext) {
            // A chain of kept bands plus the band after it must fit together. A chain taller than
            // an empty page under its page header falls back to the first band's height alone, so
            // it can still split across pages.
            std::size_t i = 0;
            required = 0;
            while (i < c.pending.size() && c.pending[i].keepWithNext)
                required += c.pending[i++].height;
            if (i < c.pending.size())
                required += c.pending[i].height;
            if (required > bottom - top - bandHeight(Band::Type::PageHeader))
                required = next.height;
        }
        // body turns on with the first band other than the report header. So a page takes at least
        // one body band even when it overflows, and a band taller than the page cannot stall the
        // layout.
        if (body && y + required > bottom)
            break;
        Band b = next;
        c.pending.pop_front();
        // Placing a header opens its level and records the group. Placing a footer closes the
        // level again.
        if (b.type == Band::Type::GroupHeader) {
            c.open |= 1u << b.level;
            c.openGroup[std::size_t(b.level)] = b.index;
        }
        if (b.type == Band::Type::GroupFooter)
            c.open &= ~(1u << b.level);
        place(b);
        if (b.type == Band::Type::ReportHeader)
            placePageHeader(true);
        else
            body = true;
    }
    // The footer is pinned to the bottom whatever the height of the content.
    Band footer;
    footer.type = Band::Type::PageFooter;
    footer.height = footerHeight;
    footer.y = bottom;
    bands.push_back(footer);
    return bands;
}

// Lays out pages from the last known start until the start of page pageIndex + 1 is stored or the
// report ends, pushing one cursor per page. Only the page laid out from m_starts[0] is treated as
// the first.
bool Layout::layoutUntil(int pageIndex)
{
    while (!m_complete && int(m_starts.size()) <= pageIndex + 1) {
        Cursor c = m_starts.back();
        layoutPage(c, m_starts.size() == 1);
        // The final cursor is stored too, so once complete m_starts holds one entry past the last
        // page's start.
        const bool done = c.phase == 3 && c.pending.empty();
        if (done) {
            m_complete = true;
            m_starts.push_back(std::move(c));
            break;
        }
        m_starts.push_back(std::move(c));
    }
    // Returns whether pageIndex is among the pages laid out so far.
    return pageIndex >= 0 && pageIndex < pagesLaidOut();
}

void Layout::layoutAll()
{
    // Counting the pages of a million lines takes a while: the hook gets its turn between
    // small runs of pages.
    while (!m_complete) {
        // Each round asks for about 64 more page starts before the progress hook runs.
        layoutUntil(int(m_starts.size()) + 63);
        m_report.callProgressHook();
    }
}

int Layout::pageCount()
{
    layoutAll();
    return pagesLaidOut();
}

std::vector<Band> Layout::pageBands(int pageIndex)
{
    if (!layoutUntil(pageIndex))
        return {};
    // Works on a copy, so the stored page start stays as it was and laying the same page out again
    // gives the same bands.
    Cursor c = m_starts[pageIndex];
    return layoutPage(c, pageIndex == 0);
}

// Returns the last page whose start position is at or before position. Position is counted as
// Cursor::pos counts: rows of order in a detailed report and innermost groups in a summary. A
// position before any page start gives page 0.
int Layout::pageOfPosition(std::uint32_t position)
{
    layoutAll();
    int page = 0;
    for (int i = 0; i < pagesLaidOut(); ++i)
        if (m_starts[i].pos <= position)
            page = i;
    return page;
}

// Fills the chart cache ahead of drawing. It first does up to two subreport charts for the whole
// report, ids 1000 and 1001, then each report chart whose section exists. carryOn is polled while
// values are summed, and a false answer stops the remaining charts.
void Layout::prepareCharts(const std::function<bool()> &carryOn)
{
    m_carryOn = carryOn;
    m_abandoned = false;
    const SectionCollection &sections = m_report.sections();
    SubreportObject *whole = levelSubreport(m_report, -1);
    if (whole && !whole->suppressed() && sections.contains(u"EvolutieTotala"_s))
        for (int i = 0;
             i < int(whole->openReport().definition().charts.size()) && i < 2 && !m_abandoned; ++i)
            chartData(1000 + i, -1, 0);
    const auto &charts = m_report.definition().charts;
    for (int i = 0; i < int(charts.size()) && !m_abandoned; ++i)
        if (sections.contains(charts[i].section))
            chartData(i, -1, 0);
    // The callback and the abandoned flag are cleared, so later chartData calls always run to
    // completion.
    m_carryOn = {};
    m_abandoned = false;
}

std::shared_ptr<ChartData> Layout::chartData(int chart, int level, std::uint32_t group)
{
    // Charts are cached per chart id, level and group. Level -1 with group 0 stands for the whole
    // report.
    const auto key = std::make_tuple(chart, level, group);
    if (const auto it = m_charts.find(key); it != m_charts.end())
        return it->second;
    // Stored once complete: the progress hook may ask for the same chart while it is summed.
    auto data = computeChartData(chart, level, group);
    // An abandoned computation is partial. It is returned but not cached, so a later call computes
    // it again.
    if (m_abandoned)
        return data;
    // Names from the database reach titles and axes as the page shows them.
    data->title = visibleText(data->title);
    for (QString &category : data->categories)
        category = visibleText(category);
    m_charts[key] = data;
    return data;
}

// Tells whether a group's rows, or all rows for level -1, fall in at least two evolution periods,
// cached per level and group. The date is the subreport's first Date field, and a level without a
// subreport gives false.
bool Layout::hasEvolution(int level, std::uint32_t group)
{
    const auto key = std::make_pair(level, group);
    if (const auto it = m_evolutions.find(key); it != m_evolutions.end())
        return it->second;
    SubreportObject *sub = levelSubreport(m_report, level);
    bool found = false;
    if (sub) {
        Report &source = sub->openReport();
        int dateSource = -1;
        for (const FieldDef &f : source.definition().fields)
            if (f.kind == ColumnKind::Date) {
                dateSource = source.sourceIndex(f.design);
                break;
            }
        std::uint32_t begin = 0, end = std::uint32_t(m_report.order().size());
        if (level >= 0) {
            begin = m_report.groups(level)[group].begin;
            end = m_report.groups(level)[group].end;
        }
        // Stops at the second period: most groups of a detailed report hold a single day.
        const Period period = m_report.evolutionPeriod();
        const auto &order = m_report.order();
        // The minimum value marks that no dated row has been seen yet. Rows with a Null date are
        // skipped.
        qint64 first = std::numeric_limits<qint64>::min();
        for (std::uint32_t p = begin; p < end && !found; ++p) {
            const Value d = source.value(dateSource, order[p]);
            if (d.isNull())
                continue;
            const qint64 start = periodStartDay(qint64(d.number), period);
            if (first == std::numeric_limits<qint64>::min())
                first = start;
            else
                found = start != first;
        }
    }
    m_evolutions[key] = found;
    return found;
}

// Keeps the charts of one section whose whole-report data has at least two values, in definition
// order. Computing them fills the chart cache.
std::vector<int> Layout::chartsWorthDrawing(const QString &section)
{
    std::vector<int> worth;
    const auto &charts = m_report.definition().charts;
    for (int i = 0; i < int(charts.size()); ++i)
        if (charts[i].section == section && chartData(i, -1, 0)->values.size() >= 2)
            worth.push_back(i);
    return worth;
}

// Ids from 1000 are subreport charts, read from the subreport's report over one group's rows.
// Smaller ids are the report's own charts over all rows. A level-1 category chart takes its
// figures from group totals, and any other chart sums a value per period of a date field.
std::shared_ptr<ChartData> Layout::computeChartData(int chart, int level, std::uint32_t group)
{
    auto data = std::make_shared<ChartData>();
    Report *source = &m_report;
    const ChartDef *def = nullptr;
    std::uint32_t begin = 0, end = std::uint32_t(m_report.order().size());
    QString suffix;
    if (chart >= 1000) {
        // A subreport's chart: the evolution of one group (or of the whole report).
        SubreportObject *sub = levelSubreport(m_report, level);
        if (!sub)
            return data;
        source = &sub->openReport();
        def = &source->definition().charts[chart - 1000];
        if (level >= 0) {
            const Group &g = m_report.groups(level)[group];
            begin = g.begin;
            end = g.end;
            // A group's chart title names the group after the chart's own title.
            suffix = u" - "_s + m_report.groupLabel(level, g);
        }
    } else {
        def = &m_report.definition().charts[chart];
    }
    data->type = def->type;
    data->title = def->title + suffix;
    // '{nivel1}' in a title becomes the first level's caption in lower case, or 'total' when there
    // are no levels.
    data->title.replace(u"{nivel1}"_s, m_report.groupLevelCount() > 0
                                           ? m_report.groupCaption(0).toLower()
                                           : u"total"_s);
    const int valueSource = source->sourceIndex(def->value);
    if (def->category == u"level1") {
        // t is the value's index among the totals. When it is negative, or there are no levels,
        // the chart has a single Total point, 0 without a total.
        const int t = m_report.totalIndex(def->value);
        struct Point
        {
            QString label;
            double value;
            qint64 group; // the level 1 group it stands for, -1 for the total and "Altele"
        };
        std::vector<Point> points;
        if (m_report.groupLevelCount() == 0 || t < 0) {
            points.push_back({u"Total"_s, t >= 0 ? m_report.grandTotals()[t] : 0.0, -1});
        } else {
            const std::vector<Group> &groups = m_report.groups(0);
            for (std::size_t g = 0; g < groups.size(); ++g)
                points.push_back(
                    {m_report.groupLabel(0, groups[g]), groups[g].totals[t], qint64(g)});
        }
        if (int(points.size()) > kMaxCategories) {
            // The stable sort orders by absolute value, largest first, and keeps group order among
            // ties. With 15 groups the first 11 stay and the other four are summed into 'Altele'.
            std::stable_sort(points.begin(), points.end(), [](const Point &a, const Point &b) {
                return std::abs(a.value) > std::abs(b.value);
            });
            double rest = 0;
            for (std::size_t i = kMaxCategories - 1; i < points.size(); ++i)
                rest += points[i].value;
            points.resize(kMaxCategories - 1);
            points.push_back({u"Altele"_s, rest, -1});
        }
        // Labels "code; name" that would be cut under their bars show their codes alone, all
        // of them alike.
        const qsizetype room = points.size() <= 4 ? 24 : points.size() <= 8 ? 12 : 8;
        const bool codes = std::any_of(points.begin(), points.end(),
                                       [&](const Point &p) { return p.label.size() > room; });
        for (const Point &p : points) {
            QString label = p.label;
            const qsizetype semicolon = label.indexOf(u';');
            if (codes && semicolon > 0)
                label = label.left(semicolon);
            data->categories << label;
            data->values.push_back(p.value);
            data->groups.push_back(p.group);
        }
        // A pie with any negative value becomes a bar chart, and its title says why.
        if (data->type == u"pie" &&
            std::any_of(data->values.begin(), data->values.end(), [](double v) { return v < 0; })) {
            // Net returns make some shares negative: a pie of parts of a whole would mislead.
            data->type = u"bar"_s;
            data->title += u" - valori nete, cu retururi negative"_s;
        }
        return data;
    }
    // Two windows side by side stand on the periods of the report's date level; without one
    // their figures have no periods to be set beside.
    const bool compared = !def->compare.isEmpty();
    // A compared chart needs a date level among the groups, and otherwise returns empty data. Its
    // series names go through expandText.
    if (compared) {
        bool dateLevel = false;
        for (int l = 0; l < m_report.groupLevelCount(); ++l)
            dateLevel = dateLevel || m_report.isDateLevel(l);
        if (!dateLevel)
            return data;
        for (const QString &name : def->series)
            data->seriesNames << m_report.expandText(name);
    }
    const int compareSource = compared ? source->sourceIndex(def->compare) : -1;
    // By period: the months of the report, or the evolution period of a subreport.
    const Period period = def->category == u"month" ? Period::Month : m_report.evolutionPeriod();
    data->period = int(period);
    int dateSource = -1;
    for (const FieldDef &f : source->definition().fields)
        if (f.kind == ColumnKind::Date) {
            dateSource = source->sourceIndex(f.design);
            break;
        }
    std::map<qint64, DecimalSum> buckets;
    std::map<qint64, DecimalSum> compareBuckets;
    const auto &order = m_report.order();
    // Neighbouring rows mostly share a day: the period and its bucket are looked up on a change.
    qint64 lastDay = std::numeric_limits<qint64>::min();
    DecimalSum *bucket = nullptr;
    for (std::uint32_t p = begin; p < end; ++p) {
        // A row's value is a formula: charts not wanted are known within a millisecond or so.
        if (((p - begin) & 0x3FF) == 0x3FF) {
            if (((p - begin) & 0x3FFF) == 0x3FFF)
                m_report.callProgressHook();
            if (m_carryOn && !m_carryOn()) {
                m_abandoned = true;
                return data;
            }
        }
        const std::uint32_t row = order[p];
        const Value d = source->value(dateSource, row);
        if (d.isNull())
            continue;
        const auto day = qint64(d.number);
        if (day != lastDay) {
            lastDay = day;
            // std::map keeps its elements in place when others are inserted, so the stored bucket
            // pointer stays valid until the day changes.
            bucket = &buckets[periodStartDay(day, period)];
        }
        const Value v = source->value(valueSource, row);
        // A value that is not a number adds zero to its period.
        bucket->add(v.kind == Value::Kind::Number ? v.number : 0.0);
        if (compared) {
            const Value w = source->value(compareSource, row);
            compareBuckets[periodStartDay(day, period)].add(w.kind == Value::Kind::Number ? w.number
                                                                                          : 0.0);
        }
    }
    // The map is ordered by period start day, so categories come in date order. A period with no
    // compare entry reads a default-constructed sum.
    for (const auto &[day, sum] : buckets) {
        const QDate start = QDate::fromJulianDay(day);
        data->categories << shortPeriodLabel(start, period);
        data->values.push_back(sum.value());
        data->days.push_back(day);
        if (compared)
            data->compareValues.push_back(compareBuckets[day].value());
    }
    return data;
}

// Turns one placed band into items positioned from its y. The text helper drops empty strings and
// passes every string through visibleText.
void Layout::addBandItems(const Band &b, int pageIndex, std::vector<Item> &items)
{
    const ReportDef &def = m_report.definition();
    const double left = m_margin;
    const double width = m_pageSize.width() - 2 * m_margin;
    auto text = [&](QRectF rect, QString t, bool bold = false, double size = 7.5,
                    bool right = false, bool center = false) {
        if (t.isEmpty())
            return;
        Item it;
        it.rect = rect;
        it.text = visibleText(t);
        it.bold = bold;
        it.size = size;
        it.right = right;
        it.center = center;
        items.push_back(std::move(it));
    };
    auto line = [&](double x1, double y, double x2, double w = 0.5) {
        Item it;
        it.kind = Item::Kind::Line;
        it.rect = QRectF(QPointF(x1, y), QPointF(x2, y));
        it.lineWidth = w;
        items.push_back(std::move(it));
    };
    auto chart = [&](QRectF rect, std::shared_ptr<ChartData> data) {
        Item it;
        it.kind = Item::Kind::Chart;
        it.rect = rect;
        it.text = data->title;
        it.chart = std::move(data);
        items.push_back(std::move(it));
    };
    // A column's rectangle, inset 2 points on each side. It reads m_columnX[col + 1], the next
    // column's left edge or the final right edge.
    auto cell = [&](int col, double y, double h) {
        const double pad = 2;
        return QRectF(m_columnX[col] + pad, y, m_columnX[col + 1] - m_columnX[col] - 2 * pad, h);
    };
    // Returns the column count when no column is a total. That index reads the final right edge in
    // m_columnX.
    auto firstTotalColumn = [&]() {
        for (int i = 0; i < int(def.columns.size()); ++i)
            if (def.columns[i].total)
                return i;
        return int(def.columns.size());
    };
    // Pairs totals with the total columns in the same order widenForFigures measured them.
    auto totalsRow = [&](double y, double h, const std::vector<double> &totals, bool bold,
                         double size) {
        int t = 0;
        for (int i = 0; i < int(def.columns.size()); ++i) {
            if (!def.columns[i].total)
                continue;
            // A change without a base is a dash, never a division by zero.
            if (t < int(totals.size()))
                text(cell(i, y, h),
                     std::isnan(totals[t])
                         ? u"\u2014"_s
                         : formatNumber(totals[t], std::max(0, def.columns[i].decimals)) +
                               (def.columns[i].isPercent() ? u" %"_s : QString()),
                     bold, size, true);
            ++t;
        }
    };
    auto expand = [&](const QString &templ) { return m_report.expandText(templ); };
    const double y = b.y;
    switch (b.type) {
    case Band::Type::ReportHeader: {
        text(QRectF(left, y + 2, width, 22), def.title, true, 15, false, true);
        double ly = y + 28;
        for (const QString &l : def.headerLines) {
            text(QRectF(left, ly, width, 12), expand(l), false, 9, false, true);
            ly += 12;
        }
        for (const QString &f : m_filterLines) {
            text(QRectF(left, ly, width, 11), f, false, 8, false, true);
            ly += 11;
        }
        // The print date sits at the top right, over the centred title.
        text(QRectF(left, y + 2, width, 10),
             u"Data tiparirii: "_s + formatDate(m_report.printDate().date()), false, 7, true);
        break;
    }
    case Band::Type::PageHeader: {
        // Pages after the first repeat the title and the first header line above the rule.
        if (pageIndex > 0) {
            text(QRectF(left, y, width / 2, 12), def.title, true, 8);
            if (!def.headerLines.isEmpty())
                text(QRectF(left + width / 2, y, width / 2, 12), expand(def.headerLines.first()),
                     false, 7.5, true);
        }
        line(left, y + 14, left + width, 0.8);
        if (b.withoutColumns)
            break;
        for (int i = 0; i < int(def.columns.size()); ++i) {
            const QStringList &lines = m_titleLines[std::size_t(i)];
            // A one-line title sits 16 points down at size 7.5. Multi-line titles use 9-point rows
            // at size 7, and only the name lines counted in m_titleNames print bold.
            if (lines.size() == 1) {
                text(cell(i, y + 16, 16), lines.front(), true, 7.5, def.columns[i].right);
                continue;
            }
            // A title that names a window carries it on the lines under the figure's name.
            for (qsizetype k = 0; k < lines.size(); ++k)
                text(cell(i, y + 15 + 9 * double(k), 9), lines[k], k < m_titleNames[std::size_t(i)],
                     7, def.columns[i].right);
        }
        line(left, y + b.height - 3, left + width, 0.8);
        break;
    }
    case Band::Type::GroupHeader: {
        const Group &g = m_report.groups(b.level)[b.index];
        QString t = m_report.groupCaption(b.level) + u": "_s + m_report.groupLabel(b.level, g);
        if (b.continued)
            t += u" (continuare)"_s;
        text(QRectF(left + b.level * kIndent, y + 1, width - b.level * kIndent, 12), t, true, 8);
        break;
    }
    case Band::Type::Detail: {
        // In a summary each detail band is one innermost group: its label, indented by level, and
        // its totals.
        if (def.summary) {
            const int levels = m_report.groupLevelCount();
            // The group's label stands in the first column; a definition may have none.
            if (levels == 0 || def.columns.empty())
                break;
            const Group &g = m_report.groups(levels - 1)[b.index];
            const double indent = (levels - 1) * kIndent;
            text(QRectF(m_columnX[0] + 2 + indent, y, m_columnX[1] - m_columnX[0] - 4 - indent,
                        b.height),
                 m_report.groupLabel(levels - 1, g), false, 8);
            totalsRow(y, b.height, g.totals, false, 8);
            break;
        }
        // b.index is a position in order, which maps it to the source row whose values fill the
        // columns.
        const std::uint32_t row = m_report.order()[b.index];
        for (int i = 0; i < int(def.columns.size()); ++i) {
            const ColumnDef &c = def.columns[i];
            const int source = m_report.sourceIndex(c.source);
            const Value v = m_report.value(source, row);
            text(cell(i, y, b.height), m_report.displayText(source, v, c.decimals), false, 7,
                 c.right);
        }
        break;
    }
    case Band::Type::GroupFooter: {
        if (b.hidden)
            break;
        const Group &g = m_report.groups(b.level)[b.index];
        // The total's label runs from the level's indent to the first total column, and the rule
        // starts there.
        const int first = firstTotalColumn();
        const double x = left + b.level * kIndent;
        text(QRectF(x, y + 2, m_columnX[first] - x - 4, 12),
             u"Total "_s + m_report.groupCaption(b.level) + u": "_s +
                 m_report.groupLabel(b.level, g),
             true, 8);
        line(m_columnX[first], y + 1, left + width, 0.5);
        totalsRow(y + 2, 12, g.totals, true, 8);
        break;
    }
    case Band::Type::GroupChart: {
        // Draws up to two of the subreport's charts side by side for this band's level and group.
        SubreportObject *sub = levelSubreport(m_report, b.level);
        if (!sub)
            break;
        const auto &charts = sub->openReport().definition().charts;
        const double w = (width - 12) / 2;
        for (int i = 0; i < int(charts.size()) && i < 2; ++i)
            chart(QRectF(left + i * (w + 12), y + 4, w, b.height - 10),
                  chartData(1000 + i, b.level, b.index));
        break;
    }
    case Band::Type::ReportTotal: {
        const int first = firstTotalColumn();
        line(left, y + 2, left + width, 0.8);
        line(left, y + 4, left + width, 0.8);
        text(QRectF(left, y + 7, m_columnX[first] - left - 4, 14), u"TOTAL GENERAL"_s, true, 9);
        totalsRow(y + 7, 14, m_report.grandTotals(), true, 8.5);
        break;
    }
    case Band::Type::Charts: {
        const double w = (width - 12) / 2;
        // b.index carries the first chart id and secondChart the second, or -1 when there is none.
        chart(QRectF(left, y + 6, w, b.height - 12), chartData(int(b.index), -1, 0));
        if (b.secondChart >= 0)
            chart(QRectF(left + w + 12, y + 6, w, b.height - 12), chartData(b.secondChart, -1, 0));
        break;
    }
    case Band::Type::NoData:
        text(QRectF(left, y + 12, width, 16),
             u"Nu exista documente pentru intervalul si filtrele alese."_s, true, 10, false, true);
        break;
    case Band::Type::PageFooter: {
        line(left, y + 4, left + width, 0.5);
        text(QRectF(left, y + 6, width / 2, 12),
             u"Tiparit la "_s + formatDate(m_report.printDate().date()) + u' ' +
                 m_report.printDate().time().toString(u"HH:mm"_s),
             false, 7);
        // pageCount lays out the whole report, so drawing any footer first counts every page.
        text(QRectF(left + width / 2, y + 6, width / 2, 12),
             u"Pagina %1 din %2"_s.arg(pageIndex + 1).arg(pageCount()), false, 7.5, true);
        break;
    }
    }
}

std::vector<Item> Layout::pageItems(int pageIndex)
{
    std::vector<Band> bands;
    return pageItems(pageIndex, bands);
}

// Each item is tagged with its band's type and index in bands, so a caller can tell which band
// drew it.
std::vector<Item> Layout::pageItems(int pageIndex, std::vector<Band> &bands)
{
    std::vector<Item> items;
    bands = pageBands(pageIndex);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const std::size_t first = items.size();
        addBandItems(bands[i], pageIndex, items);
        for (std::size_t k = first; k < items.size(); ++k) {
            items[k].band = bands[i].type;
            items[k].bandIndex = int(i);
        }
    }
    return items;
}

// Searches item texts case-insensitively from fromPage on, chart items by their titles. The limit
// is checked before each page, so the last page searched adds all its hits. An empty search text
// finds nothing.
std::vector<Layout::Hit> Layout::find(const QString &text, int fromPage, int maxHits)
{
    std::vector<Hit> hits;
    if (text.isEmpty())
        return hits;
    layoutAll();
    for (int p = std::max(0, fromPage); p < pagesLaidOut() && int(hits.size()) < maxHits; ++p)
        for (const Item &it : pageItems(p))
            if (it.kind != Item::Kind::Line && it.text.contains(text, Qt::CaseInsensitive))
                hits.push_back({p, it.rect, it.text});
    return hits;
}

} // namespace report
