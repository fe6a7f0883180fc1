#pragma once

#include "report/Report.h"

#include <QAbstractItemModel>
#include <QPointer>

#include <cstdint>
#include <utility>

namespace report {

class Report;

// The report's groups as a tree, read from the grouped rows on demand, so a level of a hundred
// thousand documents costs nothing until it is scrolled into view.
class GroupTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit GroupTreeModel(QObject *parent = nullptr);

    // Call after the report's rows are grouped (or with nullptr to empty the tree).
    void setReport(Report *report);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Level (0 outermost) and group index of a node.
    static std::pair<int, std::uint32_t> node(const QModelIndex &index);
    // The node of a group, with its ancestors resolved.
    QModelIndex indexOf(int level, std::uint32_t group) const;

private:
    int levels() const;
    // Children of a group at level + 1, as a range of group indices.
    std::pair<std::uint32_t, std::uint32_t> children(int level, std::uint32_t group) const;

    QPointer<Report> m_report;
};

} // namespace report
