#pragma once

#include "binding/Drill.h"
#include "db/Recordset.h"
#include "query/Request.h"
#include "viewer/Crw.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace report {
class Crw;
class EventInfo;
class OutputDialogs;
class Report;
class ReportOutput;
} // namespace report

namespace window {

class RptStoc;

// One report instance with what the module keeps beside it: the printer chosen in printer setup
// and the export chosen in the export options.
struct ReportInstance
{
    std::shared_ptr<report::Report> report;
    std::shared_ptr<report::ReportOutput> output;
};

// The report request of the window ("  Raporteaza") and the viewer's events: the checks, the busy
// state, the statement and its report, and then loading, errors, printing, export and clicks.
class RaportFlow : public QObject
{
    Q_OBJECT
public:
    // Puts the viewer into the window and answers the window's two buttons and the viewer's events.
    explicit RaportFlow(RptStoc &window, report::OutputDialogs *dialogs = nullptr);
    ~RaportFlow() override;

    // The click on Raport: the whole request; errors end it through its error path.
    void Raport();
    // The click on Command1 (printer setup), when a report was shown and the viewer rests.
    void Command1Click();

    // What the report statements read from the window, read now.
    query::Request readRequest() const;

    report::Crw &CRW() const { return *m_crw; }
    report::Report *RaportComplet() const { return m_raportComplet.report.get(); }
    report::Report *RaportSimplu() const { return m_raportSimplu.report.get(); }
    const db::Command &ComandaRaport() const { return m_comandaRaport; }

    // The platform's own message box, which the print handler uses for its errors.
    std::function<void(const QString &text)> mesajPlatforma;

private:
    void onLoadingStarted(long kind);
    void onLoadingFinished(long kind);
    void onReportError(const QString &text, long code, bool &useDefault);
    void onPrint(bool &useDefault);
    void onExport(bool &useDefault);
    void onObjectClicked(int x, int y, const report::EventInfo &info, bool &useDefault);
    // Drill-through (RaportDrill.cpp): the detailed report behind a summary's line, and all lines
    // of a detailed line's document, from the request the window's last report was built from.
    void onDrillRequested(int level, quint32 group);
    void onDocumentRequested(const QString &document);
    // A cell, row total or column total of the matrix the window's summary is shown as.
    void onMatrixDrillRequested(qsizetype row, int column);
    // A bar, slice or point of a chart of a report the window built or drilled.
    void onChartDrillRequested(int level, quint32 group, qint64 firstLevelGroup, QDate periodStart,
                               int period);
    // Builds a drilled report and hands it to the viewer, remembering what it was drilled from.
    void showDrilled(const query::Request &base, const binding::DrillPath &path,
                     const QString &figure = {},
                     binding::DrillWindow window = binding::DrillWindow::Report);

    void errorPath(long number, const QString &description);
    // The window takes the keys again after a dialog of printing or export.
    void giveBackKeys();
    // Both dates read and the interval in order; otherwise the user is told and false returned.
    bool intervalReadable();
    void arata(const ReportInstance &instance);
    // The instance that cmbTipRaport's text names; throws db::Error 91 when it holds none.
    ReportInstance &instanceByText();
    ReportInstance &instanceByIndex();
    // What printing and export act on: the drilled report the viewer shows, with the printer and
    // export choice of the instance it was drilled from, or else the instance's own report.
    report::Report &shownReport(const ReportInstance &instance) const;

    RptStoc &w;
    report::OutputDialogs *m_dialogs;
    QPointer<report::Crw> m_crw;
    ReportInstance m_raportComplet;
    ReportInstance m_raportSimplu;
    // The viewer keeps the report it shows, whatever the variables hold.
    ReportInstance m_shown;
    db::Command m_comandaRaport;
    query::Request m_builtRequest;
    QString m_builtPeriod;
    // The request and the line behind each report drilled since the last request, so that a
    // chart of it drills further.
    struct Drilled
    {
        QPointer<report::Report> report;
        query::Request base;
        binding::DrillPath path;
        // Which window of a comparison the lines came from.
        binding::DrillWindow window = binding::DrillWindow::Report;
    };
    std::vector<Drilled> m_drilled;
};

// The message, icon 64, of a matrix asked for with no level in lstSel.
inline constexpr const char16_t *kMatrixWithoutLevels =
    u"Matricea cere cel putin un camp de grupare: adaugati un camp in lista din dreapta.";
// The message, icon 64, of a stale filter: the names of the fields changed after their choice.
QString staleFilterMessage(const QString &ListaModificate);
// The message, icon 64, of an interval that ends before it starts, naming both dates.
QString invertedIntervalMessage(const QDate &from, const QDate &to);
// The folder of an export's destination when it does not exist or refuses a new file; empty when
// a file can be written there.
QString unwritableFolder(const QString &path);

} // namespace window
