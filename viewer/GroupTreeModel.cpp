/*
 * Shows the report's group levels as a lazily read tree for Qt views. Each node carries its level
 * and its group index packed into the index's internal id, so no node object is stored; parent,
 * row and child lookups go back to the report's group arrays each time. Children are found by
 * binary search over the next level's groups, which assumes each level is sorted by its begin
 * position. Every query answers empty while no report is set or the report is not ready.
 */
#include "viewer/GroupTreeModel.h"

#include "report/Report.h"

#include <QTextDocument>

#include <algorithm>

namespace report {

namespace {

// The level sits in the bits above the lowest 40 and the group index in those 40 bits, so the
// group index must stay below 2^40.
constexpr int kLevelShift = 40;
constexpr quintptr kIndexMask = (quintptr(1) << kLevelShift) - 1;

quintptr pack(int level, std::uint32_t group)
{
    return (quintptr(level) << kLevelShift) | quintptr(group);
}

} // namespace

GroupTreeModel::GroupTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

// The reset makes attached views drop every index they hold, whose packed ids point into the
// previous report's groups.
void GroupTreeModel::setReport(Report *report)
{
    beginResetModel();
    m_report = report;
    endResetModel();
}

int GroupTreeModel::levels() const
{
    // The report is held through a QPointer, so a destroyed report reads as null here and the tree
    // shows as empty.
    if (!m_report || !m_report->isReady())
        return 0;
    return m_report->groupLevelCount();
}

std::pair<int, std::uint32_t> GroupTreeModel::node(const QModelIndex &index)
{
    const quintptr id = index.internalId();
    return {int(id >> kLevelShift), std::uint32_t(id & kIndexMask)};
}

// Worked example: a group spanning positions 10 to 25, with inner groups beginning at 0, 10, 18
// and 25, gives the range 1 to 3: its two children begin at 10 and 18.
std::pair<std::uint32_t, std::uint32_t> GroupTreeModel::children(int level,
                                                                 std::uint32_t group) const
{
    const auto &inner = m_report->groups(level + 1);
    const Group &g = m_report->groups(level)[group];
    const auto first =
        std::lower_bound(inner.begin(), inner.end(), g.begin,
                         [](const Group &x, std::uint32_t pos) { return x.begin < pos; });
    const auto last = std::lower_bound(
        first, inner.end(), g.end, [](const Group &x, std::uint32_t pos) { return x.begin < pos; });
    return {std::uint32_t(first - inner.begin()), std::uint32_t(last - inner.begin())};
}

QModelIndex GroupTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, pack(0, std::uint32_t(row)));
    const auto [level, group] = node(parent);
    // A child's row counts from the parent's first child, so the child's group index is that first
    // index plus the row.
    return createIndex(row, 0, pack(level + 1, children(level, group).first + std::uint32_t(row)));
}

QModelIndex GroupTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || levels() == 0)
        return {};
    const auto [level, group] = node(child);
    if (level == 0)
        return {};
    const int up = m_report->groups(level)[group].parent;
    if (up < 0)
        return {};
    return indexOf(level - 1, std::uint32_t(up));
}

QModelIndex GroupTreeModel::indexOf(int level, std::uint32_t group) const
{
    if (level < 0 || level >= levels() || group >= m_report->groups(level).size())
        return {};
    if (level == 0)
        return createIndex(int(group), 0, pack(0, group));
    const int up = m_report->groups(level)[group].parent;
    const auto range = children(level - 1, std::uint32_t(up));
    // The row is the group's offset among its parent's children, matching how index() numbers
    // rows.
    return createIndex(int(group - range.first), 0, pack(level, group));
}

int GroupTreeModel::rowCount(const QModelIndex &parent) const
{
    const int n = levels();
    if (n == 0)
        return 0;
    if (!parent.isValid())
        return int(m_report->groups(0).size());
    const auto [level, group] = node(parent);
    // The innermost level has no children.
    if (level + 1 >= n)
        return 0;
    const auto range = children(level, group);
    return int(range.second - range.first);
}

int GroupTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant GroupTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || levels() == 0 || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const auto [level, group] = node(index);
    const QString label = m_report->groupLabel(level, m_report->groups(level)[group]);
    // A tool tip that looks like markup is shown as rich text: the name is given escaped.
    if (role == Qt::ToolTipRole)
        return Qt::convertFromPlainText(
            m_report->groupCaption(level) + QStringLiteral(": ") + label, Qt::WhiteSpacePre);
    return label;
}

QVariant GroupTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Grupuri");
    return {};
}

} // namespace report
