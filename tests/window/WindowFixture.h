#pragma once

// The main window on a start-up database, as the window tests open it: the database once for the
// test case, a new window, loaded and active, for each test.

#include "ScriptedMesaje.h"
#include "StartupDatabase.h"

#include "db/Connection.h"
#include "window/RptStoc.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace windowtest {

class WindowFixture
{
public:
    // Builds the start-up tables in a file of that name and connects to it; false without a folder.
    bool openDatabase(const QString &fileName)
    {
        if (!m_dir.isValid())
            return false;
        const QString path = m_dir.filePath(fileName);
        buildDatabase(path, startupTables());
        m_priza = std::make_unique<db::Connection>();
        m_priza->setConnectionString(connectionString(path));
        m_priza->open();
        return true;
    }

    // A new window loaded at the host's working date; false when it never becomes active.
    bool openWindow(
        const QDateTime &DataProgram, const QString &Nsoc, std::function<void()> onUnload = [] {})
    {
        m_mesaje = std::make_unique<ScriptedMesaje>();
        m_window = std::make_unique<window::RptStoc>(m_mesaje.get());
        m_window->setUnloadAction(std::move(onUnload));
        m_window->setPriza(m_priza.get());
        m_window->Incarca(DataProgram, Nsoc);
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    void closeWindow()
    {
        m_window.reset();
        m_mesaje.reset();
    }

    window::RptStoc &window() { return *m_window; }
    ScriptedMesaje &mesaje() { return *m_mesaje; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_priza;
    std::unique_ptr<ScriptedMesaje> m_mesaje;
    std::unique_ptr<window::RptStoc> m_window;
};

} // namespace windowtest
