#pragma once

// Helpers for the window's tests: a small start-up database built on disk, and keys sent the way a
// user sends them, to whatever control holds the focus.

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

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

inline QWidget *control(QWidget &window, const QString &name)
{
    auto *widget = window.findChild<QWidget *>(name);
    if (!widget)
        throw std::runtime_error("no control named " + name.toStdString());
    return widget;
}

inline QString focusedName()
{
    QWidget *focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

// Gives a control the focus and waits until the window reports it.
inline bool focusControl(QWidget &window, const QString &name)
{
    QWidget *widget = control(window, name);
    widget->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([widget] { return widget->hasFocus(); }, 1000);
}

// A key press and release delivered through the window, so the focused control receives it.
inline void pressKey(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

} // namespace windowtest
