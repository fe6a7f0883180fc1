/*
 * Presents a recordset held by pointer, never deleted here, as a table whose column 0 is an empty
 * fixed column and whose columns 1 to n show fields 0 to n-1. setRecordset swaps recordset and
 * titles inside a model reset, and refresh resets the views without changing either. textMatrix
 * uses the grid's own numbering, with row 0 for titles, while the Qt overrides use model rows
 * directly, so data row r is textMatrix row r+1.
 */
#include "lookup/LookupGridModel.h"

#include "db/Recordset.h"

namespace lookup {

LookupGridModel::LookupGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void LookupGridModel::setRecordset(const db::Recordset *recordset, const QStringList &titles)
{
    beginResetModel();
    m_recordset = recordset;
    m_titles = titles;
    endResetModel();
}

void LookupGridModel::refresh()
{
    beginResetModel();
    endResetModel();
}

QString LookupGridModel::textMatrix(int row, int column) const
{
    // Column 0 and columns past the last field give empty text; with 3 fields, columns 1 to 3 have
    // text and column 4 has none.
    if (!m_recordset || column <= 0 || column > m_recordset->fieldCount())
        return {};
    if (row == 0) {
        const QString title = m_titles.value(column - 1);
        return title.isEmpty() ? m_recordset->fieldName(column - 1) : title;
    }
    return m_recordset->visibleValue(row - 1, column - 1).toString();
}

int LookupGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_recordset ? 0 : m_recordset->recordCount();
}

int LookupGridModel::columnCount(const QModelIndex &parent) const
{
    // One more than the field count, for the fixed column 0.
    return parent.isValid() || !m_recordset ? 0 : m_recordset->fieldCount() + 1;
}

QVariant LookupGridModel::data(const QModelIndex &index, int role) const
{
    if (!m_recordset || !index.isValid() || index.column() == 0 || role != Qt::DisplayRole)
        return {};
    return m_recordset->visibleValue(index.row(), index.column() - 1);
}

QVariant LookupGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return textMatrix(0, section);
}

Qt::ItemFlags LookupGridModel::flags(const QModelIndex &index) const
{
    // The fixed column never becomes the current cell, so the search never runs on it.
    if (!index.isValid() || index.column() == 0)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace lookup
