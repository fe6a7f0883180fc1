#pragma once

#include <QAbstractTableModel>

namespace db {
class Recordset;
}

namespace lookup {

// The lookup grid's rows: a narrow fixed column 0, then the recordset's fields from column 1 on;
// the header row carries the fields' names.
class LookupGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LookupGridModel(QObject *parent = nullptr);

    void setRecordset(const db::Recordset *recordset);
    // Call after the recordset's filter changed.
    void refresh();

    // The text of a grid cell as the grid numbers them: row 0 is the header row, column 0 the
    // fixed column.
    QString textMatrix(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const db::Recordset *m_recordset = nullptr;
};

} // namespace lookup
