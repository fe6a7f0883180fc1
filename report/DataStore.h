#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSqlQuery;

namespace db {
class Connection;
class OdbcLink;
} // namespace db

namespace report {

// What a result column holds, decided by the fields bound to it (or by its first value).
enum class ColumnKind { Unknown, Number, Date, Text };

// One cell as a row source hands it over, without a QVariant on the fast path.
struct Cell
{
    enum class Type { Null, Number, Text };
    Type type = Type::Null;
    double number = 0;
    const char *utf8 = nullptr; // valid until the next row
    int length = 0;
};

// Forward-only rows of the report's command.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual QStringList columnNames() const = 0;
    virtual bool next() = 0;
    virtual Cell cell(int column) = 0;
    // A source that can be interrupted calls poll now and then while one row takes long to come
    // (a large GROUP BY computes everything before its first row); poll returning true ends the
    // read at once with an error. Sources that cannot be interrupted ignore it.
    virtual void setPoll(std::function<bool()> poll) { (void)poll; }
    // True when another thread may read the rows: the source holds no Qt connection, which
    // belongs to the thread that opened it.
    virtual bool readsOnAnyThread() const { return false; }
};

// Rows from a Qt SQL query (any driver).
std::unique_ptr<RowSource> makeQueryRowSource(std::unique_ptr<QSqlQuery> query);
// Rows of an ODBC statement fetched in blocks over the module's own ODBC connection; the
// statement runs at the first call of columnNames(), under the poll, which can cancel it.
std::unique_ptr<RowSource> makeOdbcRowSource(db::OdbcLink &link, const QString &nativeSql);
// Rows straight from an embedded SQLite connection's handle, without a QVariant per cell; throws
// db::Error with SQLite's text when the statement fails.
std::unique_ptr<RowSource> makeSqliteRowSource(void *sqliteHandle, const QString &nativeSql);

// The rows of a statement that starts at once on a side connection and a thread of its own, and is
// read whole into memory there, so that it runs while the report reads the rows of another. A
// reader that waits for it calls the poll; a poll that says stop, cancel() or the end of the
// source stops the statement, and the end waits for its thread.
class ConcurrentRows : public RowSource
{
public:
    // Throws db::Error when the connection is not open; the statement's own errors come from
    // columnNames() and next().
    ConcurrentRows(const db::Connection &connection, const QString &tsql);
    ~ConcurrentRows() override;
    ConcurrentRows(const ConcurrentRows &) = delete;
    ConcurrentRows &operator=(const ConcurrentRows &) = delete;

    QStringList columnNames() const override;
    bool next() override;
    Cell cell(int column) override;
    void setPoll(std::function<bool()> poll) override { m_poll = std::move(poll); }
    // Stops the statement from the reader's thread; the rows then end with an error.
    void cancel();

private:
    struct State;
    void waitFor(bool whole) const;
    std::shared_ptr<State> m_state;
    std::function<bool()> m_poll;
    std::size_t m_row = 0;
    bool m_started = false;
};

// The rows of another source read ahead on a thread of their own, a block at a time, so that
// reading them and storing them overlap on two cores; a source that cannot be read on another
// thread is given back as it is. The source is used from that thread alone once the first row is
// asked for, and its connection must not serve anything else meanwhile.
// The poll runs on the caller's thread while it waits for a block; a stop there interrupts the
// read, and a failure comes after the rows read before it.
std::unique_ptr<RowSource> makeReadAheadRowSource(std::unique_ptr<RowSource> source);

// The report's rows kept column by column: numbers as doubles, dates as day numbers, texts once
// each in a dictionary, so a million lines fit in a little over a hundred bytes each.
class DataStore
{
public:
    static constexpr std::int32_t kNoDate = INT32_MIN;

    void setColumns(const QStringList &names, const std::vector<ColumnKind> &kinds);
    int columnCount() const { return int(m_columns.size()); }
    int columnIndex(const QString &name) const;
    const QString &columnName(int c) const { return m_columns[c].name; }
    ColumnKind kind(int c) const { return m_columns[c].kind; }
    std::size_t rowCount() const { return m_rows; }

    // Appends up to maxRows rows; returns false when the source has no more.
    bool append(RowSource &source, std::size_t maxRows);

    double number(int c, std::size_t row) const
    {
        const auto &col = m_columns[c];
        switch (col.kind) {
        case ColumnKind::Number:
            return col.numbers[row];
        case ColumnKind::Date:
            return col.days[row] == kNoDate ? std::nan("") : double(col.days[row]);
        default:
            return std::nan("");
        }
    }
    std::int32_t day(int c, std::size_t row) const
    {
        return m_columns[c].kind == ColumnKind::Date ? m_columns[c].days[row] : kNoDate;
    }
    // Dictionary index of a text cell; 0 is the empty text (and NULL).
    std::uint32_t textId(int c, std::size_t row) const
    {
        return m_columns[c].kind == ColumnKind::Text ? m_columns[c].ids[row] : 0;
    }
    const QString &textOf(std::uint32_t id) const { return m_texts[id]; }
    // Asks the processor to fetch a row's cells ahead of their reading: a report read in its
    // sorted order visits rows out of place, and each column would otherwise miss the cache.
    // Walks fetch the row this many places ahead of the one they read.
    static constexpr std::size_t kRowsAhead = 8;
    void prefetchRow(std::size_t row) const
    {
        for (const Column &col : m_columns) {
            switch (col.kind) {
            case ColumnKind::Number:
                __builtin_prefetch(col.numbers.data() + row);
                break;
            case ColumnKind::Date:
                __builtin_prefetch(col.days.data() + row);
                break;
            case ColumnKind::Text:
                __builtin_prefetch(col.ids.data() + row);
                break;
            default:
                break;
            }
        }
    }
    std::size_t textCount() const { return m_texts.size(); }
    bool isNull(int c, std::size_t row) const;
    // Any cell as text: numbers plain, dates yyyy-mm-dd.
    QString text(int c, std::size_t row) const;

    // Bytes held by the rows, for the memory budget.
    std::size_t bytesUsed() const;
    void clear();

private:
    struct Column
    {
        QString name;
        ColumnKind kind = ColumnKind::Unknown;
        std::vector<double> numbers;
        std::vector<std::int32_t> days;
        std::vector<std::uint32_t> ids;
        // The cell read last and what it was stored as: a column repeats its texts and dates from
        // line to line, and a repeat needs neither a dictionary lookup nor a date parsed again.
        std::string last;
        std::uint32_t lastId = 0;
        std::int32_t lastDay = kNoDate;
        bool lastValid = false;
    };
    void store(Column &column, const Cell &cell);
    // True when the text equals the column's last one read; otherwise it becomes the last.
    static bool repeatsLast(Column &column, const char *utf8, int length);
    std::uint32_t intern(const char *utf8, int length);

    std::vector<Column> m_columns;
    std::vector<QString> m_texts{QString()};
    QHash<QByteArray, std::uint32_t> m_index;
    std::size_t m_rows = 0;
};

} // namespace report
