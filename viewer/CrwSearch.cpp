// The viewer's search: finding a text page by page from the current one, over the rows without
// laying out the pages that cannot hold it.
#include "viewer/Crw.h"
#include "viewer/CrwSearchIndex.h"

#include "report/Format.h"
#include "report/Layout.h"
#include "report/Render.h"
#include "report/Report.h"
#include "viewer/PageView.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// Digits, number signs and blanks: all a figure or a date is shown with.
const QRegularExpression &figurePattern()
{
    static const QRegularExpression pattern(u"^[0-9.,\\-/: ]*$"_s);
    return pattern;
}

// Whether digits may stand in a number shown with the given decimals: they must run unbroken
// through its digits (signs and separators aside), rounded either way; formatting every figure
// of a million lines would take seconds, this takes a fraction.
bool digitsMayStand(double value, int decimals, const std::string &digits)
{
    if (digits.empty() || decimals > 9)
        return true;
    // Read for every figure of a page: a table, not pow().
    constexpr double kScales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scaled = std::fabs(value) * kScales[std::max(decimals, 0)];
    if (!(scaled < 1e17))
        return true;
    // A figure with fewer digits than the text, its leading zero counted, cannot hold it.
    static const std::array<double, 18> powers = [] {
        std::array<double, 18> p{};
        double v = 1;
        for (double &x : p) {
            x = v;
            v *= 10;
        }
        return p;
    }();
    if (digits.size() < powers.size() && int(digits.size()) > decimals + 1 &&
        std::ceil(scaled) < powers[digits.size() - 1])
        return false;
    for (const double whole : {std::floor(scaled), std::ceil(scaled)}) {
        char buffer[32];
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(whole));
        if (error != std::errc())
            return true;
        std::string shown(buffer, end);
        // A figure below one shows its leading zero, "0,05".
        if (int(shown.size()) < decimals + 1)
            shown.insert(0, std::size_t(decimals + 1) - shown.size(), '0');
        if (shown.find(digits) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

void Crw::find(const QString &text)
{
    if (!m_report || !m_report->isReady() || m_loading || text.isEmpty())
        return;
    if (m_searching)
        m_searchTimer.stop();
    if (text.compare(m_searchText, Qt::CaseInsensitive) != 0 || m_hit.page < 0) {
        m_searchText = text;
        m_searchPage = m_page;
        m_searchItem = -1;
    } else {
        m_searchPage = m_hit.page;
    }
    if (m_searchEdit->text() != text)
        m_searchEdit->setText(text);
    m_searchFirstPage = m_searchPage;
    m_searchFirstItem = m_searchItem;
    m_searchWrapped = false;
    m_searching = true;
    m_status->setText(u"Se cauta \"%1\" ..."_s.arg(text));
    updateControls();
    searchSlice();
}

void Crw::searchSlice()
{
    if (!m_searching || !m_report)
        return;
    Layout &layout = m_report->layout();
    QElapsedTimer clock;
    clock.start();
    do {
        if (!layout.layoutUntil(m_searchPage)) {
            // A search that starts after a hit wraps to the first page, even from the first page.
            if (m_searchWrapped || (m_searchFirstPage == 0 && m_searchFirstItem < 0)) {
                m_searching = false;
                break;
            }
            m_searchWrapped = true;
            m_searchPage = 0;
            m_searchItem = -1;
            continue;
        }
        if (m_searchWrapped && m_searchPage > m_searchFirstPage) {
            m_searching = false;
            break;
        }
        if (!pageMayHold(m_searchPage)) {
            ++m_searchPage;
            m_searchItem = -1;
            continue;
        }
        const std::vector<Item> items = layout.pageItems(m_searchPage);
        const bool backAtStart = m_searchWrapped && m_searchPage == m_searchFirstPage;
        for (int i = m_searchItem + 1; i < int(items.size()); ++i) {
            if (backAtStart && i > m_searchFirstItem)
                break;
            const Item &it = items[std::size_t(i)];
            if (it.kind == Item::Kind::Line || !it.text.contains(m_searchText, Qt::CaseInsensitive))
                continue;
            m_searching = false;
            m_searchItem = i;
            if (backAtStart && i == m_searchFirstItem) {
                // Round the whole report back to the hit it started from: there is no other.
                if (m_page != m_searchPage) {
                    m_page = m_searchPage;
                    renderCurrent();
                }
                updateControls();
                m_status->setText(
                    u"Textul \"%1\" apare o singura data in raport."_s.arg(m_searchText));
                emit searchFinished(true);
                return;
            }
            m_hit = {m_searchPage, it.rect, it.text};
            if (m_page != m_searchPage) {
                m_page = m_searchPage;
                renderCurrent();
            } else {
                m_pageView->setHighlight(it.rect);
                updateControls();
            }
            m_scroll->ensureVisible(m_pageView->toWidget(it.rect).center().x(),
                                    m_pageView->toWidget(it.rect).center().y(), 40, 80);
            selectGroupAt(m_page, it.rect.center());
            emit searchFinished(true);
            return;
        }
        if (backAtStart) {
            m_searching = false;
            break;
        }
        ++m_searchPage;
        m_searchItem = -1;
    } while (clock.elapsed() < kSliceMs);
    if (m_searching) {
        m_status->setText(
            u"Se cauta \"%1\" ... pagina %2"_s.arg(m_searchText).arg(m_searchPage + 1));
        m_searchTimer.start();
        return;
    }
    m_hit = {};
    m_pageView->setHighlight({});
    updateControls();
    m_status->setText(u"Textul \"%1\" nu a fost gasit."_s.arg(m_searchText));
    emit searchFinished(false);
}

Crw::SearchIndex &Crw::searchIndex()
{
    Layout &layout = m_report->layout();
    if (m_searchIndex && m_searchIndex->layout == &layout &&
        m_searchIndex->text.compare(m_searchText, Qt::CaseInsensitive) == 0 &&
        m_searchIndex->pages == layout.pagesLaidOut())
        return *m_searchIndex;
    m_searchIndex = std::make_unique<SearchIndex>();
    SearchIndex &index = *m_searchIndex;
    index.text = m_searchText;
    index.layout = &layout;
    const ReportDef &def = m_report->definition();
    // The page footer tells the page count, so every page is laid out once anyway.
    index.pages = layout.pageCount();
    const int pages = index.pages;
    const std::size_t rows = m_report->order().size();
    if (def.summary || pages <= 2 || !layout.isComplete()) {
        index.everyPage = true;
        return index;
    }
    const QString &text = m_searchText;
    auto holds = [&text](const QString &t) { return t.contains(text, Qt::CaseInsensitive); };

    // Page headers and footers are alike on every page but for the page number.
    const QString pageNumber = u"Pagina %1 din %2"_s.arg(2).arg(pages);
    const std::vector<Item> sample = layout.pageItems(1);
    for (const Band &b : layout.pageBands(1)) {
        if (b.type != Band::Type::PageHeader && b.type != Band::Type::PageFooter)
            continue;
        for (const Item &it : sample)
            if (it.kind == Item::Kind::Text && it.rect.center().y() >= b.y &&
                it.rect.center().y() < b.y + b.height && it.text != pageNumber && holds(it.text))
                index.everyPage = true;
    }
    // Chart titles are their definition's, named after the first level, a group's label after.
    const QString firstLevel =
        m_report->groupLevelCount() > 0 ? m_report->groupCaption(0).toLower() : u"total"_s;
    QStringList chartTitles;
    auto addCharts = [&](const ReportDef &d) {
        for (const ChartDef &c : d.charts)
            chartTitles << QString(c.title).replace(u"{nivel1}"_s, firstLevel);
    };
    addCharts(def);
    for (SubreportObject *sub : m_report->subreports())
        addCharts(sub->openReport().definition());
    for (const QString &title : chartTitles)
        if (holds(title))
            index.everyPage = true;
    if (index.everyPage)
        return index;

    index.starts.resize(std::size_t(pages) + 1);
    for (int p = 0; p < pages; ++p)
        index.starts[std::size_t(p)] = layout.pageStartPosition(p);
    index.starts[std::size_t(pages)] = std::uint32_t(rows);
    auto pageOf = [&index, pages](std::uint32_t position) {
        const auto it =
            std::upper_bound(index.starts.begin(), index.starts.begin() + pages, position);
        return std::max(0, int(it - index.starts.begin()) - 1);
    };
    index.flagged.assign(std::size_t(pages), 0);
    auto flag = [&](int from, int to) {
        for (int p = std::max(0, from); p <= std::min(pages - 1, to); ++p)
            index.flagged[std::size_t(p)] = 1;
    };
    // The report's header, totals and charts stand before the first row and after the last.
    flag(0, rows ? pageOf(0) : pages - 1);
    flag(rows ? pageOf(std::uint32_t(rows - 1)) : 0, pages - 1);
    for (int p = 0; p < pages; ++p)
        if (holds(u"Pagina %1 din %2"_s.arg(p + 1).arg(pages)))
            index.flagged[std::size_t(p)] = 1;
    // A group shows its label on every page it spans (repeated headers), its totals and charts
    // after its last row: all those pages, and one either side, are read.
    std::vector<int> totalDecimals;
    for (const ColumnDef &c : def.columns)
        if (c.total)
            totalDecimals.push_back(std::max(0, c.decimals));
    for (int level = 0; level < m_report->groupLevelCount(); ++level) {
        const QString caption = m_report->groupCaption(level) + u": "_s;
        for (const Group &g : m_report->groups(level)) {
            const QString label = m_report->groupLabel(level, g);
            bool hit = holds(caption + label + u" (continuare)"_s);
            for (std::size_t t = 0; !hit && t < g.totals.size() && t < totalDecimals.size(); ++t)
                hit = holds(formatNumber(g.totals[t], totalDecimals[t]));
            for (const QString &title : chartTitles)
                hit = hit || holds(title + u" - "_s + label);
            if (hit)
                flag(pageOf(g.begin) - 1, pageOf(g.end) + 1);
        }
    }
    // A column whose values, sampled across the report, all show as figures is skipped for a
    // text that is no figure.
    const QRegularExpression &figure = figurePattern();
    const std::vector<std::uint32_t> &order = m_report->order();
    for (const ColumnDef &c : def.columns) {
        const int source = m_report->sourceIndex(c.source);
        bool figures = source >= 0;
        bool numbers = figures && c.decimals >= 0;
        for (std::size_t i = 0; figures && i < 64 && rows > 0; ++i) {
            const Value v = m_report->value(source, order[i * (rows - 1) / 63]);
            const QString shown = m_report->displayText(source, v, c.decimals);
            figures = v.kind != Value::Kind::Text && figure.match(shown).hasMatch();
            numbers = numbers &&
                      (v.kind == Value::Kind::Null || shown == formatNumber(v.number, c.decimals));
        }
        index.columns.push_back({source, c.decimals, figures, figures && numbers, {}, -1, false});
        // A field of texts shows each text as it is.
        const bool field = std::any_of(def.fields.begin(), def.fields.end(),
                                       [&](const FieldDef &f) { return f.design == c.source; });
        const int stored = field ? m_report->field(c.source).column() : -1;
        const DataStore &store = m_report->store();
        index.columns.back().dates = stored >= 0 && store.kind(stored) == ColumnKind::Date;
        if (stored >= 0 && store.kind(stored) == ColumnKind::Text) {
            index.columns.back().textColumn = stored;
            if (index.textHolds.empty()) {
                index.textHolds.resize(store.textCount());
                for (std::size_t id = 1; id < store.textCount(); ++id)
                    index.textHolds[id] = holds(store.textOf(std::uint32_t(id)));
            }
        }
    }
    return index;
}

bool Crw::pageMayHold(int page)
{
    SearchIndex &index = searchIndex();
    if (index.everyPage || page < 0 || page >= index.pages || index.flagged[std::size_t(page)])
        return true;
    // A text with anything but digits and number signs cannot stand in a figure.
    const bool figureLike = figurePattern().match(m_searchText).hasMatch();
    std::string digits;
    for (QChar ch : m_searchText)
        if (ch.isDigit())
            digits += char(ch.unicode());
    const std::vector<std::uint32_t> &order = m_report->order();
    // A page may finish the row the page before began.
    const std::uint32_t from = index.starts[std::size_t(page)];
    const std::size_t begin = from > 0 ? from - 1 : 0;
    const std::size_t end =
        std::min<std::size_t>(order.size(), index.starts[std::size_t(page) + 1] + 1);
    const DataStore &store = m_report->store();
    for (SearchIndex::Column &c : index.columns) {
        if (c.source < 0 || (c.figures && !figureLike))
            continue;
        if (c.textColumn >= 0) {
            for (std::size_t position = begin; position < end; ++position)
                if (index.textHolds[store.textId(c.textColumn, order[position])])
                    return true;
            continue;
        }
        for (std::size_t position = begin; position < end; ++position) {
            const Value v = m_report->value(c.source, order[position]);
            if (v.kind == Value::Kind::Null)
                continue;
            if (c.numbers && v.kind == Value::Kind::Number &&
                !digitsMayStand(v.number, c.decimals, digits))
                continue;
            // A figure shown otherwise (a date) is formatted once for all its lines.
            if (c.dates && v.kind == Value::Kind::Number) {
                const auto [known, added] = c.shownHolds.try_emplace(v.number, false);
                if (added)
                    known->second = m_report->displayText(c.source, v, c.decimals)
                                        .contains(m_searchText, Qt::CaseInsensitive);
                if (known->second)
                    return true;
                continue;
            }
            if (m_report->displayText(c.source, v, c.decimals)
                    .contains(m_searchText, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

} // namespace report
