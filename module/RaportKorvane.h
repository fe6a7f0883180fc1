#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace db {
class Connection;
}

namespace report {
class OutputDialogs;
}

namespace window {
class Mesaje;
class RaportFlow;
class RptStoc;
} // namespace window

namespace module {

// The module's public entry: opens the connection and starts the window on it.
class RaportKorvane
{
public:
    // The message box and the print and export dialogs given here serve the whole window (tests
    // pass scripted ones).
    explicit RaportKorvane(window::Mesaje *mesaje = nullptr,
                           report::OutputDialogs *dialogs = nullptr);
    ~RaportKorvane();
    RaportKorvane(const RaportKorvane &) = delete;
    RaportKorvane &operator=(const RaportKorvane &) = delete;

    // Throws db::Error when the company code, the connection or the start-up fails; the window may
    // already be shown then.
    void Incarca(const QString &Bconn, const QDateTime &DataProgram, const QString &Nsoc);

    window::RptStoc *RptStoc() const { return m_window.get(); }
    db::Connection *Priza() const { return m_priza.get(); }
    window::RaportFlow *flow() const { return m_flow; }

private:
    window::Mesaje *m_mesaje;
    report::OutputDialogs *m_dialogs;
    window::RaportFlow *m_flow = nullptr; // owned by the window
    std::unique_ptr<db::Connection> m_priza;
    std::unique_ptr<window::RptStoc> m_window;
};

} // namespace module
