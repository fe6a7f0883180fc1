#pragma once

#include <QAbstractTableModel>

namespace db {

class Recordset;

// The lookup grid's view of a recordset: the fields as columns, the visible records as rows.
class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordsetModel(QObject *parent = nullptr);

    void setRecordset(const Recordset *recordset);
    // Call after the recordset's filter changed.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const Recordset *m_recordset = nullptr;
};

} // namespace db
