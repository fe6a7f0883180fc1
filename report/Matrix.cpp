#include "report/Matrix.h"

#include "report/Definition.h"
#include "report/Format.h"
#include "report/Periods.h"
#include "report/Report.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace report {

MatrixFigure matrixFigureFromText(const QString &text)
{
    if (text == u"Cantitate"_s)
        return MatrixFigure::Quantity;
    if (text == u"Ambele"_s)
        return MatrixFigure::Both;
    return MatrixFigure::Value;
}

QString matrixFigureText(MatrixFigure figure)
{
    switch (figure) {
    case MatrixFigure::Quantity:
        return u"Cantitate"_s;
    case MatrixFigure::Both:
        return u"Ambele"_s;
    case MatrixFigure::Value:
        break;
    }
    return u"Valoare"_s;
}

namespace {

// Totals kept as the decimals they stand for, so a total is the same whichever order its cells
// are added in, and reads back as the plain summary writes it.
struct Sum
{
    DecimalSum value;
    DecimalSum quantity;
    bool present = false;
    void add(const MatrixFigures &f)
    {
        if (!f.present)
            return;
        value.add(f.value);
        quantity.add(f.quantity);
        present = true;
    }
    void add(const Sum &o)
    {
        if (!o.present)
            return;
        value.add(o.value);
        quantity.add(o.quantity);
        present = true;
    }
    MatrixFigures figures() const { return {value.value(), quantity.value(), present}; }
};

} // namespace

MatrixFigures Matrix::Row::at(int column) const
{
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const auto &cell, int c) { return cell.first < c; });
    return it != cells.end() && it->first == column ? it->second : MatrixFigures{};
}

Matrix::Matrix(int levelCount, int across) : m_levelCount(levelCount), m_across(across) {}

namespace {

// Whether a row's labels are a line's levels less the one that goes across.
bool sameLabels(const std::vector<MatrixKey> &labels, const SummaryLine &line, int across)
{
    std::size_t at = 0;
    for (int l = 0; l < int(line.levels.size()); ++l) {
        if (l == across)
            continue;
        if (at == labels.size() || !(labels[at] == line.levels[std::size_t(l)]))
            return false;
        ++at;
    }
    return at == labels.size();
}

std::size_t labelsHash(const SummaryLine &line, int across)
{
    std::size_t hash = 0;
    for (int l = 0; l < int(line.levels.size()); ++l) {
        const MatrixKey &key = line.levels[std::size_t(l)];
        if (l != across)
            hash = key.isDate ? qHash(key.day, hash) : qHash(key.text, hash + 1);
    }
    return hash;
}

} // namespace

Matrix::Row &Matrix::rowOf(const SummaryLine &line, std::size_t rowLines)
{
    if (m_lastRow < m_rows.size() && sameLabels(m_rows[m_lastRow].labels, line, m_across))
        return m_rows[m_lastRow];
    const std::size_t hash = labelsHash(line, m_across);
    std::size_t row = m_rows.size();
    for (auto [it, end] = m_rowOfHash.equal_range(hash); it != end; ++it)
        if (sameLabels(m_rows[it->second].labels, line, m_across)) {
            row = it->second;
            break;
        }
    if (row == m_rows.size()) {
        Row added;
        added.level = std::max(downLevelCount() - 1, 0);
        const bool hasAcross = m_across >= 0 && m_across < int(line.levels.size());
        added.labels.reserve(line.levels.size() - (hasAcross ? 1 : 0));
        for (int l = 0; l < int(line.levels.size()); ++l)
            if (l != m_across)
                added.labels.push_back(line.levels[std::size_t(l)]);
        added.cells.reserve(rowLines);
        m_rows.push_back(std::move(added));
        m_rowOfHash.emplace(hash, std::uint32_t(row));
        m_closed.push_back(false);
    }
    // A sorted summary gives each row's lines together, so the row the lines leave is done and
    // keeps no spare room; in any other order a row gives its room back once.
    if (m_lastRow < m_rows.size() && !m_closed[m_lastRow]) {
        m_rows[m_lastRow].cells.shrink_to_fit();
        m_closed[m_lastRow] = true;
    }
    m_lastRow = row;
    return m_rows[row];
}

int Matrix::columnOf(const MatrixKey &key)
{
    const auto [it, added] = m_columnOf.try_emplace(key, int(m_columns.size()));
    if (added)
        m_columns.push_back(key);
    return it->second;
}

void Matrix::add(const SummaryLine &line, std::size_t rowLines)
{
    static const MatrixKey none;
    const MatrixKey &across = m_across >= 0 && m_across < int(line.levels.size())
                                  ? line.levels[std::size_t(m_across)]
                                  : none;
    const int column = columnOf(across);
    rowOf(line, rowLines).cells.push_back({column, {line.value, line.quantity, true}});
}

void Matrix::finish()
{
    // The columns in key order, equal keys made one; each place a key came in at maps to its own.
    std::vector<int> byKey(m_columns.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::stable_sort(byKey.begin(), byKey.end(), [&](int a, int b) {
        return m_columns[std::size_t(a)] < m_columns[std::size_t(b)];
    });
    std::vector<int> columnAt(m_columns.size());
    std::vector<MatrixKey> columns;
    for (const int c : byKey) {
        if (columns.empty() || !(columns.back() == m_columns[std::size_t(c)]))
            columns.push_back(m_columns[std::size_t(c)]);
        columnAt[std::size_t(c)] = int(columns.size()) - 1;
    }
    columns.shrink_to_fit();
    m_columns = std::move(columns);
    m_columnOf = {};
    m_rowOfHash = {};
    m_closed = {};
    m_lastRow = std::size_t(-1);

    const int down = downLevelCount();
    // How many down levels two rows' labels share at their start, group levels only.
    auto shared = [&](const std::vector<MatrixKey> &a, const std::vector<MatrixKey> &b) {
        int same = 0;
        while (same < down - 1 && a[std::size_t(same)] == b[std::size_t(same)])
            ++same;
        return same;
    };

    // The lines sort in place; only where group totals go between them do they move to a new
    // array, allocated once at its size.
    std::sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
        return std::lexicographical_compare(a.labels.begin(), a.labels.end(), b.labels.begin(),
                                            b.labels.end());
    });
    std::size_t rowCount = m_rows.size() + 1;
    for (std::size_t i = 1; i < m_rows.size(); ++i)
        rowCount +=
            std::size_t(std::max(down - 1 - shared(m_rows[i - 1].labels, m_rows[i].labels), 0));
    if (!m_rows.empty())
        rowCount += std::size_t(std::max(down - 1, 0));
    const bool inPlace = rowCount == m_rows.size() + 1;
    std::vector<Row> lines;
    if (!inPlace) {
        lines = std::move(m_rows);
        m_rows = {};
        m_rows.reserve(rowCount);
    }
    std::vector<Row> &sorted = inPlace ? m_rows : lines;
    const std::size_t lineCount = sorted.size();

    // The open groups' figures by column, one dense row per down level above the last.
    const std::size_t width = m_columns.size();
    std::vector<std::vector<Sum>> open(std::size_t(std::max(down - 1, 0)), std::vector<Sum>(width));
    std::vector<Sum> grand(width);
    std::vector<MatrixKey> previous;
    auto closeGroups = [&](int from) {
        // Groups close innermost first, so each total follows its last line.
        for (int l = down - 2; l >= from; --l) {
            Row total;
            total.kind = RowKind::GroupTotal;
            total.level = l;
            total.labels.assign(previous.begin(), previous.begin() + l + 1);
            std::vector<Sum> &sums = open[std::size_t(l)];
            Sum all;
            std::size_t present = 0;
            for (std::size_t c = 0; c < width; ++c)
                present += sums[c].present ? 1 : 0;
            total.cells.reserve(present);
            for (std::size_t c = 0; c < width; ++c) {
                if (sums[c].present) {
                    total.cells.push_back({int(c), sums[c].figures()});
                    all.add(sums[c]);
                }
                sums[c] = {};
            }
            total.total = all.figures();
            m_rows.push_back(std::move(total));
        }
    };

    for (std::size_t index = 0; index < lineCount; ++index) {
        Row &row = sorted[index];
        if (!previous.empty())
            closeGroups(shared(row.labels, previous));
        // The cells move to their columns' final places; equal keys add up.
        auto &cells = row.cells;
        for (auto &cell : cells)
            cell.first = columnAt[std::size_t(cell.first)];
        const auto byColumn = [](const auto &a, const auto &b) { return a.first < b.first; };
        if (!std::is_sorted(cells.begin(), cells.end(), byColumn))
            std::sort(cells.begin(), cells.end(), byColumn);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (kept > 0 && cells[kept - 1].first == cells[i].first)
                cells[kept - 1].second.add(cells[i].second);
            else
                cells[kept++] = cells[i];
        }
        cells.resize(kept);
        cells.shrink_to_fit();
        Sum rowTotal;
        for (const auto &[c, figures] : cells) {
            rowTotal.add(figures);
            for (auto &level : open)
                level[std::size_t(c)].add(figures);
            grand[std::size_t(c)].add(figures);
        }
        row.total = rowTotal.figures();
        previous = row.labels;
        if (!inPlace)
            m_rows.push_back(std::move(row));
    }
    if (!previous.empty())
        closeGroups(0);
    lines = {};

    Row total;
    total.kind = RowKind::GrandTotal;
    total.level = -1;
    Sum all;
    for (std::size_t c = 0; c < width; ++c)
        if (grand[c].present) {
            total.cells.push_back({int(c), grand[c].figures()});
            all.add(grand[c]);
        }
    total.total = all.figures();
    m_rows.push_back(std::move(total));
}

int matrixAcrossLevel(Report &summary)
{
    for (int l = 0; l < summary.groupLevelCount(); ++l)
        if (summary.isDateLevel(l))
            return l;
    return summary.groupLevelCount() - 1;
}

std::vector<MatrixKey> matrixPeriods(Report &summary, const QDate &from, const QDate &to)
{
    std::vector<MatrixKey> periods;
    const int across = matrixAcrossLevel(summary);
    if (across < 0 || !summary.isDateLevel(across) || !from.isValid() || from > to)
        return periods;
    const Period period = summary.levelPeriod(across);
    for (QDate start = periodStart(from, period); start <= to;
         start = periodEnd(start, period).addDays(1))
        periods.push_back({{}, start.toJulianDay(), true});
    return periods;
}

Matrix summaryMatrix(Report &summary, const std::vector<MatrixKey> &columns, bool releaseTotals)
{
    const int levels = summary.groupLevelCount();
    Matrix matrix(levels, matrixAcrossLevel(summary));
    for (const MatrixKey &column : columns)
        matrix.addColumn(column);
    // The places of the value and the quantity among a group's totals.
    int valueAt = -1, quantityAt = -1, at = 0;
    for (const ColumnDef &c : summary.definition().columns) {
        if (!c.total)
            continue;
        if (c.exportName == u"Valoarea"_s)
            valueAt = at;
        else if (c.exportName == u"Cantitatea"_s)
            quantityAt = at;
        ++at;
    }
    auto figure = [](const std::vector<double> &totals, int i) {
        return i >= 0 && i < int(totals.size()) && !std::isnan(totals[std::size_t(i)])
                   ? totals[std::size_t(i)]
                   : 0.0;
    };
    if (levels == 0) {
        matrix.finish();
        return matrix;
    }
    std::vector<std::size_t> groupAt(std::size_t(levels), 0);
    // The group each level's key was last made for: a label is made once for all the lines of
    // its group, which then share its text.
    std::vector<std::size_t> keyOf(std::size_t(levels), std::size_t(-1));
    SummaryLine line;
    line.levels.resize(std::size_t(levels));
    // When the last level goes across, a row is one group of the level above it (or the one row
    // of a single level), and its lines are that group's own: each row is made at its size.
    const int across = matrix.acrossLevel();
    const bool lastAcross = across == levels - 1;
    if (lastAcross)
        matrix.reserveRows((levels > 1 ? summary.groups(levels - 2).size() : 1) + 1);
    std::vector<std::size_t> lineCount;
    if (lastAcross && levels > 1) {
        lineCount.assign(summary.groups(levels - 2).size(), 0);
        for (const Group &g : summary.groups(levels - 1))
            if (g.parent >= 0 && std::size_t(g.parent) < lineCount.size())
                ++lineCount[std::size_t(g.parent)];
    }
    const std::size_t singleRow = lastAcross && levels == 1 ? summary.groups(0).size() : 0;
    const std::vector<Group> &lines = summary.groups(levels - 1);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Group &g = lines[index];
        for (int l = 0; l < levels; ++l) {
            const auto &groups = summary.groups(l);
            while (groupAt[std::size_t(l)] + 1 < groups.size() &&
                   groups[groupAt[std::size_t(l)]].end <= g.begin)
                ++groupAt[std::size_t(l)];
            if (keyOf[std::size_t(l)] == groupAt[std::size_t(l)])
                continue;
            keyOf[std::size_t(l)] = groupAt[std::size_t(l)];
            const Group &owner = groups[groupAt[std::size_t(l)]];
            MatrixKey &key = line.levels[std::size_t(l)];
            key.isDate = summary.isDateLevel(l);
            key.day = key.isDate ? owner.key : 0;
            key.text = key.isDate ? QString() : summary.groupLabel(l, owner);
            // A joined label is built by appending and keeps the room it grew into.
            key.text.squeeze();
        }
        line.value = figure(g.totals, valueAt);
        line.quantity = figure(g.totals, quantityAt);
        // The room a line's totals give back is taken again by the cells that follow.
        if (releaseTotals)
            summary.releaseGroupTotals(levels - 1, index);
        matrix.add(line, !lastAcross   ? 0
                         : levels == 1 ? singleRow
                         : g.parent >= 0 && std::size_t(g.parent) < lineCount.size()
                             ? lineCount[std::size_t(g.parent)]
                             : 0);
    }
    matrix.finish();
    return matrix;
}

} // namespace report
