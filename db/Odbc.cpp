#include "db/Odbc.h"

#include "db/SqliteDialect.h"

#include <cstring>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

namespace {

// Seconds the module waits beyond the login timeout before it stops waiting for a driver that
// does not keep to it.
constexpr int kWatchdogGraceSeconds = 5;
// Bytes of bound buffers a block may take; wide rows get fewer rows a fetch.
constexpr std::size_t kBlockBytes = 8u << 20;
// Longest declared text kept as declared (SQL Server's longest length short of max), and the room
// given to a text column whose length is unbounded or unknown.
constexpr SQLULEN kMaxDeclaredChars = 4000;
constexpr SQLULEN kUnboundedChars = 1024;

SQLHENV environment()
{
    static SQLHENV env = [] {
        SQLHENV handle = SQL_NULL_HENV;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
            SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                          0);
        return handle;
    }();
    return env;
}

const SQLWCHAR *wide(const QString &text)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters are UTF-16");
    return reinterpret_cast<const SQLWCHAR *>(text.utf16());
}

// UTF-16 from the driver to UTF-8, with runs of ASCII (nearly all of a report's texts) copied four
// characters at a time; a lone surrogate becomes U+FFFD.
void toUtf8(std::string &out, const char16_t *s, std::size_t n)
{
    out.resize(3 * n);
    char *p = out.data();
    std::size_t i = 0;
    while (i < n) {
        for (std::uint64_t four = 0; i + 4 <= n; i += 4, p += 4) {
            std::memcpy(&four, s + i, sizeof four);
            if (four & 0xFF80FF80FF80FF80u)
                break;
            p[0] = char(s[i]);
            p[1] = char(s[i + 1]);
            p[2] = char(s[i + 2]);
            p[3] = char(s[i + 3]);
        }
        if (i == n)
            break;
        char32_t c = s[i++];
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) {
            if (c < 0xDC00 && i < n && s[i] >= 0xDC00 && s[i] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
                *p++ = char(0xF0 | (c >> 18));
                *p++ = char(0x80 | ((c >> 12) & 0x3F));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
                continue;
            }
            c = 0xFFFD;
        }
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    }
    out.resize(std::size_t(p - out.data()));
}

// yyyy-mm-dd without going through printf for each cell.
void writeDate(char *out, const SQL_TIMESTAMP_STRUCT &t)
{
    const unsigned year = unsigned(t.year) % 10000, month = t.month % 100u, day = t.day % 100u;
    const char text[10] = {char('0' + year / 1000),
                           char('0' + year / 100 % 10),
                           char('0' + year / 10 % 10),
                           char('0' + year % 10),
                           '-',
                           char('0' + month / 10),
                           char('0' + month % 10),
                           '-',
                           char('0' + day / 10),
                           char('0' + day % 10)};
    std::memcpy(out, text, sizeof text);
}

} // namespace

QString odbcDiagnostics(int handleType, void *handle, const Secrets &secrets, long *native,
                        QStringList *states)
{
    QStringList texts;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER code = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(SQLSMALLINT(handleType), handle, record, state, &code,
                                            message, SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (record == 1 && native)
            *native = code;
        if (states)
            *states << QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
        texts << QString::fromUtf16(reinterpret_cast<const char16_t *>(message),
                                    std::min<qsizetype>(length, std::size(message) - 1));
    }
    return secrets.removedFrom(texts.join(u' '));
}

struct OdbcLink::State
{
    SQLHDBC connection = SQL_NULL_HDBC;
    bool connected = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    QString error;
    long native = 0;
    QStringList states;
    // An idle statement whose cancel stops the connection's running one (SQLite's driver).
    SQLHSTMT interrupter = SQL_NULL_HSTMT;

    ~State()
    {
        if (interrupter != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, interrupter);
        if (connected)
            SQLDisconnect(connection);
        if (connection != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, connection);
    }
};

OdbcLink::OdbcLink(std::shared_ptr<State> state, Secrets secrets)
    : m_state(std::move(state)), m_secrets(std::move(secrets))
{}

OdbcLink::~OdbcLink() = default;

void *OdbcLink::handle() const
{
    return m_state->connection;
}

void OdbcLink::claim(OdbcCursor *cursor)
{
    if (m_active && m_active != cursor)
        m_active->closeResults();
    m_active = cursor;
}

void OdbcLink::release(OdbcCursor *cursor)
{
    if (m_active == cursor)
        m_active = nullptr;
}

long loginErrorNumber(long native, const QStringList &states, const QString &text)
{
    if (native != 0)
        return native;
    if (states.contains(QLatin1String("HYT00")) || states.contains(QLatin1String("S1T00")))
        return kErrConnection;
    if (states.contains(QLatin1String("IM003")) ||
        text.contains(QLatin1String("Can't open lib"), Qt::CaseInsensitive))
        return kErrDriverNotLoaded;
    if (states.contains(QLatin1String("IM002")))
        return kErrDataSourceNotFound;
    return kErrLoginFailed;
}

std::shared_ptr<OdbcLink> OdbcLink::connect(const QString &connectionString, int timeoutSeconds,
                                            const Secrets &secrets)
{
    auto state = std::make_shared<State>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &state->connection)))
        throw Error(kErrLoginFailed, QStringLiteral("Driverul ODBC nu poate fi folosit."));
    SQLSetConnectAttr(state->connection, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)), 0);
    // Drivers that cannot promise read-only access refuse the attribute; the module only reads.
    SQLSetConnectAttr(state->connection, SQL_ATTR_ACCESS_MODE,
                      reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

    // The login runs on a thread of its own, so that a driver that never returns is left behind
    // instead of holding the module forever; the thread frees the handle when it ends.
    std::thread([state, text = connectionString, secrets] {
        const SQLRETURN rc =
            SQLDriverConnectW(state->connection, nullptr, const_cast<SQLWCHAR *>(wide(text)),
                              SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        std::lock_guard lock(state->mutex);
        state->connected = SQL_SUCCEEDED(rc);
        if (!state->connected)
            state->error = odbcDiagnostics(SQL_HANDLE_DBC, state->connection, secrets,
                                           &state->native, &state->states);
        state->finished = true;
        state->changed.notify_all();
    }).detach();

    std::unique_lock lock(state->mutex);
    const auto deadline = std::chrono::seconds(qint64(timeoutSeconds) + kWatchdogGraceSeconds);
    if (!state->changed.wait_for(lock, deadline, [&] { return state->finished; }))
        throw Error(kErrConnection,
                    QStringLiteral("Serverul bazei de date nu a raspuns in %1 secunde.")
                        .arg(timeoutSeconds));
    if (!state->connected)
        throw Error(loginErrorNumber(state->native, state->states, state->error),
                    state->error.isEmpty()
                        ? QStringLiteral("Conexiunea ODBC nu a putut fi deschisa.")
                        : state->error);
    lock.unlock();
    // SQLite's driver answers a cancel by interrupting the whole connection and then closing the
    // statement it was given, which must not happen while the worker steps that statement; an idle
    // statement of the same connection takes the cancel instead.
    SQLCHAR dbms[64] = {};
    SQLSMALLINT dbmsLength = 0;
    if (SQL_SUCCEEDED(
            SQLGetInfo(state->connection, SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLength)) &&
        std::string_view(reinterpret_cast<const char *>(dbms)) == "SQLite" &&
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, state->connection, &state->interrupter)))
        state->interrupter = SQL_NULL_HSTMT;
    return std::shared_ptr<OdbcLink>(new OdbcLink(std::move(state), secrets));
}

void OdbcLink::cancel(void *statement)
{
    SQLCancel(m_state->interrupter != SQL_NULL_HSTMT ? m_state->interrupter : statement);
}

struct OdbcCursor::Column
{
    Type type = Type::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0;           // bytes of one bound element
    std::size_t dataOffset = 0; // in a set of buffers
    std::size_t indicatorOffset = 0;
};

// One thread that makes the driver's blocking calls while the caller's thread goes on.
struct OdbcCursor::Worker
{
    std::mutex mutex;
    std::condition_variable changed;
    std::function<int()> job;
    bool busy = false;
    int result = SQL_ERROR;
    bool quit = false;
    std::thread thread{[this] { loop(); }};

    ~Worker()
    {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }
    void start(std::function<int()> call)
    {
        std::lock_guard lock(mutex);
        job = std::move(call);
        busy = true;
        changed.notify_all();
    }
    void loop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return quit || (busy && job); });
            if (quit)
                return;
            const std::function<int()> call = std::move(job);
            job = nullptr;
            lock.unlock();
            const int rc = call();
            lock.lock();
            result = rc;
            busy = false;
            changed.notify_all();
        }
    }
};

OdbcCursor::OdbcCursor(OdbcLink &link, QString nativeSql)
    : m_link(link), m_sql(std::move(nativeSql)), m_worker(std::make_unique<Worker>()),
      m_keepLink(link.shared_from_this())
{}

OdbcCursor::~OdbcCursor()
{
    m_link.release(this);
    // A block the server is still computing is not waited for.
    stopFetching(true);
    m_worker.reset();
    if (m_statement)
        SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
}

// Waits until `done` holds under the worker's lock; with poll, a stop cancels the statement, whose
// call in the worker then fails.
void OdbcCursor::waitUntil(const std::function<bool()> &done, bool poll)
{
    Worker &worker = *m_worker;
    std::unique_lock lock(worker.mutex);
    bool cancelled = false;
    while (!worker.changed.wait_for(lock, std::chrono::milliseconds(15), done)) {
        if (!poll || !m_poll || cancelled)
            continue;
        lock.unlock();
        if (m_poll()) {
            m_link.cancel(m_statement);
            cancelled = true;
        }
        lock.lock();
    }
}

// Lets the worker end its fetch in progress, or cancels it, and take no further block.
void OdbcCursor::stopFetching(bool cancel)
{
    bool fetching = false;
    {
        std::lock_guard lock(m_worker->mutex);
        m_stop = true;
        fetching = m_fetching;
    }
    m_worker->changed.notify_all();
    if (cancel && fetching)
        m_link.cancel(m_statement);
    waitUntil([this] { return !m_worker->busy; }, false);
}

void OdbcCursor::fail()
{
    long native = 0;
    QString text = odbcDiagnostics(SQL_HANDLE_STMT, m_statement, m_link.secrets(), &native);
    if (text.isEmpty())
        text = QStringLiteral("Comanda raportului nu a putut fi citita.");
    // A statement stopped half-way lets go of its results (and, on SQLite, of the interrupt).
    SQLFreeStmt(m_statement, SQL_CLOSE);
    m_finished = true;
    throw engineError(text, native);
}

void OdbcCursor::closeResults()
{
    stopFetching();
    if (m_statement && !m_finished) {
        SQLFreeStmt(m_statement, SQL_CLOSE);
        m_interrupted = true;
    }
    m_finished = true;
}

void OdbcCursor::execute()
{
    m_executed = true;
    m_link.claim(this);
    auto *connection = static_cast<SQLHDBC>(m_link.handle());
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &m_statement))) {
        m_statement = nullptr;
        m_finished = true;
        long native = 0;
        const QString text = odbcDiagnostics(SQL_HANDLE_DBC, connection, m_link.secrets(), &native);
        throw Error(native != 0 ? native : kErrSql, text);
    }
    m_worker->start([this] {
        return SQLExecDirectW(m_statement, const_cast<SQLWCHAR *>(wide(m_sql)), SQL_NTS);
    });
    waitUntil([this] { return !m_worker->busy; }, true);
    const SQLRETURN rc = SQLRETURN(m_worker->result);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        fail();

    SQLSMALLINT count = 0;
    SQLNumResultCols(m_statement, &count);
    m_columns.resize(std::size_t(std::max<SQLSMALLINT>(count, 0)));
    if (count <= 0) {
        m_finished = true;
        return;
    }
    std::size_t rowBytes = 0;
    for (SQLSMALLINT i = 0; i < count; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(m_statement, SQLUSMALLINT(i + 1), name, SQLSMALLINT(std::size(name)),
                        &nameLength, &sqlType, &size, &digits, &nullable);
        m_names << QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                      std::min<qsizetype>(nameLength, std::size(name) - 1));
        Column &column = m_columns[std::size_t(i)];
        switch (sqlType) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_DECIMAL:
        case SQL_NUMERIC:
        case SQL_BIT:
            column.type = Type::Number;
            column.cType = SQL_C_DOUBLE;
            column.width = sizeof(double);
            break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATE:
        case SQL_TIMESTAMP:
            column.type = Type::Date;
            column.cType = SQL_C_TYPE_TIMESTAMP;
            column.width = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        default: {
            // A declared length is kept up to SQL Server's longest non-max one; an unbounded
            // column (text, max, SQLite's TEXT) gets a generous room.
            const SQLULEN chars = size == 0 || size > kMaxDeclaredChars ? kUnboundedChars : size;
            column.type = Type::Text;
            column.cType = SQL_C_WCHAR;
            column.width = SQLLEN(chars + 1) * SQLLEN(sizeof(SQLWCHAR));
            break;
        }
        }
        rowBytes += std::size_t(column.width) + sizeof(SQLLEN);
    }
    m_blockRows = int(std::clamp<std::size_t>(kBlockBytes / std::max<std::size_t>(rowBytes, 1), 16,
                                              kMaxBlockRows));
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE,
                                      reinterpret_cast<SQLPOINTER>(SQLULEN(m_blockRows)), 0)))
        m_blockRows = 1; // a driver without block cursors: one row a fetch still works
    SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_BIND_TYPE,
                   reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)), 0);
    SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetchedNow, 0);
    static_assert(sizeof(SQLULEN) == sizeof(m_fetchedNow), "ODBC lengths are 64-bit");
    auto aligned = [](std::size_t n) { return (n + 7) & ~std::size_t(7); };
    std::size_t offset = 0;
    for (Column &column : m_columns) {
        column.dataOffset = offset;
        offset += aligned(std::size_t(column.width) * std::size_t(m_blockRows));
        column.indicatorOffset = offset;
        offset += aligned(sizeof(SQLLEN) * std::size_t(m_blockRows));
    }
    m_setBytes = offset;
    m_arena.assign(kSets * m_setBytes / sizeof(std::int64_t), 0);
    if (!bindSet(0))
        fail();
    m_worker->start([this] { return fetchBlocks(); });
}

// Binds the columns to one set of buffers. Each set is bound anew rather than reached through
// SQL_ATTR_ROW_BIND_OFFSET_PTR, which FreeTDS does not apply to block fetches: every block after
// the first came back in the first set's buffers.
bool OdbcCursor::bindSet(int set)
{
    char *base = reinterpret_cast<char *>(m_arena.data()) + std::size_t(set) * m_setBytes;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column &column = m_columns[i];
        if (!SQL_SUCCEEDED(SQLBindCol(m_statement, SQLUSMALLINT(i + 1), column.cType,
                                      base + column.dataOffset, column.width,
                                      reinterpret_cast<SQLLEN *>(base + column.indicatorOffset))))
            return false;
    }
    return true;
}

// On the worker: fills the sets in turn as they come free, until the rows end, a fetch fails or
// the reader stops.
int OdbcCursor::fetchBlocks()
{
    Worker &worker = *m_worker;
    for (int set = 0;; set = (set + 1) % kSets) {
        {
            std::unique_lock lock(worker.mutex);
            worker.changed.wait(lock, [&] { return m_stop || (!m_ready[set] && set != m_set); });
            if (m_stop)
                return SQL_SUCCESS;
            m_fetching = true;
        }
        const SQLRETURN rc =
            bindSet(set) ? SQLFetchScroll(m_statement, SQL_FETCH_NEXT, 0) : SQLRETURN(SQL_ERROR);
        {
            std::lock_guard lock(worker.mutex);
            m_fetching = false;
            m_fetched[set] = SQL_SUCCEEDED(rc) ? m_fetchedNow : 0;
            m_status[set] = rc;
            m_ready[set] = true;
        }
        worker.changed.notify_all();
        if (!SQL_SUCCEEDED(rc))
            return rc;
    }
}

const QStringList &OdbcCursor::columnNames()
{
    if (!m_executed)
        execute();
    return m_names;
}

bool OdbcCursor::next()
{
    if (!m_executed)
        execute();
    // Rows cut short are never passed off as the whole result.
    if (m_interrupted)
        throw Error(kErrSql,
                    QStringLiteral("Citirea randurilor a fost intrerupta de o alta comanda."));
    if (m_finished)
        return false;
    if (m_set >= 0 && m_row + 1 < int(m_fetched[m_set])) {
        ++m_row;
        prefetchTexts(m_set, m_row + kPrefetchRows);
        return true;
    }
    // The set just read goes back to the worker; the next one in the ring is read once filled.
    const int next = (m_set + 1) % kSets;
    {
        std::lock_guard lock(m_worker->mutex);
        m_set = -1;
    }
    m_worker->changed.notify_all();
    waitUntil([this, next] { return m_ready[next]; }, true);
    m_row = 0;
    for (int row = 0; row <= kPrefetchRows; ++row)
        prefetchTexts(next, row);
    const SQLRETURN rc = SQLRETURN(m_status[next]);
    if (!SQL_SUCCEEDED(rc) || m_fetched[next] == 0) {
        stopFetching();
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc))
            fail();
        m_finished = true;
        SQLFreeStmt(m_statement, SQL_CLOSE);
        return false;
    }
    {
        std::lock_guard lock(m_worker->mutex);
        m_set = next;
        m_ready[next] = false;
    }
    return true;
}

// Texts lie a whole bound width apart, each in a cache line of its own that the driver wrote on
// another core: asking for them a few rows ahead hides the wait for memory.
void OdbcCursor::prefetchTexts(int set, int row) const
{
    if (row >= int(m_fetched[set]))
        return;
    const char *base =
        reinterpret_cast<const char *>(m_arena.data()) + std::size_t(set) * m_setBytes;
    for (const Column &column : m_columns)
        if (column.type == Type::Text)
            __builtin_prefetch(base + column.dataOffset +
                               std::size_t(row) * std::size_t(column.width));
}

const char *OdbcCursor::element(const Column &column) const
{
    return reinterpret_cast<const char *>(m_arena.data()) + std::size_t(m_set) * m_setBytes +
           column.dataOffset + std::size_t(m_row) * std::size_t(column.width);
}

std::int64_t OdbcCursor::indicator(const Column &column) const
{
    SQLLEN value = 0;
    std::memcpy(&value,
                reinterpret_cast<const char *>(m_arena.data()) + std::size_t(m_set) * m_setBytes +
                    column.indicatorOffset + std::size_t(m_row) * sizeof(SQLLEN),
                sizeof value);
    return value;
}

OdbcCursor::Type OdbcCursor::type(int column) const
{
    return m_columns[std::size_t(column)].type;
}

bool OdbcCursor::isNull(int column) const
{
    return indicator(m_columns[std::size_t(column)]) == SQL_NULL_DATA;
}

double OdbcCursor::number(int column) const
{
    double value = 0;
    std::memcpy(&value, element(m_columns[std::size_t(column)]), sizeof value);
    return value;
}

std::string_view OdbcCursor::text(int column)
{
    const Column &c = m_columns[std::size_t(column)];
    const char *data = element(c);
    if (c.type == Type::Date) {
        SQL_TIMESTAMP_STRUCT t;
        std::memcpy(&t, data, sizeof t);
        m_utf8.resize(10);
        writeDate(m_utf8.data(), t);
        return m_utf8;
    }
    const SQLLEN bytes = indicator(c);
    if (bytes == SQL_NO_TOTAL || bytes > c.width - SQLLEN(sizeof(SQLWCHAR))) {
        m_finished = true;
        throw Error(
            kErrSql,
            QStringLiteral("Textul din coloana %1 este prea lung.").arg(m_names.value(column)));
    }
    toUtf8(m_utf8, reinterpret_cast<const char16_t *>(data), std::size_t(bytes) / sizeof(SQLWCHAR));
    return m_utf8;
}

} // namespace db
