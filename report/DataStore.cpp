/*
 * Turns the rows of a statement into compact columns for a report. Row sources adapt a Qt query, a
 * SQLite handle or an ODBC cursor to one Cell-at-a-time interface. A read-ahead wrapper moves a
 * source that may be read on any thread onto a thread of its own and hands back blocks of copied
 * rows. ConcurrentRows reads a whole statement on a side connection while the caller does other
 * work. DataStore::append pulls rows from any of these and stores each column by its kind; an
 * Unknown column takes its kind from its first non-NULL value, and texts are interned in a
 * dictionary whose id 0 is the empty text. Every reader here copies or interns a text Cell before
 * asking for the next cell, since the pointer may not outlive that call.
 */
#include "report/DataStore.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Odbc.h"
#include "db/SqliteDialect.h"
#include "report/Format.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace report {

namespace {

// Adapts a Qt SQL query. Each text cell is converted into m_buffer, so its pointer is valid only
// until the next cell() call on this source.
class QueryRowSource : public RowSource
{
public:
    explicit QueryRowSource(std::unique_ptr<QSqlQuery> query) : m_query(std::move(query))
    {
        // The names are taken once from the query's record, so columnNames() never touches the
        // query again.
        const QSqlRecord record = m_query->record();
        for (int i = 0; i < record.count(); ++i)
            m_names << record.fieldName(i);
    }
    QStringList columnNames() const override { return m_names; }
    bool next() override
    {
        if (m_query->next())
            return true;
        // QSqlQuery::next() returns false both at the end and on a failed fetch. The last error
        // tells the two apart, so a failure throws instead of looking like the end of the rows.
        if (m_query->lastError().isValid())
            throw db::queryError(m_query->lastError());
        return false;
    }
    Cell cell(int column) override
    {
        const QVariant v = m_query->value(column);
        Cell c;
        // A NULL returns the default Cell, whose type is Null.
        if (v.isNull())
            return c;
        // Every integer and floating type becomes a double; every other type falls through to
        // text.
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            c.type = Cell::Type::Number;
            c.number = v.toDouble();
            return c;
        case QMetaType::QDate:
            m_buffer = v.toDate().toString(Qt::ISODate).toUtf8();
            break;
        case QMetaType::QDateTime:
            // A date-time keeps only its day, in the same yyyy-mm-dd form a QDate gets.
            m_buffer = v.toDateTime().date().toString(Qt::ISODate).toUtf8();
            break;
        default:
            m_buffer = v.toString().toUtf8();
            break;
        }
        c.type = Cell::Type::Text;
        // The pointer is into m_buffer, which the next text cell overwrites, so callers copy it
        // before reading on.
        c.utf8 = m_buffer.constData();
        c.length = int(m_buffer.size());
        return c;
    }

private:
    std::unique_ptr<QSqlQuery> m_query;
    QStringList m_names;
    QByteArray m_buffer;
};

// Steps a prepared statement on a raw SQLite handle. Text pointers come from SQLite and are valid
// only until the statement steps again.
class SqliteRowSource : public RowSource
{
public:
    SqliteRowSource(sqlite3 *handle, const QString &sql) : m_handle(handle)
    {
        const QByteArray text = sql.toUtf8();
        // A statement that fails to prepare throws from the constructor with the handle's error
        // text, and no row is ever read.
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_statement, nullptr) !=
            SQLITE_OK)
            fail();
        for (int i = 0; i < sqlite3_column_count(m_statement); ++i)
            m_names << QString::fromUtf8(sqlite3_column_name(m_statement, i));
    }
    ~SqliteRowSource() override
    {
        // A handler is left on the connection only by a non-empty poll, so only then is there one
        // to remove.
        if (m_poll)
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
        sqlite3_finalize(m_statement);
    }
    QStringList columnNames() const override { return m_names; }
    bool readsOnAnyThread() const override { return true; }
    void setPoll(std::function<bool()> poll) override
    {
        m_poll = std::move(poll);
        // The handler stays on the connection while the rows are read; outside a step of this
        // statement (a lookup on the same connection) it does nothing.
        if (m_poll)
            sqlite3_progress_handler(m_handle, kPollInstructions, &SqliteRowSource::progress, this);
        else
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    }
    bool next() override
    {
        // m_stepping marks the span in which progress() may answer. A nonzero answer interrupts
        // sqlite3_step, which then returns an error code that fail() turns into an exception.
        m_stepping = true;
        const int rc = sqlite3_step(m_statement);
        m_stepping = false;
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    Cell cell(int column) override
    {
        Cell c;
        switch (sqlite3_column_type(m_statement, column)) {
        // Integers are read as doubles, like every number a Cell carries.
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            c.type = Cell::Type::Number;
            c.number = sqlite3_column_double(m_statement, column);
            break;
        case SQLITE_NULL:
            break;
        // Text and blobs both come out as text, with the byte count from SQLite rather than a
        // terminator.
        default:
            c.type = Cell::Type::Text;
            c.utf8 = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
            c.length = sqlite3_column_bytes(m_statement, column);
            break;
        }
        return c;
    }

private:
    // Virtual machine instructions between two calls of the progress handler: a few microseconds.
    static constexpr int kPollInstructions = 1000;

    static int progress(void *self)
    {
        auto *source = static_cast<SqliteRowSource *>(self);
        // Returns 1, which interrupts the step, only while this statement is stepping and its poll
        // says stop; otherwise the connection runs on.
        return source->m_stepping && source->m_poll && source->m_poll() ? 1 : 0;
    }

    [[noreturn]] void fail() { throw db::sqliteError(m_handle); }
    sqlite3 *m_handle;
    sqlite3_stmt *m_statement = nullptr;
    QStringList m_names;
    std::function<bool()> m_poll;
    bool m_stepping = false;
};

// Passes cells straight from the cursor. The cursor is mutable because the const columnNames() may
// be the call that runs the statement.
class OdbcRowSource : public RowSource
{
public:
    OdbcRowSource(db::OdbcLink &link, const QString &nativeSql) : m_cursor(link, nativeSql) {}
    // The statement runs when its columns are first asked for, so that it runs under the poll.
    QStringList columnNames() const override { return m_cursor.columnNames(); }
    void setPoll(std::function<bool()> poll) override { m_cursor.setPoll(std::move(poll)); }
    bool next() override { return m_cursor.next(); }
    Cell cell(int column) override
    {
        Cell c;
        if (m_cursor.isNull(column))
            return c;
        if (m_cursor.type(column) == db::OdbcCursor::Type::Number) {
            c.type = Cell::Type::Number;
            c.number = m_cursor.number(column);
            return c;
        }
        const std::string_view text = m_cursor.text(column);
        c.type = Cell::Type::Text;
        c.utf8 = text.data();
        c.length = int(text.size());
        return c;
    }

private:
    mutable db::OdbcCursor m_cursor;
};

// Three blocks circulate between the free list, the full queue and m_current. The reading thread
// takes a free block, fills it and queues it, and next() gives a drained block back to the free
// list. With no free block the reader waits, so at most three blocks of rows are held at once.
class ReadAheadRowSource : public RowSource
{
public:
    explicit ReadAheadRowSource(std::unique_ptr<RowSource> source) : m_source(std::move(source)) {}
    ~ReadAheadRowSource() override
    {
        // A source whose first row was never asked for has no thread to stop.
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            // m_closing, set under the lock, wakes a reader waiting for a free block; m_stop
            // reaches one that is inside a step.
            m_closing = true;
        }
        // A step that takes long is interrupted through the source's own poll.
        m_stop = true;
        m_changed.notify_all();
        m_thread.join();
    }
    QStringList columnNames() const override { return m_source->columnNames(); }
    void setPoll(std::function<bool()> poll) override
    {
        m_poll = std::move(poll);
        // Before start() the caller's poll also goes to the source, so a statement that runs when
        // its columns are first asked for runs under it. After start() the source keeps the stop
        // flag that start() gave it.
        if (!m_thread.joinable())
            m_source->setPoll(m_poll);
    }
    bool next() override
    {
        if (!m_thread.joinable())
            start();
        // Rows of the current block are served without the lock; only the move to another block
        // touches shared state.
        if (m_current && ++m_row < m_current->rows)
            return true;
        std::unique_lock lock(m_mutex);
        if (m_current) {
            // The drained block goes back to the free list, and the reader is woken because it may
            // be waiting for one.
            m_free.push_back(std::move(*m_current));
            m_current.reset();
            m_changed.notify_all();
        }
        const auto ready = [this] { return !m_full.empty() || m_finished; };
        // Waits in 15 ms slices so the caller's poll runs outside the lock while no block is
        // ready. A stop sets m_stop; the source's step then fails through its own poll, and the
        // reader finishes with that error.
        while (!m_changed.wait_for(lock, std::chrono::milliseconds(15), ready)) {
            lock.unlock();
            if (m_poll && m_poll())
                m_stop = true;
            lock.lock();
        }
        // Every block queued before a failure is served before the failure is thrown.
        // std::exchange clears the error, so a later call returns false.
        if (m_full.empty()) {
            if (m_error)
                std::rethrow_exception(std::exchange(m_error, nullptr));
            return false;
        }
        m_current = std::move(m_full.front());
        m_full.pop_front();
        m_row = 0;
        lock.unlock();
        // Between blocks the caller's poll gets its turn even when it never waits.
        if (m_poll && m_poll())
            m_stop = true;
        return true;
    }
    Cell cell(int column) override
    {
        // Cells lie row after row within a block: in a 5-column block, row 3 column 2 is index 3 *
        // 5 + 2 = 17.
        return m_current->cells[m_row * m_columnCount + std::size_t(column)];
    }

private:
    // Rows a block holds: about a megabyte of cells, few enough to hand over often.
    static constexpr std::size_t kBlockRows = 2048;
    static constexpr int kBlocks = 3;

    // Once a block is filled, its text cells point into its own text vector. Moving the block
    // between threads moves the vectors without changing their data, so the pointers stay good.
    struct Block
    {
        std::vector<Cell> cells;
        std::vector<std::size_t> offsets; // of each text cell in text, while the block fills
        std::vector<char> text;
        std::size_t rows = 0;
    };

    void start()
    {
        // The column count is fixed at the first next(), and fill() copies exactly this many cells
        // per row.
        m_columnCount = std::size_t(m_source->columnNames().size());
        m_free.resize(kBlocks);
        // The source now runs on the reading thread, whose poll only asks whether to stop.
        m_source->setPoll([this] { return m_stop.load(); });
        // The thread captures this; the destructor joins it before any member goes away.
        m_thread = std::thread([this] { read(); });
    }

    void read()
    {
        for (bool more = true; more;) {
            Block block;
            {
                std::unique_lock lock(m_mutex);
                // The reader sleeps until a block is free or the source is closing. Closing wins
                // even when a free block is waiting.
                m_changed.wait(lock, [this] { return m_closing || !m_free.empty(); });
                if (m_closing)
                    return;
                block = std::move(m_free.back());
                m_free.pop_back();
            }
            std::exception_ptr failure;
            more = fill(block, failure);
            std::lock_guard lock(m_mutex);
            // An empty block is dropped rather than queued, so the caller never receives a block
            // with no rows.
            if (block.rows > 0)
                m_full.push_back(std::move(block));
            // The error and the end flag are published under the same lock as the block. next()
            // therefore sees the rows first, then the end or the failure.
            m_error = failure;
            m_finished = !more;
            m_changed.notify_all();
        }
    }

    // Reads up to a block of rows; false when the source has no more or fails, the failure kept
    // for after the rows read before it.
    bool fill(Block &block, std::exception_ptr &failure)
    {
        // The block may be one the caller has drained, so its vectors are emptied first.
        block.cells.clear();
        block.offsets.clear();
        block.text.clear();
        block.rows = 0;
        bool more = true;
        try {
            for (; block.rows < kBlockRows; ++block.rows) {
                if (!m_source->next()) {
                    more = false;
                    break;
                }
                for (std::size_t c = 0; c < m_columnCount; ++c) {
                    Cell cell = m_source->cell(int(c));
                    std::size_t offset = 0;
                    if (cell.type == Cell::Type::Text) {
                        // Texts are kept by offset because each insert may reallocate block.text,
                        // and the pointers are set only after the last row. Two texts of 2 and 3
                        // bytes get offsets 0 and 2 and share one 5-byte buffer.
                        offset = block.text.size();
                        block.text.insert(block.text.end(), cell.utf8, cell.utf8 + cell.length);
                    }
                    block.cells.push_back(cell);
                    block.offsets.push_back(offset);
                }
            }
        } catch (...) {
            failure = std::current_exception();
            more = false;
            // A row cut short by the failure is not handed over.
            block.cells.resize(block.rows * m_columnCount);
        }
        for (std::size_t i = 0; i < block.cells.size(); ++i)
            if (block.cells[i].type == Cell::Type::Text)
                block.cells[i].utf8 = block.text.data() + block.offsets[i];
        return more;
    }

    std::unique_ptr<RowSource> m_source;
    std::function<bool()> m_poll;
    std::size_t m_columnCount = 0;
    std::optional<Block> m_current;
    std::size_t m_row = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_full;
    std::vector<Block> m_free;
    bool m_finished = false;
    bool m_closing = false;
    std::exception_ptr m_error;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

// Shared by the reader and the statement's thread. The names are published as soon as the
// statement has columns, the rows only once all of them are read, and the flags under mutex tell
// waitFor which of these has happened.
struct ConcurrentRows::State
{
    std::mutex mutex;
    std::condition_variable changed;
    // Atomic because the statement's poll reads it without taking the lock.
    std::atomic<bool> cancelled{false};
    bool named = false;
    bool finished = false;
    bool failed = false;
    long errorNumber = 0;
    QString errorText;
    QStringList names;
    // Rows one after the other, each as wide as the names; texts point into `texts` by offset.
    std::vector<Cell> cells;
    std::string texts;
    std::thread thread;

    void run(const std::function<std::unique_ptr<db::SideConnection>()> &open,
             const QString &nativeSql)
    {
        try {
            // The side connection is opened on this thread and closed when run leaves, after the
            // source that uses it.
            const std::unique_ptr<db::SideConnection> side = open();
            std::unique_ptr<RowSource> source =
                side->sqlite() ? makeSqliteRowSource(side->sqlite(), nativeSql)
                               : makeOdbcRowSource(*side->odbcLink(), nativeSql);
            // The source's poll sees cancelled, so cancel() interrupts a long step as well as the
            // loop below.
            source->setPoll([this] { return cancelled.load(); });
            const QStringList columns = source->columnNames();
            {
                std::lock_guard lock(mutex);
                names = columns;
                named = true;
            }
            changed.notify_all();
            const int width = int(columns.size());
            std::vector<Cell> read;
            std::string readTexts;
            while (source->next()) {
                // A cancel that comes between rows ends the read with an error, rather than with a
                // short set of rows that would look complete.
                if (cancelled.load())
                    throw db::Error(db::kErrSql, QStringLiteral("Comanda a fost oprita."));
                for (int c = 0; c < width; ++c) {
                    Cell cell = source->cell(c);
                    if (cell.type == Cell::Type::Text) {
                        // An offset now, a pointer once the texts stop growing.
                        cell.number = double(readTexts.size());
                        readTexts.append(cell.utf8, std::size_t(cell.length));
                        cell.utf8 = nullptr;
                    }
                    read.push_back(cell);
                }
            }
            // The statement is closed before the rows are published.
            source.reset();
            std::lock_guard lock(mutex);
            // The rows become visible only here, all together, once the texts have stopped
            // growing. The offsets kept in number then become pointers into texts.
            cells = std::move(read);
            texts = std::move(readTexts);
            for (Cell &cell : cells)
                if (cell.type == Cell::Type::Text)
                    cell.utf8 = texts.data() + std::size_t(cell.number);
        } catch (const db::Error &e) {
            std::lock_guard lock(mutex);
            failed = true;
            errorNumber = e.number();
            errorText = e.description();
        } catch (const std::exception &e) {
            // Any other standard exception is reported under the general SQL error number, with
            // its own message.
            std::lock_guard lock(mutex);
            failed = true;
            errorNumber = db::kErrSql;
            errorText = QString::fromLocal8Bit(e.what());
        }
        {
            std::lock_guard lock(mutex);
            // Set after success and after a caught failure alike, so a waiting reader always
            // wakes.
            finished = true;
        }
        changed.notify_all();
    }
};

ConcurrentRows::ConcurrentRows(const db::Connection &connection, const QString &tsql)
    : m_state(std::make_shared<State>())
{
    // sideOpener and nativeText run on the caller's thread before any thread starts, so an
    // exception from them leaves no thread behind.
    auto open = connection.sideOpener();
    // The thread gets a raw State pointer. m_state keeps the State alive, and the destructor joins
    // the thread before releasing it.
    m_state->thread = std::thread([state = m_state.get(), open = std::move(open),
                                   sql = connection.nativeText(tsql)] { state->run(open, sql); });
}

ConcurrentRows::~ConcurrentRows()
{
    // Cancelling first makes the join wait only until the statement notices, not until it ends on
    // its own.
    cancel();
    m_state->thread.join();
}

void ConcurrentRows::cancel()
{
    m_state->cancelled.store(true);
}

// With whole false this waits for the column names; with whole true it waits for the end of the
// statement. Either way, a recorded failure is thrown.
void ConcurrentRows::waitFor(bool whole) const
{
    State &s = *m_state;
    std::unique_lock lock(s.mutex);
    const auto ready = [&] { return s.finished || (!whole && s.named); };
    // The poll runs every 15 ms, outside the lock. A stop cancels the statement and throws at
    // once, without waiting for its thread.
    while (!s.changed.wait_for(lock, std::chrono::milliseconds(15), ready)) {
        if (!m_poll)
            continue;
        lock.unlock();
        const bool stop = m_poll();
        lock.lock();
        if (stop) {
            s.cancelled.store(true);
            throw db::Error(db::kErrSql, QStringLiteral("Comanda a fost oprita."));
        }
    }
    if (s.failed)
        throw db::Error(s.errorNumber, s.errorText);
}

QStringList ConcurrentRows::columnNames() const
{
    waitFor(false);
    return m_state->names;
}

bool ConcurrentRows::next()
{
    // The first call waits for every row; each later call moves on by one row.
    if (!m_started) {
        waitFor(true);
        m_started = true;
    } else {
        ++m_row;
    }
    const std::size_t width = std::size_t(m_state->names.size());
    // A row exists when its last cell fits. With 3 columns and 6 cells, rows 0 and 1 exist and the
    // third call returns false. A statement with no columns has no rows.
    return width > 0 && (m_row + 1) * width <= m_state->cells.size();
}

Cell ConcurrentRows::cell(int column)
{
    return m_state->cells[m_row * std::size_t(m_state->names.size()) + std::size_t(column)];
}

std::unique_ptr<RowSource> makeReadAheadRowSource(std::unique_ptr<RowSource> source)
{
    // Only sources that may be read on another thread are wrapped; a null source comes back as
    // null.
    if (!source || !source->readsOnAnyThread())
        return source;
    return std::make_unique<ReadAheadRowSource>(std::move(source));
}

std::unique_ptr<RowSource> makeOdbcRowSource(db::OdbcLink &link, const QString &nativeSql)
{
    return std::make_unique<OdbcRowSource>(link, nativeSql);
}

std::unique_ptr<RowSource> makeSqliteRowSource(void *sqliteHandle, const QString &nativeSql)
{
    return std::make_unique<SqliteRowSource>(static_cast<sqlite3 *>(sqliteHandle), nativeSql);
}

std::unique_ptr<RowSource> makeQueryRowSource(std::unique_ptr<QSqlQuery> query)
{
    return std::make_unique<QueryRowSource>(std::move(query));
}

void DataStore::setColumns(const QStringList &names, const std::vector<ColumnKind> &kinds)
{
    // Starts a fresh store. Names that have no entry in kinds begin as Unknown and take the kind
    // of their first value.
    clear();
    m_columns.resize(names.size());
    for (int i = 0; i < names.size(); ++i) {
        m_columns[i].name = names[i];
        m_columns[i].kind = i < int(kinds.size()) ? kinds[i] : ColumnKind::Unknown;
    }
}

int DataStore::columnIndex(const QString &name) const
{
    // Names match without regard to case; the first match wins, and -1 means none.
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::uint32_t DataStore::intern(const char *utf8, int length)
{
    // The empty text is id 0, which m_texts holds from the start, so it never enters the index.
    if (length == 0)
        return 0;
    // The lookup key wraps the caller's bytes without copying them. The inserted key copies them,
    // since those bytes last only until the source moves on.
    const QByteArray key = QByteArray::fromRawData(utf8, length);
    const auto it = m_index.constFind(key);
    if (it != m_index.cend())
        return it.value();
    // Ids count up from 1 in the order texts first appear.
    const auto id = std::uint32_t(m_texts.size());
    m_texts.push_back(QString::fromUtf8(utf8, length));
    m_index.insert(QByteArray(utf8, length), id);
    return id;
}

bool DataStore::repeatsLast(Column &column, const char *utf8, int length)
{
    // An empty text matches an empty last one without a memcmp. lastValid keeps a column's first
    // cell from matching the initially empty last.
    if (column.lastValid && column.last.size() == std::size_t(length) &&
        (length == 0 || std::memcmp(column.last.data(), utf8, std::size_t(length)) == 0))
        return true;
    if (length > 0)
        column.last.assign(utf8, std::size_t(length));
    else
        column.last.clear();
    column.lastValid = true;
    return false;
}

void DataStore::store(Column &column, const Cell &cell)
{
    switch (column.kind) {
    case ColumnKind::Unknown:
        // Only leading NULLs so far; remember them as missing numbers until a value decides.
        column.numbers.push_back(std::nan(""));
        return;
    case ColumnKind::Number: {
        double v = std::nan("");
        if (cell.type == Cell::Type::Number) {
            v = cell.number;
        } else if (cell.type == Cell::Type::Text) {
            double parsed = 0;
            // from_chars uses no locale and reads only a leading number. A text without one stays
            // NaN, the missing value.
            const auto r = std::from_chars(cell.utf8, cell.utf8 + cell.length, parsed);
            if (r.ec == std::errc())
                v = parsed;
        }
        column.numbers.push_back(v);
        return;
    }
    case ColumnKind::Date: {
        // Numbers and NULLs in a date column are stored as kNoDate.
        std::int32_t d = kNoDate;
        if (cell.type == Cell::Type::Text) {
            // Only the first ten characters are read and compared, so a 19-character date-time is
            // kept by its yyyy-mm-dd day.
            const int length = std::min(cell.length, 10);
            if (repeatsLast(column, cell.utf8, length)) {
                d = column.lastDay;
            } else {
                const QDate date = parseIsoDate(QString::fromUtf8(cell.utf8, length));
                if (date.isValid())
                    d = std::int32_t(date.toJulianDay());
                // An unparsable date is also remembered, as kNoDate, so its repeats skip parsing
                // too.
                column.lastDay = d;
            }
        }
        column.days.push_back(d);
        return;
    }
    case ColumnKind::Text:
        if (cell.type == Cell::Type::Number) {
            char buffer[64];
            // A number in a text column is written in shortest form and interned like any text;
            // 2.5 becomes "2.5".
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, cell.number);
            column.ids.push_back(intern(buffer, int(r.ptr - buffer)));
        } else if (cell.type != Cell::Type::Text) {
            // A NULL is stored as id 0, the same id as an empty text.
            column.ids.push_back(0);
        } else if (repeatsLast(column, cell.utf8, cell.length)) {
            column.ids.push_back(column.lastId);
        } else {
            column.lastId = intern(cell.utf8, cell.length);
            column.ids.push_back(column.lastId);
        }
        return;
    }
}

bool DataStore::append(RowSource &source, std::size_t maxRows)
{
    // Each row takes exactly as many cells as setColumns defined, whatever width the source
    // reports.
    const int n = int(m_columns.size());
    for (std::size_t i = 0; i < maxRows; ++i) {
        // Returns true when maxRows stopped the loop. A source that ends exactly at the limit is
        // found empty on the next call.
        if (!source.next())
            return false;
        for (int c = 0; c < n; ++c) {
            Column &column = m_columns[c];
            const Cell cell = source.cell(c);
            // Take two NULLs and then 7: numbers holds two NaNs, is cleared, becomes a Number
            // column with two NaNs again, and store() appends 7. A first text would give ids of
            // two zeros instead.
            if (column.kind == ColumnKind::Unknown && cell.type != Cell::Type::Null) {
                // The first value decides the kind; earlier NULLs stay missing.
                const std::size_t nulls = column.numbers.size();
                column.numbers.clear();
                column.kind =
                    cell.type == Cell::Type::Number ? ColumnKind::Number : ColumnKind::Text;
                if (column.kind == ColumnKind::Number)
                    column.numbers.assign(nulls, std::nan(""));
                else
                    column.ids.assign(nulls, 0);
            }
            if (column.kind == ColumnKind::Unknown)
                column.numbers.push_back(std::nan(""));
            else
                store(column, cell);
        }
        ++m_rows;
    }
    return true;
}

bool DataStore::isNull(int c, std::size_t row) const
{
    // A missing value is NaN in number columns, kNoDate in date columns and id 0 in text columns,
    // so an empty text counts as NULL.
    const auto &col = m_columns[c];
    switch (col.kind) {
    case ColumnKind::Number:
    case ColumnKind::Unknown:
        return std::isnan(col.numbers[row]);
    case ColumnKind::Date:
        return col.days[row] == kNoDate;
    case ColumnKind::Text:
        return col.ids[row] == 0;
    }
    return true;
}

QString DataStore::text(int c, std::size_t row) const
{
    // A text cell is looked up by id, and id 0 gives the empty text.
    const auto &col = m_columns[c];
    switch (col.kind) {
    case ColumnKind::Number:
    case ColumnKind::Unknown:
        return plainNumber(col.numbers[row]);
    case ColumnKind::Date:
        return col.days[row] == kNoDate ? QString()
                                        : QDate::fromJulianDay(col.days[row]).toString(Qt::ISODate);
    case ColumnKind::Text:
        return m_texts[col.ids[row]];
    }
    return {};
}

std::size_t DataStore::bytesUsed() const
{
    // An estimate from capacities rather than sizes, so reserved but unfilled room counts too.
    // QString characters are two bytes each, and each text and hash slot adds a fixed allowance.
    std::size_t bytes = 0;
    for (const auto &col : m_columns)
        bytes += col.numbers.capacity() * sizeof(double) + col.days.capacity() * 4 +
                 col.ids.capacity() * 4;
    for (const auto &t : m_texts)
        bytes += sizeof(QString) + std::size_t(t.capacity()) * 2 + 24;
    bytes += std::size_t(m_index.capacity()) * 48;
    return bytes;
}

void DataStore::clear()
{
    m_columns.clear();
    // The dictionary is reset to the single empty text, so id 0 stays valid.
    m_texts.assign(1, QString());
    m_index.clear();
    m_rows = 0;
}

} // namespace report
