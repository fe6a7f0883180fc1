#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace db {
class Connection;
}

namespace window {
class Mesaje;
class RptStoc;
} // namespace window

namespace module {

// The module's public entry: opens the connection and starts the window on it.
class RaportKorvane
{
public:
    // The message box given here serves the whole window (tests pass a scripted one).
    explicit RaportKorvane(window::Mesaje *mesaje = nullptr);
    ~RaportKorvane();
    RaportKorvane(const RaportKorvane &) = delete;
    RaportKorvane &operator=(const RaportKorvane &) = delete;

    // Throws db::Error when the company code, the connection or the start-up fails; the window may
    // already be shown then.
    void Incarca(const QString &Bconn, const QDateTime &DataProgram, const QString &Nsoc);

    window::RptStoc *RptStoc() const { return m_window.get(); }
    db::Connection *Priza() const { return m_priza.get(); }

private:
    window::Mesaje *m_mesaje;
    std::unique_ptr<db::Connection> m_priza;
    std::unique_ptr<window::RptStoc> m_window;
};

} // namespace module
