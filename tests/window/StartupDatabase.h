#pragma once

// Small SQLite databases that the window's tests build on disk; link PkgConfig::SQLITE3.

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace windowtest {

// Runs statements on a new SQLite file; throws on the first one that fails.
inline void buildDatabase(const QString &path, const QStringList &statements)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK)
        throw std::runtime_error("cannot create the test database");
    for (const QString &statement : statements) {
        char *error = nullptr;
        if (sqlite3_exec(handle, statement.toUtf8().constData(), nullptr, nullptr, &error) !=
            SQLITE_OK) {
            const std::string text = error ? error : "unknown error";
            sqlite3_free(error);
            sqlite3_close(handle);
            throw std::runtime_error(text);
        }
    }
    sqlite3_close(handle);
}

inline QString connectionString(const QString &path)
{
    return QStringLiteral("Driver=SQLite3;Database=") + path;
}

// The three tables start-up reads: year 2026, two currencies, three warehouses.
inline QStringList startupTables()
{
    return {
        QStringLiteral("CREATE TABLE An (An INTEGER)"),
        QStringLiteral("INSERT INTO An VALUES (2026)"),
        QStringLiteral("CREATE TABLE [Curs Valutar] (Data TEXT, Validat INTEGER, EUR REAL, "
                       "USD REAL)"),
        QStringLiteral("INSERT INTO [Curs Valutar] VALUES ('2026-01-05', 1, 4.97, 4.55)"),
        QStringLiteral("CREATE TABLE Depozite (Depozit INTEGER, [Denumire Depozit] TEXT)"),
        QStringLiteral("INSERT INTO Depozite VALUES (1, 'Central')"),
        QStringLiteral("INSERT INTO Depozite VALUES (12, 'Sud')"),
        QStringLiteral("INSERT INTO Depozite VALUES (7, 'Nord')"),
    };
}

} // namespace windowtest
