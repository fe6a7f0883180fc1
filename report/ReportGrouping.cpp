// Grouping a report's rows by its levels, and the evolution period of its date level.
#include "report/Report.h"
#include "report/ReportShared.h"

#include "report/Format.h"
#include "report/Layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// The number a group label stands for when it is a number ("100") or starts with a numeric code
// ("12; Depozit Constanta"); NaN otherwise.
double leadingCode(const QString &label)
{
    const QString text = label.trimmed();
    bool ok = false;
    const double whole = text.toDouble(&ok);
    if (ok)
        return whole;
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit() && text[digits].unicode() < 128)
        ++digits;
    if (digits == 0 || digits > 15 || digits == text.size() ||
        (text[digits] != u';' && !text[digits].isSpace()))
        return std::nan("");
    return text.left(digits).toDouble();
}

} // namespace

void Report::groupRows()
{
    resolveColumns();
    const DataStore &store = m_shared->store;
    const std::size_t n = store.rowCount();
    const int levels = int(m_levels.size());
    m_grouped = false;
    // Sorting and summing a million rows takes a while: the hook gets its turn every few thousand
    // steps.
    std::uint32_t ticks = 0;
    auto tick = [&] {
        if ((++ticks & 0x3FFF) == 0)
            callProgressHook();
    };

    // One 32-bit key per row and column: text by rank, dates by period, numbers by rank.
    auto columnKeys = [&](int c, Period period, std::vector<std::uint32_t> &k) {
        k.assign(n, 0);
        if (c < 0)
            return;
        switch (store.kind(c)) {
        case ColumnKind::Text: {
            // Document numbers held as text sort by their value, so 99 comes before 100, and a
            // label that starts with a code ("12; Depozit Constanta") by that code.
            std::vector<std::uint32_t> ids(store.textCount());
            std::iota(ids.begin(), ids.end(), 0u);
            std::vector<double> numeric(ids.size());
            for (std::uint32_t id : ids) {
                tick();
                numeric[id] = leadingCode(store.textOf(id));
            }
            std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
                tick();
                const double x = numeric[a], y = numeric[b];
                if (!std::isnan(x) && !std::isnan(y) && x != y)
                    return x < y;
                if (std::isnan(x) != std::isnan(y))
                    return !std::isnan(x);
                return QString::compare(store.textOf(a), store.textOf(b)) < 0;
            });
            std::vector<std::uint32_t> rank(ids.size());
            for (std::uint32_t i = 0; i < ids.size(); ++i)
                rank[ids[i]] = i;
            for (std::size_t r = 0; r < n; ++r) {
                k[r] = rank[store.textId(c, r)];
                tick();
            }
            break;
        }
        case ColumnKind::Date: {
            std::int32_t lastDay = DataStore::kNoDate;
            std::uint32_t lastKey = 0;
            for (std::size_t r = 0; r < n; ++r) {
                const std::int32_t d = store.day(c, r);
                if (d != lastDay) {
                    lastDay = d;
                    lastKey =
                        d == DataStore::kNoDate
                            ? 0
                            : std::uint32_t(periodStartDay(d, period)); // Julian days are positive
                }
                k[r] = lastKey;
            }
            break;
        }
        default: {
            std::vector<double> distinct;
            distinct.reserve(n);
            for (std::size_t r = 0; r < n; ++r)
                if (!store.isNull(c, r))
                    distinct.push_back(store.number(c, r));
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            for (std::size_t r = 0; r < n; ++r)
                k[r] = store.isNull(c, r)
                           ? 0
                           : std::uint32_t(std::lower_bound(distinct.begin(), distinct.end(),
                                                            store.number(c, r)) -
                                           distinct.begin()) +
                                 1;
            break;
        }
        }
    };
    std::vector<std::vector<std::uint32_t>> keys(levels);
    std::vector<int> keyColumns(levels, -1);
    for (int l = 0; l < levels; ++l) {
        const Level &level = m_levels[l];
        const UnboundField *f = level.conditionField ? level.conditionField : level.groupField;
        keyColumns[l] = f->m_column;
        columnKeys(f->m_column, Period(level.condition), keys[l]);
    }
    // Inside its innermost group a detail line follows the document date, then the document, then
    // the statement's own order, so internal documents fall among the outgoing ones by date.
    std::vector<std::vector<std::uint32_t>> detailKeys;
    if (!m_def->summary)
        for (const QString &name : m_def->detailOrder) {
            const int c = field(name).m_column;
            if (c < 0)
                continue;
            detailKeys.emplace_back();
            columnKeys(c, Period::Day, detailKeys.back());
        }

    m_order.resize(n);
    std::iota(m_order.begin(), m_order.end(), 0u);
    if (levels > 0 || !detailKeys.empty())
        std::sort(m_order.begin(), m_order.end(), [&](std::uint32_t a, std::uint32_t b) {
            tick();
            for (int l = 0; l < levels; ++l) {
                const auto ka = keys[l][a], kb = keys[l][b];
                if (ka != kb)
                    return ka < kb;
            }
            for (const auto &k : detailKeys)
                if (k[a] != k[b])
                    return k[a] < k[b];
            return a < b;
        });

    // Groups and totals in one pass over the sorted rows; each level sums its open group.
    const std::size_t totals = m_totalSources.size();
    m_groups.assign(levels, {});
    // Each level's groups are counted first and held at their exact size: a summary's last level
    // has a group a line, and growing it by doubling would hold up to twice that for its life.
    {
        std::vector<std::size_t> counts(std::size_t(levels), n > 0 ? 1 : 0);
        for (std::size_t p = 1; p < n; ++p) {
            tick();
            const std::uint32_t row = m_order[p], prev = m_order[p - 1];
            for (int l = 0; l < levels; ++l)
                if (keys[std::size_t(l)][row] != keys[std::size_t(l)][prev]) {
                    for (int inner = l; inner < levels; ++inner)
                        ++counts[std::size_t(inner)];
                    break;
                }
        }
        for (int l = 0; l < levels; ++l)
            m_groups[std::size_t(l)].reserve(counts[std::size_t(l)]);
    }
    m_grandTotals.assign(totals, 0.0);
    std::vector<double> rowValues(totals);
    std::vector<DecimalSum> grand(totals);
    std::vector<std::vector<DecimalSum>> sums(static_cast<std::size_t>(levels));
    for (auto &levelSums : sums)
        levelSums.resize(totals);
    auto close = [&](int l) {
        if (m_groups[std::size_t(l)].empty())
            return;
        Group &g = m_groups[std::size_t(l)].back();
        for (std::size_t t = 0; t < totals; ++t) {
            g.totals[t] = sums[std::size_t(l)][t].value();
            sums[std::size_t(l)][t] = DecimalSum();
        }
        fillPercents(g.totals, g.windows);
    };
    const int windowSource = m_def->windowField.isEmpty() ? -1 : sourceIndex(m_def->windowField);
    std::uint8_t grandWindows = 0;
    // Rows are summed in their sorted order, out of place in the store: their cells are fetched
    // a few rows ahead.
    for (std::size_t p = 0; p < n; ++p) {
        tick();
        if (p + DataStore::kRowsAhead < n)
            store.prefetchRow(m_order[p + DataStore::kRowsAhead]);
        const std::uint32_t row = m_order[p];
        int changed = levels;
        if (p == 0) {
            changed = 0;
        } else {
            const std::uint32_t prev = m_order[p - 1];
            for (int l = 0; l < levels; ++l)
                if (keys[l][row] != keys[l][prev]) {
                    changed = l;
                    break;
                }
        }
        for (int l = changed; l < levels; ++l) {
            close(l);
            Group g;
            g.level = l;
            g.begin = std::uint32_t(p);
            g.end = std::uint32_t(p);
            g.parent = l > 0 ? int(m_groups[l - 1].size()) - 1 : -1;
            g.totals.assign(totals, 0.0);
            if (keyColumns[l] >= 0 && store.kind(keyColumns[l]) == ColumnKind::Date)
                g.key = keys[l][row];
            m_groups[l].push_back(std::move(g));
        }
        for (std::size_t t = 0; t < totals; ++t) {
            const Value v = value(m_totalSources[t], row);
            rowValues[t] = v.kind == Value::Kind::Number ? v.number : 0.0;
            grand[t].add(rowValues[t]);
        }
        std::uint8_t rowWindow = 0;
        if (windowSource >= 0) {
            const Value v = value(windowSource, row);
            rowWindow = v.kind == Value::Kind::Number ? std::uint8_t(v.number) : 0;
            grandWindows |= rowWindow;
        }
        for (int l = 0; l < levels; ++l) {
            m_groups[l].back().end = std::uint32_t(p + 1);
            m_groups[l].back().windows |= rowWindow;
            for (std::size_t t = 0; t < totals; ++t)
                sums[std::size_t(l)][t].add(rowValues[t]);
        }
    }
    for (int l = 0; l < levels; ++l)
        close(l);
    for (std::size_t t = 0; t < totals; ++t)
        m_grandTotals[t] = grand[t].value();
    fillPercents(m_grandTotals, grandWindows);
    m_grouped = true;
}

void Report::fillPercents(std::vector<double> &totals, std::uint8_t windows) const
{
    int t = 0;
    for (const ColumnDef &c : m_def->columns) {
        if (!c.total)
            continue;
        if (c.isPercent() && t < int(totals.size())) {
            const int value = totalIndex(c.percentValue);
            const int base = totalIndex(c.percentBase);
            double percent = std::nan("");
            // Without rows in both windows, or with nothing to compare with, there is no change
            // to state; a negative base (returns) is measured by its size.
            if (value >= 0 && base >= 0 && (m_def->windowField.isEmpty() || windows == 3) &&
                totals[std::size_t(base)] != 0)
                percent = (totals[std::size_t(value)] - totals[std::size_t(base)]) /
                          std::abs(totals[std::size_t(base)]) * 100.0;
            totals[std::size_t(t)] = percent;
        }
        ++t;
    }
}

Period Report::evolutionPeriod() const
{
    for (int l = 0; l < int(m_levels.size()); ++l)
        if (isDateLevel(l))
            return levelPeriod(l);
    const Report *root = this;
    while (root->m_parentReport)
        root = root->m_parentReport;
    for (int l = 0; l < int(root->m_levels.size()); ++l)
        if (root->isDateLevel(l))
            return root->levelPeriod(l);
    if (m_evolutionPeriod >= 0)
        return Period(m_evolutionPeriod);
    // No date level: choose the period from the span of the dates, so a chart has a few points.
    const DataStore &store = m_shared->store;
    int c = -1;
    for (const auto &f : m_fields)
        if (f->m_column >= 0 && store.kind(f->m_column) == ColumnKind::Date) {
            c = f->m_column;
            break;
        }
    if (c < 0)
        return Period::Month;
    std::int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (std::size_t r = 0; r < store.rowCount(); ++r) {
        const auto d = store.day(c, r);
        if (d == DataStore::kNoDate)
            continue;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    const std::int64_t span = hi >= lo ? std::int64_t(hi) - lo : 0;
    const Period period = span <= 45    ? Period::Day
                          : span <= 200 ? Period::Week
                          : span <= 800 ? Period::Month
                                        : Period::Quarter;
    m_evolutionPeriod = int(period);
    return period;
}

} // namespace report
