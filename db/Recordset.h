#pragma once

#include "db/Error.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace db {

class Connection;

// A client-side recordset: Open reads every row into memory; Filter and RecordCount work on that
// copy.
class Recordset
{
public:
    Recordset() = default;

    // Source is SQL text or a bare table name ("[Curs Valutar]"); throws Error on failure.
    void open(const QString &source, Connection &connection);
    void close();
    bool isOpen() const { return m_open; }

    int fieldCount() const { return int(m_names.size()); }
    QString fieldName(int position) const;
    const QStringList &fieldNames() const { return m_names; }
    // Value of a field of the current record; throws Error when there is none.
    QVariant value(int position) const;

    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveNext();

    // Records the filter lets through.
    int recordCount() const;

    // One criterion of the form "[Column] Like 'text%'" (% only as wildcard); throws Error when it
    // cannot be parsed or names no column. The current record becomes the first visible one.
    void setFilter(const QString &criteria);
    void clearFilter();
    bool isFiltered() const { return m_filtered; }

    // Visible record i (0-based, after the filter), field position.
    QVariant visibleValue(int record, int position) const;
    // All rows, unfiltered.
    int totalCount() const { return int(m_rows.size()); }

private:
    bool m_open = false;
    QStringList m_names;
    std::vector<std::vector<QVariant>> m_rows;
    std::vector<int> m_visible; // indexes into m_rows
    bool m_filtered = false;
    int m_current = 0; // index into m_visible; == size means EOF
    bool m_beforeFirst = false;
};

// A database command: the statement the report engine runs itself when it needs its rows.
struct Command
{
    Connection *activeConnection = nullptr;
    QString commandText;
};

} // namespace db
