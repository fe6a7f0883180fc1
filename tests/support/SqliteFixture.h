#pragma once

#include <sqlite3.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

// A throw-away SQLite file that a test fills with plain SQL before the module opens it read-only.
class SqliteFixture
{
public:
    explicit SqliteFixture(const QString &name = QStringLiteral("fixture.db"))
        : m_path(m_dir.filePath(name))
    {}

    const QString &path() const { return m_path; }
    QString connectionString() const { return QStringLiteral("Driver=SQLite3;Database=") + m_path; }

    // Runs one or more statements on a read-write connection of its own.
    void exec(const std::string &sql) const
    {
        sqlite3 *handle = nullptr;
        if (sqlite3_open(m_path.toUtf8().constData(), &handle) != SQLITE_OK)
            throw std::runtime_error("cannot open fixture");
        char *message = nullptr;
        const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message);
        const std::string error = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(handle);
        if (rc != SQLITE_OK)
            throw std::runtime_error("fixture SQL failed: " + error);
    }

    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
