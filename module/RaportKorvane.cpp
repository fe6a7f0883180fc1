#include "module/RaportKorvane.h"

#include "db/Connection.h"
#include "module/HostProtocol.h"
#include "window/QtRomanian.h"
#include "window/RaportFlow.h"
#include "window/RptStoc.h"

namespace module {

RaportKorvane::RaportKorvane(window::Mesaje *mesaje, report::OutputDialogs *dialogs)
    : m_mesaje(mesaje), m_dialogs(dialogs)
{}

RaportKorvane::~RaportKorvane()
{
    // The window goes before the connection its recordsets read from.
    m_window.reset();
    m_priza.reset();
}

void RaportKorvane::Incarca(const QString &Bconn, const QDateTime &DataProgram, const QString &Nsoc)
{
    // The company code is written into statements, so it is checked before anything runs.
    checkCompanyCode(Nsoc);
    m_priza = std::make_unique<db::Connection>();
    m_priza->setConnectionString(Bconn);
    m_priza->open();
    window::installQtRomanian();
    m_window = std::make_unique<window::RptStoc>(m_mesaje);
    m_window->setPriza(m_priza.get());
    m_flow = new window::RaportFlow(*m_window, m_dialogs);
    m_window->Incarca(DataProgram, Nsoc);
}

} // namespace module
