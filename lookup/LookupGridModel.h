#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace db {
class Recordset;
}

namespace lookup {

// The lookup grid's rows: a narrow fixed column 0, then the recordset's fields from column 1 on;
// the header row carries the column names the statement gives (the database may report others,
// such as a numbered name for the second of two equal names).
class LookupGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LookupGridModel(QObject *parent = nullptr);

    // Titles name the columns in order; a missing or empty one takes the recordset's field name.
    void setRecordset(const db::Recordset *recordset, const QStringList &titles = {});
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
    QStringList m_titles;
};

} // namespace lookup
