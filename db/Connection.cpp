#include "db/Connection.h"

#include "db/Odbc.h"
#include "db/Recordset.h"
#include "db/Secrets.h"
#include "db/SqliteDialect.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

namespace db {

namespace {

// Seconds a server may take to accept the login before open() gives up.
constexpr int kLoginTimeoutSeconds = 15;

struct Pair
{
    QString key;
    QString value;
};

// Splits "Key=Value;Key={Va;lue}" into pairs; braces protect separators inside a value.
QList<Pair> parsePairs(const QString &text)
{
    QList<Pair> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            break;
        Pair pair;
        pair.key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        if (i < n && text[i] == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            const qsizetype end = close < 0 ? n : close;
            pair.value = text.mid(i + 1, end - i - 1);
            i = end + 1;
            const qsizetype semi = text.indexOf(u';', i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', i);
            const qsizetype end = semi < 0 ? n : semi;
            pair.value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        pairs.append(pair);
    }
    return pairs;
}

QString valueOf(const QList<Pair> &pairs, QLatin1String key)
{
    for (const Pair &p : pairs)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0)
            return p.value;
    return {};
}

// A key of a data source defined in odbc.ini (the user's, then the system's).
QString dataSourceValue(const QString &dataSource, const char *key)
{
    char value[1024] = {};
    const int length = SQLGetPrivateProfileString(dataSource.toUtf8().constData(), key, "", value,
                                                  int(sizeof value), "odbc.ini");
    return length > 0 ? QString::fromUtf8(value, std::min<int>(length, int(sizeof value) - 1))
                      : QString();
}

// The login timeout the pairs name under any usual spelling of the key, or nothing; never 0,
// which ODBC reads as waiting for ever, and never past an hour.
std::optional<int> loginTimeoutSet(const QList<Pair> &pairs)
{
    static const QRegularExpression key(QStringLiteral("^(login|connect(ion)?)?[ _]?time[ _]?out$"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const Pair &p : pairs) {
        if (!key.match(p.key).hasMatch())
            continue;
        bool ok = false;
        const qlonglong seconds = p.value.trimmed().toLongLong(&ok);
        if (ok && seconds > 0)
            return int(std::min<qlonglong>(seconds, kLongestLoginTimeoutSeconds));
        // A number too long for any integer is still a number, and longer than the longest.
        static const QRegularExpression digits(QStringLiteral("^\\s*\\+?0*[1-9][0-9]*\\s*$"));
        if (digits.match(p.value).hasMatch())
            return kLongestLoginTimeoutSeconds;
    }
    return std::nullopt;
}

// The login timeout the string names, else the module's own.
int loginTimeoutOf(const QList<Pair> &pairs)
{
    return loginTimeoutSet(pairs).value_or(kLoginTimeoutSeconds);
}

} // namespace

int loginTimeoutSeconds(const QString &connectionString)
{
    return loginTimeoutOf(parsePairs(connectionString));
}

namespace {

// The file behind a SQLite ODBC driver's Database value, which may be a "file:" URI.
QString sqliteOdbcFile(QString database)
{
    if (database.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        database = database.mid(5);
        const qsizetype query = database.indexOf(u'?');
        if (query >= 0)
            database.truncate(query);
        database = QUrl::fromPercentEncoding(database.toUtf8());
    }
    if (database == QLatin1String(":memory:"))
        return {};
    return database;
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("rv-connection-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString odbcDbmsName(const QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    // The driver hands out its connection handle typed as SQLHANDLE, which is a void pointer.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0))
        return {};
    auto hdbc = *static_cast<const SQLHANDLE *>(handle.data());
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(name), length);
}

// The Qt ODBC driver passes a string with DRIVER= or SERVER= through as it is, and puts "DSN="
// in front of anything else; a data-source string therefore loses its own leading "DSN=".
QString odbcDatabaseName(const QString &connectionString)
{
    const bool passedThrough =
        connectionString.contains(QLatin1String(".dsn"), Qt::CaseInsensitive) ||
        connectionString.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
        connectionString.contains(QLatin1String("SERVER="), Qt::CaseInsensitive);
    if (passedThrough)
        return connectionString;
    static const QRegularExpression dsn(QStringLiteral("^\\s*DSN\\s*=\\s*"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = dsn.match(connectionString);
    if (match.hasMatch())
        return connectionString.mid(match.capturedEnd());
    // DSN named further on: put it first, the other pairs after it unchanged.
    const QList<Pair> pairs = parsePairs(connectionString);
    QString name;
    QStringList rest;
    for (const Pair &p : pairs) {
        if (p.key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0 && name.isEmpty())
            name = p.value;
        else
            rest << p.key + u'=' + (p.value.contains(u';') ? u'{' + p.value + u'}' : p.value);
    }
    rest.prepend(name);
    return name.isEmpty() ? connectionString : rest.join(u';');
}

} // namespace

Error queryError(const QSqlError &error)
{
    bool ok = false;
    const long native = error.nativeErrorCode().toLong(&ok);
    const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return engineError(text, ok ? native : 0);
}

QString embeddedSqliteFile(const QString &connectionString)
{
    const QList<Pair> pairs = parsePairs(connectionString);
    if (valueOf(pairs, QLatin1String("Driver"))
            .compare(QLatin1String("SQLite3"), Qt::CaseInsensitive) != 0)
        return {};
    return valueOf(pairs, QLatin1String("Database"));
}

Connection::Connection() : m_name(nextConnectionName())
{
    configureSqlite();
}

Connection::~Connection()
{
    {
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        if (database.isValid())
            database.close();
    }
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

void Connection::setConnectionString(const QString &connectionString)
{
    m_connectionString = connectionString;
}

void Connection::open()
{
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);

    m_link.reset();
    const QString file = embeddedSqliteFile(m_connectionString);
    if (!file.isEmpty()) {
        m_path = Path::EmbeddedSqlite;
        m_dialect = Dialect::Sqlite;
        // A pipe or a device named as the database would hang the open or read without end.
        const QFileInfo info(file);
        if (info.exists() && !info.isFile())
            throw Error(kErrDatabaseFile,
                        QStringLiteral("Baza de date %1 nu poate fi deschisa: nu este un fisier "
                                       "obisnuit.")
                            .arg(file));
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(file);
        // Read-only opening also refuses to create a missing file.
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!database.open()) {
            const QString reason = database.lastError().driverText();
            throw Error(
                kErrDatabaseFile,
                QStringLiteral("Baza de date %1 nu poate fi deschisa: %2").arg(file, reason));
        }
        const QVariant handle = database.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (auto *sqlite = *static_cast<sqlite3 *const *>(handle.data()))
                registerTsqlFunctions(sqlite);
        }
        return;
    }

    m_path = Path::Odbc;
    m_dialect = Dialect::SqlServer;
    const QList<Pair> pairs = parsePairs(m_connectionString);
    const Secrets secrets(m_connectionString);
    QString odbcString = m_connectionString;
    // A data source named by the string brings its driver and file from odbc.ini, unless the
    // string sets them itself.
    QString driver = valueOf(pairs, QLatin1String("Driver"));
    QString databaseFile = valueOf(pairs, QLatin1String("Database"));
    const QString dataSource = valueOf(pairs, QLatin1String("DSN"));
    if (driver.isEmpty() && !dataSource.isEmpty()) {
        driver = dataSourceValue(dataSource, "Driver");
        if (databaseFile.isEmpty())
            databaseFile = dataSourceValue(dataSource, "Database");
    }
    if (driver.contains(QLatin1String("sqlite"), Qt::CaseInsensitive)) {
        // The SQLite ODBC driver creates a missing file: refuse it here, and ask the driver to
        // refuse one too.
        const QString odbcFile = sqliteOdbcFile(databaseFile);
        if (!odbcFile.isEmpty() && !QFileInfo::exists(odbcFile))
            throw Error(
                kErrDatabaseFile,
                QStringLiteral("Baza de date %1 nu exista.").arg(QFileInfo(odbcFile).fileName()));
        if (valueOf(pairs, QLatin1String("NoCreat")).isEmpty())
            odbcString += (odbcString.trimmed().endsWith(u';') ? QString() : QStringLiteral(";")) +
                          QStringLiteral("NoCreat=1");
    }
    // A data source's own Timeout counts when the string sets none, as isql honours it.
    std::optional<int> timeoutSet = loginTimeoutSet(pairs);
    if (!timeoutSet && !dataSource.isEmpty()) {
        QList<Pair> fromDataSource;
        for (const char *key : {"Timeout", "LoginTimeout", "Login Timeout", "ConnectionTimeout",
                                "Connection Timeout", "Connect Timeout"}) {
            const QString value = dataSourceValue(dataSource, key);
            if (!value.isEmpty())
                fromDataSource.append({QString::fromLatin1(key), value});
        }
        timeoutSet = loginTimeoutSet(fromDataSource);
    }
    const int timeout = timeoutSet.value_or(kLoginTimeoutSeconds);
    // The module's own connection for reading report rows logs in first, under a watchdog: a
    // server that never answers stops the start-up here, within the login timeout.
    try {
        m_link = OdbcLink::connect(odbcString, timeout, secrets);
    } catch (const Error &e) {
        // FreeTDS says only that the connection failed when the server offers no encryption and
        // the string requires it.
        static const QRegularExpression encryption(QStringLiteral("^(encryption|encrypt)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        QString asked;
        for (const Pair &p : pairs)
            if (encryption.match(p.key).hasMatch() &&
                !p.value.contains(QLatin1String("off"), Qt::CaseInsensitive) &&
                !p.value.contains(QLatin1String("no"), Qt::CaseInsensitive))
                asked = p.key + u'=' + p.value;
        if (asked.isEmpty() ||
            !e.description().contains(QLatin1String("Adaptive Server connection failed")))
            throw;
        throw Error(e.number(),
                    QStringLiteral("Serverul nu a acceptat conexiunea criptata pe care o cere "
                                   "sirul de conectare (%1): serverul nu ofera criptare sau nu "
                                   "are un certificat. %2")
                        .arg(asked, e.description()));
    }
    m_odbcString = odbcString;
    m_loginTimeout = timeout;

    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    // Qt's ODBC driver hands the string over with its terminating NUL counted in, which FreeTDS
    // keeps as part of the last value: a closing ';' keeps it out of the password.
    QString qtString = odbcDatabaseName(odbcString);
    if (!qtString.trimmed().endsWith(u';'))
        qtString += u';';
    database.setDatabaseName(qtString);
    auto forget = [this, &database] {
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_link.reset();
    };
    database.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY;"
                                              "SQL_ATTR_LOGIN_TIMEOUT=%1")
                                   .arg(timeout));
    if (!database.open(QString(), QString())) {
        const QSqlError error = database.lastError();
        bool ok = false;
        const long native = error.nativeErrorCode().toLong(&ok);
        const QString text = secrets.removedFrom(
            error.databaseText().isEmpty() ? error.driverText() : error.databaseText());
        forget();
        throw Error(ok && native != 0 ? native : kErrLoginFailed, text);
    }
    if (odbcDbmsName(database).contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        m_dialect = Dialect::Sqlite;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QString Connection::nativeText(const QString &tsql) const
{
    return m_dialect == Dialect::Sqlite ? translateToSqlite(tsql) : tsql;
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

SideConnection::SideConnection(sqlite3 *sqlite, std::shared_ptr<OdbcLink> odbc)
    : m_sqlite(sqlite), m_odbc(std::move(odbc))
{}

SideConnection::~SideConnection()
{
    if (m_sqlite)
        sqlite3_close(m_sqlite);
}

std::function<std::unique_ptr<SideConnection>()> Connection::sideOpener() const
{
    if (!isOpen())
        throw Error(kErrClosed, QStringLiteral("Conexiunea la baza de date nu este deschisa."));
    if (m_path == Path::EmbeddedSqlite) {
        return [file = embeddedSqliteFile(m_connectionString)]() {
            sqlite3 *handle = nullptr;
            const int rc =
                sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
            if (rc != SQLITE_OK) {
                const QString reason = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                              : QString::fromUtf8(sqlite3_errstr(rc));
                sqlite3_close(handle);
                throw Error(
                    kErrDatabaseFile,
                    QStringLiteral("Baza de date %1 nu poate fi deschisa: %2").arg(file, reason));
            }
            registerTsqlFunctions(handle);
            return std::make_unique<SideConnection>(handle, nullptr);
        };
    }
    return [text = m_odbcString, timeout = m_loginTimeout,
            secrets = Secrets(m_connectionString)]() {
        return std::make_unique<SideConnection>(nullptr, OdbcLink::connect(text, timeout, secrets));
    };
}

Error Connection::statementError(const QSqlError &error) const
{
    const Error e = queryError(error);
    return Error(e.number(), Secrets(m_connectionString).removedFrom(e.description()));
}

std::unique_ptr<QSqlQuery> Connection::run(const QString &tsql) const
{
    if (!isOpen())
        throw Error(kErrClosed, QStringLiteral("Conexiunea la baza de date nu este deschisa."));
    auto query = std::make_unique<QSqlQuery>(database());
    query->setForwardOnly(true);
    if (!query->exec(nativeText(tsql)))
        throw statementError(query->lastError());
    return query;
}

Recordset Connection::execute(const QString &tsql)
{
    Recordset recordset;
    recordset.open(tsql, *this);
    return recordset;
}

} // namespace db
