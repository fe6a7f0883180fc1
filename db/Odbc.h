#pragma once

#include "db/Error.h"
#include "db/Secrets.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace db {

// A raw ODBC connection of the module's own, used to read a report's rows in blocks on a thread of
// its own, so that the window's connection stays free for lookups meanwhile.
class OdbcCursor;

class OdbcLink : public std::enable_shared_from_this<OdbcLink>
{
public:
    struct State;

    // Connects with the driver's login timeout set to timeoutSeconds; when the driver ignores it,
    // gives up a few seconds later all the same. Texts of errors never hold `secrets`.
    static std::shared_ptr<OdbcLink> connect(const QString &connectionString, int timeoutSeconds,
                                             const Secrets &secrets);
    ~OdbcLink();
    OdbcLink(const OdbcLink &) = delete;
    OdbcLink &operator=(const OdbcLink &) = delete;

    void *handle() const;
    // Stops the statement running on the connection, from any thread.
    void cancel(void *statement);
    const Secrets &secrets() const { return m_secrets; }

    // Many servers serve one result at a time on a connection: a cursor that starts closes the
    // results another left open (a report the user stopped half-way).
    void claim(OdbcCursor *cursor);
    void release(OdbcCursor *cursor);

private:
    OdbcLink(std::shared_ptr<State> state, Secrets secrets);
    std::shared_ptr<State> m_state;
    Secrets m_secrets;
    OdbcCursor *m_active = nullptr;
};

// The rows of one statement, fetched a block at a time with columns bound once: numbers as
// doubles, dates and times as yyyy-mm-dd text, texts as UTF-8 (asked of the driver as UTF-16),
// NULLs from the indicators.
class OdbcCursor
{
public:
    enum class Type { Number, Date, Text };

    // Rows per fetch at most; fewer when the columns are wide.
    static constexpr int kMaxBlockRows = 1024;

    OdbcCursor(OdbcLink &link, QString nativeSql);
    ~OdbcCursor();
    OdbcCursor(const OdbcCursor &) = delete;
    OdbcCursor &operator=(const OdbcCursor &) = delete;

    // Called now and then while the driver works; true cancels the statement, which then fails.
    void setPoll(std::function<bool()> poll) { m_poll = std::move(poll); }

    // Runs the statement at the first call; throws Error with the driver's text.
    const QStringList &columnNames();
    bool next();
    int blockRows() const { return m_blockRows; }
    // Ends the read and lets the server go of the rest of the results.
    void closeResults();

    Type type(int column) const;
    bool isNull(int column) const;
    double number(int column) const;
    // Valid until the next row.
    std::string_view text(int column);

private:
    struct Column;
    struct Worker;
    void execute();
    int fetchBlocks();
    bool bindSet(int set);
    void waitUntil(const std::function<bool()> &done, bool poll);
    void stopFetching(bool cancel = false);
    [[noreturn]] void fail();
    void prefetchTexts(int set, int row) const;
    const char *element(const Column &column) const;
    std::int64_t indicator(const Column &column) const;

    OdbcLink &m_link;
    QString m_sql;
    void *m_statement = nullptr;
    bool m_executed = false;
    bool m_finished = false;
    bool m_interrupted = false;
    QStringList m_names;
    std::vector<Column> m_columns;
    int m_blockRows = 0;
    // Sets of bound buffers in a ring: the driver fills the next free ones while the rows of
    // another are read, so it never waits for the reader to wake up between two blocks. The
    // fields of a set belong to the worker while it is free and to the reader once it is ready.
    static constexpr int kSets = 3;
    static constexpr int kPrefetchRows = 4;
    std::vector<std::int64_t> m_arena;
    std::size_t m_setBytes = 0;
    std::uint64_t m_fetchedNow = 0;
    std::uint64_t m_fetched[kSets] = {};
    int m_status[kSets] = {};
    bool m_ready[kSets] = {};
    bool m_stop = false;
    bool m_fetching = false;
    int m_set = -1;
    int m_row = 0;
    std::function<bool()> m_poll;
    std::unique_ptr<Worker> m_worker;
    std::string m_utf8;
    // The connection lives as long as a cursor on it, whatever is released first at the end.
    std::shared_ptr<OdbcLink> m_keepLink;
};

// Diagnostics of an ODBC handle as one text, without the connection string's secrets; the first
// record's native number and every record's SQLSTATE when asked for.
QString odbcDiagnostics(int handleType, void *handle, const Secrets &secrets,
                        long *native = nullptr, QStringList *states = nullptr);

// The number of a failed login: the driver's own when it gives one, else the module's number for
// what the SQLSTATEs and the text say (time out, no such data source, a driver that cannot be
// loaded, any other refusal).
long loginErrorNumber(long native, const QStringList &states, const QString &text);

} // namespace db
