#pragma once

#include "db/Error.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class QSqlError;
class QSqlQuery;
struct sqlite3;

namespace db {

class OdbcLink;
class Recordset;

// Which SQL dialect runs behind the connection; statements are always written in T-SQL.
enum class Dialect { SqlServer, Sqlite };

// How the connection string is served: the embedded SQLite engine, or ODBC with the string
// unchanged.
enum class Path { EmbeddedSqlite, Odbc };

// Another connection to the same database, opened and used by one other thread for a statement
// that runs beside the window's: the embedded file read-only with the T-SQL functions, or an ODBC
// link of its own.
class SideConnection
{
public:
    SideConnection(sqlite3 *sqlite, std::shared_ptr<OdbcLink> odbc);
    ~SideConnection();
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    // The embedded engine's handle, or null on ODBC.
    sqlite3 *sqlite() const { return m_sqlite; }
    // The ODBC link, or null on the embedded engine.
    OdbcLink *odbcLink() const { return m_odbc.get(); }

private:
    sqlite3 *m_sqlite = nullptr;
    std::shared_ptr<OdbcLink> m_odbc;
};

// The module's one connection (Priza). Opened once, never written through, closed with the process.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setConnectionString(const QString &connectionString);
    // Opens with an empty user and password; throws Error without the password in its text.
    void open();
    bool isOpen() const;

    Path path() const { return m_path; }
    Dialect dialect() const { return m_dialect; }

    // The text sent to the engine for a T-SQL statement: translated for SQLite, unchanged
    // otherwise.
    QString nativeText(const QString &tsql) const;

    // Runs a statement forward-only and returns the active query; throws Error on failure.
    std::unique_ptr<QSqlQuery> run(const QString &tsql) const;

    // Runs a statement and returns all its rows (Execute).
    Recordset execute(const QString &tsql);

    // Opens a SideConnection to this connection's database, on the thread that calls it; holds
    // nothing of this connection, so it may outlive it. Throws Error as open() does.
    std::function<std::unique_ptr<SideConnection>()> sideOpener() const;

    QSqlDatabase database() const;
    // A statement's error as the module shows it: SQL Server's number and text, and no password of
    // the connection string in it.
    Error statementError(const QSqlError &error) const;
    // The module's own ODBC connection for reading report rows in blocks; null on SQLite.
    OdbcLink *odbcLink() const { return m_link.get(); }

private:
    QString m_connectionString;
    QString m_name;
    Path m_path = Path::Odbc;
    Dialect m_dialect = Dialect::SqlServer;
    std::shared_ptr<OdbcLink> m_link;
    // What the ODBC link was opened with, for a side connection.
    QString m_odbcString;
    int m_loginTimeout = 0;
};

// The error of a failed Qt SQL call, numbered as SQL Server numbers the errors the embedded engine
// emulates.
Error queryError(const QSqlError &error);

// The SQLite file named by a connection string whose Driver is SQLite3, or empty when it names
// none.
QString embeddedSqliteFile(const QString &connectionString);

// The login timeout an ODBC connection is opened with: the string's own value under any usual
// spelling of the key (Timeout, LoginTimeout, Connect Timeout, ...), else 15 seconds; a value past
// kLongestLoginTimeoutSeconds is held to it, so the wait and its watchdog stay countable.
inline constexpr int kLongestLoginTimeoutSeconds = 3600;
int loginTimeoutSeconds(const QString &connectionString);

} // namespace db
