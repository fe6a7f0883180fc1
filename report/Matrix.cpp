#include "report/Matrix.h"

#include "report/Definition.h"
#include "report/Format.h"
#include "report/Periods.h"
#include "report/Report.h"

#include <algorithm>
#include <cmath>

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

void Matrix::add(const SummaryLine &line)
{
    std::vector<MatrixKey> labels;
    labels.reserve(line.levels.size());
    for (int l = 0; l < int(line.levels.size()); ++l)
        if (l != m_across)
            labels.push_back(line.levels[std::size_t(l)]);
    const MatrixKey across = m_across >= 0 && m_across < int(line.levels.size())
                                 ? line.levels[std::size_t(m_across)]
                                 : MatrixKey{};
    const auto [it, added] = m_rowOf.try_emplace(std::move(labels), m_pending.size());
    if (added)
        m_pending.push_back({it->first, {}});
    m_pending[it->second].cells.push_back({across, {line.value, line.quantity, true}});
}

void Matrix::finish()
{
    for (const Pending &p : m_pending)
        for (const auto &cell : p.cells)
            m_columns.push_back(cell.first);
    std::sort(m_columns.begin(), m_columns.end());
    m_columns.erase(std::unique(m_columns.begin(), m_columns.end()), m_columns.end());
    auto columnOf = [&](const MatrixKey &key) {
        return int(std::lower_bound(m_columns.begin(), m_columns.end(), key) - m_columns.begin());
    };

    std::vector<std::size_t> order;
    order.reserve(m_rowOf.size());
    for (const auto &entry : m_rowOf)
        order.push_back(entry.second);
    m_rowOf.clear();

    const int down = downLevelCount();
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

    for (const std::size_t index : order) {
        Pending &p = m_pending[index];
        if (!previous.empty()) {
            int differs = 0;
            while (differs < down - 1 &&
                   p.labels[std::size_t(differs)] == previous[std::size_t(differs)])
                ++differs;
            closeGroups(differs);
        }
        Row row;
        row.level = std::max(down - 1, 0);
        std::sort(p.cells.begin(), p.cells.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[key, figures] : p.cells) {
            const int c = columnOf(key);
            if (!row.cells.empty() && row.cells.back().first == c)
                row.cells.back().second.add(figures);
            else
                row.cells.push_back({c, figures});
        }
        Sum rowTotal;
        for (const auto &[c, figures] : row.cells) {
            rowTotal.add(figures);
            for (auto &level : open)
                level[std::size_t(c)].add(figures);
            grand[std::size_t(c)].add(figures);
        }
        row.total = rowTotal.figures();
        previous = p.labels;
        row.labels = std::move(p.labels);
        p.cells = {};
        m_rows.push_back(std::move(row));
    }
    if (!previous.empty())
        closeGroups(0);
    m_pending.clear();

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

Matrix summaryMatrix(Report &summary, const std::vector<MatrixKey> &columns)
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
    SummaryLine line;
    line.levels.resize(std::size_t(levels));
    for (const Group &g : summary.groups(levels - 1)) {
        for (int l = 0; l < levels; ++l) {
            const auto &groups = summary.groups(l);
            while (groupAt[std::size_t(l)] + 1 < groups.size() &&
                   groups[groupAt[std::size_t(l)]].end <= g.begin)
                ++groupAt[std::size_t(l)];
            const Group &owner = groups[groupAt[std::size_t(l)]];
            MatrixKey &key = line.levels[std::size_t(l)];
            key.isDate = summary.isDateLevel(l);
            key.day = key.isDate ? owner.key : 0;
            key.text = key.isDate ? QString() : summary.groupLabel(l, owner);
        }
        line.value = figure(g.totals, valueAt);
        line.quantity = figure(g.totals, quantityAt);
        matrix.add(line);
    }
    matrix.finish();
    return matrix;
}

} // namespace report
