#pragma once

#include "db/Error.h"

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
    // gives up a few seconds later all the same. Texts of errors never hold `secret`.
    static std::shared_ptr<OdbcLink> connect(const QString &connectionString, int timeoutSeconds,
                                             const QString &secret);
    ~OdbcLink();
    OdbcLink(const OdbcLink &) = delete;
    OdbcLink &operator=(const OdbcLink &) = delete;

    void *handle() const;
    const QString &secret() const { return m_secret; }

    // Many servers serve one result at a time on a connection: a cursor that starts closes the
    // results another left open (a report the user stopped half-way).
    void claim(OdbcCursor *cursor);
    void release(OdbcCursor *cursor);

private:
    OdbcLink(std::shared_ptr<State> state, QString secret);
    std::shared_ptr<State> m_state;
    QString m_secret;
    OdbcCursor *m_active = nullptr;
};

// The rows of one statement, fetched a block at a time with columns bound once: numbers as
// doubles, dates and times as yyyy-mm-dd text, texts as UTF-8, NULLs from the indicators.
class OdbcCursor
{
public:
    enum class Type { Number, Date, Text };

    // Rows per fetch at most; fewer when the columns are wide.
    static constexpr int kMaxBlockRows = 1024;

    // narrowUtf8: the driver hands texts over as UTF-8 when asked for plain characters (SQLite),
    // which spares a conversion; other drivers are asked for UTF-16.
    OdbcCursor(OdbcLink &link, QString nativeSql, bool narrowUtf8 = false);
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
    void startFetch();
    int waitForWorker(bool poll);
    [[noreturn]] void fail();
    const char *element(const Column &column) const;
    std::int64_t indicator(const Column &column) const;

    OdbcLink &m_link;
    QString m_sql;
    bool m_narrowUtf8 = false;
    void *m_statement = nullptr;
    bool m_executed = false;
    bool m_finished = false;
    bool m_interrupted = false;
    QStringList m_names;
    std::vector<Column> m_columns;
    int m_blockRows = 0;
    // Two sets of bound buffers: the driver fills one while the rows of the other are read.
    std::vector<std::int64_t> m_arena;
    std::size_t m_setBytes = 0;
    std::int64_t m_bindOffset = 0;
    std::uint64_t m_fetchedNow = 0;
    std::uint64_t m_fetched[2] = {0, 0};
    int m_set = 0;
    bool m_pending = false;
    int m_row = 0;
    std::function<bool()> m_poll;
    std::unique_ptr<Worker> m_worker;
    std::string m_utf8;
    // The connection lives as long as a cursor on it, whatever is released first at the end.
    std::shared_ptr<OdbcLink> m_keepLink;
};

// Diagnostics of an ODBC handle as one text, with `secret` masked.
QString odbcDiagnostics(int handleType, void *handle, const QString &secret,
                        long *native = nullptr);

} // namespace db
