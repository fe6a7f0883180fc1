/*
 * Shows a Recordset to Qt views as a flat table: the fields are the columns, and the records that
 * pass the filter are the rows. The model only points at the recordset and reads it on demand, so
 * the recordset must outlive it or be replaced through setRecordset. Because a filter change can
 * replace every row, refresh resets the whole model instead of signalling single rows.
 */
#include "db/RecordsetModel.h"

#include "db/Recordset.h"

namespace db {

RecordsetModel::RecordsetModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordsetModel::setRecordset(const Recordset *recordset)
{
    beginResetModel();
    m_recordset = recordset;
    endResetModel();
}

// An empty reset is enough, because every count and cell is read live from the recordset.
void RecordsetModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int RecordsetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_recordset ? 0 : m_recordset->recordCount();
}

int RecordsetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_recordset ? 0 : m_recordset->fieldCount();
}

QVariant RecordsetModel::data(const QModelIndex &index, int role) const
{
    // Display and edit roles both return the raw value. Other roles, a missing recordset, or an
    // invalid index return an invalid QVariant.
    if (!m_recordset || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_recordset->visibleValue(index.row(), index.column());
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_recordset)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && section >= 0 && section < m_recordset->fieldCount())
        return m_recordset->fieldNames().at(section);
    // Vertical headers show 1-based record numbers in the visible view.
    return section + 1;
}

} // namespace db
